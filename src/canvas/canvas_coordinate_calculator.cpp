/*
 * Converts between project pixels and one view's canvas pixels with a linear formula: subtract the
 * source view port's corner, multiply or divide by zoom times pixel size, add the target view
 * port's corner. The build functions fill in the two view ports, the scale and the pixel size, and
 * the conversions only read them. Rectangles go through the point conversions corner by corner and
 * are rebuilt from inclusive edges. Integer results are saturated to 32 bits, so extreme
 * coordinates stop at the ends of the range.
 */
#include "canvas/canvas_coordinate_calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.h"
#include "canvas/canvas_view_information.h"

namespace {

constexpr double MinimumScale = 1e-6;

// Coordinates far outside any view would overflow a 32-bit conversion:
// saturate them instead (NaN gives 0).
int32_t Saturate(double value)
{
    // NaN compares false with both limits, so without this test it would reach the cast, whose
    // result is then undefined.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    if (value <= low)
        return std::numeric_limits<int32_t>::min();
    if (value >= high)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t RoundToCanvas(double value)
{
    // The clamp keeps the value inside the signed 64-bit range, about 9.2e18 either way, before
    // rounding; Saturate then narrows it. 2.5 gives 3 and -2.5 gives -3.
    return Saturate(static_cast<double>(RoundHalfAwayFromZero(std::clamp(value, -4e18, 4e18))));
}

// The side from one edge to another, both inclusive, in 64 bits: saturated
// corners far apart would overflow.
int32_t Side(int64_t from, int64_t to)
{
    // Edges 3 and 7 give 5. An end edge one before the start gives 0, and one further back gives a
    // negative side.
    return static_cast<int32_t>(
        std::clamp<int64_t>(to - from + 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Project positions of a canvas far outside the project stay at the ends of
// the 32-bit range instead of wrapping round.
TPoint SaturatedFloor(const TFloatPoint& position)
{
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return TFloatPoint::from(std::clamp(position.Fx, low, high), std::clamp(position.Fy, low, high)).intPoint(false);
}

} // namespace

TCanvasCoordinateCalculator TCanvasCoordinateCalculator::build(const TRectangle& viewPortCanvas,
                                                               const TRectangle& viewPortProject, double scale,
                                                               const TPoint& pixelSize)
{
    TCanvasCoordinateCalculator calculator;
    calculator.FViewPortCanvas = viewPortCanvas;
    calculator.FViewPortProject = viewPortProject;
    calculator.FScale = scale;
    calculator.FPixelSize = pixelSize;
    return calculator;
}

TCanvasCoordinateCalculator TCanvasCoordinateCalculator::build(const ICanvasViewInformation& canvasInformation)
{
    // Locals fix the order in which the view is asked; as arguments of one call the order would be
    // unspecified.
    const TRectangle viewPortCanvas = canvasInformation.getViewPortCanvas();
    const TRectangle viewPortProject = canvasInformation.getViewPortProject();
    const double scale = canvasInformation.getScale();
    return build(viewPortCanvas, viewPortProject, scale, canvasInformation.getPixelSize());
}

TPoint TCanvasCoordinateCalculator::projectToCanvas(const TPoint& position) const
{
    // Widening before the subtraction keeps distant positions from overflowing. With project left
    // 10, scale 2, pixel size 1 and canvas left 5, position 13 gives (13 - 10) x 2 + 5 = 11.
    const double x = (static_cast<double>(position.x) - FViewPortProject.left) * FScale * FPixelSize.x +
                     FViewPortCanvas.left;
    const double y = (static_cast<double>(position.y) - FViewPortProject.top) * FScale * FPixelSize.y +
                     FViewPortCanvas.top;
    return {RoundToCanvas(x), RoundToCanvas(y)};
}

TPoint TCanvasCoordinateCalculator::projectToCanvas(const TFloatPoint& position, bool round) const
{
    if (position.isEmpty())
        return UndefinedPoint;
    // The result passes through single precision, as the view's own positions do.
    const float x = static_cast<float>((position.Fx - FViewPortProject.left) * FScale * FPixelSize.x +
                                       FViewPortCanvas.left);
    const float y = static_cast<float>((position.Fy - FViewPortProject.top) * FScale * FPixelSize.y +
                                       FViewPortCanvas.top);
    if (round)
        return {RoundToCanvas(x), RoundToCanvas(y)};
    // Truncation goes towards zero: -0.5 becomes 0 here but -1 when rounded.
    return {Saturate(std::trunc(x)), Saturate(std::trunc(y))};
}

TRectangle TCanvasCoordinateCalculator::projectToCanvas(const TRectangle& projectArea) const
{
    const TPoint topLeft = projectToCanvas(TPoint{projectArea.left, projectArea.top});
    // 64 bits: an area reaching far outside the view saturates its corners,
    // and the sides between them must not overflow.
    int64_t right = 0;
    int64_t bottom = 0;
    // At small scales neighbouring project pixels can share a canvas pixel, so "next pixel minus
    // one" could lose the area. At scale 0.25, with both view ports at 0 and pixel size 1, project
    // pixel 0 would end at -1 with side 0; this branch ends it at 0 with side 1.
    if (FScale <= 1)
    {
        const TPoint corner = projectToCanvas(TPoint{projectArea.getRight(), projectArea.getBottom()});
        right = int64_t(corner.x) + FPixelSize.x - 1;
        bottom = int64_t(corner.y) + FPixelSize.y - 1;
    }
    else
    {
        // The canvas position where the next project pixel begins, one canvas pixel back.
        const TPoint corner = projectToCanvas(
            TPoint{Saturate(double(projectArea.left) + projectArea.width), Saturate(double(projectArea.top) + projectArea.height)});
        // At scale 2, with both view ports at 0 and pixel size 1, left 0 and width 3 put the next
        // pixel at 6, so right is 5 and the side is 6.
        right = int64_t(corner.x) - 1;
        bottom = int64_t(corner.y) - 1;
    }
    return TRectangle::fromValues(topLeft.x, topLeft.y, Side(topLeft.x, right), Side(topLeft.y, bottom));
}

int32_t TCanvasCoordinateCalculator::projectToCanvas(int32_t projectPixelCount,
                                                     TPixelCountOrientation orientation) const
{
    const int64_t pixelSize = orientation == pcoHorizontal ? FPixelSize.x : FPixelSize.y;
    // A count is a distance, so the view port corners play no part. 3 pixels at scale 1.5 and
    // pixel size 1 give 4.5, rounded to 5.
    return RoundToCanvas(static_cast<double>(projectPixelCount * pixelSize) * FScale);
}

bool TCanvasCoordinateCalculator::cannotDivide() const
{
    // Guards the divisions below. Scales up to 0.000001 in magnitude count as zero.
    return FPixelSize.x == 0 || FPixelSize.y == 0 || std::fabs(FScale) <= MinimumScale;
}

TFloatPoint TCanvasCoordinateCalculator::canvasToProject(const TPoint& position) const
{
    if (cannotDivide())
        return TFloatPoint::from(0.0, 0.0);
    // The inverse of projectToCanvas, with the fraction kept: for project left 10, scale 2, pixel
    // size 1 and canvas left 5, canvas x 12 gives 13.5.
    return TFloatPoint::from(
        (static_cast<double>(position.x) - FViewPortCanvas.left) / FScale / FPixelSize.x + FViewPortProject.left,
        (static_cast<double>(position.y) - FViewPortCanvas.top) / FScale / FPixelSize.y + FViewPortProject.top);
}

TRectangle TCanvasCoordinateCalculator::canvasToProject(const TRectangle& canvasArea) const
{
    // Flooring picks the project pixel that contains the position, also left of zero, where
    // truncation would pick its neighbour. If division is impossible, both corners are (0, 0) and
    // the result is one pixel at the origin.
    const TPoint topLeft = SaturatedFloor(canvasToProject(TPoint{canvasArea.left, canvasArea.top}));
    const TPoint bottomRight = SaturatedFloor(canvasToProject(TPoint{canvasArea.getRight(), canvasArea.getBottom()}));
    return TRectangle::fromValues(topLeft.x, topLeft.y, Side(topLeft.x, bottomRight.x), Side(topLeft.y, bottomRight.y));
}

int32_t TCanvasCoordinateCalculator::canvasToProject(int32_t canvasPixelCount,
                                                     TPixelCountOrientation orientation) const
{
    if (cannotDivide())
        return 0;
    const double pixelSize = orientation == pcoHorizontal ? FPixelSize.x : FPixelSize.y;
    // Only whole project pixels count: 7 canvas pixels at scale 2 and pixel size 1 give 3.
    return Saturate(std::trunc(canvasPixelCount / (pixelSize * FScale)));
}
