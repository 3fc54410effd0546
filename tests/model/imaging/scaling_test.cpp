/*
 * Exercises the scaling functions on small plane sets and bitmaps whose results can be worked out
 * by hand. Sources carry either counting pixels, which show where a pixel came from, or two flat
 * columns, which show whether resampling keeps colours. The caller creates the destination at its
 * final size for applyScaling and scale2x, and both write into it, while simpleScale returns a new
 * object. Besides pixels, the tests follow the colour tables and the alpha plane, which have to
 * arrive together with the colour plane.
 */
#include "model/imaging/scaling.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/frame_test_support.h"
#include "model/image/base_bitmap.h"

using namespace scaling;

namespace {

// Planes whose colour frames count through the pixels (frame n starting at
// 10 * n) with a table of distinct colours, and alpha frames filled with 200.
std::unique_ptr<TFramePlanes> CountingPlanes(int32_t width, int32_t height, int32_t frameCount, bool withAlpha)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (withAlpha)
        types.include(fctAlpha);
    EXPECT_TRUE(planes->setDimensions(types, width, height, frameCount));
    for (int32_t n = 1; n <= frameCount; ++n) {
        FillCounting(*planes->getFrame(fctIndexedColor, n), static_cast<uint8_t>(10 * n));
        // The table has distinct colours so that a later comparison can tell a carried-over table
        // from a default one.
        planes->getFrame(fctIndexedColor, n)->setPalette(DistinctTable(), fpsOverrideBackup);
        if (withAlpha) {
            planes->getFrame(fctAlpha, n)->fill(200);
            planes->getFrame(fctAlpha, n)->setGrayPalette(8);
        }
    }
    return planes;
}

// Builds a destination without setting pixels or tables, so what a test later finds there comes
// from the scaling call. The OneFrameNumber test relies on untouched frames reading 0.
std::unique_ptr<TFramePlanes> EmptyPlanes(int32_t width, int32_t height, int32_t frameCount, bool withAlpha)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (withAlpha)
        types.include(fctAlpha);
    EXPECT_TRUE(planes->setDimensions(types, width, height, frameCount));
    return planes;
}

// One square case, with the same size and grid step on both axes. The area is the part taken from
// the source, its right and bottom being exclusive: {2, 2, 8, 8} is 6 x 6. The position is where
// that part lands in the target.
struct AreaCase
{
    TResizeMode mode;
    int32_t sourceSize;
    int32_t targetSize;
    int32_t block;
    TRect area;
    TPoint position;
};

TEST(ScalingTest, AreasOfTheAnchoredPlacements)
{
    // Shrinking moves the area, enlarging moves the position. Centring 10 on 6 gives an offset of
    // (10 - 6) / 2 = 2, which a grid of 4 rounds down to 0. Centring 4 on 9 gives 5 / 2 = 2 in
    // whole numbers. For rsmRightCenter, 5 on 12 with grid 2, the centred axis goes from 3 to 2
    // while the anchored axis stays at 7. The two modes that scale report a plain top-left
    // overlap.
    const AreaCase cases[] = {
        {rsmCenter, 10, 6, 1, {2, 2, 8, 8}, {0, 0}},
        {rsmCenter, 10, 6, 4, {0, 0, 6, 6}, {0, 0}},
        {rsmCenter, 10, 6, 0, {2, 2, 8, 8}, {0, 0}}, // no grid
        {rsmCenter, 4, 9, 1, {0, 0, 4, 4}, {2, 2}},
        {rsmBottomRight, 8, 5, 1, {3, 3, 8, 8}, {0, 0}},
        {rsmBottomRight, 4, 9, 1, {0, 0, 4, 4}, {5, 5}},
        {rsmTopCenter, 10, 6, 1, {2, 0, 8, 6}, {0, 0}},
        {rsmRightCenter, 5, 12, 2, {0, 0, 5, 5}, {7, 2}},
        {rsmBottomLeft, 8, 5, 1, {0, 3, 5, 8}, {0, 0}},
        {rsmTopLeft, 8, 5, 1, {0, 0, 5, 5}, {0, 0}},
        {rsmSimpleScale, 8, 5, 1, {0, 0, 5, 5}, {0, 0}},
        {rsmResample, 4, 9, 1, {0, 0, 4, 4}, {0, 0}},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.sourceSize << " -> " << c.targetSize);
        TRect area{};
        TPoint position{};
        TScaling::getAreas(TRectangle::fromValues(c.sourceSize, c.sourceSize), TPoint{c.targetSize, c.targetSize},
                           c.mode, area, position, c.block, c.block);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(position, c.position);
    }
}

