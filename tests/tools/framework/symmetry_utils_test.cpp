// The symmetric copies of brush positions, lines and curves that the drawing
// tools paint: brush top-left corners, the reference first, and the copies
// snapped to the lock grid when a lock processor is given.

#include <gtest/gtest.h>

#include "base/geometry_types.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "tool_test_support.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/symmetry_utils.h"

namespace {

class SymmetryUtilsTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        // A 4 x 4 brush held at its top-left pixel: the handle at (x + 0.5, y + 0.5) puts its corner at (x, y).
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(4, 4));
        CurrentBitmapBrush->handle = TBrushHandle{TPoint{0, 0}, bhtTopLeft};
        symmetry.setCenter({10.1, 10.5}); // snaps to (9.9999999999, 10.4999999999)
    }

    const TBitmapBrush& brush() const { return *CurrentBitmapBrush; }

    TSymmetry symmetry;
};

TEST_F(SymmetryUtilsTest, BrushPositionsFollowTheSymmetryType)
{
    const TFloatPoint position{12.5, 3.5};
    EXPECT_EQ(TSymmetryUtils::getSymmetryPoints(brush(), symmetry, nullptr, position), (TPointArray{{12, 3}}))
        << "symmetry off: the position alone";

    symmetry.setEnabled(true);
    // Mirrored handle x: 2 x 9.9999999999 - 12.5 = 7.4999999998, corner 7; y: 17.4999999998 -> 17.
    const struct
    {
        TSymmetryType type;
        TPointArray expected;
    } cases[] = {
        {stXMirror, {{12, 3}, {7, 3}}},
        {stYMirror, {{12, 3}, {12, 17}}},
        {stXYMirror, {{12, 3}, {7, 3}, {12, 17}, {7, 17}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        symmetry.setSymmetryType(c.type);
        EXPECT_EQ(TSymmetryUtils::getSymmetryPoints(brush(), symmetry, nullptr, position), c.expected);
    }
    symmetry.setSymmetryType(stMultiDotCyclic);
    symmetry.setNumDots(5);
    EXPECT_EQ(TSymmetryUtils::getSymmetryPoints(brush(), symmetry, nullptr, position).size(), 5u);
    EXPECT_EQ(symmetry.getResultPointCount(), 0) << "the caller's symmetry keeps its own (empty) point list";
}

TEST_F(SymmetryUtilsTest, LinesAndCurvesPairTheCopiesOfEachPoint)
{
    symmetry.setEnabled(true);
    const TLinePointsArray lines =
        TSymmetryUtils::getSymmetryLines(brush(), symmetry, nullptr, {12.5, 3.5}, {14.5, 8.5});
    EXPECT_EQ(lines, (TLinePointsArray{{{12, 3}, {14, 8}}, {{7, 3}, {5, 8}}}));

    const TCurvePointsArray curves =
        TSymmetryUtils::getSymmetryCurves(brush(), symmetry, nullptr, {12.5, 3.5}, {14.5, 8.5}, {11.5, 1.5});
    EXPECT_EQ(curves, (TCurvePointsArray{{{12, 3}, {14, 8}, {11, 1}}, {{7, 3}, {5, 8}, {8, 1}}}));

    // Without a brush the ends are floored first, then mirrored and floored:
    // 2 x 9.9999999999 - 12 = 7.9999999998 -> 7.
    EXPECT_EQ(TSymmetryUtils::getSymmetryLines(symmetry, {12.9, 3.2}, {-0.5, 4.0}),
              (TLinePointsArray{{{12, 3}, {-1, 4}}, {{7, 3}, {20, 4}}}));
    symmetry.setCenter(TFloatPoint::asEmpty());
    EXPECT_EQ(TSymmetryUtils::getSymmetryLines(symmetry, {12.9, 3.2}, {-0.5, 4.0}),
              (TLinePointsArray{{{12, 3}, {-1, 4}}, {{0, 3}, {0, 4}}}))
        << "a centre without coordinates mirrors to 0, not to an undefined integer";
    symmetry.setEnabled(false);
    EXPECT_EQ(TSymmetryUtils::getSymmetryLines(symmetry, {12.9, 3.2}, {-0.5, 4.0}),
              (TLinePointsArray{{{12, 3}, {-1, 4}}}));
}

TEST_F(SymmetryUtilsTest, TheLockProcessorSnapsTheCopiesButNotTheReference)
{
    TSnapGrid& grid = *project->lockGrid();
    grid.Enabled = true;
    grid.setWidth(8);
    grid.setHeight(8);
    TMovementLockProcessor lock(framework());
    lock.setAlignBrush(true);
    symmetry.setEnabled(true);
    // The mirrored corner (6, 3) snaps to the nearest of the grid's corners
    // for a 4 x 4 object: (4, 4) (before the equally near (8, 4)).
    EXPECT_EQ(TSymmetryUtils::getSymmetryPoints(brush(), symmetry, &lock, {12.5, 3.5}),
              (TPointArray{{12, 3}, {4, 4}}));
}

// Polygon k holds point k of every corner, in the corners' order; the
// copies are made whether or not the symmetry is on.
TEST_F(SymmetryUtilsTest, PolygonsHoldOneCopyPerSymmetryPoint)
{
    TPolygon2d triangle;
    for (const TPoint corner : {TPoint{12, 3}, TPoint{14, 3}, TPoint{12, 6}})
        triangle.addDot(corner);
    symmetry.setSymmetryType(stXYMirror);
    const TPolygon2dList off = TSymmetryUtils::getSymmetryPolygons(triangle, symmetry);
    EXPECT_EQ(off.size(), 4u);

    symmetry.setEnabled(true);
    const TPolygon2dList polygons = TSymmetryUtils::getSymmetryPolygons(triangle, symmetry);
    ASSERT_EQ(polygons.size(), 4u);
    EXPECT_TRUE(polygons[0]->equals(triangle));
    // Mirrored x: 2 x 9.9999999999 - x; mirrored y: 2 x 10.4999999999 - y.
    const TFloatPoint expectedXY[] = {{8, 18}, {6, 18}, {8, 15}};
    ASSERT_EQ(polygons[3]->getDotCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(polygons[3]->getDot(i).equals(expectedXY[i], 1e-6)) << i;
    EXPECT_EQ(symmetry.getResultPointCount(), 0) << "the caller's symmetry is left alone";
}

} // namespace
