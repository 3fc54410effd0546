/*
 * Turns canvas edits and tile commands into changes of the tile maps and the tile library, with
 * undo steps for them. In sync mode an edit runs through processCanvasChange: the engine updates
 * maps and library while two recorders note the changes, and the records go through commitRecorded
 * into a combined operation or the history, or through revertRecorded when the engine fails.
 * renderModifiedMaps brings the pixels into line, and the applyRecorded functions replay records
 * in either direction. One global broker exists between InitializeTileMapOperationBroker and
 * TearDownTileMapOperationBroker.
 */
#include "model/tilemap/tile_map_operation_broker.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/bitmap_operation.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/tilemap/clear_tile_maps_operation.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"

namespace
{
// Returned by reference so that start-up and tear-down can replace the pointer; it is empty before
// the first and after the second.
std::unique_ptr<TTileMapOperationBroker>& GlobalBroker()
{
    static std::unique_ptr<TTileMapOperationBroker> broker;
    return broker;
}

// Looks into the entries, since a recorder can hold entries that changed nothing: one area record
// whose maps did not differ already makes the map recorder's own isEmpty false. With no entries at
// all the result is true.
bool IsEmptyRecording(const TTileMapModificationRecorder& maps, const TTileLibraryModificationRecorder& library)
{
    return std::all_of(maps.entries().begin(), maps.entries().end(), [](const auto& e) { return e->isEmpty(); }) &&
           std::all_of(library.entries().begin(), library.entries().end(),
                       [](const auto& e) { return e->isEmpty(); });
}

void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::move(event));
}
} // namespace

void InitializeTileMapOperationBroker(ITileMapProjectManager* projectManager)
{
    TTileMapEngine::installFactory();
    GlobalBroker() = std::make_unique<TTileMapOperationBroker>(projectManager);
}

void TearDownTileMapOperationBroker()
{
    GlobalBroker().reset();
    SetTileMapEngineFactory(nullptr);
}

TTileMapOperationBroker* TileMapOperationBroker()
{
    return GlobalBroker().get();
}

// None while no broker exists; TMapModification::engine then works without its check for closed
// projects.
ITileMapProjectManager* TileMapProjectManager()
{
    TTileMapOperationBroker* broker = TileMapOperationBroker();
    return broker != nullptr ? broker->projectManager() : nullptr;
}

TTileMapOperationBroker::TTileMapOperationBroker(ITileMapProjectManager* projectManager)
    : FProjectManager(projectManager)
{
}

// --- Brush tiles ------------------------------------------------------------------------------------

uint16_t TTileMapOperationBroker::getSelectedBrushTileIndex(const TBitmapBrush* brush, ITileLibrary& tileLibrary)
{
    // The number noted in the brush counts only if the brush has exactly the size of one library
    // tile.
    if (brush == nullptr || brush->tileNumber() == TTileReference::NoTile ||
        brush->width() != tileLibrary.getTileWidth() || brush->height() != tileLibrary.getTileHeight())
        return TTileReference::NoTile;
    const TFrame* color = brush->getCurrentFrame(fctIndexedColor);
    if (color == nullptr)
        return TTileReference::NoTile;
    TTile probe(tileLibrary.getTileWidth(), tileLibrary.getTileHeight(), tileLibrary.getIsAlphaEnabled());
    probe.setData(*color, tileLibrary.getIsAlphaEnabled() ? brush->getCurrentFrame(fctAlpha) : nullptr, TPoint{0, 0});
    // The tile may have changed since the brush got its number, so the brush's pixels are compared
    // with the library. Several tiles can look alike: with matches 4 and 9, a brush numbered 9
    // yields 9 and one numbered 5 yields NoTile.
    const TIntegerArray matching = tileLibrary.findAllMatchingTileIndices(probe);
    const bool listed = std::find(matching.begin(), matching.end(), brush->tileNumber()) != matching.end();
    return listed ? brush->tileNumber() : TTileReference::NoTile;
}

// Only a brush of one tile's size can stand for a tile, so any other loses its number. Otherwise
// the number comes from the cell at the top left of the picked area, or is NoTile when there is no
// such cell. getSelectedBrushTileIndex compares the pixels before it passes the number on.
void TTileMapOperationBroker::updateBrushSingleTileNumber(TProject& project, int32_t frameIdx, TBitmapBrush* brushUsed,
                                                          const TRectangle& areaPickedUp)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (brushUsed == nullptr || engine == nullptr)
        return;
    if (brushUsed->width() != engine->tileWidth() || brushUsed->height() != engine->tileHeight()) {
        brushUsed->setTileNumber(TTileReference::NoTile);
        return;
    }
    const TTileMap* map = engine->getTileMap(QString(), frameIdx);
    const TRectangle cells = engine->getTileArea(areaPickedUp);
    const TTileReference* cell = map != nullptr ? map->getTile(cells.left, cells.top) : nullptr;
    brushUsed->setTileNumber(cell != nullptr ? cell->tileIndex : TTileReference::NoTile);
}

