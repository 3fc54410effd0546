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
    // Inserts the library's empty tile (or, duplicating, a copy of the tile
    // there) before the focused tile; tile 0 stays first, so a position of 0
    // does nothing. True when one step was recorded.
    static bool insertTile(TProject& project, int32_t focusedIndex, bool duplicate);
    // Joins every tile equal to this one into the lowest of them.
    static bool joinDuplicateTiles(TProject& project, int32_t tileIndex);
    // Moves a tile by dragging: tile 0 is neither moved nor displaced, and
    // the same index does nothing. True when the tile moved.
    static bool moveTile(TProject& project, int32_t sourceIndex, int32_t destIndex);
    // The missing-projects and sync-mode guards of commands that change every
    // tile: false (the error shown) when a connected project is not open or
    // synchronisation is off.
    static bool checkTileCommandAllowed(TProject& project);
};
