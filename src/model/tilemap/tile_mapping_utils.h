#pragma once

// TTileMappingUtils: the tile commands that keep the brush's tile number in
// step with the library, step the brush through the tiles, turn pixel changes
// made outside the drawing path into tile updates, and empty or remove tiles
// chosen in the tile set window. Each command that changes the library
// records one tile-engine undo step.

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rectangle.h"

class TBitmapBrush;
class TItemSelection;
class TProject;
class TTileEngineOperation;

class TTileMappingUtils
{
public:
    static void updateBrushTileIndex(TBitmapBrush& brush, TProject& project);
    static void cycleBrushTile(TBitmapBrush& brush, TProject& project, int32_t delta);
    // The caller appends the returned step; none without tile mapping.
    static std::unique_ptr<TTileEngineOperation> updateFromCanvasChanges(TProject& project, const TRectangle& area,
                                                                         const QStringList& layerIds,
                                                                         const std::vector<int32_t>& frameIndexes);
    static void emptySelectedTiles(TProject& project, const TItemSelection& selection);
    static void emptyTiles(TProject& project, const std::vector<int32_t>& tileIndexes);
    static void removeSelectedTiles(TProject& project, const TItemSelection& selection);
    static void removeTiles(TProject& project, const std::vector<int32_t>& tileIndexes);
    // The missing-projects and sync-mode guards of commands that change every
    // tile: false (the error shown) when a connected project is not open or
    // synchronisation is off.
    static bool checkTileCommandAllowed(TProject& project);
};
