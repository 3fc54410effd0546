/*
 * Runs a list of owned child steps as one step. Undo walks the list backwards and redo walks it
 * forwards; when a child returns false, the walk turns round over the children already done and
 * the whole step reports false. The queries ask the children in list order and stop at the first
 * match.
 */
#include "model/history/combined_operation.h"

#include <utility>

TCombinedOperation::TCombinedOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption), FProject(getProject())
{
}

TCombinedOperation::~TCombinedOperation()
{
    // Children first: they may share the combined step's data file.
    FOperations.clear();
}

bool TCombinedOperation::undo()
{
    storeRedoData();
    for (size_t i = FOperations.size(); i-- > 0;) {
        // With children 0, 1 and 2 and a failure at 0, children 2 and 1 are already undone, so 1
        // and then 2 are redone; the failing child is left out.
        if (FOperations[i]->undo())
            continue;
        // Put back what this walk undid, so the step stays wholly applied.
        for (size_t j = i + 1; j < FOperations.size(); ++j)
            FOperations[j]->redo();
        return false;
    }
    return true;
}

bool TCombinedOperation::redo()
{
    for (size_t i = 0; i < FOperations.size(); ++i) {
        if (FOperations[i]->redo())
            continue;
        // A failure at 2 undoes 1 and then 0; a failure at 0 undoes nothing.
        for (size_t j = i; j-- > 0;)
            FOperations[j]->undo();
        return false;
    }
    return true;
}

void TCombinedOperation::applyEvents(TAppEventQueue& queue, bool undo)
{
    if (undo) {
        for (const auto& operation : FOperations)
            operation->applyEvents(queue, true);
    } else {
        for (size_t i = FOperations.size(); i-- > 0;)
            FOperations[i]->applyEvents(queue, false);
    }
}

bool TCombinedOperation::isOperation(TOperationClass classType) const
{
    if (classType(*this))
        return true;
    for (const auto& operation : FOperations)
        if (operation->isOperation(classType))
            return true;
    return false;
}

bool TCombinedOperation::isProjectModification() const
{
    for (const auto& operation : FOperations)
        if (operation->isProjectModification())
            return true;
    return false;
}

bool TCombinedOperation::addOperation(std::unique_ptr<TProcessedOperation> operation)
{
    if (operation != nullptr)
        FOperations.push_back(std::move(operation));
    return true;
}

std::vector<std::unique_ptr<TProcessedOperation>> TCombinedOperation::releaseOperations()
{
    // The exchange leaves a fresh empty vector behind, so isEmpty() holds at once.
    return std::exchange(FOperations, {});
}
