#include "model/image/snap_grid.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TGrid Grid(int32_t width, int32_t height, int32_t alignLeft = 0, int32_t alignTop = 0, bool inbound = true)
{
    TGrid grid;
    grid.setWidth(width);
    grid.setHeight(height);
    grid.setAlignLeft(alignLeft);
    grid.setAlignTop(alignTop);
    grid.setInbound(inbound);
    return grid;
}

TEST(SnapGridTest, CellStartTruncatesAboveZeroAndContinuesBelow)
{
    struct Case { int32_t c; int32_t origin; int32_t size; int32_t expected; };
    const Case cases[] = {
        {17, 0, 16, 16}, {16, 0, 16, 16}, {15, 0, 16, 0}, {0, 0, 16, 0},
        {-1, 0, 16, -16}, {-3, 0, 16, -16}, {-16, 0, 16, -16}, {-17, 0, 16, -32},
        // The truncating division puts a coordinate left of the origin in the cell at the origin.
        {3, 5, 16, 5}, {21, 5, 16, 21}, {20, 5, 16, 5},
        {-3, 5, 16, -11}, {7, 0, 1, 7}, {-7, 0, 1, -7},
        // Extremes stay defined.
        {std::numeric_limits<int32_t>::max(), 0, 16, std::numeric_limits<int32_t>::max() - 15},
        {std::numeric_limits<int32_t>::min(), 0, 16, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << " origin " << c.origin << " size " << c.size);
        EXPECT_EQ(TGrid::CellStart(c.c, c.origin, c.size), c.expected);
    }
}

TEST(SnapGridTest, SnapPositionPicksTheNearestCandidate)
{
    const TGrid grid; // 16 x 16, inbound
    EXPECT_EQ(grid.getSurroundingSnapPoints({17, 3}, 1, 1).size(), 16u);
    EXPECT_EQ(grid.getSnapPosition({17, 3}, 1, 1), (TPoint{16, 0}));
    EXPECT_EQ(grid.getSnapPosition({30, 14}, 1, 1), (TPoint{31, 15}));
    // Without inbound only the cell corners are candidates.
    const TGrid outer = Grid(16, 16, 0, 0, false);
    EXPECT_EQ(outer.getSurroundingSnapPoints({30, 14}, 1, 1).size(), 4u);
    EXPECT_EQ(outer.getSnapPosition({30, 14}, 1, 1), (TPoint{32, 16}));
    // An object of 4 x 4 near the far corner of the cell ends on it.
    EXPECT_EQ(grid.getSnapPosition({11, 11}, 4, 4), (TPoint{12, 12}));
    // A tie goes to the earlier candidate: (8, 0) is 8 from (0, 0) and (16, 0).
    EXPECT_EQ(outer.getSnapPosition({8, 0}, 1, 1), (TPoint{0, 0}));
    // Below zero and with an origin.
    EXPECT_EQ(grid.getSnapPosition({-3, -14}, 1, 1), (TPoint{-1, -16}));
    EXPECT_EQ(Grid(10, 10, 3, 3).getSnapPosition({14, 4}, 1, 1), (TPoint{13, 3}));
}

TEST(SnapGridTest, SnapRectangleKeepsObjectsInsideCells)
{
    const TGrid grid = Grid(16, 16);
    struct Case
    {
        const char* name;
        int32_t x1, y1, x2, y2, objectWidth, objectHeight;
        bool autoEnlarge;
        int32_t ex1, ey1, ex2, ey2;
    };
    const Case cases[] = {
        // As wide as the cell: the snapped positions stay as they are.
        {"cell-sized object", 3, 2, 37, 35, 16, 16, false, 0, 0, 32, 32},
        // A 1-pixel brush dragged over two cells: the far corner moves onto the last pixel.
        {"dragging right", 1, 1, 30, 30, 1, 1, false, 0, 0, 31, 31},
        {"dragging left", 30, 30, 1, 1, 1, 1, false, 31, 31, 0, 0},
        // A corner snapped onto the next cell's start ends the rectangle before it.
        {"onto the next cell", 5, 5, 20, 20, 1, 1, false, 0, 0, 15, 15},
        {"small drag stays small", 2, 2, 4, 4, 1, 1, false, 0, 0, 0, 0},
        {"auto enlarge fills the cell", 2, 2, 4, 4, 1, 1, true, 0, 0, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        grid.snapRectangle(x1, y1, x2, y2, c.objectWidth, c.objectHeight, c.autoEnlarge);
        EXPECT_EQ((TPoint{x1, y1}), (TPoint{c.ex1, c.ey1}));
        EXPECT_EQ((TPoint{x2, y2}), (TPoint{c.ex2, c.ey2}));
    }
}

TEST(SnapGridTest, SizesBelowOneBecomeOneAndRectanglesAreCells)
{
    TGrid grid = Grid(0, -5);
    EXPECT_EQ(grid.width(), 1);
    EXPECT_EQ(grid.height(), 1);
    EXPECT_EQ(TGrid::CellStart(9, 0, 0), 9);
    EXPECT_EQ(Grid(8, 4, 2, 1).getRectangle({-1, 6}), TRectangle::fromValues(-6, 5, 8, 4));

    TSnapGrid snap;
    snap.Enabled = true;
    snap.assign(Grid(24, 12, 3, 4, false));
    EXPECT_EQ(snap.width(), 24);
    EXPECT_EQ(snap.alignTop(), 4);
    EXPECT_FALSE(snap.inbound());
    EXPECT_TRUE(snap.Enabled); // assign copies the grid, not the switches
}

} // namespace
