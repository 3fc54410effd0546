/*
 * Exercises the polygon through its scan conversion, its geometric changes and its rules for
 * adding, closing and clipping points. Polygon builds one from integer points, Crossings returns
 * the x positions where a row meets the outline, and Row renders the marks of a row as text. Most
 * expectations are small shapes whose pixels can be counted by hand, with both ends of a span
 * belonging to the shape.
 */
#include "model/image/polygon2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TPolygon2d Polygon(const std::vector<TPoint>& points, bool optimize = false)
{
    TPolygon2d polygon(optimize);
    for (const TPoint& point : points)
        polygon.addDot(point);
    return polygon;
}

std::vector<int32_t> Crossings(const TPolygon2d& polygon, int32_t y)
{
    std::vector<int32_t> positions{99}; // must be cleared
    polygon.generateScanLineCrossPositions(y, positions);
    return positions;
}

// Row y between the limits as text: '#' marked, '.' not.
std::string Row(const TPolygon2d& polygon, int32_t y, int32_t limitXMin, int32_t limitXMax)
{
    // Both limits are inclusive, so the buffer holds limitXMax - limitXMin + 1 bytes and byte 0
    // stands for limitXMin, not for x 0.
    std::vector<uint8_t> bytes(static_cast<size_t>(limitXMax - limitXMin + 1), 0);
    polygon.generateScanLine(y, limitXMin, limitXMax, bytes);
    std::string text;
    for (const uint8_t byte : bytes)
        text += byte != 0 ? '#' : '.';
    return text;
}

