/*
 * Moves a live quad between two stored copies of its state. The constructor fills the undo copy,
 * the first undo fills the redo copy, and afterwards undo and redo only assign one of them to the
 * quad.
 */
#include "model/selection/four_point_transformation_operation.h"

#include "model/history/operation_history.h"

TFourPointTransformationOperation::TFourPointTransformationOperation(TOperationHistory* operationHistory,
                                                                     const QString& caption,
                                                                     TFourPointTransformation* targetTransformation,
                                                                     const TFourPointTransformation& previousState)
    : TProcessedOperation(operationHistory, caption),
      FProject(getProject()),
      FUndoTransformation(std::make_unique<TFourPointTransformation>()),
      FRedoTransformation(std::make_unique<TFourPointTransformation>()),
      FTargetTransformation(targetTransformation)
{
    FUndoTransformation->assign(previousState);
}

TFourPointTransformationOperation::~TFourPointTransformationOperation() = default;

bool TFourPointTransformationOperation::undo()
{
    if (FTargetTransformation == nullptr)
        return false;
    // Stored once only: a later undo follows a redo, which has just put this same state back.
    if (!FRedoDataStored) {
        FRedoTransformation->assign(*FTargetTransformation);
        FRedoDataStored = true;
    }
    FTargetTransformation->assign(*FUndoTransformation);
    return true;
}

bool TFourPointTransformationOperation::redo()
{
    // Without a target there is nothing to restore, and redo fails just as undo does.
    if (FTargetTransformation == nullptr)
        return false;
    // Only an undone step has a state to return to.
    if (!FRedoDataStored)
        return true;
    FTargetTransformation->assign(*FRedoTransformation);
    return true;
}

void TFourPointTransformationOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    // The same event serves both directions, because it carries no state and its receiver reads
    // the quad itself.
    queue.process(std::make_unique<TTransformationOperationTriggered>(
        TTransformationOperationTriggered::opTransformationModifiedSeparately));
}
