/*
 * Replays recorded tile-map and tile-library changes for undo and redo, and switches
 * synchronisation for the sync steps. Both directions run through applyRecorders, which finds the
 * project and its engine, applies the map records and then the library records, renders if allowed
 * and backs up the active frame. The sync steps run that same replay first and set the flag
 * afterwards. They keep the maps from being rendered through FRenderMap, which the replay reads
 * each time.
 */
#include "model/tilemap/tile_engine_operation.h"

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"

TTileEngineOperation::TTileEngineOperation(
    TOperationHistory* operationHistory, const QString& caption,
    std::unique_ptr<TTileMapModificationRecorder> tileMapModificationRecorder,
    std::unique_ptr<TTileLibraryModificationRecorder> tileLibraryModificationRecorder)
    : TProcessedOperation(operationHistory, caption),
      FTileMapModificationRecorder(std::move(tileMapModificationRecorder)),
      FTileLibraryModificationRecorder(std::move(tileLibraryModificationRecorder))
{
    // Holds even when both recorders are null or empty, as in the sync disable step, whose only
    // change is the flag.
    setContainsChanges(true);
}

TProject* TTileEngineOperation::project() const
{
    // The history's project wins. The records are a fallback, and the isEmpty tests must come
    // before front(), which needs at least one entry.
    if (TProject* hosted = getProject())
        return hosted;
    if (FTileLibraryModificationRecorder && !FTileLibraryModificationRecorder->isEmpty())
        return FTileLibraryModificationRecorder->entries().front()->project();
    if (FTileMapModificationRecorder && !FTileMapModificationRecorder->isEmpty())
        return FTileMapModificationRecorder->entries().front()->project();
    return nullptr;
}

void TTileEngineOperation::applyRecorders(bool reverse)
{
    TProject* owner = project();
    TTileMapEngine* engine = owner != nullptr ? TTileMapEngine::of(*owner) : nullptr;
    // Without a project or an engine nothing is replayed, yet undo and redo still return true.
    if (engine == nullptr)
        return;
    // Map records are applied across all connected projects, while the library records and the
    // rendering start from the owner.
    const QList<TProject*> projects = engine->getConnectedProjects();
    if (FTileMapModificationRecorder)
        TTileMapOperationBroker::applyRecordedMapModifications(*FTileMapModificationRecorder, projects, reverse);
    if (FTileLibraryModificationRecorder)
        TTileMapOperationBroker::applyRecordedLibraryModifications(*FTileLibraryModificationRecorder, *owner, reverse);
    // Comes after both replays because the maps are drawn from the cells and tile pixels these
    // have just restored. Either recorder may be null here.
    if (FRenderMap)
        TTileMapOperationBroker::renderModifiedMaps(*owner, FTileMapModificationRecorder.get(),
                                                    FTileLibraryModificationRecorder.get());
    // Last, so that the backup is taken from the frame as rendered; it also runs when rendering is
    // off.
    owner->backupActiveFrameData();
}

bool TTileEngineOperation::undo()
{
    applyRecorders(true);
    return true;
}

bool TTileEngineOperation::redo()
{
    applyRecorders(false);
    return true;
}

void TTileEngineOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    queue.process(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileMappingEditOptions, ueTileLibrary}));
}

void SetConnectedSyncMode(TProject* project, bool enabled)
{
    // A null project is accepted because project() may find none; connected projects without an
    // engine are skipped below.
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr)
        return;
    for (TProject* member : engine->getConnectedProjects())
        if (TTileMapEngine* other = TTileMapEngine::of(*member))
            other->setSyncModeEnabled(enabled);
}

TTileEngineSyncEnableOperation::TTileEngineSyncEnableOperation(
    TOperationHistory* operationHistory, const QString& caption,
    std::unique_ptr<TTileMapModificationRecorder> tileMapModificationRecorder,
    std::unique_ptr<TTileLibraryModificationRecorder> tileLibraryModificationRecorder)
    : TTileEngineOperation(operationHistory, caption, std::move(tileMapModificationRecorder),
                           std::move(tileLibraryModificationRecorder))
{
    FRenderMap = false;
}

bool TTileEngineSyncEnableOperation::undo()
{
    // The records are replayed while the flag still has its old value: on during this undo, off
    // during redo.
    TTileEngineOperation::undo();
    SetConnectedSyncMode(project(), false);
    return true;
}

bool TTileEngineSyncEnableOperation::redo()
{
    TTileEngineOperation::redo();
    SetConnectedSyncMode(project(), true);
    return true;
}

TTileEngineSyncDisableOperation::TTileEngineSyncDisableOperation(TOperationHistory* operationHistory,
                                                                 const QString& caption)
    : TTileEngineOperation(operationHistory, caption, std::make_unique<TTileMapModificationRecorder>(),
                           std::make_unique<TTileLibraryModificationRecorder>())
{
    // The recorders stay empty, so project() can only get its answer from the history here.
    FRenderMap = false;
}

bool TTileEngineSyncDisableOperation::undo()
{
    TTileEngineOperation::undo();
    SetConnectedSyncMode(project(), true);
    return true;
}

bool TTileEngineSyncDisableOperation::redo()
{
    TTileEngineOperation::redo();
    SetConnectedSyncMode(project(), false);
    return true;
}
