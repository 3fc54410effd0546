#pragma once

// TGrid: the geometry of a regular grid of cells that positions and
// rectangles snap to (the project's lock grid, the tile grid of tile maps,
// the shape and selection tools). A cell starts at alignLeft + k x width
// (alignTop + k x height); cells are at least 1 x 1, so a size below 1 that
// a caller or a file hands in becomes 1. Coordinates are computed in 64 bits.
//
// TSnapGrid is the project's lock grid: a TGrid with the user's switches.

#include <cstdint>
#include <vector>

#include "base/rectangle.h"
#include "base/types.h"

class TGrid
{
public:
    TGrid() = default;
    TGrid(const TGrid& other) = default;
    TGrid& operator=(const TGrid& other) = default;
    virtual ~TGrid() = default;

    // The five grid fields (not the switches of a derived grid).
    void assign(const TGrid& other);

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    void setWidth(int32_t width);
    void setHeight(int32_t height);
    int32_t alignLeft() const { return FAlignLeft; }
    int32_t alignTop() const { return FAlignTop; }
    void setAlignLeft(int32_t alignLeft) { FAlignLeft = alignLeft; }
    void setAlignTop(int32_t alignTop) { FAlignTop = alignTop; }
    // Also snap the far edges of an object to the far edges of a cell.
    bool inbound() const { return FInbound; }
    void setInbound(bool inbound) { FInbound = inbound; }

    // Start of the cell holding coordinate c on an axis with origin `origin`
    // and cell size `size`. The division truncates toward zero, so for
    // 0 <= c < origin the result lies above c; below 0 the cells continue
    // to the left.
    static int32_t CellStart(int32_t c, int32_t origin, int32_t size);
    int32_t cellStartX(int32_t x) const { return CellStart(x, FAlignLeft, FWidth); }
    int32_t cellStartY(int32_t y) const { return CellStart(y, FAlignTop, FHeight); }

    // The corners of the cell holding the position and of its right, lower
    // and lower-right neighbours, row by row; with inbound each followed by
    // the positions that put the object's right, right and bottom, and
    // bottom edge on the cell's edge (16 candidates, else 4).
    std::vector<TPoint> getSurroundingSnapPoints(const TPoint& position, int32_t objectWidth,
                                                 int32_t objectHeight) const;
    // The candidate nearest to the position; the earlier one on a tie.
    TPoint getSnapPosition(const TPoint& position, int32_t objectWidth, int32_t objectHeight) const;
    // Snaps the two corners of a drawn rectangle (in and out).
    void snapRectangle(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t objectWidth,
                       int32_t objectHeight, bool autoEnlarge) const;
    // The cell holding the position.
    TRectangle getRectangle(const TPoint& position) const;

private:
    void snapAxis(int32_t first, int32_t second, int32_t& snappedFirst, int32_t& snappedSecond, int32_t origin,
                  int32_t size, int32_t objectSize, bool autoEnlarge) const;

    int32_t FWidth = 16;
    int32_t FHeight = 16;
    int32_t FAlignLeft = 0;
    int32_t FAlignTop = 0;
    bool FInbound = true;
};

class TSnapGrid : public TGrid
{
public:
    // Snapping on.
    bool Enabled = false;
    // Also snap the dots of lines.
    bool dotLines = false;
    // Draw the grid over the canvas.
    bool showGrid = false;
};
