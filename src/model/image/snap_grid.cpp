/*
 * Works out where positions and drawn rectangles land on a grid of equal cells. All of it rests on
 * CellStart64: getSurroundingSnapPoints builds candidates from the start of the cell under a
 * position and getSnapPosition picks the nearest. snapRectangle does this for both corners, then
 * lets snapAxis correct each axis on its own.
 */
#include "model/image/snap_grid.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Needs a size of at least 1, as it divides by it. The negative case calls itself once: c = -1
// with origin 0 and size 16 gives e = 16, so 15 falls in cell 0 and the result is -16.
int64_t CellStart64(int64_t c, int64_t origin, int64_t size)
{
    if (c >= 0)
        return origin + size * ((c - origin) / size);
    // Shift by whole cells into the non-negative range and back; c + e >= 0.
    const int64_t e = std::llabs(size * ((c - size - 1) / size));
    return CellStart64(c + e, origin, size) - e;
}

} // namespace

void TGrid::assign(const TGrid& other)
{
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FAlignLeft = other.FAlignLeft;
    FAlignTop = other.FAlignTop;
    FInbound = other.FInbound;
}

void TGrid::setWidth(int32_t width)
{
    // CellStart64 divides by the size and snapAxis passes it on unchecked, so zero must not get
    // in.
    FWidth = std::max(width, 1);
}

void TGrid::setHeight(int32_t height)
{
    FHeight = std::max(height, 1);
}

int32_t TGrid::CellStart(int32_t c, int32_t origin, int32_t size)
{
    return static_cast<int32_t>(CellStart64(c, origin, std::max(size, 1)));
}

std::vector<TPoint> TGrid::getSurroundingSnapPoints(const TPoint& position, int32_t objectWidth,
                                                    int32_t objectHeight) const
{
    const int64_t cellX = cellStartX(position.x);
    const int64_t cellY = cellStartY(position.y);
    // Offset that puts the object's far edge on the cell's far edge: an object 5 wide in a cell of
    // 16 moves by 11. It is negative for an object larger than the cell.
    const int64_t innerX = int64_t{FWidth} - objectWidth;
    const int64_t innerY = int64_t{FHeight} - objectHeight;
    std::vector<TPoint> points;
    points.reserve(FInbound ? 16 : 4);
    const auto add = [&points](int64_t x, int64_t y) {
        points.push_back(TPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    };
    for (int64_t i = 0; i < 2; ++i)
        for (int64_t j = 0; j < 2; ++j) {
            const int64_t x = cellX + j * FWidth;
            const int64_t y = cellY + i * FHeight;
            add(x, y);
            if (FInbound) {
                add(x + innerX, y);
                add(x + innerX, y + innerY);
                add(x, y + innerY);
            }
        }
    return points;
}

TPoint TGrid::getSnapPosition(const TPoint& position, int32_t objectWidth, int32_t objectHeight) const
{
    TPoint best = position;
    // Below zero means no candidate has been taken yet; squared distances order the same as real
    // ones, so no root is needed.
    int64_t bestDistance = -1;
    for (const TPoint& candidate : getSurroundingSnapPoints(position, objectWidth, objectHeight)) {
        const int64_t dx = int64_t{candidate.x} - position.x;
        const int64_t dy = int64_t{candidate.y} - position.y;
        const int64_t distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void TGrid::snapAxis(int32_t first, int32_t second, int32_t& snappedFirst, int32_t& snappedSecond, int32_t origin,
                     int32_t size, int32_t objectSize, bool autoEnlarge) const
{
    // For an object exactly as large as a cell, the near and far edge positions coincide, so
    // nothing is left to correct.
    if (!FInbound || objectSize == size)
        return;
    const auto cell = [origin, size](int64_t c) {
        return CellStart64(c, origin, size);
    };
    int64_t s1 = snappedFirst;
    int64_t s2 = snappedSecond;
    // A corner that lies on a cell start while dragging away from it keeps
    // the object inside the neighbouring cell.
    if (second < first && cell(first) == s1)
        s1 -= objectSize;
    else if (first < second && cell(second) == s2)
        s2 = std::max(s1, objectSize + s2 - (objectSize % size));
    // Grows the range to whole cells: the low end goes to a cell start, the other to the last
    // object position in its cell. With size 16 and object 5, both at 16 become 16 and 27.
    if (autoEnlarge) {
        s1 = cell(s1);
        if (cell(s2) < s2 || cell(s1) == cell(s2))
            s2 = cell(s2) + size - objectSize;
    }
    // The drag may run either way, so the ends are ordered here and handed back in their own order
    // below.
    const bool firstIsLow = s1 <= s2;
    int64_t low = firstIsLow ? s1 : s2;
    int64_t high = firstIsLow ? s2 : s1;
    if (low != high) {
        // An object at a cell start would reach into the next cell, so 32 becomes 27 with size 16
        // and object 5. The check after it is the reverse: a low end at 27 moves on to 32.
        if (cell(high) == high)
            high -= objectSize;
        if (low == cell(low) + size - objectSize)
            low += objectSize;
    }
    snappedFirst = static_cast<int32_t>(firstIsLow ? low : high);
    snappedSecond = static_cast<int32_t>(firstIsLow ? high : low);
}

void TGrid::snapRectangle(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t objectWidth,
                          int32_t objectHeight, bool autoEnlarge) const
{
    const TPoint first = getSnapPosition(TPoint{x1, y1}, objectWidth, objectHeight);
    const TPoint second = getSnapPosition(TPoint{x2, y2}, objectWidth, objectHeight);
    // Kept apart from x1 to y2, because snapAxis also needs the unsnapped values to tell the drag
    // direction.
    int32_t sx1 = first.x;
    int32_t sy1 = first.y;
    int32_t sx2 = second.x;
    int32_t sy2 = second.y;
    snapAxis(x1, x2, sx1, sx2, FAlignLeft, FWidth, objectWidth, autoEnlarge);
    snapAxis(y1, y2, sy1, sy2, FAlignTop, FHeight, objectHeight, autoEnlarge);
    x1 = sx1;
    y1 = sy1;
    x2 = sx2;
    y2 = sy2;
}

TRectangle TGrid::getRectangle(const TPoint& position) const
{
    return TRectangle::fromValues(cellStartX(position.x), cellStartY(position.y), FWidth, FHeight);
}