// --- Canvas changes ------------------------------------------------------------------------------------

void TTileMapOperationBroker::revertRecorded(TProject& project,
                                             std::unique_ptr<TTileMapModificationRecorder>& mapRecorder,
                                             std::unique_ptr<TTileLibraryModificationRecorder>& libraryRecorder)
{
    // The step is built only to run its undo and is never added to the history, so a failed edit
    // leaves no entry there.
    if (!mapRecorder->isEmpty() || !libraryRecorder->isEmpty()) {
        TTileEngineOperation step(TOperationHistory::of(project), QString(), std::move(mapRecorder),
                                  std::move(libraryRecorder));
        step.undo();
        if (TAppEventQueue* bus = AppEventQueue()) {
            step.applyEvents(*bus, true);
            bus->process(std::make_unique<TRenderCanvasEvent>(project.getSizeAsRectangle()));
        }
    }
    // The step has taken over the old recorders. The multi-frame processCanvasChange still calls
    // isEmpty after this, so both pointers must refer to something again.
    mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
}

void TTileMapOperationBroker::commitRecorded(TProject& project, std::unique_ptr<TTileMapModificationRecorder> mapRecorder,
                                             std::unique_ptr<TTileLibraryModificationRecorder> libraryRecorder,
                                             TCombinedOperation* combinedOperation)
{
    TOperationHistory* history = TOperationHistory::of(project);
    auto step = std::make_unique<TTileEngineOperation>(history, QString(), std::move(mapRecorder),
                                                       std::move(libraryRecorder));
    // The plain pointer is used after the move, so the new owner has to keep the step alive until
    // this function ends. With neither a combined operation nor a history the local variable still
    // holds it.
    TTileEngineOperation* added = step.get();
    if (combinedOperation != nullptr)
        combinedOperation->addOperation(std::move(step));
    else if (history != nullptr)
        history->append(std::move(step));
    renderModifiedMaps(project, added->mapRecorder(), added->libraryRecorder());
    if (TTileMapEngine* engine = TTileMapEngine::of(project))
        engine->setUnsavedChangesToAllProjects();
    SendEvent(TFrameModificationEvent::createForActiveFrame(&project));
    SendEvent(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary}));
}

bool TTileMapOperationBroker::processCanvasChange(TProject& project, const QString& layerId, int32_t frameIdx,
                                                  TBitmapBrush* brushUsed, int32_t& startX, int32_t& startY,
                                                  int32_t& endX, int32_t& endY, TCombinedOperation* combinedOperation)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    // True means the edit may stay; outside tile map projects there is simply nothing to convert.
    if (project.projectType != ptTileMap || engine == nullptr)
        return true;
    TRectangle area = TRectangle::fromDots(startX, startY, endX, endY);
    if (!engine->syncModeEnabled()) {
        // Plain pixels: an ordinary pixel step of the frame from the backup planes.
        TOperationHistory* history = TOperationHistory::of(project);
        auto step = std::make_unique<TBitmapOperation>(history, QString(), frameIdx, engine->determineLayerId(layerId));
        if (!step->store(area, project.layerStack()->enabledPlanes(), true))
            return false;
        if (combinedOperation != nullptr)
            combinedOperation->addOperation(std::move(step));
        else if (history != nullptr)
            history->append(std::move(step));
        return true;
    }
    TBooleanMap& changes = *project.modificationMap();
    // In this mode an edit of one tile shows wherever that tile is used. The edit is first spread
    // over the canvas, then the area grows to cover what was spread, so that the update below
    // looks at all of it.
    if (engine->updateMode() == tmumModifyTiles) {
        engine->propagateCanvasChanges(area, project.getSizeAsRectangle(), changes, layerId, frameIdx);
        area = engine->getPropagatedArea(area);
    }
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    const uint16_t preferred = getSelectedBrushTileIndex(brushUsed, *engine->tileLibrary());
    if (!engine->updateAfterMapCanvasModification(area, changes, layerId, frameIdx, preferred, mapRecorder.get(),
                                                  libraryRecorder.get())) {
        // What was recorded up to the failure is taken back, so that maps and library do not stay
        // half updated.
        revertRecorded(project, mapRecorder, libraryRecorder);
        return false;
    }
    if (mapRecorder->isEmpty() && libraryRecorder->isEmpty())
        return true;
    commitRecorded(project, std::move(mapRecorder), std::move(libraryRecorder), combinedOperation);
    // A changed tile may be drawn anywhere, so the caller gets the whole canvas back as the
    // changed area. The corners are inclusive: 64 by 48 pixels give endX 63 and endY 47.
    startX = 0;
    startY = 0;
    endX = project.getWidth() - 1;
    endY = project.getHeight() - 1;
    return true;
}

