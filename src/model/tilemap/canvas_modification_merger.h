#pragma once

// TCanvasModificationMerger: collects, per tile index, the modified pixels of
// a library tile and a tile-sized mask of the pixels changed in it, from every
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

// A library tile with the changes of the canvas read in: its pixels (the
// alpha plane empty where the tile has none) and a tile-sized mask of the
// pixels changed in any of its cells, in cell coordinates.
struct TModifiedTile
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> colorPixels;
    std::vector<uint8_t> alphaPixels;
    TBooleanMap changes;

    // As TTile::placeData without a mask.
    void placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition,
                   const TTileOrientation& orientation) const;
};

class TCanvasModificationMerger
{
public:
    explicit TCanvasModificationMerger(std::shared_ptr<ITileLibrary> tileLibrary) : FTileLibrary(std::move(tileLibrary)) {}

    const TObjectHashMap<uint16_t, TModifiedTile>& modifiedTiles() const { return FModifiedTiles; }

    void mergeModification(const TFrame& colorFrame, const TFrame* alphaFrame, const TRectangle& tileArea,
                           const TBooleanMap& modificationMap, const TTileMap& tileMap);

private:
    // Plain pixels rather than tiles: a tile copy costs far more than its pixels.
    TObjectHashMap<uint16_t, TModifiedTile> FModifiedTiles;
    std::shared_ptr<ITileLibrary> FTileLibrary;
};
