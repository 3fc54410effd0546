/*
 * Checks the arithmetic that converts points, rectangles and pixel counts between project and
 * canvas coordinates. A calculator is built from the canvas view port, the project view port, the
 * scale and the pixel size, in that order. Each axis then maps as canvas = (project - project
 * origin) * scale * pixel size + canvas origin. The tests cover both directions, rounding,
 * saturation of huge areas, and scales or pixel sizes of zero.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_coordinate_calculator.h"
#include "overlay_test_support.h"

namespace {

using TCalc = TCanvasCoordinateCalculator;

// Both view ports start at (0, 0), so only scale and pixel size shape the result.
TCalc AtScale(double scale, TPoint pixelSize = {1, 1})
{
    return TCalc::build(TRectangle::fromValues(0, 0, 100, 100), TRectangle::fromValues(0, 0, 100, 100), scale,
                        pixelSize);
}

} // namespace

TEST(CanvasCoordinateCalculatorTest, ProjectRectanglesCoverTheirPixelsOnCanvas)
{
    // Sides are multiplied by scale and pixel size, as in (2, 3, 2, 1) at 4 giving (8, 12, 8, 4).
    // At 0.5 a single pixel would be half a canvas pixel wide and still covers one.
    struct Case
    {
        double scale;
        TPoint pixelSize;
        TRectangle project;
        TRectangle canvas;
    };
    const Case cases[] = {
        {4, {1, 1}, TRectangle::fromValues(0, 0, 1, 1), TRectangle::fromValues(0, 0, 4, 4)},
        {4, {1, 1}, TRectangle::fromValues(2, 3, 2, 1), TRectangle::fromValues(8, 12, 8, 4)},
        {0.5, {1, 1}, TRectangle::fromValues(0, 0, 1, 1), TRectangle::fromValues(0, 0, 1, 1)},
        // A wide pixel aspect widens every pixel, also below zoom 1.
        {1, {2, 1}, TRectangle::fromValues(1, 1, 1, 1), TRectangle::fromValues(2, 1, 2, 1)},
        {3, {2, 1}, TRectangle::fromValues(0, 0, 1, 1), TRectangle::fromValues(0, 0, 6, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtScale(c.scale, c.pixelSize).projectToCanvas(c.project), c.canvas)
            << "scale " << c.scale << " pixel " << c.pixelSize.x << "x" << c.pixelSize.y;
}

// A view asked to draw an area reaching far past its canvas (a whole-project
// refresh of a view scrolled away) gets saturated sides, not an overflow.
TEST(CanvasCoordinateCalculatorTest, HugeAreasSaturateInsteadOfOverflowing)
{
    const TCalc calculator = TCalc::build(TRectangle::fromValues(-32, -32, 100, 100),
                                          TRectangle::fromValues(0, 0, 100, 100), 8, {1, 1});
    // The left side is -100 * 8 - 32 = -832, while eight times the width is beyond int32_t.
    const TRectangle canvas = calculator.projectToCanvas(TRectangle::fromValues(-100, -100, 2147483000, 2147483000));
    EXPECT_LT(canvas.left, -32);
    // Widened first, so that the check's own sum cannot overflow.
    EXPECT_GT(int64_t(canvas.left) + canvas.width, 100);
    EXPECT_GT(canvas.width, 0);

    // Dividing by 0.5 doubles the values past int32_t; a wrapped result could turn the width
    // negative.
    const TRectangle project =
        AtScale(0.5).canvasToProject(TRectangle::fromValues(-2147483000, 0, 2147483000, 10));
    EXPECT_GT(project.width, 0);
}

TEST(CanvasCoordinateCalculatorTest, FloatingPointsRoundHalfAwayFromZeroOrTruncate)
{
    const TCalc calc = AtScale(1);
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::from(2.5, 2.5), true), (TPoint{3, 3}));
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::from(2.5, 2.5), false), (TPoint{2, 2}));
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::from(-2.5, -2.5), true), (TPoint{-3, -3}));
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::from(-2.5, -2.5), false), (TPoint{-2, -2}));
    // An empty point has no position to round and maps to UndefinedPoint with either flag.
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::asEmpty(), true), UndefinedPoint);
    EXPECT_EQ(calc.projectToCanvas(TFloatPoint::asEmpty(), false), UndefinedPoint);
}

TEST(CanvasCoordinateCalculatorTest, ViewPortOffsetsApplyBothWays)
{
    const TCalc calc = TCalc::build(TRectangle::fromValues(50, 20, 400, 400), TRectangle::fromValues(10, 5, 100, 100),
                                    4, {1, 1});
    EXPECT_EQ(calc.projectToCanvas(TPoint{10, 5}), (TPoint{50, 20}));
    EXPECT_EQ(calc.projectToCanvas(TPoint{12, 6}), (TPoint{58, 24}));
    // A point keeps its fraction: (60 - 50) / 4 + 10 = 12.5 and (27 - 20) / 4 + 5 = 6.75.
    const TFloatPoint back = calc.canvasToProject(TPoint{60, 27});
    EXPECT_DOUBLE_EQ(back.Fx, 12.5);
    EXPECT_DOUBLE_EQ(back.Fy, 6.75);
    // Canvas rectangles go back to the project pixels under their corners.
    EXPECT_EQ(calc.canvasToProject(TRectangle::fromValues(51, 21, 8, 4)), TRectangle::fromValues(10, 5, 3, 2));

    const TCalc identity = AtScale(1);
    for (const TPoint p : {TPoint{0, 0}, TPoint{-7, 13}, TPoint{99, 42}})
    {
        EXPECT_EQ(identity.projectToCanvas(p), p);
        EXPECT_EQ(identity.canvasToProject(p).intPoint(false), p);
    }
}

TEST(CanvasCoordinateCalculatorTest, PixelCountsFollowScaleAndAspect)
{
    const TCalc calc = AtScale(2.5, {2, 1});
    EXPECT_EQ(calc.projectToCanvas(3, TCalc::pcoHorizontal), 15);
    EXPECT_EQ(calc.projectToCanvas(3, TCalc::pcoVertical), 8); // 7.5 rounds away from zero
    // Back to the project a count is truncated, not rounded: 14 / 5 = 2.8 gives 2 and 14 / 2.5 =
    // 5.6 gives 5.
    EXPECT_EQ(calc.canvasToProject(14, TCalc::pcoHorizontal), 2);
    EXPECT_EQ(calc.canvasToProject(14, TCalc::pcoVertical), 5);
}

TEST(CanvasCoordinateCalculatorTest, ZeroScaleOrPixelSizeNeverDivides)
{
    // A scale of 1e-7 counts as zero too, as 17 / 1e-7 would be 170 million. A zero in one
    // component of the pixel size makes both axes answer 0.
    for (const TCalc& calc : {AtScale(0), AtScale(1e-7), AtScale(2, {0, 1}), AtScale(2, {1, 0})})
    {
        const TFloatPoint point = calc.canvasToProject(TPoint{17, 9});
        EXPECT_EQ(point.Fx, 0);
        EXPECT_EQ(point.Fy, 0);
        EXPECT_EQ(calc.canvasToProject(40, TCalc::pcoHorizontal), 0);
        EXPECT_EQ(calc.canvasToProject(40, TCalc::pcoVertical), 0);
    }
}

TEST(CanvasCoordinateCalculatorTest, BuildsFromTheViewInItsOrder)
{
    TTestCanvasView view(TRectangle::fromValues(3, 4, 10, 10), 8);
    view.pixelSize = {1, 2};
    const TCalc calc = TCalc::build(view);
    EXPECT_EQ(calc.viewPortProject(), view.viewPortProject);
    EXPECT_EQ(calc.viewPortCanvas(), view.viewPortCanvas);
    EXPECT_EQ(calc.scale(), 8);
    EXPECT_EQ(calc.pixelSize(), (TPoint{1, 2}));
    // One pixel past the project port's corner (3, 4): 1 * 8 * 1 = 8 across and 1 * 8 * 2 = 16
    // down.
    EXPECT_EQ(calc.projectToCanvas(TPoint{4, 5}), (TPoint{8, 16}));
}