// Passes the rectangle on as inclusive corners and rebuilds it from them: left 10 and width 5 make
// endX 14. After a recorded change in sync mode it comes back as the whole canvas.
bool TTileMapOperationBroker::processCanvasChange(TProject& project, const QString& layerId, int32_t frameIdx,
                                                  TBitmapBrush* brushUsed, TRectangle& modifiedArea,
                                                  TCombinedOperation* combinedOperation)
{
    int32_t startX = modifiedArea.left;
    int32_t startY = modifiedArea.top;
    int32_t endX = modifiedArea.getRight();
    int32_t endY = modifiedArea.getBottom();
    const bool kept =
        processCanvasChange(project, layerId, frameIdx, brushUsed, startX, startY, endX, endY, combinedOperation);
    modifiedArea = TRectangle::fromDots(startX, startY, endX, endY);
    return kept;
}

// The frames share one pair of recorders and so end up in a single undo step. Outside sync mode
// nothing is done.
void TTileMapOperationBroker::processCanvasChange(TProject& project, int32_t startFrameIdx, int32_t numFrames,
                                                  const TRectangle& areaToProcess,
                                                  TCombinedOperation* combinedOperation)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (project.projectType != ptTileMap || engine == nullptr || !engine->syncModeEnabled())
        return;
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    const int32_t frameCount = project.getFrameCount();
    TBooleanMap& changes = *project.modificationMap();
    // With 5 frames, start 4 and 3 frames to do, the map indexes are 4, 5 and 1, so startFrameIdx
    // counts from 1. The frameCount test keeps the remainder from being taken by zero.
    for (int32_t n = 0; n < numFrames && frameCount > 0; ++n) {
        // Past the last frame the range goes on at frame 1.
        const int32_t mapIdx = (startFrameIdx - 1 + n) % frameCount + 1;
        // Starts from the requested area each time, since the spreading widens it for the frame at
        // hand only.
        TRectangle area = areaToProcess;
        if (engine->updateMode() == tmumModifyTiles) {
            engine->propagateCanvasChanges(area, project.getSizeAsRectangle(), changes, QString(), mapIdx);
            area = engine->getPropagatedArea(area);
        }
        if (!engine->updateAfterMapCanvasModification(area, changes, QString(), mapIdx, TTileReference::NoTile,
                                                      mapRecorder.get(), libraryRecorder.get())) {
            // One failing frame also takes back the frames done before it, because their records
            // are in the same recorders. These are empty afterwards, so the function ends without
            // adding a step.
            revertRecorded(project, mapRecorder, libraryRecorder);
            break;
        }
    }
    if (mapRecorder->isEmpty() && libraryRecorder->isEmpty())
        return;
    commitRecorded(project, std::move(mapRecorder), std::move(libraryRecorder), combinedOperation);
}

// Treats the whole canvas of the active frame as changed, with no brush to prefer a tile. The
// corners written back are dropped.
void TTileMapOperationBroker::processCanvasChange(TProject& project, TCombinedOperation* combinedOperation)
{
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t endX = project.getWidth() - 1;
    int32_t endY = project.getHeight() - 1;
    processCanvasChange(project, QString(), project.getActiveFrameIndex(), nullptr, startX, startY, endX, endY,
                        combinedOperation);
}

// --- Applying and re-rendering recorded changes ------------------------------------------------------------

void TTileMapOperationBroker::applyRecordedMapModifications(const TTileMapModificationRecorder& recorder,
                                                            TProject& /*project*/, bool reverse)
{
    // Undo goes from the last record to the first, because a later record may have changed what an
    // earlier one wrote; redo keeps the recorded order.
    const auto& entries = recorder.entries();
    if (reverse) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            (*it)->applyModifications(true);
    } else {
        for (const auto& entry : entries)
            entry->applyModifications(false);
    }
}

