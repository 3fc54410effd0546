/*
 * Checks how a drag between two fractional positions becomes a rectangle of whole pixels, and how
 * modes, dot sizes, a line lock and the snap grid reshape it. The tests set constraints, feed a
 * start and an end to a definition built on a recording tool, and read back the rectangle or
 * positions derived from it. Settings stay in force from one drag to the next within a test, so
 * the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tool_test_support.h"
#include "tools/framework/bounding_rectangle_definition.h"

class BoundingRectangleDefinitionTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        owner = std::make_unique<TRecordingTool>(framework(), tlRectangle, log);
        definition = std::make_unique<TBoundingRectangleDefinition>(*owner);
        definition->reset();
    }
    void TearDown() override
    {
        // GoogleTest destroys the fixture's members only after TearDown, so both objects are
        // released by hand while the base fixture's set-up still stands, the definition before the
        // tool it was built on. This reset destroys the object; the one in SetUp only clears its
        // state.
        definition.reset();
        owner.reset();
        ToolFrameworkTest::TearDown();
    }

    // The cells of both ends belong to the rectangle: x 10.3 to 13.8 covers cells 10 .. 13, width
    // 4.
    TRectangle drag(double x1, double y1, double x2, double y2)
    {
        definition->updateBoundingRectangle(TFloatPoint::from(x1, y1), TFloatPoint::from(x2, y2));
        return definition->topLeftAlignedRectangle();
    }

    std::unique_ptr<TRecordingTool> owner;
    std::unique_ptr<TBoundingRectangleDefinition> definition;
};

TEST_F(BoundingRectangleDefinitionTest, ConstraintsShapeTheRectangle)
{
    struct TCase
    {
        const char* name;
        bool square;
        bool centred;
        // {0, 0} means no ratio, as after a reset.
        TPoint aspectRatio;
        TFloatPoint start;
        TFloatPoint end;
        TRectangle expected;
    };
    // Centred: the end (13, 12) is mirrored about the start (10, 10) to (7, 8), so 7 .. 13 by 8 ..
    // 12 gives 7 x 5. Aspect 2:1: the drag spans 10 x 3 cells, and a width of 10 asks for 5 rows,
    // so the height grows to 5.
    const TCase cases[] = {
        {"plain drag", false, false, {0, 0}, {10.3, 4.9}, {13.8, 6.1}, TRectangle::fromValues(10, 4, 4, 3)},
        {"plain drag backwards", false, false, {0, 0}, {13.8, 6.1}, {10.3, 4.9}, TRectangle::fromValues(10, 4, 4, 3)},
        // The larger side wins and keeps the drag's direction.
        {"square, 5 right 3 up", true, false, {0, 0}, {10, 10}, {15, 7}, TRectangle::fromValues(10, 5, 6, 6)},
        {"square, 3 right 5 up", true, false, {0, 0}, {10, 10}, {13, 5}, TRectangle::fromValues(10, 5, 6, 6)},
        // A zero direction counts as positive.
        {"square, vertical", true, false, {0, 0}, {10, 10}, {10, 14}, TRectangle::fromValues(10, 10, 5, 5)},
        {"square, horizontal", true, false, {0, 0}, {10, 10}, {14, 10}, TRectangle::fromValues(10, 10, 5, 5)},
        {"centred", false, true, {0, 0}, {10, 10}, {13, 12}, TRectangle::fromValues(7, 8, 7, 5)},
        {"aspect 2:1", false, false, {2, 1}, {10, 10}, {19, 12}, TRectangle::fromValues(10, 10, 10, 5)},
        {"aspect 1:2", false, false, {1, 2}, {10, 10}, {11, 19}, TRectangle::fromValues(10, 10, 5, 10)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset drops the modes and the ratio, so it has to run before the setters.
        definition->reset();
        definition->setSquareMode(c.square);
        definition->setCenteredMode(c.centred);
        definition->setAspectRatio(c.aspectRatio);
        EXPECT_EQ(drag(c.start.Fx, c.start.Fy, c.end.Fx, c.end.Fy), c.expected);
    }
}

TEST_F(BoundingRectangleDefinitionTest, EvenDotsAlignToHalfPixels)
{
    definition->setDotSizes(2, 2);
    // Both fractions lie below one half, so the position moves back by half a pixel, here into the
    // cell before.
    drag(10.2, 5.0, 10.2, 5.0);
    EXPECT_TRUE(definition->strokeStartPosition().equals(TFloatPoint::from(9.7, 4.5)));
    EXPECT_EQ(definition->topLeftAlignedRectangle().getTopLeft(), (TPoint{9, 4}));
    // Fractions .6 and .7 already lie in the upper half of the pixel, so nothing moves.
    drag(10.6, 5.7, 10.6, 5.7);
    EXPECT_TRUE(definition->strokeStartPosition().equals(TFloatPoint::from(10.6, 5.7)));
    EXPECT_EQ(definition->topLeftAlignedRectangle().getTopLeft(), (TPoint{10, 5}));
    // Odd dots keep the position.
    definition->setDotSizes(3, 1);
    drag(10.2, 5.0, 12.2, 6.0);
    EXPECT_TRUE(definition->strokeStartPosition().equals(TFloatPoint::from(10.2, 5.0)));
}

TEST_F(BoundingRectangleDefinitionTest, EffectiveCornersKeepTheirFractions)
{
    drag(10.25, 4.75, 13.5, 6.125);
    EXPECT_TRUE(definition->effectiveStartPosition().equals(TFloatPoint::from(10.25, 4.75)));
    EXPECT_TRUE(definition->effectiveEndPosition().equals(TFloatPoint::from(13.5, 6.125)));
    // A corner on a whole negative cell stays in that cell.
    drag(-3.0, -2.0, 2.0, 1.0);
    EXPECT_EQ(definition->topLeftAlignedRectangle(), TRectangle::fromValues(-3, -2, 6, 4));
    EXPECT_TRUE(definition->effectiveStartPosition().equals(TFloatPoint::from(-3, -2)));
}

TEST_F(BoundingRectangleDefinitionTest, LineLockSnapsTheEndAndTakesTheStartsFraction)
{
    definition->setLockType(TBoundingRectangleDefinition::ltIsometric);
    drag(0.5, 0.5, 10.25, 4.75);
    // (10, 4) from (0, 0) locks to (9, 4).
    EXPECT_EQ(definition->topLeftAlignedRectangle(), TRectangle::fromValues(0, 0, 10, 5));
    // The start's fraction .5 replaces the end's own .25 and .75: 9 + 0.5 and 4 + 0.5.
    EXPECT_TRUE(definition->effectiveEndPosition().equals(TFloatPoint::from(9.5, 4.5)));
}

TEST_F(BoundingRectangleDefinitionTest, SnapGridMovesTheOffsetObjectOntoWholeCells)
{
    TSnapGrid& grid = *project->lockGrid();
    grid.setWidth(8);
    grid.setHeight(8);
    grid.Enabled = true;
    definition->setAutoEnlargeSnapGrid(true);
    // Each corner goes to the nearest grid line (10 to 8, the last pixel
    // before it 7); the too-flat rectangle grows to a whole cell.
    const TRectangle snapped = drag(3, 3, 10, 5);
    EXPECT_EQ(snapped, TRectangle::fromValues(0, 0, 8, 8));
    // The handle offset is taken off before snapping and added after.
    definition->setOffset({2, 1});
    // Taking off (2, 1) leaves the drag from above, which snaps to the same cell; adding it back
    // puts the corner at (2, 1).
    const TRectangle shifted = drag(3 + 2, 3 + 1, 10 + 2, 5 + 1);
    EXPECT_EQ(shifted, TRectangle::fromValues(snapped.left + 2, snapped.top + 1, snapped.width, snapped.height));
    // Without the grid nothing moves.
    grid.Enabled = false;
    // The offset and the auto-enlarging are still set but change nothing now: 3 .. 10 is 8 cells,
    // 3 .. 5 is 3.
    EXPECT_EQ(drag(3, 3, 10, 5), TRectangle::fromValues(3, 3, 8, 3));
}

TEST_F(BoundingRectangleDefinitionTest, ResetAndEmptyPositions)
{
    // Reset clears the positions, both modes and the ratio, but keeps the lock type, the offset
    // and the auto-enlarging.
    definition->setLockType(TBoundingRectangleDefinition::ltEvenStep);
    definition->setOffset({4, 5});
    definition->setAutoEnlargeSnapGrid(true);
    definition->setSquareMode(true);
    definition->setCenteredMode(true);
    definition->setAspectRatio({3, 2});
    drag(1, 1, 5, 5);
    definition->reset();
    EXPECT_TRUE(definition->isEmpty());
    EXPECT_TRUE(definition->effectiveEndPosition().isEmpty());
    EXPECT_TRUE(definition->topLeftAlignedRectangle().isEmpty());
    EXPECT_FALSE(definition->squareMode());
    EXPECT_FALSE(definition->centeredMode());
    EXPECT_EQ(definition->aspectRatio(), (TPoint{0, 0}));
    EXPECT_EQ(definition->lockType(), TBoundingRectangleDefinition::ltEvenStep);
    EXPECT_EQ(definition->offset(), (TPoint{4, 5}));
    EXPECT_TRUE(definition->autoEnlargeSnapGrid());

    // The lock survived the reset, so it is taken off by hand. The offset (4, 5) is still set, yet
    // the cell below stays at (6, 7).
    definition->setLockType(TBoundingRectangleDefinition::ltNone);
    // An empty end gives the start's cell; an empty start resets.
    definition->updateBoundingRectangle(TFloatPoint::from(6.5, 7.5), TFloatPoint::asEmpty());
    EXPECT_EQ(definition->topLeftAlignedRectangle(), TRectangle::fromValues(6, 7, 1, 1));
    definition->updateBoundingRectangle(TFloatPoint::asEmpty(), TFloatPoint::from(6.5, 7.5));
    EXPECT_TRUE(definition->isEmpty());
    EXPECT_TRUE(definition->topLeftAlignedRectangle().isEmpty());
}

TEST_F(BoundingRectangleDefinitionTest, DerivedPositions)
{
    drag(10, 10, 13, 12);
    EXPECT_EQ(definition->getOpposite({10, 10}), (TPoint{13, 12}));
    EXPECT_EQ(definition->getOpposite({13, 10}), (TPoint{10, 12}));
    EXPECT_EQ(definition->getOpposite({13, 12}), (TPoint{10, 10}));
    EXPECT_EQ(definition->getOpposite({10, 12}), (TPoint{13, 10}));
    // A point that is no corner comes back unchanged.
    EXPECT_EQ(definition->getOpposite({11, 11}), (TPoint{11, 11}));
    // The centre halves the full extent: 10 + 4 / 2 = 12 and 10 + 3 / 2 = 11.5. The right edge's
    // centre names cells instead: last column 13, middle row 11 of 10 .. 12.
    EXPECT_TRUE(definition->getCenterPosition().equals(TFloatPoint::from(12, 11.5)));
    EXPECT_TRUE(definition->getRightEdgeCenter().equals(TFloatPoint::from(13, 11)));
    EXPECT_TRUE(definition->getDiagonalStartPosition().equals(TFloatPoint::from(10, 10)));
    definition->setCenteredMode(true);
    // The same drag now has its start in the middle, so the diagonal begins at 10 - 3 = 7 and 10 -
    // 2 = 8.
    drag(10, 10, 13, 12);
    EXPECT_TRUE(definition->getDiagonalStartPosition().equals(TFloatPoint::from(7, 8)));
}
