#pragma once

// TCombinedOperation: a step made of other steps, undone last child first and
// redone first child first. When a child cannot be applied, the children done
// so far in that walk are put back, so the combined step is applied either
// completely or not at all.

#include <memory>
#include <vector>

#include "model/history/processed_operation.h"

class TCombinedOperation : public TProcessedOperation
{
public:
    TCombinedOperation(TOperationHistory* operationHistory, const QString& caption);
    ~TCombinedOperation() override;

    bool undo() override;
    bool redo() override;
    // Children first to last after an undo, last to first after a redo: the
    // reverse of the order in which they were processed.
    void applyEvents(TAppEventQueue& queue, bool undo) override;
    // The combined step itself, or any child at any depth.
    bool isOperation(TOperationClass classType) const override;
    // True when any child answers true; false when empty.
    bool isProjectModification() const override;

    // Takes ownership; always true (a null step is ignored).
    bool addOperation(std::unique_ptr<TProcessedOperation> operation);
    void storeRedoData() {}
    bool isEmpty() const { return FOperations.empty(); }
    const std::vector<std::unique_ptr<TProcessedOperation>>& operations() const { return FOperations; }
    // Hands the children back to the caller, in order; the step is then empty.
    std::vector<std::unique_ptr<TProcessedOperation>> releaseOperations();

private:
    TProject* FProject;
    std::vector<std::unique_ptr<TProcessedOperation>> FOperations;
};
