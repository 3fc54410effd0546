/*
 * Hands undo and redo on to a recorded change that this step owns. Without a project or a change
 * both answer false, which stops the history's walk.
 */
#include "model/history/project_step_operation.h"

#include <utility>

TProjectStepOperation::TProjectStepOperation(TOperationHistory* operationHistory, const QString& caption,
                                             std::unique_ptr<IProjectUndoStep> step)
    : TProcessedOperation(operationHistory, caption), FStep(std::move(step))
{
    // Nothing here compares before and after, so the step counts as a change from the start.
    setContainsChanges(true);
}

bool TProjectStepOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr || FStep == nullptr)
        return false;
    FStep->undo(*project);
    return true;
}

bool TProjectStepOperation::redo()
{
    TProject* project = getProject();
    if (project == nullptr || FStep == nullptr)
        return false;
    FStep->redo(*project);
    return true;
}
