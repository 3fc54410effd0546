/*
 * Stores a tile map as one unbroken block of 4-byte cells, row after row, and implements all
 * reading, copying, turning and comparing on it. Single cells are checked with contains and areas
 * are clipped before a row pointer is formed, so positions outside the grid do no harm. After
 * construction, resize is the one place that replaces the block; assign, rotate and getCopy go
 * through it. Operations on the whole block count on rows having no gaps between them.
 */
#include "model/tilemap/tile_map.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// A cell-unit area clipped to a width x height grid, in 64-bit so that areas
// near the integer limits cannot overflow; empty when x2 <= x1 or y2 <= y1.
struct TCellSpan
{
    // x1 and y1 are the first cell inside, x2 and y2 the first one outside, so x2 - x1 is the
    // number of columns.
    int64_t x1 = 0;
    int64_t y1 = 0;
    int64_t x2 = 0;
    int64_t y2 = 0;

    bool isEmpty() const { return x2 <= x1 || y2 <= y1; }
};

TCellSpan ClipArea(const TRectangle& area, int32_t width, int32_t height)
{
    TCellSpan span;
    if (area.width <= 0 || area.height <= 0)
        return span;
    // On a 16-wide grid, left -3 with width 5 gives x1 = 0 and x2 = 2. Left 20 with width 4 gives
    // 20 and 16, which isEmpty reports as nothing to do.
    span.x1 = std::max<int64_t>(area.left, 0);
    span.y1 = std::max<int64_t>(area.top, 0);
    span.x2 = std::min<int64_t>(int64_t{area.left} + area.width, width);
    span.y2 = std::min<int64_t>(int64_t{area.top} + area.height, height);
    return span;
}

} // namespace

TTileMap::TTileMap()
    : FMapData(std::make_unique<TMemory>())
{
    resize(DefaultSize, DefaultSize);
}

// Delegating first gives the new map a block of its own for assign to work on. Name and opacity
// keep their defaults.
TTileMap::TTileMap(const TTileMap& map)
    : TTileMap()
{
    assign(&map);
}

TTileMap::~TTileMap() = default;

bool TTileMap::resize(int32_t width, int32_t height)
{
    // The pointer test lets a call with unchanged size go on when no block has been allocated yet.
    if (width == FWidth && height == FHeight && FMapData->getPointer(0) != nullptr)
        return true;
    if (width < 0 || height < 0)
        return false;
    // The new block is had before the old one goes, so a failure leaves the
    // map usable as it was.
    auto data = std::make_unique<TMemory>();
    // The product is formed in 64 bits: 40000 x 40000 cells take 6,400,000,000 bytes, more than 32
    // bits can hold.
    const int64_t byteCount = int64_t{width} * height * int64_t{sizeof(TTileReference)};
    if (!data->Resize(byteCount))
        return false;
    // A zeroed cell names tile 0 without mirroring; it is not NoTile.
    if (byteCount > 0)
        std::memset(data->getPointer(0), 0, static_cast<size_t>(byteCount));
    FMapData = std::move(data);
    FWidth = width;
    FHeight = height;
    return true;
}

void TTileMap::setTile(int32_t x, int32_t y, uint16_t tileIndex)
{
    setTile(x, y, TTileReference{tileIndex, {}});
}

void TTileMap::setTile(int32_t x, int32_t y, uint16_t tileIndex, const TTileOrientation& orientation)
{
    setTile(x, y, TTileReference{tileIndex, orientation});
}

// The other two overloads end here, so this is the one bounds check for writing a cell.
void TTileMap::setTile(int32_t x, int32_t y, const TTileReference& tileReference)
{
    if (contains(x, y))
        rowOf(y)[x] = tileReference;
}

PTTileReference TTileMap::getTile(int32_t x, int32_t y) const
{
    // The pointer leads into the live block and is writable even when the map is const, so writing
    // through it changes the map.
    return contains(x, y) ? rowOf(y) + x : nullptr;
}

void TTileMap::fill(const TRectangle& mapArea, uint16_t tileIndex)
{
    const TCellSpan span = ClipArea(mapArea, FWidth, FHeight);
    if (span.isEmpty())
        return;
    const TTileReference cell{tileIndex, {}};
    for (int64_t y = span.y1; y < span.y2; ++y)
        std::fill(rowOf(static_cast<int32_t>(y)) + span.x1, rowOf(static_cast<int32_t>(y)) + span.x2, cell);
}

void TTileMap::clear()
{
    const int64_t count = int64_t{FWidth} * FHeight;
    if (count > 0)
        std::memset(static_cast<void*>(cells()), 0, static_cast<size_t>(count) * sizeof(TTileReference));
}

