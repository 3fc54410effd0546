/*
 * Runs tile commands against a project's engine and leaves projects without tile mapping alone.
 * Commands that edit the library pass checkTileCommandAllowed first, let fresh recorders collect
 * the changes, re-render what those changes touch and hand the recorders to an undo step. The
 * recorders show what to redraw and whether a step is needed, so they must be read before their
 * ownership moves into it. Inserting, joining and moving share one helper that commits through the
 * broker, while emptying and removing append their step themselves. The brush commands record
 * nothing.
 */
#include "model/tilemap/tile_mapping_utils.h"

#include <algorithm>
#include <memory>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/item_selection.h"
#include "model/project/project.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_map_operation_broker.h"

namespace
{
TTileMapEngine* TileMappingEngine(const TProject& project)
{
    return project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
}

void ShowError(const char16_t* key)
{
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TMessagePopupEvent>(GetText(QString::fromUtf16(key)), mtError,
                                                          TMsgDlgButtons{mbOK}));
}
} // namespace

// Copies the brush's pixels into a probe tile and looks for it in the library. The current number
// wins while its tile still matches in one of the four orientations, so the brush does not jump to
// another equal tile.
void TTileMappingUtils::updateBrushTileIndex(TBitmapBrush& brush, TProject& project)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr)
        return;
    // A brush of another size cannot stand for a tile; it gets NoTile, and no event is sent on
    // this path.
    if (brush.width() != engine->tileWidth() || brush.height() != engine->tileHeight()) {
        brush.setTileNumber(TTileReference::NoTile);
        return;
    }
    const TFrame* color = brush.getCurrentFrame(fctIndexedColor);
    if (color == nullptr)
        return;
    const TFrame* alpha = brush.isAlphaEnabled() ? brush.getCurrentFrame(fctAlpha) : nullptr;
    TTile probe(brush.width(), brush.height(), alpha != nullptr);
    probe.setData(*color, alpha, TPoint{0, 0});
    ITileLibrary& library = *engine->tileLibrary();
    const uint16_t previous = brush.tileNumber();
    uint16_t number = previous;
    bool keeps = false;
    // The count check keeps a number past the end of the library from reaching getTile; such a
    // brush goes straight to the search.
    if (TTile* current = previous < library.getTileCount() ? library.getTile(previous) : nullptr)
        for (const TTileOrientation& orientation : TileOrientationsInSearchOrder)
            keeps = keeps || current->matches(probe, orientation);
    // A brush that matches nothing falls back to tile 0, not to NoTile.
    if (!keeps) {
        const TTileReference found = library.findMatchingTile(probe);
        number = found.isFound() ? found.tileIndex : 0;
    }
    if (number != previous) {
        brush.setTileNumber(number);
        TTileMapEngineEvent::send({tmBrushTileChanged}, &project);
    }
}

void TTileMappingUtils::cycleBrushTile(TBitmapBrush& brush, TProject& project, int32_t delta)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr || delta == 0 || brush.tileNumber() == TTileReference::NoTile)
        return;
    ITileLibrary& library = *engine->tileLibrary();
    const int32_t count = library.getTileCount();
    if (count <= 0)
        return;
    // Worked in 64 bits so that a large delta cannot overflow. With 5 tiles, tile 4 and delta 1
    // give 5 % 5 = 0. A negative target lands on the last tile however far below zero it is: tile
    // 1 and delta -3 give -2, hence 4.
    const int64_t target = int64_t{brush.tileNumber()} + delta;
    const auto index = static_cast<int32_t>(target < 0 ? count - 1 : target % count);
    const TTile* tile = library.getTile(index);
    // The pixels are picked before the number changes, so a failed pick leaves the old number and
    // sends no event.
    if (tile == nullptr ||
        !brush.pickFromFrames(*tile->colorFrame(), tile->alphaFrame(),
                              TRectangle::fromValues(0, 0, tile->getWidth(), tile->getHeight()),
                              project.transparentColorIndex()))
        return;
    if (TFrame* brushColor = brush.getCurrentFrame(fctIndexedColor))
        if (const TFrame* selected = project.getSelectedFramePlane(fctIndexedColor))
            brushColor->setPalettes(*selected);
    if (project.isAlphaEnabled())
        if (TFrame* brushAlpha = brush.getCurrentFrame(fctAlpha))
            if (const TFrame* selected = project.getSelectedFramePlane(fctAlpha))
                brushAlpha->setPalettes(*selected);
    brush.setTileNumber(static_cast<uint16_t>(index));
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    TTileMapEngineEvent::send({tmBrushTileChanged}, &project);
}

