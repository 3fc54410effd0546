#pragma once

#include "core/app_event_queue.h"

class TOperationHistory;
class TProcessedOperation;
class TProject;

enum TOperationEventType : int32_t { oetAdded, oetRemoved, oetBeforeUndo, oetUndone, oetBeforeRedo, oetRedone };

// Announces a change of a project's history. Handlers of the two "before"
// events may set abortOperation to veto the undo or redo of the step.
class TOperationHistoryEvent : public TAppEvent
{
public:
    TOperationHistoryEvent(TProject* project, TOperationHistory* operationHistory, TProcessedOperation* operation,
                           TOperationEventType operationEventType);

    TProject* project() const { return FProject; }
    TOperationHistory* operationHistory() const { return FOperationHistory; }
    TOperationEventType operationEventType() const { return FOperationEventType; }
    TProcessedOperation* operation() const { return FOperation; }
    bool abortOperation() const { return FAbortOperation; }
    void setAbortOperation(bool value) { FAbortOperation = value; }

    // A waiting event for the same history, step and type is replaced.
    bool canDismiss(const TAppEvent& other) const override;

private:
    TProject* FProject;
    TOperationHistory* FOperationHistory;
    TOperationEventType FOperationEventType;
    TProcessedOperation* FOperation;
    bool FAbortOperation = false;
};
