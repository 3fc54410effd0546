// The engine's maps as plain cell bytes for undo data, and the maps of one
// layer following a move of its frames.

#include <QtEndian>

#include "model/tilemap/tile_map_engine.h"

namespace {

// Each cell takes a 16-bit tile index, low byte first, then one byte each for mirrorX and mirrorY,
// so a 3 by 2 area needs 24 bytes.
constexpr int32_t CellBytes = 4;

// The sums are widened to 64 bits so that a huge left plus width cannot wrap round and pass. An
// empty area passes too, even right at the map's edge.
bool AreaInside(const TRectangle& area, const TTileMap& map)
{
    return area.left >= 0 && area.top >= 0 && area.width >= 0 && area.height >= 0
           && int64_t{area.left} + area.width <= map.width() && int64_t{area.top} + area.height <= map.height();
}

} // namespace

TRectangle TTileMapEngine::getMapArea(const QString& layerId, int32_t mapIndex) const
{
    const TTileMap* map = getTileMap(layerId, mapIndex);
    return map != nullptr ? map->getSizeAsRectangle() : TRectangle{};
}

// Writes the cells row by row without gaps. The caller provides width * height * CellBytes bytes;
// on false none of them has been touched.
bool TTileMapEngine::readMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                                  uint8_t* cells) const
{
    const TTileMap* map = getTileMap(layerId, mapIndex);
    if (map == nullptr || !AreaInside(tileArea, *map))
        return false;
    for (int32_t y = 0; y < tileArea.height; ++y)
        for (int32_t x = 0; x < tileArea.width; ++x) {
            // getTile's result is dereferenced unchecked, which relies on the area test above.
            const TTileReference& cell = *map->getTile(tileArea.left + x, tileArea.top + y);
            qToLittleEndian<uint16_t>(cell.tileIndex, cells);
            cells[2] = cell.orientation.mirrorX ? 1 : 0;
            cells[3] = cell.orientation.mirrorY ? 1 : 0;
            cells += CellBytes;
        }
    return true;
}

// Expects the layout readMapCells produces. The whole area is tested before the first cell is set,
// so a refused call changes nothing.
bool TTileMapEngine::writeMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                                   const uint8_t* cells)
{
    TTileMap* map = getTileMap(layerId, mapIndex);
    if (map == nullptr || !AreaInside(tileArea, *map))
        return false;
    for (int32_t y = 0; y < tileArea.height; ++y)
        for (int32_t x = 0; x < tileArea.width; ++x) {
            map->setTile(tileArea.left + x, tileArea.top + y, qFromLittleEndian<uint16_t>(cells),
                         TTileOrientation{cells[2] != 0, cells[3] != 0});
            cells += CellBytes;
        }
    return true;
}

void TTileMapEngine::moveMapsOfLayer(const QString& layerId, const TItemMovement& movement, bool reverse)
{
    // A layer without maps is passed over silently.
    if (TTileMapLayer* maps = getTileMapsOfLayer(layerId))
        maps->moveMaps(movement, reverse);
}
