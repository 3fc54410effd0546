/*
 * Carries out and reverses structural changes to one layer's tile maps. Each execute function
 * notes the kind of change and the layer ids in fields, then works on the engine; undo and redo
 * later switch on that kind. Removal, the turn to one shared map and the plain backup first go
 * through backupMaps, which fills a nested operation with one TTileMapOperation per map. Undo
 * restores the structure first and then lets the nested operation put the cells back.
 */
#include "model/tilemap/tile_map_layer_operation.h"

#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation.h"

TTileMapLayerOperation::TTileMapLayerOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption), FProject(getProject())
{
    setContainsChanges(true);
}

TTileMapEngine* TTileMapLayerOperation::engine() const
{
    return FProject != nullptr ? TTileMapEngine::of(*FProject) : nullptr;
}

// Reads FLayerId, so the caller sets that first and calls this before the maps change. A new
// nested operation replaces any earlier backup, which lets redo take a fresh one. For a layer
// without maps it stays empty.
void TTileMapLayerOperation::backupMaps()
{
    FMapDataStorageOperation = std::make_unique<TCombinedOperation>(getOperationHistory(), QString());
    TTileMapEngine* owner = engine();
    const TTileMapLayer* maps = owner != nullptr ? owner->getTileMapsOfLayer(FLayerId) : nullptr;
    if (maps == nullptr)
        return;
    // Entry 0 holds no map, so a layer of 3 frames has a count of 4 and gets steps for maps 1, 2
    // and 3.
    for (int32_t m = 1; m < maps->getCount(); ++m) {
        auto step = std::make_unique<TTileMapOperation>(getOperationHistory(), QString(), FLayerId, m);
        if (!step->store(FProject->getSizeAsRectangle()))
            setStorageFailed(true);
        FMapDataStorageOperation->addOperation(std::move(step));
    }
}

TTileMapLayerOperation* TTileMapLayerOperation::executeAddLayer(const QString& layerId)
{
    FOperation = tmlotAddLayer;
    FLayerId = layerId;
    if (TTileMapEngine* owner = engine(); owner != nullptr && owner->getTileMapsOfLayer(layerId) == nullptr)
        owner->addTileMapsForLayer(layerId);
    return this;
}

TTileMapLayerOperation* TTileMapLayerOperation::executeRemoveLayer(const QString& layerId)
{
    FOperation = tmlotRemoveLayer;
    FLayerId = layerId;
    backupMaps();
    if (TTileMapEngine* owner = engine())
        owner->removeMapsOfLayer(layerId);
    return this;
}

TTileMapLayerOperation* TTileMapLayerOperation::executeDuplicaterLayer(const QString& sourceLayerId,
                                                                      const QString& duplicateLayerId)
{
    FOperation = tmlotDuplicateLayer;
    FLayerId = sourceLayerId;
    FDuplicateLayerId = duplicateLayerId;
    if (TTileMapEngine* owner = engine())
        owner->duplicateLayer(sourceLayerId, duplicateLayerId);
    return this;
}

// Changes no map: the step only keeps the cells as they are now, so that undo can write them back.
// Redo runs this again and takes a new backup.
TTileMapLayerOperation* TTileMapLayerOperation::executeCompleteBackup(const QString& layerId)
{
    FOperation = tmlotCompleteBackup;
    FLayerId = layerId;
    backupMaps();
    return this;
}

TTileMapLayerOperation* TTileMapLayerOperation::executeTurnToSingleMapLayer(const QString& layerId,
                                                                           int32_t mapIdxToCopy)
{
    FOperation = tmlotTurnToSingleMapLayer;
    FLayerId = layerId;
    FMapIndex = mapIdxToCopy;
    // The backup covers each frame's map, because the turn below keeps only the one at
    // mapIdxToCopy.
    backupMaps();
    if (TTileMapEngine* owner = engine())
        if (TTileMapLayer* maps = owner->getTileMapsOfLayer(layerId))
            maps->turnIntoSingleMap(mapIdxToCopy);
    return this;
}

TTileMapLayerOperation* TTileMapLayerOperation::executeTurnToMultiMapLayer(const QString& layerId)
{
    FOperation = tmlotTurnToMultiMapLayer;
    FLayerId = layerId;
    if (TTileMapEngine* owner = engine())
        if (TTileMapLayer* maps = owner->getTileMapsOfLayer(layerId))
            maps->turnIntoMultipleMaps();
    return this;
}

// Without an engine there is nothing to reverse and the result is true; false comes only from the
// nested cell backup.
bool TTileMapLayerOperation::undo()
{
    TTileMapEngine* owner = engine();
    if (owner == nullptr)
        return true;
    switch (FOperation) {
    case tmlotAddLayer:
        owner->removeMapsOfLayer(FLayerId);
        break;
    case tmlotRemoveLayer:
        // The maps must exist before the nested undo runs, since TTileMapOperation looks its map
        // up by layer and frame and puts nothing back when there is none.
        owner->addTileMapsForLayer(FLayerId);
        if (FMapDataStorageOperation)
            return FMapDataStorageOperation->undo();
        break;
    case tmlotDuplicateLayer:
        owner->removeMapsOfLayer(FDuplicateLayerId);
        break;
    case tmlotCompleteBackup:
        if (FMapDataStorageOperation)
            return FMapDataStorageOperation->undo();
        break;
    case tmlotTurnToSingleMapLayer:
        // Separate maps come first: while the frames share one map, the cells of frames 1, 2 and 3
        // would land in it one after another and only the last would remain.
        if (TTileMapLayer* maps = owner->getTileMapsOfLayer(FLayerId))
            maps->turnIntoMultipleMaps();
        if (FMapDataStorageOperation)
            return FMapDataStorageOperation->undo();
        break;
    case tmlotTurnToMultiMapLayer: {
        backupMaps();
        if (TTileMapLayer* maps = owner->getTileMapsOfLayer(FLayerId))
            maps->turnIntoSingleMap(FMapIndex);
        if (FMapDataStorageOperation)
            return FMapDataStorageOperation->undo();
        break;
    }
    }
    return true;
}

bool TTileMapLayerOperation::redo()
{
    switch (FOperation) {
    case tmlotAddLayer:
        // The fields are passed by reference, so parameter and field are the same string inside
        // the execute function; it must not alter the field before it has finished with the
        // parameter.
        executeAddLayer(FLayerId);
        break;
    case tmlotRemoveLayer:
        executeRemoveLayer(FLayerId);
        break;
    case tmlotDuplicateLayer:
        executeDuplicaterLayer(FLayerId, FDuplicateLayerId);
        break;
    case tmlotCompleteBackup:
        executeCompleteBackup(FLayerId);
        break;
    case tmlotTurnToSingleMapLayer:
        executeTurnToSingleMapLayer(FLayerId, FMapIndex);
        break;
    case tmlotTurnToMultiMapLayer:
        executeTurnToMultiMapLayer(FLayerId);
        break;
    }
    return true;
}