void TTileMapOperationBroker::applyRecordedMapModifications(const TTileMapModificationRecorder& recorder,
                                                            const QList<TProject*>& projects, bool reverse)
{
    // Each record works on the project it names: once through the list is enough.
    if (!projects.isEmpty())
        applyRecordedMapModifications(recorder, *projects.front(), reverse);
}

void TTileMapOperationBroker::applyRecordedLibraryModifications(const TTileLibraryModificationRecorder& recorder,
                                                                TProject& /*project*/, bool reverse)
{
    // The order matters as it does for the maps: of two records on the same tile, the later one
    // has to be undone first to get back to the state before both.
    const auto& entries = recorder.entries();
    if (reverse) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            (*it)->applyModifications(true);
    } else {
        for (const auto& entry : entries)
            entry->applyModifications(false);
    }
}

void TTileMapOperationBroker::renderModifiedMaps(TProject& project,
                                                 const TTileMapModificationRecorder* tileMapModificationRecorder,
                                                 const TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr)
        return;
    // Cell and library records name the tiles they touched; these are gathered first and redrawn
    // in one call.
    TTileIndexSet touched;
    if (tileMapModificationRecorder != nullptr)
        tileMapModificationRecorder->collectTouchedTileIndexes(touched);
    if (tileLibraryModificationRecorder != nullptr)
        tileLibraryModificationRecorder->collectTouchedTileIndexes(touched);
    if (!touched.isEmpty())
        engine->renderMaps(touched, true);
    if (tileMapModificationRecorder == nullptr)
        return;
    // Area records collect no tile indexes, so their rectangles are redrawn here. The engine comes
    // from the record's own project, which need not be the one passed in, and it also turns the
    // cells into pixels.
    for (const auto& entry : tileMapModificationRecorder->entries()) {
        const auto* area = dynamic_cast<const TMapAreaModification*>(entry.get());
        if (area == nullptr || area->isEmpty() || area->project() == nullptr)
            continue;
        if (TTileMapEngine* owner = TTileMapEngine::of(*area->project()))
            owner->renderMap(owner->getPixelArea(area->getArea()), area->layerId(), area->mapIdx());
    }
}

// --- Commands ---------------------------------------------------------------------------------------------------

void TTileMapOperationBroker::optimize(TProject& project, TTileOptimization tileOptimization)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr)
        return;
    auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
    auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
    engine->optimize(tileOptimization, *libraryRecorder, *mapRecorder);
    // A run whose records all turn out to be empty adds no undo step, hence the look into the
    // entries.
    if (!IsEmptyRecording(*mapRecorder, *libraryRecorder))
        if (TOperationHistory* history = TOperationHistory::of(project))
            history->append(std::make_unique<TTileEngineOperation>(history, QString(), std::move(mapRecorder),
                                                                   std::move(libraryRecorder)));
    engine->setUnsavedChangesToAllProjects();
}

void TTileMapOperationBroker::enableSyncMode(TProject& project, bool enable)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr)
        return;
    TOperationHistory* history = TOperationHistory::of(project);
    if (enable) {
        // Switching on can alter maps and library, so the step carries the records of those
        // changes.
        auto mapRecorder = std::make_unique<TTileMapModificationRecorder>();
        auto libraryRecorder = std::make_unique<TTileLibraryModificationRecorder>();
        // A refused switch (already on, a connected project missing) adds no step.
        if (!engine->enableSyncMode(true, mapRecorder.get(), libraryRecorder.get()))
            return;
        if (history != nullptr)
            history->append(std::make_unique<TTileEngineSyncEnableOperation>(
                history, QString(), std::move(mapRecorder), std::move(libraryRecorder)));
    } else {
        // Switching off passes no recorders, and its step holds no records. A refusal adds no step
        // here either.
        if (!engine->enableSyncMode(false, nullptr, nullptr))
            return;
        if (history != nullptr)
            history->append(std::make_unique<TTileEngineSyncDisableOperation>(history, QString()));
    }
    engine->setUnsavedChangesToAllProjects();
}

void TTileMapOperationBroker::clearMaps(TProject& project, TFrameLayerSelection layerSelection, int32_t firstMap,
                                        int32_t lastMap)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    TOperationHistory* history = TOperationHistory::of(project);
    if (engine == nullptr)
        return;
    // The step does the clearing itself and joins the history only when apply returns true;
    // otherwise it is destroyed on return.
    auto step = std::make_unique<TClearTileMapsOperation>(history, QString(), layerSelection, firstMap, lastMap);
    if (step->apply() && history != nullptr)
        history->append(std::move(step));
    engine->setUnsavedChangesToAllProjects();
}
