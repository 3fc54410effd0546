/*
 * Carries pixels changed on a canvas back into working copies of the tiles shown there. The
 * modification map is first reduced to the grid cells it touches; each such cell then reads its
 * marked pixels, through the cell's orientation, into the copy kept for its tile index. Cells that
 * show the same tile share one copy and are merged row by row, left to right. The copies stay in
 * FModifiedTiles until the next merge, and placeData draws one into a frame.
 */
#include "model/tilemap/canvas_modification_merger.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Returns one byte per cell, row by row, so cell (x, y) is at (y - top) * width + (x - left).
// Cells beyond the map's edge stay 0. The cells must not start at negative coordinates, since left
// and top become bit and row positions.
std::vector<uint8_t> MarkedCells(const TBooleanMap& map, const TRectangle& cells, int32_t tileWidth,
                                 int32_t tileHeight)
{
    std::vector<uint8_t> marked(static_cast<size_t>(std::max(cells.width, 0)) *
                                    static_cast<size_t>(std::max(cells.height, 0)),
                                0);
    if (cells.isEmpty() || tileWidth <= 0 || tileHeight <= 0)
        return marked;
    // Bits are read from column 0 (whole bytes) up to the area's right edge.
    const int64_t right = std::min<int64_t>(int64_t{cells.getRight() + 1} * tileWidth, map.getWidth());
    const int64_t left = int64_t{cells.left} * tileWidth;
    if (right <= left)
        return marked;
    std::vector<uint8_t> bits(static_cast<size_t>((right + 7) / 8));
    // Most rows of a large area hold no mark at all: they are told at once.
    const auto firstByte = static_cast<size_t>(left / 8);
    // The first byte may also hold bits before left: with left 12 it starts at column 8. A mark
    // there only costs a scan of the row, as the scan itself starts at left.
    const std::vector<uint8_t> zeros(bits.size() - firstByte, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{cells.getBottom() + 1} * tileHeight, map.getHeight());
    for (int64_t y = int64_t{cells.top} * tileHeight; y < bottom; ++y) {
        map.getAsBits(0, static_cast<int32_t>(y), static_cast<int32_t>(right), bits.data());
        if (std::memcmp(bits.data() + firstByte, zeros.data(), zeros.size()) == 0)
            continue;
        uint8_t* markedRow =
            marked.data() + static_cast<size_t>(y / tileHeight - cells.top) * static_cast<size_t>(cells.width);
        // From a set bit the scan jumps to the next cell: one look per marked
        // cell, eight zero bytes at a time in between. Bits run from the high
        // end of each byte.
        int64_t x = left;
        // With tiles 10 wide and the first mark at column 13, byte 0 is skipped, byte 1 has five
        // leading zeros, so x becomes 13, cell 1 is marked and the scan goes on at 20.
        while (x < right) {
            const auto byteIndex = static_cast<size_t>(x / 8);
            // Needs a byte boundary and eight bytes left in the buffer. The word is only compared
            // with zero, so the host's byte order does not matter.
            if (x % 8 == 0 && byteIndex + 8 <= bits.size()) {
                uint64_t word;
                std::memcpy(&word, bits.data() + byteIndex, 8);
                if (word == 0) {
                    x += 64;
                    continue;
                }
            }
            // Drops the bits before x, which belong to a cell already dealt with: at x 13 the mask
            // is 0x07. The cast keeps the count of leading zeros within eight bits.
            const auto rest = static_cast<uint8_t>(bits[byteIndex] & (0xFFu >> (x % 8)));
            if (rest == 0) {
                x = static_cast<int64_t>(byteIndex + 1) * 8;
                continue;
            }
            x = static_cast<int64_t>(byteIndex) * 8 + std::countl_zero(rest);
            // The last byte can reach past right: for right 20 it runs to column 23, and a bit
            // there could index a cell outside the row.
            if (x >= right)
                break;
            const int64_t cell = x / tileWidth;
            markedRow[cell - cells.left] = 1;
            x = (cell + 1) * tileWidth;
        }
    }
    return marked;
}

