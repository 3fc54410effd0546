// The pixel-perfect filter of one-pixel lines and the dot recorder of snapped
// brush lines.

#include <gtest/gtest.h>

#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "tools/framework/dot_recorder.h"
#include "tools/framework/pixel_perfect_filter.h"

namespace {

// Old and Ink must differ, because the tests tell a reverted pixel from a painted one only by its
// value.
constexpr uint8_t Old = 3;
constexpr uint8_t Ink = 7;

// A 1-pixel pen over a 10 x 10 frame: every dot first goes through the
// filter, then is painted and marked, as a brush line does.
class PixelPerfectFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two backup planes keep Old for the whole test since draw never paints them, so a
        // pixel restored from them reads Old again.
        for (TFrame* frame : {&colors, &backupColors, &alphas, &backupAlphas}) {
            ASSERT_TRUE(frame->resize(10, 10));
            frame->fill(Old);
        }
        ASSERT_TRUE(map.resize(10, 10, false));
    }

    void draw(const std::vector<TPoint>& dots)
    {
        for (const TPoint& dot : dots) {
            // The filter has to see a dot before it is painted and marked. Marked first, a new dot
            // would look like one the stroke had already covered.
            filter.processPixel(&colors, &alphas, dot, &backupColors, &backupAlphas);
            colors.setPixel(dot.x, dot.y, Ink);
            alphas.setPixel(dot.x, dot.y, Ink);
            map.setValue(dot.x, dot.y);
        }
    }

    TFrame colors, backupColors, alphas, backupAlphas;
    TBooleanMap map;
    // Declared after map because it is built from the map's address.
    TBitmapPixelPerfectDrawProcessor filter{&map};
};

TEST_F(PixelPerfectFilterTest, TheCornerOfAnLGoesBackOnBothPlanes)
{
    // When (3, 2) arrives, (2, 1) and (3, 2) already touch diagonally, so (3, 1) between them is
    // superfluous and goes back to Old.
    draw({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}});
    EXPECT_EQ(colors.getPixel(3, 1), Old);
    EXPECT_EQ(alphas.getPixel(3, 1), Old);
    for (TPoint kept : {TPoint{2, 1}, TPoint{3, 2}, TPoint{3, 3}})
        EXPECT_EQ(colors.getPixel(kept.x, kept.y), Ink) << kept.x << "," << kept.y;
    ASSERT_EQ(filter.removedPixels().size(), 1u);

    // The planes are restored while drawing, but draw has marked (3, 1) in the map, and this call
    // takes that mark away.
    filter.applyRemovedPixelsToModificationMap();
    EXPECT_FALSE(map.getValue(3, 1));
    EXPECT_TRUE(map.getValue(3, 2));
}

TEST_F(PixelPerfectFilterTest, ACornerPaintedBeforeInTheStrokeStays)
{
    colors.setPixel(3, 1, Ink);
    map.setValue(3, 1);
    draw({{2, 1}, {3, 1}, {3, 2}});
    EXPECT_EQ(colors.getPixel(3, 1), Ink);
    EXPECT_TRUE(filter.removedPixels().empty());
}

TEST_F(PixelPerfectFilterTest, DiagonalsStraightRunsAndRepeatsAreLeftAlone)
{
    // The three draws share one filter without a reset, so the dots form one path, and the last
    // call repeats the dot where the previous one ended.
    draw({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    draw({{5, 4}, {6, 4}, {7, 4}});
    draw({{7, 4}, {7, 4}});
    EXPECT_TRUE(filter.removedPixels().empty());
    EXPECT_EQ(colors.getPixel(4, 4), Ink);
}

TEST(PixelPerfectPointFilterTest, HandsTheCornerToTheCallbackOnce)
{
    TPixelPerfectDrawProcessor filter;
    std::vector<TPoint> reverted;
    filter.setOnPixelPerfectDrawRevertPixel([&reverted](const TPoint& p) { reverted.push_back(p); });
    // The first three dots form an L with its corner at (0, 1). The steps to (2, 1) and (3, 2) add
    // a straight and a diagonal move, neither of which makes another corner.
    for (TPoint p : {TPoint{0, 0}, TPoint{0, 1}, TPoint{1, 1}, TPoint{2, 1}, TPoint{3, 2}})
        filter.processPixel(p);
    EXPECT_EQ(reverted, (std::vector<TPoint>{{0, 1}}));
}

// The recorder answers true once per dot; dots that a packed 16-bit key
// would confuse (far x, negative y) stay apart.
TEST(DotRecorderTest, EveryDotIsRecordedOnceAndDistinctDotsNeverCollide)
{
    TDotRecorder recorder;
    // Cut to 16 bits, 65536 becomes 0, so (65536, 0) and (0, 65536) would both look like (0, 0).
    // The smallest int is written as a subtraction because 2147483648 does not fit an int.
    const std::vector<TPoint> distinct = {{0, 0},     {1, 0},      {0, 1},      {65536, 0}, {0, -1},
                                          {-1, 0},    {-1, -1},    {1, 65535},  {0, 65536}, {-65536, 3},
                                          {2147483647, -2147483647 - 1}};
    for (const TPoint& dot : distinct)
        EXPECT_TRUE(recorder.recordDot(dot)) << dot.x << "," << dot.y;
    for (const TPoint& dot : distinct)
        EXPECT_FALSE(recorder.recordDot(dot.x, dot.y)) << dot.x << "," << dot.y;
}

} // namespace
