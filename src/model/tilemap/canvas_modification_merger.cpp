#include "model/tilemap/canvas_modification_merger.h"

#include <algorithm>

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
    const int64_t bottom = std::min<int64_t>(int64_t{cells.getBottom() + 1} * tileHeight, map.getHeight());
    for (int64_t y = int64_t{cells.top} * tileHeight; y < bottom; ++y) {
        map.getAsBits(0, static_cast<int32_t>(y), static_cast<int32_t>(right), bits.data());
        const size_t rowOffset = static_cast<size_t>(y / tileHeight - cells.top) * static_cast<size_t>(cells.width);
        for (int64_t byte = left / 8; byte < static_cast<int64_t>(bits.size()); ++byte) {
            if (bits[static_cast<size_t>(byte)] == 0)
                continue;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const int64_t x = byte * 8 + bit;
                if ((bits[static_cast<size_t>(byte)] & (0x80u >> bit)) == 0 || x < left || x >= right)
                    continue;
                marked[rowOffset + static_cast<size_t>(x / tileWidth - cells.left)] = 1;
            }
        }
    }
    return marked;
}

void TCanvasModificationMerger::mergeModification(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                  const TRectangle& tileArea, const TBooleanMap& modificationMap,
                                                  const TTileMap& tileMap)
{
    FModifiedTiles.clear();
    FModifiedTilesChangeMaps.clear();
    TRectangle cells = tileArea;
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
            if (reference.tileIndex == 0 || reference.tileIndex >= FTileLibrary->getTileCount())
                continue;
            TTile* copy = FModifiedTiles.getValue(reference.tileIndex);
            if (copy != nullptr) {
                FModifiedTilesChangeMaps.getValue(reference.tileIndex)->logicOr(0, 0, modificationMap, cellPixels);
            } else {
                const TTile* libraryTile = FTileLibrary->getTile(reference.tileIndex);
                if (libraryTile == nullptr)
                    continue;
                auto changes = std::make_unique<TBooleanMap>();
                if (!changes->resize(tw, th, false))
                    continue;
                changes->setValues(0, 0, modificationMap, cellPixels);
                FModifiedTiles.putValue(reference.tileIndex, std::make_unique<TTile>(*libraryTile));
                FModifiedTilesChangeMaps.putValue(reference.tileIndex, std::move(changes));
                copy = FModifiedTiles.getValue(reference.tileIndex);
            }
            copy->updateData(colorFrame, alphaFrame, TPoint{x * tw, y * th}, reference.orientation, modificationMap);
        }
    }
}
