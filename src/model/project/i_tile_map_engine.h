#pragma once

// ITileMapEngine: what a tile-map project calls on its tile-map engine when
// its frames, size or planes change, and to back up and restore the cells
// under the pixels a tool restores. The engine (tile maps, tile library) is
// built on top of the project and installs its factory at start-up; without
// one, initTileMappingEnine fails and the project stays a plain one.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/enumerations.h"
#include "base/item_movement.h"
#include "base/rectangle.h"

class TProject;
class TGrid;
class TProjectLayer;

class ITileMapEngine
{
public:
    virtual ~ITileMapEngine() = default;

    virtual bool initialize(int32_t mapWidth, int32_t mapHeight, int32_t tileWidth, int32_t tileHeight,
                            bool alphaEnabled) = 0;
    virtual int32_t tileWidth() const = 0;
    virtual int32_t tileHeight() const = 0;
    // Whether drawing places whole existing tiles (rather than modifying tiles);
    // snapping then follows the tile grid.
    virtual bool isPlacingTiles() const { return false; }
    // The grid of the tile cells that positions snap to; null when there is none.
    virtual const TGrid* tileGrid() const { return nullptr; }

    // --- Following the project's frames, size and planes --------------------------------

    virtual void setMapSize(int32_t mapWidth, int32_t mapHeight) = 0;
    // The maps of every layer (empty id) or of one layer.
    virtual void setMapCount(int32_t mapCount, const QString& layerId) = 0;
    // False when the maps cannot be had; nothing is then inserted.
    virtual bool insertMaps(int32_t mapIndexToInsertBefore, int32_t count, bool copyPrevious) = 0;
    virtual void deleteMaps(int32_t firstMapIndex, int32_t count) = 0;
    // The maps keep the cells of the area, given in whole tiles.
    virtual void cropMaps(const TRectangle& tileArea) = 0;
    virtual void rotateMaps(TRotationMode rotation) = 0;
    virtual void flipMaps(TFlipMode flipMode) = 0;
    virtual void alphaStateChanged(bool alphaEnabled) = 0;
    virtual void forwardWindowLayoutName(const QString& name) = 0;

    // --- Backup map of the active frame ---------------------------------------------------

    // Sizes the engine's backup map to its map size.
    virtual void prepareBackupMap() = 0;
    // Copies the cells of the tiles under the pixel area of the layer's map of the frame.
    virtual void backupMapArea(const TProjectLayer& layer, int32_t frameIndex, const TRectangle& pixelArea) = 0;
    // Puts the backed-up cells columns x1..x2, rows y1..y2 back into the layer's map of the frame.
    virtual void restoreMapCells(const TProjectLayer& layer, int32_t frameIndex, int32_t firstColumn,
                                 int32_t firstRow, int32_t lastColumn, int32_t lastRow) = 0;

    // --- Maps following frame edits, and their cells for undo data --------------------------
    // An engine that keeps no maps answers with nothing: no map, no cells, no tile area.

    // The whole tiles that a pixel area touches.
    virtual TRectangle getTileArea(const TRectangle& pixelArea) const { return {}; }
    // The layer's map of the frame as (0, 0, width, height); empty when there is no such map.
    virtual TRectangle getMapArea(const QString& layerId, int32_t mapIndex) const { return {}; }
    // The cells of a tile area inside that map, row by row, 4 bytes each: the
    // tile index (16 bits, little-endian), then the mirror X and mirror Y bytes.
    // False, nothing copied, without such a map or when the area leaves it.
    virtual bool readMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                              uint8_t* cells) const
    {
        return false;
    }
    virtual bool writeMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                               const uint8_t* cells)
    {
        return false;
    }
    // Every layer's map of one frame copied to another frame.
    virtual void copyMaps(int32_t fromIndex, int32_t toIndex) {}
    // The maps of every layer, or of one layer, moved as the frames were.
    virtual void moveMaps(const TItemMovement& movement, bool reverse) {}
    virtual void moveMapsOfLayer(const QString& layerId, const TItemMovement& movement, bool reverse) {}
};

using TileMapEngineFactory = std::function<std::unique_ptr<ITileMapEngine>(TProject& project)>;

// Installed at start-up; an empty function removes it.
void SetTileMapEngineFactory(TileMapEngineFactory factory);
// Null when no factory is installed.
std::unique_ptr<ITileMapEngine> CreateTileMapEngine(TProject& project);