// Marks the whole area as changed in the project's own modification map and passes it to the
// engine for each layer and frame. One pair of recorders gathers them all, so the caller gets a
// single step, even if nothing was recorded.
std::unique_ptr<TTileEngineOperation> TTileMappingUtils::updateFromCanvasChanges(
    TProject& project, const TRectangle& area, const QStringList& layerIds, const std::vector<int32_t>& frameIndexes)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr)
        return nullptr;
    TBooleanMap& changes = *project.modificationMap();
    changes.fill(area, true);
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    for (const QString& layerId : layerIds)
        for (int32_t frameIndex : frameIndexes)
            engine->updateAfterMapCanvasModification(area, changes, layerId, frameIndex, TTileReference::NoTile,
                                                     mapRecorder.get(), libraryRecorder.get());
    // The map belongs to the project, so the marks are removed before a later call could take them
    // for its own changes.
    changes.clear();
    TTileIndexSet touched;
    libraryRecorder->collectTouchedTileIndexes(touched);
    engine->renderMaps(touched, true);
    return std::make_unique<TTileEngineOperation>(TOperationHistory::of(project), QString(), std::move(mapRecorder),
                                                  std::move(libraryRecorder));
}

// The connected projects are checked first, so one error is shown even when both conditions fail.
// A project without tile mapping is refused with no message.
bool TTileMappingUtils::checkTileCommandAllowed(TProject& project)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr)
        return false;
    if (!engine->isAllConnectedProjectsLoaded(false)) {
        ShowError(u"STRING_CONST.tileMapping.error.connectedProjectsNotLoaded");
        return false;
    }
    if (!engine->syncModeEnabled()) {
        ShowError(u"STRING_CONST.tileMapping.error.syncModeRequired");
        return false;
    }
    return true;
}

void TTileMappingUtils::emptySelectedTiles(TProject& project, const TItemSelection& selection)
{
    if (selection.isEmpty() && !selection.hasFocused())
        return;
    emptyTiles(project, selection.getSelectionIndexes(true));
}

// Tiles are overwritten in place and keep their indexes, so map cells keep their numbers and the
// step carries no map recorder. Tile 0 and indexes without a tile are skipped.
void TTileMappingUtils::emptyTiles(TProject& project, const std::vector<int32_t>& tileIndexes)
{
    if (tileIndexes.empty() || !checkTileCommandAllowed(project))
        return;
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    ITileLibrary& library = *engine.tileLibrary();
    const TTile* empty = library.getEmptyTile();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    for (int32_t index : tileIndexes) {
        TTile* tile = library.getTile(index);
        if (tile == nullptr || empty == nullptr || index == 0)
            continue;
        // Copied before the assignment, since the recorded change needs the old pixels beside the
        // new ones.
        TTile before(*tile);
        tile->assign(empty);
        libraryRecorder->add(std::make_unique<TTileModification>(&project, index, before, *tile));
    }
    if (libraryRecorder->isEmpty())
        return;
    // The cells showing the emptied tiles follow them, so maps and pixels agree.
    TTileIndexSet touched;
    libraryRecorder->collectTouchedTileIndexes(touched);
    engine.renderMaps(touched, true);
    project.backupActiveFrameData();
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->append(std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(libraryRecorder)));
    engine.setUnsavedChangesToAllProjects();
}

void TTileMappingUtils::removeSelectedTiles(TProject& project, const TItemSelection& selection)
{
    if (selection.isEmpty() && !selection.hasFocused())
        return;
    removeTiles(project, selection.getSelectionIndexes(true));
}