void TModifiedTile::placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition,
                              const TTileOrientation& orientation) const
{
    PlaceTilePixels(colorPixels.data(), width, height, orientation, destColorFrame, destPosition);
    // An empty alphaPixels means that the library tile had no alpha frame.
    if (destAlphaFrame != nullptr && !alphaPixels.empty())
        PlaceTilePixels(alphaPixels.data(), width, height, orientation, *destAlphaFrame, destPosition);
}

namespace
{
// Copies the frame as one block of width * height bytes. Without pixel memory it returns zeros of
// the same size, so later writes into the copy stay within bounds.
std::vector<uint8_t> PixelsOf(const TFrame& frame)
{
    const uint8_t* pixels = frame.picture().getPointer(0);
    const size_t count = static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height());
    return pixels != nullptr ? std::vector<uint8_t>(pixels, pixels + count) : std::vector<uint8_t>(count, 0);
}
} // namespace

void TCanvasModificationMerger::mergeModification(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                  const TRectangle& tileArea, const TBooleanMap& modificationMap,
                                                  const TTileMap& tileMap)
{
    // Cleared before the early return, so an area outside the tile map leaves no results of an
    // earlier merge.
    FModifiedTiles.clear();
    TRectangle cells = tileArea;
    // Tiles are dereferenced below without a null check, so the cells must lie inside the tile
    // map.
    cells.clip(tileMap.getSizeAsRectangle());
    if (cells.isEmpty())
        return;
    const int32_t tw = FTileLibrary->getTileWidth();
    const int32_t th = FTileLibrary->getTileHeight();
    const std::vector<uint8_t> marked = MarkedCells(modificationMap, cells, tw, th);
    for (int32_t y = cells.top; y <= cells.getBottom(); ++y) {
        for (int32_t x = cells.left; x <= cells.getRight(); ++x) {
            if (!marked[static_cast<size_t>(y - cells.top) * static_cast<size_t>(cells.width) +
                        static_cast<size_t>(x - cells.left)])
                continue;
            const TTileReference reference = *tileMap.getTile(x, y);
            const TRectangle cellPixels = TRectangle::fromValues(x * tw, y * th, tw, th);
            // Index 0 and indexes beyond the library have no tile to change, so marks on such
            // cells are dropped.
            if (reference.tileIndex == 0 || reference.tileIndex >= FTileLibrary->getTileCount())
                continue;
            TModifiedTile* modified = FModifiedTiles.getValue(reference.tileIndex);
            if (modified != nullptr) {
                modified->changes.logicOr(0, 0, modificationMap, cellPixels);
            } else {
                const TTile* libraryTile = FTileLibrary->getTile(reference.tileIndex);
                if (libraryTile == nullptr)
                    continue;
                auto created = std::make_unique<TModifiedTile>();
                if (!created->changes.resize(tw, th, false))
                    continue;
                created->changes.setValues(0, 0, modificationMap, cellPixels);
                created->width = libraryTile->getWidth();
                created->height = libraryTile->getHeight();
                // Starting from the library's pixels lets those without a mark keep their value.
                created->colorPixels = PixelsOf(*libraryTile->colorFrame());
                if (libraryTile->alphaFrame() != nullptr)
                    created->alphaPixels = PixelsOf(*libraryTile->alphaFrame());
                // The raw pointer is taken before the move, which empties created; the tile itself
                // stays where it is, now owned by FModifiedTiles.
                modified = created.get();
                FModifiedTiles.putValue(reference.tileIndex, std::move(created));
            }
            // As TTile::updateData with a mask: the alpha only where both have it.
            const TPoint position{x * tw, y * th};
            // Runs for the first cell of a tile as well as for later ones, so where two cells mark
            // the same tile pixel, the one merged last wins.
            ReadTilePixels(colorFrame, position, reference.orientation, &modificationMap, modified->colorPixels.data(),
                           modified->width, modified->height);
            if (alphaFrame != nullptr && !modified->alphaPixels.empty())
                ReadTilePixels(*alphaFrame, position, reference.orientation, &modificationMap,
                               modified->alphaPixels.data(), modified->width, modified->height);
        }
    }
}
