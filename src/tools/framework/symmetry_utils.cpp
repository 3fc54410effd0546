/*
 * Turns one position into the list of its symmetric positions and builds brush corners, lines,
 * curves and polygons from such lists. The brush functions go through PositionsOf, which yields
 * the reference alone when the symmetry is off, and then map each handle position to the brush's
 * top-left corner. A line or curve has each of its defining points mirrored separately, and the
 * lists are joined by index. The brushless line function works on floored points, and the polygon
 * function mirrors dot by dot.
 */
#include "tools/framework/symmetry_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "tools/framework/cursor_movement_processors.h"

namespace {

// The symmetric points of one reference position, the reference first, each
// but the reference snapped to the lock processor's grid.
std::vector<TFloatPoint> SymmetricPositions(const TSymmetry& symmetry, TMovementLockProcessor* lockProcessor,
                                            const TFloatPoint& position, const TBitmapBrush* brush)
{
    // The brush size goes into the calculation when there is a brush, so positions for a brush and
    // for a plain point may differ under the same symmetry.
    TSymmetry copy(symmetry);
    if (brush != nullptr)
        copy.calculatePoints(position, brush->width(), brush->height());
    else
        copy.calculatePoints(position);
    std::vector<TFloatPoint> points;
    points.reserve(static_cast<size_t>(copy.getResultPointCount()));
    // The reference is taken from the argument, not from the calculated points, so it stays exact
    // and unsnapped and the result is never empty. The loop therefore starts at 1.
    points.push_back(position);
    for (int32_t i = 1; i < copy.getResultPointCount(); ++i) {
        // processGridLock changes its argument in place, so it works on a local point.
        TFloatPoint point = copy.getPoint(i);
        if (lockProcessor != nullptr)
            lockProcessor->processGridLock(point);
        points.push_back(point);
    }
    return points;
}

// Lets the brush functions treat both cases alike: a disabled symmetry gives a list of one, and
// the lock processor is not consulted.
std::vector<TFloatPoint> PositionsOf(const TSymmetry& symmetry, TMovementLockProcessor* lockProcessor,
                                     const TFloatPoint& position, const TBitmapBrush* brush)
{
    if (!symmetry.enabled())
        return {position};
    return SymmetricPositions(symmetry, lockProcessor, position, brush);
}

TPoint BrushTopLeft(const TBitmapBrush& brush, const TFloatPoint& handlePosition)
{
    return brush.getArea(handlePosition).getTopLeft();
}

// Floored and held to the integer range; a non-finite coordinate (a
// symmetry without a usable centre) becomes 0 instead of undefined.
int32_t FlooredCoordinate(double value)
{
    // Tested before the clamp, because std::clamp passes NaN through and the cast of NaN is
    // undefined, while an infinity would end up at an integer limit.
    if (!std::isfinite(value))
        return 0;
    // Floor rounds down on both sides of zero: -0.5 becomes -1, where the cast alone would give 0.
    // The clamp has to come before the cast, so 3e9 becomes 2147483647.
    return static_cast<int32_t>(std::clamp(std::floor(value), double{INT32_MIN}, double{INT32_MAX}));
}

TPoint Floored(const TFloatPoint& point)
{
    return TPoint{FlooredCoordinate(point.Fx), FlooredCoordinate(point.Fy)};
}

} // namespace

TPointArray TSymmetryUtils::getSymmetryPoints(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                              TMovementLockProcessor* movementLockProcessor,
                                              const TFloatPoint& startPosition)
{
    TPointArray result;
    for (const TFloatPoint& point : PositionsOf(symmetry, movementLockProcessor, startPosition, &brush))
        result.push_back(BrushTopLeft(brush, point));
    return result;
}

TLinePointsArray TSymmetryUtils::getSymmetryLines(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                                  TMovementLockProcessor* movementLockProcessor,
                                                  const TFloatPoint& startPosition, const TFloatPoint& endPosition)
{
    const std::vector<TFloatPoint> starts = PositionsOf(symmetry, movementLockProcessor, startPosition, &brush);
    const std::vector<TFloatPoint> ends = PositionsOf(symmetry, movementLockProcessor, endPosition, &brush);
    TLinePointsArray result;
    // Index i stands for the same symmetric copy in both lists, as both come from the same
    // symmetry and brush. The double bound keeps the access in range should the lengths differ.
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i)
        result.push_back({BrushTopLeft(brush, starts[i]), BrushTopLeft(brush, ends[i])});
    return result;
}

TCurvePointsArray TSymmetryUtils::getSymmetryCurves(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                                    TMovementLockProcessor* movementLockProcessor,
                                                    const TFloatPoint& startPosition, const TFloatPoint& endPosition,
                                                    const TFloatPoint& curvingPoint)
{
    const std::vector<TFloatPoint> starts = PositionsOf(symmetry, movementLockProcessor, startPosition, &brush);
    const std::vector<TFloatPoint> ends = PositionsOf(symmetry, movementLockProcessor, endPosition, &brush);
    const std::vector<TFloatPoint> curves = PositionsOf(symmetry, movementLockProcessor, curvingPoint, &brush);
    TCurvePointsArray result;
    // Joined by index as for lines: curve i takes start i, end i and curving point i.
    for (size_t i = 0; i < starts.size() && i < ends.size() && i < curves.size(); ++i)
        result.push_back(
            {BrushTopLeft(brush, starts[i]), BrushTopLeft(brush, ends[i]), BrushTopLeft(brush, curves[i])});
    return result;
}

TLinePointsArray TSymmetryUtils::getSymmetryLines(const TSymmetry& symmetry, const TFloatPoint& startPosition,
                                                  const TFloatPoint& endPosition)
{
    // Floored before the symmetry test, so entry 0 is the same line whether the symmetry is on or
    // off.
    const TPoint start = Floored(startPosition);
    const TPoint end = Floored(endPosition);
    // SymmetricPositions does not check the enabled state itself, so the disabled case has to
    // return here.
    if (!symmetry.enabled())
        return {{start, end}};
    // The integer points are what gets mirrored.
    const std::vector<TFloatPoint> starts = SymmetricPositions(symmetry, nullptr, TFloatPoint::from(start), nullptr);
    const std::vector<TFloatPoint> ends = SymmetricPositions(symmetry, nullptr, TFloatPoint::from(end), nullptr);
    TLinePointsArray result;
    // Mirrored points may lie between integers and are floored again; the reference points are
    // whole already and do not change.
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i)
        result.push_back({Floored(starts[i]), Floored(ends[i])});
    return result;
}

TPolygon2dList TSymmetryUtils::getSymmetryPolygons(const TPolygon2d& polygon, const TSymmetry& symmetry)
{
    TPolygon2dList result;
    const int32_t count = symmetry.getTargetResultPointCount();
    // The polygons exist before the dots are read, so an input without dots still gives count
    // polygons, all empty.
    for (int32_t k = 0; k < count; ++k)
        result.push_back(std::make_unique<TPolygon2d>());
    TSymmetry copy(symmetry);
    // The copy is recalculated for each dot, so all its points are handed out before the next dot.
    // Three dots and a count of 4 give four polygons of three dots, each in the input's dot order.
    for (const TFloatPoint& dot : polygon.dots()) {
        copy.calculatePoints(dot);
        for (int32_t k = 0; k < count; ++k)
            result[static_cast<size_t>(k)]->addDot(copy.getPoint(k), true);
    }
    return result;
}