TEST(Polygon2d, CrossPositionsCountVerticesByTheWayTheOutlinePassesThem)
{
    const TPolygon2d square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const TPolygon2d diamond = Polygon({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    // Walked from top to bottom, the tip at (0, 5) keeps the vertical direction.
    const TPolygon2d sidewaysV = Polygon({{10, 0}, {0, 5}, {10, 10}});
    // Closed, starting at the tip: the repeated closing point is no edge of its own.
    TPolygon2d closedV = Polygon({{0, 5}, {10, 0}, {10, 10}});
    closedV.close();
    // Slope 1/5: the edge passes x 8 .. 12 on row 2.
    const TPolygon2d shallow = Polygon({{0, 0}, {20, 4}, {0, 8}});
    struct Case
    {
        const char* name;
        // Refers to the polygons declared above instead of copying them, so they must outlive the
        // table.
        const TPolygon2d& polygon;
        int32_t y;
        std::vector<int32_t> expected;
    };
    // Positions come in pairs that bound filled spans. A tip where the outline turns back
    // vertically counts twice and gives the empty-width pair {5, 5}; a vertex it passes through
    // counts once, or the pairing would shift. The square and sideways V are not closed, yet the
    // edge from last to first point still counts.
    const Case cases[] = {
        {"square middle", square, 5, {0, 10}},
        {"square top edge", square, 0, {0, 10}},
        {"square bottom edge", square, 10, {0, 10}},
        {"square above", square, -1, {}},
        {"diamond top vertex twice", diamond, 0, {5, 5}},
        {"diamond side vertices once", diamond, 5, {0, 10}},
        {"diamond bottom vertex twice", diamond, 10, {5, 5}},
        {"sideways V tip once", sidewaysV, 5, {0, 10}},
        {"closed V starting at its tip", closedV, 5, {0, 10}},
        {"shallow edge widens the span", shallow, 2, {0, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crossings(c.polygon, c.y), c.expected) << c.name;

    EXPECT_TRUE(Crossings(Polygon({{0, 0}, {4, 4}}), 2).empty()) << "fewer than three points";
}

TEST(Polygon2d, ScanLineFillsTheInsideAndRespectsTheLimits)
{
    TPolygon2d triangle = Polygon({{0, 0}, {8, 0}, {0, 8}});
    triangle.close();
    EXPECT_EQ(Row(triangle, 0, -1, 9), ".#########.");
    // The slanted edge is at x 4 on row 4, so x 0 .. 4 are marked; the leading dot is x -1.
    EXPECT_EQ(Row(triangle, 4, -1, 9), ".#####.....");
    EXPECT_EQ(Row(triangle, 8, -1, 9), ".#.........");
    EXPECT_EQ(Row(triangle, 9, -1, 9), "...........");

    // Limits inside the polygon: the clipped part, starting at the limit.
    const TPolygon2d square = Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(Row(square, 5, 5, 12), "########");
    EXPECT_EQ(Row(square, 0, 5, 12), "########");
    // Only x 18, 19 and 20 are left of the square; its right edge at 20 is included.
    EXPECT_EQ(Row(square, 5, 18, 25), "###.....");

    // Marks are only added: a row already set stays set.
    std::vector<uint8_t> bytes(4, 1);
    square.generateScanLine(50, 0, 3, bytes);
    EXPECT_EQ(bytes, std::vector<uint8_t>(4, 1));
}

TEST(Polygon2d, ScanLineFollowsEvenOddInsideness)
{
    // A five-pointed star drawn in one stroke: its centre is covered twice, so outside.
    TPolygon2d star = Polygon({{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}});
    star.close();
    EXPECT_FALSE(star.isDotInPolygon(20, 20));
    EXPECT_TRUE(star.isDotInPolygon(20, 6));
    std::vector<uint8_t> bytes(41, 0);
    // Row 20 meets the star at about x 8, 13.7, 26.3 and 32. Pairing them fills 8 .. 13.7 and 26.3
    // .. 32, so x 10 is marked, while 6 lies before the first crossing and 20 between the two
    // spans.
    star.generateScanLine(20, 0, 40, bytes);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[10], 1); // inside the lower left leg
    EXPECT_EQ(bytes[6], 0);
}

TEST(Polygon2d, MovedPointsAreScannedWhereTheyAre)
{
    TPolygon2d square = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    square.shift(TPoint{100, 50});
    EXPECT_EQ(Row(square, 52, 99, 105), ".#####.");
    // Sizes count pixels: corners at 100 and 104 give a width of 5.
    EXPECT_EQ(square.getOverallArea(), TRectangle::fromValues(100, 50, 5, 5));

    square.resetOrigin();
    EXPECT_EQ(square.getOverallArea(), TRectangle::fromValues(0, 0, 5, 5));
    // A positive angle turns counter-clockwise on screen: dot 1 at (4, 0) is (2, -2) from the
    // centre and moves to (-2, -2) from it.
    square.rotate(TFloatPoint::from(2, 2), 90);
    EXPECT_TRUE(square.getDot(1).equals(TFloatPoint::from(0, 0))); // up-right turns up-left

    TPolygon2d fractional;
    fractional.addDot(TFloatPoint::from(1.5, -0.5));
    fractional.addDot(TFloatPoint::from(2.4, 3.7));
    TPolygon2d rounded = fractional;
    // True rounds to the nearest integer with halves away from zero: 1.5 becomes 2 and -0.5
    // becomes -1.
    rounded.makeDiscrete(true);
    EXPECT_TRUE(rounded.equals(Polygon({{2, -1}, {2, 4}})));
    // False rounds down, also below zero: 3.7 becomes 3 and -0.5 becomes -1, where truncation
    // would give 0.
    fractional.makeDiscrete(false);
    EXPECT_TRUE(fractional.equals(Polygon({{1, -1}, {2, 3}})));
}

TEST(Polygon2d, OptimisationDropsRepeatsAndMergesStraightRuns)
{
    // With optimisation on, (2, 2) continues the line from (0, 0) through (1, 1), so the middle
    // point disappears and one line remains.
    const TPolygon2d collinear = Polygon({{0, 0}, {1, 1}, {2, 2}}, true);
    EXPECT_EQ(collinear.getDotCount(), 2);
    EXPECT_EQ(collinear.getLineCount(), 1);
    EXPECT_TRUE(collinear.getLastDot().equals(TFloatPoint::from(2, 2)));

    EXPECT_EQ(Polygon({{0, 0}, {0, 0}, {3, 0}, {3, 0}}, true).getDotCount(), 2);
    EXPECT_EQ(Polygon({{0, 0}, {3, 0}, {3, 3}}, true).getDotCount(), 3) << "a turn stays";
    EXPECT_EQ(Polygon({{0, 0}, {1, 1}, {2, 2}}, false).getDotCount(), 3);

    TPolygon2d forced(true);
    forced.addDot(TPoint{1, 1});
    // The second argument forces the point in although it repeats the previous one.
    forced.addDot(TPoint{1, 1}, true);
    EXPECT_EQ(forced.getDotCount(), 2);
}

TEST(Polygon2d, ClosingNeedsThreePointsNearTheStart)
{
    TPolygon2d polygon = Polygon({{10, 10}, {20, 10}});
    // (11, 11) is near enough to the start, but two points cannot be closed yet.
    EXPECT_FALSE(polygon.dotCloses(TFloatPoint::from(11, 11), 3));
    polygon.addDot(TPoint{12, 12});
    EXPECT_TRUE(polygon.lastDotCloses(3));
    EXPECT_TRUE(polygon.dotCloses(TFloatPoint::from(13, 10), 3));
    // The distance limit is inclusive: x 13 is exactly 3 from the start and closes, 13.1 does not.
    EXPECT_FALSE(polygon.dotCloses(TFloatPoint::from(13.1, 10), 3));

    EXPECT_FALSE(polygon.isClosed());
    polygon.close();
    EXPECT_TRUE(polygon.isClosed());
    EXPECT_EQ(polygon.getDotCount(), 4);
    // Closing appended a copy of the first point, 3 to 4; closing again must not append another.
    polygon.close();
    EXPECT_EQ(polygon.getDotCount(), 4);

    TPolygon2d single(true);
    single.addDot(TPoint{3, 3});
    single.close();
    EXPECT_EQ(single.getDotCount(), 2) << "forced past the optimisation";
    EXPECT_TRUE(single.isClosed());

    TPolygon2d empty;
    // There is no first point to repeat, so the polygon stays empty, and the getters below answer
    // with empty values.
    empty.close();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.getFirstDot().isEmpty());
    EXPECT_TRUE(empty.getDot(0).isEmpty());
    EXPECT_TRUE(empty.getLine(0).isEmpty());
}

TEST(Polygon2d, ClipKeepsTheInsidePointsOnly)
{
    TPolygon2d triangle = Polygon({{0, 0}, {50, 0}, {0, 5}});
    // Clipping drops outside points and does not cut edges: (50, 0) vanishes without a new point
    // at the border.
    triangle.clip(TRectangle::fromValues(0, 0, 10, 10));
    EXPECT_TRUE(triangle.equals(Polygon({{0, 0}, {0, 5}})));
    EXPECT_EQ(triangle.getLineCount(), 1);
    EXPECT_EQ(triangle.getOverallArea(), TRectangle::fromValues(0, 0, 1, 6));
}

} // namespace