void TTileMap::assign(const TTileMap* otherMap)
{
    if (otherMap == nullptr || otherMap == this)
        return;
    // On failure nothing has been copied and the map keeps its old size and cells. With equal
    // sizes the existing block is overwritten.
    if (!resize(otherMap->FWidth, otherMap->FHeight))
        return;
    const int64_t count = int64_t{FWidth} * FHeight;
    if (count > 0)
        std::memcpy(cells(), otherMap->cells(), static_cast<size_t>(count) * sizeof(TTileReference));
}

std::unique_ptr<TTileMap> TTileMap::clone() const
{
    auto copy = std::make_unique<TTileMap>();
    copy->assign(this);
    return copy;
}

void TTileMap::copyTo(TTileMap& destMap, const TRectangle& area) const
{
    if (&destMap == this)
        return;
    // Clipped to the destination too: a map of another size must not be
    // written beyond its cells.
    const TCellSpan span = ClipArea(area, std::min(FWidth, destMap.FWidth), std::min(FHeight, destMap.FHeight));
    if (span.isEmpty())
        return;
    // Both maps use the same span, but each finds its row start with its own width, so the copy
    // has to go row by row.
    const auto count = static_cast<size_t>(span.x2 - span.x1);
    for (int64_t y = span.y1; y < span.y2; ++y)
        std::memcpy(destMap.rowOf(static_cast<int32_t>(y)) + span.x1, rowOf(static_cast<int32_t>(y)) + span.x1,
                    count * sizeof(TTileReference));
}

std::unique_ptr<TTileMap> TTileMap::getCopy(const TRectangle& area) const
{
    const TCellSpan span = ClipArea(area, FWidth, FHeight);
    if (span.isEmpty())
        return nullptr;
    auto copy = std::make_unique<TTileMap>();
    // The first cell of the span becomes cell (0, 0): an area at column 2, row 3 of 4 x 2 cells
    // gives a 4 x 2 map whose row 0 comes from source row 3.
    const auto width = static_cast<int32_t>(span.x2 - span.x1);
    const auto height = static_cast<int32_t>(span.y2 - span.y1);
    if (!copy->resize(width, height))
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(copy->rowOf(y), rowOf(static_cast<int32_t>(span.y1 + y)) + span.x1,
                    static_cast<size_t>(width) * sizeof(TTileReference));
    return copy;
}

void TTileMap::setData(int32_t x, int32_t y, const TTileMap& sourceMap)
{
    setData(x, y, sourceMap, sourceMap.getSizeAsRectangle());
}

void TTileMap::setData(int32_t x, int32_t y, const TTileMap& sourceMap, const TRectangle& sourceArea)
{
    // A map is not copied into itself, since memcpy does not allow overlapping ranges.
    if (&sourceMap == this || sourceArea.width <= 0 || sourceArea.height <= 0)
        return;
    // Offsets (dx, dy) into the source area whose source and target cells both lie inside.
    const int64_t sx = sourceArea.left;
    const int64_t sy = sourceArea.top;
    // Example for columns: a source area at left 2 with width 6 in a 10-wide map, placed at x = -1
    // in a 4-wide map. dx1 = max(0, -2, 1) = 1 and dx2 = min(6, 8, 5) = 5, so source columns 3 to
    // 6 land in target columns 0 to 3.
    const int64_t dx1 = std::max<int64_t>({0, -sx, -int64_t{x}});
    const int64_t dy1 = std::max<int64_t>({0, -sy, -int64_t{y}});
    const int64_t dx2 = std::min<int64_t>({sourceArea.width, sourceMap.FWidth - sx, FWidth - int64_t{x}});
    const int64_t dy2 = std::min<int64_t>({sourceArea.height, sourceMap.FHeight - sy, FHeight - int64_t{y}});
    if (dx2 <= dx1 || dy2 <= dy1)
        return;
    const auto count = static_cast<size_t>(dx2 - dx1);
    for (int64_t dy = dy1; dy < dy2; ++dy)
        std::memcpy(rowOf(static_cast<int32_t>(y + dy)) + x + dx1,
                    sourceMap.rowOf(static_cast<int32_t>(sy + dy)) + sx + dx1, count * sizeof(TTileReference));
}

void TTileMap::rotate(TRotationMode rotation)
{
    const int32_t w = FWidth;
    const int32_t h = FHeight;
    // The turned cells are built in a second map: a quarter turn swaps width and height, and
    // writing in place would overwrite cells not yet read. If the memory cannot be had, this map
    // stays as it was.
    TTileMap rotated;
    const bool quarterTurn = rotation == rm90 || rotation == rm270;
    if (!rotated.resize(quarterTurn ? h : w, quarterTurn ? w : h))
        return;
    for (int32_t y = 0; y < h; ++y) {
        const TTileReference* source = rowOf(y);
        for (int32_t x = 0; x < w; ++x) {
            switch (rotation) {
            case rm90:
                // Counterclockwise: in a 3 x 2 map the top-right cell (2, 0) goes to row 0, column
                // 0.
                rotated.rowOf(w - 1 - x)[y] = source[x];
                break;
            case rm180:
                rotated.rowOf(h - 1 - y)[w - 1 - x] = source[x];
                break;
            case rm270:
                // Clockwise: in a 3 x 2 map the top-left cell (0, 0) goes to row 0, column 1, the
                // new top-right corner.
                rotated.rowOf(x)[h - 1 - y] = source[x];
                break;
            }
        }
    }
    assign(&rotated);
}