// Ties the copying to the reported geometry: each target pixel is looked up in the source at the
// offset that getAreas returns for the same arguments. The 10 x 10 source counts from 10 to 109
// without repeats, so a wrong offset cannot match by chance.
TEST(ScalingTest, AnchoredPlacementCopiesWhatGetAreasReports)
{
    for (TResizeMode mode : {rsmTopLeft, rsmCenter, rsmBottomRight, rsmLeftCenter}) {
        SCOPED_TRACE(mode);
        auto source = CountingPlanes(10, 10, 1, false);
        auto dest = EmptyPlanes(6, 6, 1, false);
        TScaling::applyScaling(*source, *dest, -1, mode, smNone, false, 0, -1, 1, 1);
        TRect area{};
        TPoint position{};
        TScaling::getAreas(source->getSizeAsRectangle(), TPoint{6, 6}, mode, area, position, 1, 1);
        const TFrame& from = *source->getFrame(fctIndexedColor, 1);
        const TFrame& to = *dest->getFrame(fctIndexedColor, 1);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                ASSERT_EQ(to.getPixel(x, y), from.getPixel(area.left + x, area.top + y)) << x << "," << y;
    }
}

TEST(ScalingTest, CentredOnALargerCanvasWithFillAroundIt)
{
    auto source = CountingPlanes(4, 4, 1, true);
    auto dest = EmptyPlanes(9, 9, 1, true);
    TScaling::applyScaling(*source, *dest, -1, rsmCenter, smNone, false, 3, -1, 1, 1);
    const TFrame& color = *dest->getFrame(fctIndexedColor, 1);
    const TFrame& alpha = *dest->getFrame(fctAlpha, 1);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            // The 4 x 4 source sits at offset (9 - 4) / 2 = 2 and so covers columns and rows 2 to
            // 5. Around it the colour plane takes the fill index 3 given in the call, and alpha
            // becomes 0.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            ASSERT_EQ(color.getPixel(x, y), inside ? source->getFrame(fctIndexedColor, 1)->getPixel(x - 2, y - 2) : 3);
            ASSERT_EQ(alpha.getPixel(x, y), inside ? 200 : 0);
        }
    // Both the active and the backup table have to come along, or the copied indices would show
    // other colours. The alpha frame gets its gray ramp, where entry 77 is gray 77.
    EXPECT_TRUE(RgbTablesEqual(*color.getRgbTablePtr(), DistinctTable()));
    EXPECT_TRUE(RgbTablesEqual(*color.getBackupRgbTablePtr(), DistinctTable()));
    EXPECT_EQ(alpha.getRgbTableEntry(77).red, 77);
}

TEST(ScalingTest, OneFrameNumberLeavesTheOthers)
{
    auto source = CountingPlanes(4, 4, 3, false);
    auto dest = EmptyPlanes(4, 4, 3, false);
    // The third argument picks a single frame here. Pixel (1, 0) of source frame 2 is 10 * 2 + 1 =
    // 21, while frames 1 and 3 stay at 0.
    TScaling::applyScaling(*source, *dest, 2, rsmTopLeft, smNone, false, 0, -1, 1, 1);
    EXPECT_EQ(dest->getFrame(fctIndexedColor, 1)->getPixel(1, 0), 0);
    EXPECT_EQ(dest->getFrame(fctIndexedColor, 2)->getPixel(1, 0), 21);
    EXPECT_EQ(dest->getFrame(fctIndexedColor, 3)->getPixel(1, 0), 0);
}