void TTileMappingUtils::removeTiles(TProject& project, const std::vector<int32_t>& tileIndexes)
{
    if (tileIndexes.empty() || !checkTileCommandAllowed(project))
        return;
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    // Walks from the end, so the list must be ascending: with 2 and 5, tile 5 goes first and 2
    // still names the same tile. From the front, removing 2 would turn 5 into 4 before its turn
    // came.
    for (auto it = tileIndexes.rbegin(); it != tileIndexes.rend(); ++it)
        engine.removeTile(*it, *mapRecorder, *libraryRecorder);
    if (mapRecorder->isEmpty() && libraryRecorder->isEmpty())
        return;
    TTileMapOperationBroker::renderModifiedMaps(project, mapRecorder.get(), libraryRecorder.get());
    project.backupActiveFrameData();
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->append(std::make_unique<TTileEngineOperation>(history, QString(), std::move(mapRecorder),
                                                               std::move(libraryRecorder)));
    engine.setUnsavedChangesToAllProjects();
}

namespace
{
// Runs one library edit with fresh recorders and keeps what they recorded as
// one step; false when nothing was recorded.
template <typename TEdit> bool RecordLibraryEdit(TProject& project, TEdit edit)
{
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    edit(engine, *mapRecorder, *libraryRecorder);
    if (mapRecorder->isEmpty() && libraryRecorder->isEmpty())
        return false;
    // Done before the commit, which re-renders and sends the events, so that both come after the
    // new marks.
    engine.tileLibrary()->markAmbiguousTiles();
    TTileMapOperationBroker::commitRecorded(project, std::move(mapRecorder), std::move(libraryRecorder), nullptr);
    project.backupActiveFrameData();
    return true;
}
} // namespace

bool TTileMappingUtils::insertTile(TProject& project, int32_t focusedIndex, bool duplicate)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr || focusedIndex <= 0 || !checkTileCommandAllowed(project))
        return false;
    ITileLibrary& library = *engine->tileLibrary();
    // A position past the end is pulled back to append: with 5 tiles, 9 becomes 5. When the
    // library gives no tile there, the empty one is inserted even if a duplicate was asked for.
    const int32_t position = std::min(focusedIndex, library.getTileCount());
    const TTile* source = duplicate ? library.getTile(position) : library.getEmptyTile();
    if (source == nullptr)
        source = library.getEmptyTile();
    if (source == nullptr)
        return false;
    // The edit works on a separate copy, because source points to a tile of the library it is
    // about to change.
    TTile tile(*source);
    tile.resetHashes();
    return RecordLibraryEdit(project, [&](TTileMapEngine& e, auto& maps, auto& tiles) {
        e.insertTile(position, tile, maps, tiles);
    });
}

bool TTileMappingUtils::joinDuplicateTiles(TProject& project, int32_t tileIndex)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    // Tile 0 is accepted here, unlike in moveTile. An index out of range is refused before the
    // guard, so it shows no error.
    if (engine == nullptr || tileIndex < 0 || tileIndex >= engine->tileLibrary()->getTileCount() ||
        !checkTileCommandAllowed(project))
        return false;
    return RecordLibraryEdit(project, [&](TTileMapEngine& e, auto& maps, auto& tiles) {
        e.joinDuplicateTiles(tileIndex, maps, tiles);
    });
}

bool TTileMappingUtils::moveTile(TProject& project, int32_t sourceIndex, int32_t destIndex)
{
    TTileMapEngine* engine = TileMappingEngine(project);
    if (engine == nullptr)
        return false;
    const int32_t last = engine->tileLibrary()->getTileCount() - 1;
    // Only the source is clamped: with 5 tiles, source 9 becomes 4, while destination 9 is
    // refused. Clamping before the comparison makes source 9 with destination 4 count as no move.
    // With a single tile the source becomes 0 and is refused.
    sourceIndex = std::min(sourceIndex, last);
    if (sourceIndex == destIndex || sourceIndex < 1 || destIndex < 1 || destIndex > last ||
        !checkTileCommandAllowed(project))
        return false;
    return RecordLibraryEdit(project, [&](TTileMapEngine& e, auto& maps, auto& tiles) {
        e.moveTile(sourceIndex, destIndex, maps, tiles);
    });
}