void TTileMap::flip(TFlipMode flipMode)
{
    if (flipMode == fmVertical) {
        // Rows are swapped in pairs from the outside in, so half the height is enough: with 5
        // rows, 0 and 4 then 1 and 3 change places and row 2 stays.
        for (int32_t j = 0; j < FHeight / 2; ++j)
            std::swap_ranges(rowOf(j), rowOf(j) + FWidth, rowOf(FHeight - 1 - j));
    } else {
        for (int32_t y = 0; y < FHeight; ++y)
            std::reverse(rowOf(y), rowOf(y) + FWidth);
    }
}

void TTileMap::updateTileUsage(std::span<int32_t> tileUsageCounter) const
{
    const int64_t count = int64_t{FWidth} * FHeight;
    const TTileReference* cell = cells();
    for (int64_t i = 0; i < count; ++i) {
        const uint16_t index = cell[i].tileIndex;
        // Counters are added to, not reset, so one array can sum up several maps. NoTile (65535)
        // falls outside an array of TileUsageCounterSize entries.
        if (index < tileUsageCounter.size())
            ++tileUsageCounter[index];
    }
}

bool TTileMap::isTileUsed(int32_t tileIndex) const
{
    const int64_t count = int64_t{FWidth} * FHeight;
    const TTileReference* cell = cells();
    // The cell index is compared as an int, so a negative number or one above 65535 matches no
    // cell.
    for (int64_t i = 0; i < count; ++i)
        if (cell[i].tileIndex == tileIndex)
            return true;
    return false;
}

void TTileMap::relocateTileIndexes(const TTileIndexRemapTable& tileIndexRemapTable,
                                   ITileMapEntryChangeRecorder* modification)
{
    if (tileIndexRemapTable.empty())
        return;
    for (int32_t y = 0; y < FHeight; ++y) {
        TTileReference* row = rowOf(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            // Because a rewritten cell is not looked up again, a table with 3 to 5 and 5 to 3
            // swaps the two tiles in one pass.
            const auto found = tileIndexRemapTable.find(row[x].tileIndex);
            if (found == tileIndexRemapTable.end())
                continue;
            const TTileReference previous = row[x];
            // Only the low 16 bits are kept, so a new index of -1 becomes 0xFFFF, which is NoTile.
            // The mirror flags stay.
            row[x].tileIndex = static_cast<uint16_t>(static_cast<uint32_t>(found->second) & 0xFFFFu);
            if (modification != nullptr)
                modification->addTileMapEntryChange(x, y, previous, row[x]);
        }
    }
}

TRectangle TTileMap::getMinDifference(const TTileMap& otherMap, const TRectangle& areaToCheck) const
{
    if (FWidth != otherMap.FWidth || FHeight != otherMap.FHeight)
        return EmptyRectangle;
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t maxX = 0;
    int64_t maxY = 0;
    // Only cells inside the maps are compared.
    const TCellSpan span = ClipArea(areaToCheck, FWidth, FHeight);
    bool found = false;
    if (!span.isEmpty()) {
        for (int64_t y = span.y1; y < span.y2; ++y) {
            const TTileReference* own = rowOf(static_cast<int32_t>(y));
            const TTileReference* other = otherMap.rowOf(static_cast<int32_t>(y));
            for (int64_t x = span.x1; x < span.x2; ++x) {
                // All four bytes count, so cells with the same tile but different mirroring
                // differ.
                if (std::memcmp(own + x, other + x, sizeof(TTileReference)) == 0)
                    continue;
                // The first difference sets all four bounds; minima starting at 0 could never rise
                // to the real edge.
                if (!found) {
                    minX = maxX = x;
                    minY = maxY = y;
                    found = true;
                } else {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
    }
    if (!found)
        return EmptyRectangle;
    // The bounds include their last cell, hence the + 1: differences at (2, 1) and (5, 3) give
    // left 2, top 1, width 4, height 3.
    return TRectangle::fromValues(static_cast<int32_t>(minX), static_cast<int32_t>(minY),
                                  static_cast<int32_t>(maxX - minX + 1), static_cast<int32_t>(maxY - minY + 1));
}
