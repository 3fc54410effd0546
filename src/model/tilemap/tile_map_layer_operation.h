#pragma once

// TTileMapLayerOperation: structural changes of one layer's tile maps (added,
// removed, duplicated, backed up, turned into one shared map or back into one
// map per frame). The execute functions perform the change and return the
// step for the caller to append; redo runs them again.

#include <QString>

#include <cstdint>
#include <memory>

#include "model/history/combined_operation.h"

enum TTileMapLayerOperationType : int32_t {
    tmlotAddLayer,
    tmlotRemoveLayer,
    tmlotDuplicateLayer,
    tmlotCompleteBackup,
    tmlotTurnToSingleMapLayer,
    tmlotTurnToMultiMapLayer
};

class TTileMapLayerOperation : public TProcessedOperation
{
public:
    TTileMapLayerOperation(TOperationHistory* operationHistory, const QString& caption);

    TTileMapLayerOperation* executeAddLayer(const QString& layerId);
    TTileMapLayerOperation* executeRemoveLayer(const QString& layerId);
    TTileMapLayerOperation* executeDuplicaterLayer(const QString& sourceLayerId, const QString& duplicateLayerId);
    TTileMapLayerOperation* executeCompleteBackup(const QString& layerId);
    TTileMapLayerOperation* executeTurnToSingleMapLayer(const QString& layerId, int32_t mapIdxToCopy);
    TTileMapLayerOperation* executeTurnToMultiMapLayer(const QString& layerId);

    bool undo() override;
    bool redo() override;

    TTileMapLayerOperationType operation() const { return FOperation; }

private:
    class TTileMapEngine* engine() const;
    // A map-cell step over the whole canvas for every map of the layer.
    void backupMaps();

    TProject* FProject;
    QString FLayerId;
    QString FDuplicateLayerId;
    int32_t FMapIndex = 0;
    TTileMapLayerOperationType FOperation = tmlotAddLayer;
    std::unique_ptr<TCombinedOperation> FMapDataStorageOperation;
};