TEST(ScalingTest, SimpleScaleStretchesEveryPlaneAndFrame)
{
    auto source = CountingPlanes(2, 2, 2, true);
    // Marks one corner of the second alpha frame, so that the check at (3, 5) proves both the
    // frame and the position: 3 / 2 = 1 and 5 / 3 = 1 lead back to (1, 1).
    source->getFrame(fctAlpha, 2)->setPixel(1, 1, 9);
    std::unique_ptr<TFramePlanes> scaled = TScaling::simpleScale(*source, -1, TPoint{4, 6});
    ASSERT_EQ(scaled->width(), 4);
    ASSERT_EQ(scaled->height(), 6);
    ASSERT_EQ(scaled->getFrameCount(), 2);
    // A real scaling has to produce planes of its own. The next test expects the opposite, a
    // shared plane.
    EXPECT_NE(scaled->getPlane(fctIndexedColor), source->getPlane(fctIndexedColor));
    const TFrame& color = *scaled->getFrame(fctIndexedColor, 2);
    // Columns double and rows triple, so the source rows 20 21 and 22 23 each appear three times
    // with every pixel twice.
    EXPECT_EQ(PixelsOf(color), (std::vector<uint8_t>{20, 20, 21, 21, 20, 20, 21, 21, 20, 20, 21, 21,
                                                     22, 22, 23, 23, 22, 22, 23, 23, 22, 22, 23, 23}));
    EXPECT_TRUE(RgbTablesEqual(*color.getRgbTablePtr(), DistinctTable()));
    EXPECT_EQ(scaled->getFrame(fctAlpha, 2)->getPixel(3, 5), 9);
    EXPECT_EQ(scaled->getFrame(fctAlpha, 2)->getRgbTableEntry(30).red, 30);
}

TEST(ScalingTest, SimpleScaleGivesAViewWhenNothingIsToBeScaled)
{
    auto source = CountingPlanes(5, 3, 1, false);
    // The first size equals the source; the others lie outside the accepted range, being too wide,
    // too high or negative. In each case the result still isn't null, but it shares the source's
    // plane, so writing to its pixels would change the source as well.
    for (const TPoint& size : {TPoint{5, 3}, TPoint{32000, 3}, TPoint{5, 40000}, TPoint{-2, 3}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        std::unique_ptr<TFramePlanes> result = TScaling::simpleScale(*source, -1, size);
        EXPECT_EQ(result->getPlane(fctIndexedColor), source->getPlane(fctIndexedColor));
        EXPECT_EQ(result->width(), 5);
    }
}

TEST(ScalingTest, SimpleScaleKeepsTheSingleImageMode)
{
    // Built with true, unlike the other plane sets here. The scaled copy has to report the same
    // mode through singleFrameInstance.
    TFramePlanes source(true);
    ASSERT_TRUE(source.setDimensions(TPlaneTypeSet{fctIndexedColor}, 2, 2, 1));
    source.getFrame(fctIndexedColor, 1)->fill(6);
    std::unique_ptr<TFramePlanes> scaled = TScaling::simpleScale(source, -1, TPoint{3, 3});
    EXPECT_TRUE(scaled->singleFrameInstance());
    EXPECT_EQ(CountOf(*scaled->getFrame(fctIndexedColor, 1), 6), 9);
}

TEST(ScalingTest, SimpleScaleOfABitmapByNearestNeighbour)
{
    TBaseBitmap source;
    ASSERT_TRUE(source.resize(2, 1, true));
    source.setPixel(0, 0, TPixel::fromDword(0xFF112233));
    source.setPixel(1, 0, TPixel::fromDword(0x80445566));
    std::unique_ptr<TBaseBitmap> scaled = TScaling::simpleScale(source, TPoint{4, 2});
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(scaled->getWidth(), 4);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            TPixel pixel;
            scaled->getPixel(x, y, pixel);
            // Four columns from two: x / 2 picks the source column, and both rows come from the
            // only source row. Colour and alpha bytes must arrive unblended.
            EXPECT_EQ(pixel.data, x < 2 ? 0xFF112233u : 0x80445566u);
        }

    // Unlike the plane version, the bitmap version answers a negative size with null, so callers
    // have to check the result. An empty source is no failure: a bitmap comes back, and its pixel
    // reads 0.
    EXPECT_EQ(TScaling::simpleScale(source, TPoint{-1, 4}), nullptr);
    TBaseBitmap empty;
    std::unique_ptr<TBaseBitmap> fromEmpty = TScaling::simpleScale(empty, TPoint{3, 3});
    ASSERT_NE(fromEmpty, nullptr);
    TPixel pixel;
    fromEmpty->getPixel(2, 2, pixel);
    EXPECT_EQ(pixel.data, 0u);
}

