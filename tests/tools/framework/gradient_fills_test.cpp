/*
 * Checks the gradient fills and the border search on small maps whose results can be worked out by
 * hand, and on random ones. The linear fills turn a row or column into a position from 0 to 1 and
 * that into a gradient slot, writing only where the map is set. For the border search, a detector
 * first scans a map and keeps the border pixels row by row; nearest-pixel queries and the distance
 * field both work from that scan, so it has to come first. The last test holds the two against a
 * plain search over the border pixels.
 */
#include "tools/framework/gradient_fills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/paint/gradient.h"

namespace {

// A map from rows of '#' (set) and '.' (clear).
void Draw(TBooleanMap& map, const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and none may be longer than
    // the first.
    map.resize(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), false);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                map.setValue(int32_t(x), int32_t(y));
}

// Slots 0..length - 1 holding palette indexes 0..length - 1.
std::unique_ptr<TGradient> Ramp(uint8_t length)
{
    auto gradient = std::make_unique<TGradient>(fctIndexedColor);
    // A pixel read back from a filled frame is thus the slot number itself. The length must be at
    // least 1, as 0 would wrap round to a last slot of 255.
    gradient->setRange(0, static_cast<uint8_t>(length - 1));
    return gradient;
}

TEST(GradientFillTest, VerticalGradientIsMirroredAboutTheCentreRow)
{
    TBooleanMap map;
    map.resize(3, 10, false);
    map.fill();
    map.clearValue(1, 9);
    TVerticalGradientFill fill(TRectangle::fromValues(0, 0, 3, 10), map, 5);
    // The position is the distance from the centre row divided by 5: row 0 gives 5 / 5 and row 9
    // gives 4 / 5. With an even height the two ends differ, and only the first row reaches 1.
    EXPECT_DOUBLE_EQ(fill.getGradientPosition(0), 1.0);
    EXPECT_DOUBLE_EQ(fill.getGradientPosition(5), 0.0);
    EXPECT_DOUBLE_EQ(fill.getGradientPosition(9), 0.8);

    // 11 slots: t = 1 -> slot 10, 0 -> slot 0, 0.8 -> slot 8; reversed with the inverse flag.
    auto gradient = Ramp(11);
    TFrame frame;
    ASSERT_TRUE(frame.resize(3, 10));
    // 99 is not in the ramp of 0 to 10, so a pixel that still holds it was not written.
    frame.fill(99);
    fill.fill(frame, *gradient, nullptr, false);
    EXPECT_EQ(frame.getPixel(0, 0), 10);
    EXPECT_EQ(frame.getPixel(0, 5), 0);
    EXPECT_EQ(frame.getPixel(0, 9), 8);
    EXPECT_EQ(frame.getPixel(1, 9), 99) << "clear map bits are left alone";
    fill.fill(frame, *gradient, nullptr, true);
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    EXPECT_EQ(frame.getPixel(0, 5), 10);
    // The inverse flag mirrors the slot: 10 - 8 = 2. Column 2 is read because the map is clear at
    // column 1 in this row.
    EXPECT_EQ(frame.getPixel(2, 9), 2);
}

TEST(GradientFillTest, HorizontalGradientMirrorsAboutTheCentreColumn)
{
    TBooleanMap map;
    map.resize(10, 1, false);
    map.fill();
    // The area reaches beyond the map; it is clipped to it.
    THorizontalGradientFill fill(TRectangle::fromValues(0, 0, 20, 5), map, 5);
    EXPECT_EQ(fill.area(), TRectangle::fromValues(0, 0, 10, 1));
    auto gradient = Ramp(11);
    TFrame frame;
    ASSERT_TRUE(frame.resize(10, 1));
    fill.fill(frame, *gradient, nullptr, false);
    std::vector<uint8_t> row(10);
    frame.getPixels(0, 0, row.data(), 10);
    // One column is a fifth of the way and so two slots: column 3 is 2 away from the centre, which
    // gives 0.4 and slot 4. The scale comes from the clipped width of 10, not from the 20 asked
    // for.
    EXPECT_EQ(row, (std::vector<uint8_t>{10, 8, 6, 4, 2, 0, 2, 4, 6, 8}));
    // A centre on the first column gives a plain left-to-right gradient.
    THorizontalGradientFill plain(TRectangle::fromValues(0, 0, 10, 1), map, 0);
    EXPECT_DOUBLE_EQ(plain.getGradientPosition(0), 0.0);
    // The divisor is the width and not the last column, 9 / 10, so a plain gradient stops short of
    // 1.
    EXPECT_DOUBLE_EQ(plain.getGradientPosition(9), 0.9);
}

