#pragma once

// TDuplicateLayersOperation: copies of the selected layers, each directly
// above its source; the copies of a duplicated group's members go into the
// copied group. Every redo gives the copies the ids of the first run. The
// command refuses a duplication beyond 256 layers before it makes the step;
// the step itself also leaves the stack alone then.

#include <QString>
#include <QStringList>

#include <memory>

#include "model/history/layer_structure_change_operation.h"
#include "model/history/processed_operation.h"

class TProject;

class TDuplicateLayersOperation : public TProcessedOperation
{
public:
    TDuplicateLayersOperation(TOperationHistory* operationHistory, const QString& caption);

    // The step for the project's selection, performed.
    static std::unique_ptr<TDuplicateLayersOperation> execute(TProject& project);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    const QStringList& createdLayerIds() const { return FCreatedLayerIds; }

private:
    QStringList FLayerIdsToDuplicate;
    QStringList FCreatedLayerIds;
    bool FFirstRun = true;
    std::unique_ptr<TLayerStructureChangeOperation> FStructureOperation;
};
