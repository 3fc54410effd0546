/*
 * Carries one history step's event, with its project, history and type, and recognises another
 * event that says the same.
 */
#include "model/history/operation_history_event.h"

TOperationHistoryEvent::TOperationHistoryEvent(TProject* project, TOperationHistory* operationHistory,
                                               TProcessedOperation* operation, TOperationEventType operationEventType)
    : FProject(project), FOperationHistory(operationHistory), FOperationEventType(operationEventType),
      FOperation(operation)
{
}

bool TOperationHistoryEvent::canDismiss(const TAppEvent& other) const
{
    // An event of another class gives null here and is not dismissed; otherwise all four fields
    // must match.
    const auto* event = dynamic_cast<const TOperationHistoryEvent*>(&other);
    return event != nullptr && event->FProject == FProject && event->FOperationHistory == FOperationHistory &&
           event->FOperation == FOperation && event->FOperationEventType == FOperationEventType;
}
