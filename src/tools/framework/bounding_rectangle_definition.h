#pragma once

// TBoundingRectangleDefinition: the rubber band of the tools that size
// something by dragging. It turns the stroke start and the current cursor
// position into the shape's rectangle under the square, centred,
// aspect-ratio, line-lock and snap-grid constraints, and keeps the adjusted
// positions for the tools' status reports. A tool owns one for its whole
// life and calls reset between shapes (the positions are not empty before
// the first reset).
//
// Half-pixel alignment: with an even dot width (height) a position in the
// left (upper) half of its pixel moves half a pixel back, so that an even
// brush centred on the cursor covers the pixels the user sees.

#include <cstdint>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "base/geometry_types.h"

class TCanvasTool;

class TBoundingRectangleDefinition
{
public:
    enum TLockType : int32_t { ltNone, ltIsometric, ltEvenStep };

    explicit TBoundingRectangleDefinition(TCanvasTool& canvasTool);

    // Dot 1 x 1, positions and rectangle empty, square, centred and aspect
    // ratio off. The lock type, offset and grid enlargement stay.
    void reset();
    void setDotSizes(int32_t width, int32_t height);
    // The handle of the dragged object inside it; taken off before snapping
    // to a grid and added again after.
    void setOffset(const TPoint& offset) { FOffset = offset; }
    const TPoint& offset() const { return FOffset; }

    // Recomputes the rectangle; an empty start resets.
    void updateBoundingRectangle(const TFloatPoint& newStrokeStartPosition, const TFloatPoint& newStrokeEndPosition);
    void updateBoundingRectangle(const TPoint& strokeStartPosition, const TPoint& strokePosition);

    // The diagonally opposite corner of the rectangle; any other point unchanged.
    TPoint getOpposite(const TPoint& corner) const;
    // The stroke start; centred, the start mirrored away from the end.
    TFloatPoint getDiagonalStartPosition() const;
    // The rectangle's centre; the stroke end while the rectangle is empty.
    TFloatPoint getCenterPosition() const;
    // (larger x, mean y) of the stroke positions; empty when one is.
    TFloatPoint getRightEdgeCenter() const;
    bool isEmpty() const { return FStrokeStartPosition.isEmpty(); }

    const TRectangle& topLeftAlignedRectangle() const { return FTopLeftAlignedRectangle; }
    bool squareMode() const { return FSquareMode; }
    void setSquareMode(bool value) { FSquareMode = value; }
    bool centeredMode() const { return FCenteredMode; }
    void setCenteredMode(bool value) { FCenteredMode = value; }
    bool autoEnlargeSnapGrid() const { return FAutoEnlargeSnapGrid; }
    void setAutoEnlargeSnapGrid(bool value) { FAutoEnlargeSnapGrid = value; }
    TLockType lockType() const { return FLockType; }
    void setLockType(TLockType value) { FLockType = value; }
    // x = width part, y = height part; (0, 0) for none.
    const TPoint& aspectRatio() const { return FAspectRatio; }
    void setAspectRatio(const TPoint& value) { FAspectRatio = value; }
    const TFloatPoint& strokeStartPosition() const { return FStrokeStartPosition; }
    const TFloatPoint& strokeEndPosition() const { return FStrokeEndPosition; }
    const TFloatPoint& effectiveStartPosition() const { return FEffectiveStartPosition; }
    const TFloatPoint& effectiveEndPosition() const { return FEffectiveEndPosition; }

private:
    TFloatPoint alignToDot(const TFloatPoint& position) const;
    // Square or aspect-ratio constraint on the end corner.
    void constrainProportions(const TPoint& start, TPoint& end) const;
    void applyLineLock(TPoint& start, TPoint& end) const;
    void snapToGrid(TPoint& start, TPoint& end) const;

    TCanvasTool& FCanvasTool;
    TRectangle FTopLeftAlignedRectangle;
    int32_t FDotWidth = 0;
    int32_t FDotHeight = 0;
    bool FSquareMode = false;
    bool FCenteredMode = false;
    TLockType FLockType = ltNone;
    TFloatPoint FStrokeStartPosition;
    TFloatPoint FStrokeEndPosition;
    TFloatPoint FEffectiveStartPosition;
    TFloatPoint FEffectiveEndPosition;
    TPoint FAspectRatio;
    TPoint FOffset;
    bool FAutoEnlargeSnapGrid = false;
};
