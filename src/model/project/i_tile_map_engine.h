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
#include "base/rectangle.h"

class TProject;
class TProjectLayer;

class ITileMapEngine
{
public:
    virtual ~ITileMapEngine() = default;

    virtual bool initialize(int32_t mapWidth, int32_t mapHeight, int32_t tileWidth, int32_t tileHeight,
                            bool alphaEnabled) = 0;
    virtual int32_t tileWidth() const = 0;
    virtual int32_t tileHeight() const = 0;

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
};

using TileMapEngineFactory = std::function<std::unique_ptr<ITileMapEngine>(TProject& project)>;

// Installed at start-up; an empty function removes it.
void SetTileMapEngineFactory(TileMapEngineFactory factory);
// Null when no factory is installed.
std::unique_ptr<ITileMapEngine> CreateTileMapEngine(TProject& project);
