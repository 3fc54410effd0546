/*
 * Turns the two ends of a drag into the rectangle a tool draws. An update aligns both positions to
 * the dot size, works on whole cells through the proportion, centring, line-lock and grid steps in
 * that order, then puts the fractions back and spans the rectangle between the two effective
 * corners. The modes are read only during an update, so a changed mode shows after the next one.
 * An update with an empty start resets, which also switches off the square, centred and
 * aspect-ratio modes.
 */
#include "tools/framework/bounding_rectangle_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/image/line.h"
#include "model/project/project.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_utils.h"

namespace {

// Zero counts as positive, so an axis without movement still grows: a square drag from (5, 5) to
// (9, 5) ends at (9, 9).
int32_t DirectionSign(int32_t delta)
{
    return delta < 0 ? -1 : 1;
}

// The cell with the fraction that `fractionSource` has within its own cell.
// Unlike a plain truncation this keeps negative whole cells where they are.
TFloatPoint CellWithFraction(const TPoint& cell, const TFloatPoint& fractionSource)
{
    const TPoint sourceCell = fractionSource.intPoint(false);
    return TFloatPoint::from(cell.x + (fractionSource.Fx - sourceCell.x), cell.y + (fractionSource.Fy - sourceCell.y));
}

} // namespace

TBoundingRectangleDefinition::TBoundingRectangleDefinition(TCanvasTool& canvasTool) : FCanvasTool(canvasTool) {}

void TBoundingRectangleDefinition::reset()
{
    FDotWidth = 1;
    FDotHeight = 1;
    FStrokeStartPosition = TFloatPoint::asEmpty();
    FStrokeEndPosition = TFloatPoint::asEmpty();
    FEffectiveStartPosition = TFloatPoint::asEmpty();
    FEffectiveEndPosition = TFloatPoint::asEmpty();
    FTopLeftAlignedRectangle = TRectangle::emptyRectangle();
    FCenteredMode = false;
    FSquareMode = false;
    FAspectRatio = {0, 0};
}

void TBoundingRectangleDefinition::setDotSizes(int32_t width, int32_t height)
{
    FDotWidth = width;
    FDotHeight = height;
}

TFloatPoint TBoundingRectangleDefinition::alignToDot(const TFloatPoint& position) const
{
    // An empty position goes back untouched, so that later isEmpty tests on it still hold.
    if (position.isEmpty())
        return position;
    TFloatPoint aligned = position;
    double whole = 0;
    // With a dot width of 2, x = 10.25 becomes 9.75 and so falls into cell 9, while 10.75 stays in
    // cell 10. Odd widths are not moved.
    if (FDotWidth % 2 == 0 && std::abs(std::modf(aligned.Fx, &whole)) < 0.5)
        aligned.Fx -= 0.5;
    if (FDotHeight % 2 == 0 && std::abs(std::modf(aligned.Fy, &whole)) < 0.5)
        aligned.Fy -= 0.5;
    return aligned;
}

void TBoundingRectangleDefinition::constrainProportions(const TPoint& start, TPoint& end) const
{
    const int32_t signX = DirectionSign(end.x - start.x);
    const int32_t signY = DirectionSign(end.y - start.y);
    const int64_t dx = std::llabs(int64_t{end.x} - start.x);
    const int64_t dy = std::llabs(int64_t{end.y} - start.y);
    if (FSquareMode) {
        // The larger side wins; a tie keeps the width.
        if (dy > dx)
            end.x = static_cast<int32_t>(start.x + signX * dy);
        else
            end.y = static_cast<int32_t>(start.y + signY * dx);
        // Square mode takes precedence: a ratio that is set as well has no effect.
        return;
    }
    const int32_t widthPart = FAspectRatio.x;
    const int32_t heightPart = FAspectRatio.y;
    if (widthPart == 0 && heightPart == 0)
        return;
    // The axis with the larger ratio part is kept as dragged and the other is derived from it,
    // rounded towards zero. With ratio (4, 3), a drag from (0, 0) to (8, -1) keeps the width of 8
    // and gets y = -6. For non-negative parts the divisor is the larger one and therefore not
    // zero.
    if (heightPart > widthPart)
        end.x = start.x + static_cast<int32_t>(std::trunc(static_cast<double>(signX * dy * widthPart) / heightPart));
    else
        end.y = start.y + static_cast<int32_t>(std::trunc(static_cast<double>(signY * dx * heightPart) / widthPart));
}

void TBoundingRectangleDefinition::applyLineLock(TPoint& start, TPoint& end) const
{
    if (FLockType == ltNone)
        return;
    // The end is locked against the drag's own start, then the (maybe
    // centred) start against the locked end.
    const TPoint anchor = FStrokeStartPosition.intPoint(false);
    if (FLockType == ltIsometric) {
        end = TLine::applyIsomentricLock(anchor, end);
        start = TLine::applyIsomentricLock(end, start);
    } else {
        end = TLine::applyEvenSteppingLock(anchor, end);
        start = TLine::applyEvenSteppingLock(end, start);
    }
}