TEST(BorderPixelDetectorTest, CountsBorderAndOutlinePixels)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        TRectangle area;
        int64_t border;
        int64_t outline;
    };
    // Border pixels are set pixels with a clear neighbour, outline pixels are clear ones beside a
    // set pixel; only the four direct neighbours count. The 3 x 3 square has 9 - 1 = 8 border
    // pixels and 4 * 3 = 12 outline pixels, without the diagonal corners. Beyond the map counts as
    // clear, so the ring gives 16 + 1 = 17, and its 8 inner pixels count once each although some
    // touch several set pixels.
    const std::vector<Case> cases = {
        {"3 x 3 square", {".....", ".###.", ".###.", ".###.", "....."}, TRectangle::fromValues(1, 1, 3, 3), 8, 12},
        {"one pixel", {"...", ".#.", "..."}, TRectangle::fromValues(1, 1, 1, 1), 1, 4},
        // At the map's edge the outline is cut off.
        {"square in the corner", {"##.", "##.", "..."}, TRectangle::fromValues(0, 0, 2, 2), 4, 4},
        {"ring", {"#####", "#...#", "#.#.#", "#...#", "#####"}, TRectangle::fromValues(0, 0, 5, 5), 17, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBooleanMap map;
        Draw(map, c.rows);
        TBorderPixelDetector detector;
        detector.scan(map, c.area, smArea);
        EXPECT_EQ(detector.getPixelCount(), c.border);
        // The same detector is scanned again, and the new result replaces the old one instead of
        // adding to it.
        detector.scan(map, c.area, smOutline);
        EXPECT_EQ(detector.getPixelCount(), c.outline);
    }
    // Rows are kept ordered by x.
    TBooleanMap map;
    Draw(map, {".....", ".###.", ".###.", ".###.", "....."});
    TBorderPixelDetector detector;
    detector.scan(map, TRectangle::fromValues(1, 1, 3, 3), smOutline);
    // The area covers columns 1 to 3, but the outline lies one pixel outside it, at 0 and 4.
    const std::vector<TBorderPixel>& line = detector.getPixelLine(2);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].x, 0);
    EXPECT_EQ(line[1].x, 4);
    // Scanning an empty area also discards the earlier result, and a query then gives null.
    detector.scan(map, TRectangle(), smArea);
    EXPECT_EQ(detector.getPixelCount(), 0);
    EXPECT_EQ(detector.getNearestPixel(2, 2), nullptr);
}