// Two colour columns, both opaque or the left one transparent.
std::unique_ptr<TFramePlanes> TwoColumnPlanes(bool withAlpha)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (withAlpha)
        types.include(fctAlpha);
    EXPECT_TRUE(planes->setDimensions(types, 2, 2, 1));
    TFrame& color = *planes->getFrame(fctIndexedColor, 1);
    color.setPalette(DistinctTable(), fpsOverrideBackup);
    FillFrame(color, 2, 2, {40, 200, 40, 200});
    if (withAlpha) {
        TFrame& alpha = *planes->getFrame(fctAlpha, 1);
        alpha.setGrayPalette(8);
        FillFrame(alpha, 2, 2, {0, 255, 0, 255});
    }
    return planes;
}

TEST(ScalingTest, ResamplingKeepsTheColoursOfFlatAreas)
{
    for (TResizeMode mode : {rsmResample, rsmResampleOptimize}) {
        for (bool dither : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " dither " << dither);
            auto source = TwoColumnPlanes(false);
            auto dest = EmptyPlanes(4, 4, 1, false);
            TScaling::applyScaling(*source, *dest, -1, mode, smNone, dither, 0, -1, 1, 1);
            const TFrame& color = *dest->getFrame(fctIndexedColor, 1);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) {
                    const TRGBTableEntry expected = DistinctTable()[x < 2 ? 40 : 200];
                    // Compares colours through the destination's own table instead of comparing
                    // indices, so the check holds whichever index or table the resampling picked.
                    ASSERT_EQ(color.getRgbTableEntry(color.getPixel(x, y)), expected) << x << "," << y;
                }
        }
    }
}

TEST(ScalingTest, ResamplingMapsOntoTheSourceTable)
{
    auto source = TwoColumnPlanes(false);
    auto dest = EmptyPlanes(4, 2, 1, false);
    TScaling::applyScaling(*source, *dest, -1, rsmResample, smBilinear, false, 0, -1, 1, 1);
    const TFrame& color = *dest->getFrame(fctIndexedColor, 1);
    EXPECT_TRUE(RgbTablesEqual(*color.getRgbTablePtr(), DistinctTable()));
    // Here the indices themselves count, because the destination must have taken over the source
    // table. Just the outer columns are checked, as a bilinear filter can mix 40 and 200 next to
    // the edge between them.
    EXPECT_EQ(color.getPixel(0, 0), 40);
    EXPECT_EQ(color.getPixel(3, 1), 200);
}

TEST(ScalingTest, ResamplingCarriesTheAlphaPlane)
{
    auto source = TwoColumnPlanes(true);
    auto dest = EmptyPlanes(4, 4, 1, true);
    dest->getFrame(fctAlpha, 1)->setGrayPalette(8);
    TScaling::applyScaling(*source, *dest, -1, rsmResample, smNone, false, 0, -1, 1, 1);
    const TFrame& color = *dest->getFrame(fctIndexedColor, 1);
    const TFrame& alpha = *dest->getFrame(fctAlpha, 1);
    for (int32_t y = 0; y < 4; ++y) {
        // Columns 1 and 2 lie on either side of the alpha edge. The transparent side may be off by
        // one step, the opaque side has to be exactly 255.
        EXPECT_LE(alpha.getPixel(1, y), 1);
        EXPECT_EQ(color.getPixel(3, y), 200);
        EXPECT_EQ(alpha.getPixel(2, y), 255);
    }
}

TEST(ScalingTest, Scale2xOfPlanesNeedsMatchingAlpha)
{
    auto source = CountingPlanes(2, 2, 2, true);
    auto mismatched = EmptyPlanes(4, 4, 2, false);
    // Filling with 7 first makes any write visible: all 4 x 4 = 16 pixels must survive the refused
    // call.
    mismatched->getFrame(fctIndexedColor, 1)->fill(7);
    TScaling::scale2x(*source, *mismatched);
    EXPECT_EQ(CountOf(*mismatched->getFrame(fctIndexedColor, 1), 7), 16);

    auto dest = EmptyPlanes(4, 4, 2, true);
    TScaling::scale2x(*source, *dest);
    for (int32_t n = 1; n <= 2; ++n) {
        // The bottom right pixel comes from source pixel (1, 1), the fourth in counting order: 13
        // in frame 1 and 23 in frame 2.
        EXPECT_EQ(dest->getFrame(fctIndexedColor, n)->getPixel(3, 3), 10 * n + 3);
        EXPECT_EQ(CountOf(*dest->getFrame(fctAlpha, n), 200), 16);
    }
}

} // namespace
