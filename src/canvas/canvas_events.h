#pragma once

// Requests that a canvas view sends for commands of the main window.

#include <cstdint>

#include "core/app_event_queue.h"

enum TSimpleOperationTrigger : int32_t { trResizeProject };

// Asks the main window to run a command (the resize dialog for
// trResizeProject). A waiting request of the same trigger is replaced.
class TSimpleOperationTriggerEvent : public TAppEvent
{
public:
    explicit TSimpleOperationTriggerEvent(TSimpleOperationTrigger trigger) : FTrigger(trigger) {}
    TSimpleOperationTrigger trigger() const { return FTrigger; }
    bool canDismiss(const TAppEvent& other) const override
    {
        const auto* request = dynamic_cast<const TSimpleOperationTriggerEvent*>(&other);
        return request != nullptr && request->FTrigger == FTrigger;
    }

private:
    TSimpleOperationTrigger FTrigger;
};