TEST(BorderPixelDetectorTest, NearestPixelQueries)
{
    TBooleanMap map;
    Draw(map, {
                  "..........",
                  ".########.",
                  ".########.",
                  ".########.",
                  ".########.",
                  "..........",
              });
    TBorderPixelDetector detector;
    detector.scan(map, map.getSize(), smArea);
    TBorderPixel* onBorder = detector.getNearestPixel(1, 2);
    ASSERT_NE(onBorder, nullptr);
    EXPECT_EQ(onBorder->distance, 0.0);
    TBorderPixel* inside = detector.getNearestPixel(4, 2);
    ASSERT_NE(inside, nullptr);
    // The top edge at row 1 is one row above (4, 2). The distance stored in the returned pixel is
    // the one to the point of this query.
    EXPECT_EQ(inside->distance, 1.0);
    // From far below the rows, the bottom edge is nearest.
    TBorderPixel* below = detector.getNearestPixel(4, 20);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->y, 4);
    // The query point may lie outside the map, here at row 20 of a map with 6 rows: 20 - 4 = 16.
    EXPECT_EQ(below->distance, 16.0);

    std::vector<TBorderPixel*> quadrants;
    // The result runs clockwise from the upper left. Pixels in the point's own column or row count
    // as left or upper, so no pixel falls into two quadrants.
    detector.getNearestQuadrantPixels(3, 2, quadrants);
    ASSERT_EQ(quadrants.size(), 4u);
    EXPECT_LE(quadrants[0]->x, 3);
    EXPECT_LE(quadrants[0]->y, 2);
    EXPECT_GT(quadrants[1]->x, 3);
    EXPECT_LE(quadrants[1]->y, 2);
    EXPECT_GT(quadrants[2]->x, 3);
    EXPECT_GT(quadrants[2]->y, 2);
    EXPECT_LE(quadrants[3]->x, 3);
    EXPECT_GT(quadrants[3]->y, 2);
    // An area without border pixels gives none.
    EXPECT_EQ(detector.getNearestPixel(4, 2, TRectangle::fromValues(3, 2, 2, 2)), nullptr);
}

// The distance field gives exactly the distances the per-pixel search finds,
// and both are the brute-force minimum over the border pixels.
TEST(BorderDistanceFieldTest, MatchesTheNearestPixelSearch)
{
    // The fixed seed gives the same maps on each run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = 20 + int32_t(random() % 60);
        const int32_t height = 10 + int32_t(random() % 40);
        TBooleanMap map;
        map.resize(width, height, false);
        // A few random blobs.
        for (int32_t blob = 0; blob < 4; ++blob) {
            const int32_t cx = int32_t(random() % width);
            const int32_t cy = int32_t(random() % height);
            const int32_t r = 2 + int32_t(random() % 12);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        map.setValue(x, y);
        }
        // The offset is at most 4 and the size 6 less than the map's, so the area ends inside the
        // map, while blobs may cross its edges.
        const TRectangle area = TRectangle::fromValues(int32_t(random() % 5), int32_t(random() % 5), width - 6,
                                                       height - 6);
        TBorderPixelDetector detector;
        detector.scan(map, area, smArea);
        std::vector<TBorderPixel> all;
        for (int32_t y = area.top; y < area.top + area.height; ++y)
            for (const TBorderPixel& p : detector.getPixelLine(y))
                all.push_back(p);
        TBorderDistanceField field;
        // The blobs can miss the area or leave it without border pixels. prepare then reports
        // false, and there is no distance to compare.
        ASSERT_EQ(field.prepare(detector), !all.empty());
        if (all.empty())
            continue;
        std::vector<int64_t> squared(static_cast<size_t>(area.width));
        for (int32_t y = area.top; y < area.top + area.height; ++y) {
            // The row starts at the area's left edge, so column x is found at index x - area.left.
            field.getRowSquaredDistances(y, squared.data());
            for (int32_t x = area.left; x < area.left + area.width; ++x) {
                // getRelativeDistance gives the squared distance. The field can therefore be
                // compared in whole numbers, and a root is needed only for the detector's result.
                int64_t best = std::numeric_limits<int64_t>::max();
                for (const TBorderPixel& p : all)
                    best = std::min(best, p.getRelativeDistance(x, y));
                ASSERT_EQ(squared[static_cast<size_t>(x - area.left)], best) << x << "," << y;
                const TBorderPixel* nearest = detector.getNearestPixel(x, y);
                ASSERT_NE(nearest, nullptr);
                ASSERT_DOUBLE_EQ(nearest->distance, std::sqrt(double(best))) << x << "," << y;
            }
        }
    }
}

} // namespace
