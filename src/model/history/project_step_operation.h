#pragma once

// TProjectStepOperation: the history's step around a change that the project
// recorded by itself (IProjectUndoStep).

#include <memory>

#include "model/history/processed_operation.h"
#include "model/project/i_project_history.h"

class TProjectStepOperation : public TProcessedOperation
{
public:
    TProjectStepOperation(TOperationHistory* operationHistory, const QString& caption,
                          std::unique_ptr<IProjectUndoStep> step);

    bool undo() override;
    bool redo() override;

    IProjectUndoStep* step() const { return FStep.get(); }

private:
    std::unique_ptr<IProjectUndoStep> FStep;
};
