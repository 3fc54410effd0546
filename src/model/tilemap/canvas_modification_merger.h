#pragma once

// TCanvasModificationMerger: collects, per tile index, a modified copy of a
// library tile and a tile-sized mask of the pixels changed in it, from every
// changed cell of an area. A tile shown in several changed cells collects all
// their changes; where two cells changed the same tile pixel, the later cell
// in row order wins. One merger serves one propagation.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "base/hash_map.h"
#include "base/rectangle.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"

// One flag per cell of `cells` (rows from the top): whether the cell's
// pixel rectangle holds a set bit of the map. One pass over the map's rows,
// so that a few changed cells in a large area cost little.
std::vector<uint8_t> MarkedCells(const TBooleanMap& map, const TRectangle& cells, int32_t tileWidth,
                                 int32_t tileHeight);

class TCanvasModificationMerger
{
public:
    explicit TCanvasModificationMerger(std::shared_ptr<ITileLibrary> tileLibrary) : FTileLibrary(std::move(tileLibrary)) {}

    const TObjectHashMap<uint16_t, TTile>& modifiedTiles() const { return FModifiedTiles; }
    const TObjectHashMap<uint16_t, TBooleanMap>& modifiedTilesChangeMaps() const { return FModifiedTilesChangeMaps; }

    void mergeModification(const TFrame& colorFrame, const TFrame* alphaFrame, const TRectangle& tileArea,
                           const TBooleanMap& modificationMap, const TTileMap& tileMap);

private:
    TObjectHashMap<uint16_t, TTile> FModifiedTiles;
    TObjectHashMap<uint16_t, TBooleanMap> FModifiedTilesChangeMaps;
    std::shared_ptr<ITileLibrary> FTileLibrary;
};