void TBoundingRectangleDefinition::snapToGrid(TPoint& start, TPoint& end) const
{
    const TProject* project = FCanvasTool.getActiveProject();
    if (project == nullptr || !TToolUtils::projectRequiresSnapGridAction(*project))
        return;
    // Both corners lose and regain the same offset, so the size that the snapping settles on is
    // not altered by it.
    start = {start.x - FOffset.x, start.y - FOffset.y};
    end = {end.x - FOffset.x, end.y - FOffset.y};
    TToolUtils::correctSnapGridBounds(*project, start, end, FDotWidth, FDotHeight, FAutoEnlargeSnapGrid);
    start = {start.x + FOffset.x, start.y + FOffset.y};
    end = {end.x + FOffset.x, end.y + FOffset.y};
}

void TBoundingRectangleDefinition::updateBoundingRectangle(const TFloatPoint& newStrokeStartPosition,
                                                           const TFloatPoint& newStrokeEndPosition)
{
    if (newStrokeStartPosition.isEmpty()) {
        reset();
        return;
    }
    FStrokeStartPosition = alignToDot(newStrokeStartPosition);
    FStrokeEndPosition = newStrokeEndPosition.isEmpty() ? newStrokeStartPosition : alignToDot(newStrokeEndPosition);

    TPoint start = FStrokeStartPosition.intPoint(false);
    TPoint end = FStrokeEndPosition.intPoint(false);
    // The proportions come before the mirroring, so the constrained end is what gets mirrored and
    // the stroke start stays the centre. A centred square drag from (10, 10) to (14, 13) first
    // moves the end to (14, 14), then the start to (6, 6).
    constrainProportions(start, end);
    if (FCenteredMode)
        start = {2 * start.x - end.x, 2 * start.y - end.y};
    applyLineLock(start, end);
    // Snapping comes last, so the grid has the final say over the corners that the other
    // constraints produced.
    snapToGrid(start, end);

    FEffectiveStartPosition = CellWithFraction(start, FStrokeStartPosition);
    // Under a line lock the end takes the start's fraction, so the two corners lie a whole number
    // of cells apart and the fraction of the cursor cannot disturb the locked slope.
    FEffectiveEndPosition = CellWithFraction(end, FLockType == ltNone ? FStrokeEndPosition : FStrokeStartPosition);
    FTopLeftAlignedRectangle = TRectangle::fromPoints(FEffectiveStartPosition, FEffectiveEndPosition);
}

void TBoundingRectangleDefinition::updateBoundingRectangle(const TPoint& strokeStartPosition,
                                                           const TPoint& strokePosition)
{
    updateBoundingRectangle(TFloatPoint::from(strokeStartPosition), TFloatPoint::from(strokePosition));
}

TPoint TBoundingRectangleDefinition::getOpposite(const TPoint& corner) const
{
    const TRectangle& area = FTopLeftAlignedRectangle;
    // Corners can coincide in a thin rectangle; the first test that matches then decides.
    if (corner == area.getTopLeft())
        return area.getBottomRight();
    if (corner == area.getTopRight())
        return area.getBottomLeft();
    if (corner == area.getBottomRight())
        return area.getTopLeft();
    if (corner == area.getBottomLeft())
        return area.getTopRight();
    return corner;
}

TFloatPoint TBoundingRectangleDefinition::getDiagonalStartPosition() const
{
    // Works on the dot-aligned stroke positions, before proportions, lock and grid, so the result
    // can differ from the effective start. With the start at x = 10 and the end at x = 14 it gives
    // 6.
    if (FCenteredMode && !FStrokeStartPosition.isEmpty() && !FStrokeEndPosition.isEmpty())
        return TFloatPoint::from(2 * FStrokeStartPosition.Fx - FStrokeEndPosition.Fx,
                                 2 * FStrokeStartPosition.Fy - FStrokeEndPosition.Fy);
    return FStrokeStartPosition;
}

TFloatPoint TBoundingRectangleDefinition::getCenterPosition() const
{
    if (FTopLeftAlignedRectangle.isEmpty())
        return FStrokeEndPosition;
    return FTopLeftAlignedRectangle.getCenter();
}

TFloatPoint TBoundingRectangleDefinition::getRightEdgeCenter() const
{
    if (FStrokeStartPosition.isEmpty() || FStrokeEndPosition.isEmpty())
        return TFloatPoint::asEmpty();
    return TFloatPoint::from(std::max(FStrokeStartPosition.Fx, FStrokeEndPosition.Fx),
                             (FStrokeStartPosition.Fy + FStrokeEndPosition.Fy) / 2);
}
