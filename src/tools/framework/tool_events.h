#pragma once

// Bus events of the tool framework: the cursor entering or leaving a canvas
// view, and the reset of the pen-pressure settings.

#include <cstdint>

#include "base/float_point.h"
#include "core/app_event_queue.h"

enum TCursorEventType : int32_t { ceEnter, ceLeave, ceMove };

class TCursorEvent : public TAppEvent
{
public:
    TCursorEvent(TCursorEventType eventType, const TFloatPoint& projectPosition)
        : FEventType(eventType), FProjectPosition(projectPosition) {}

    TCursorEventType eventType() const { return FEventType; }
    const TFloatPoint& projectPosition() const { return FProjectPosition; }

    // Replaces a waiting event of the same type at exactly the same position.
    bool canDismiss(const TAppEvent& other) const override;

private:
    TCursorEventType FEventType;
    TFloatPoint FProjectPosition;
};

// The pen-pressure settings went back to their defaults; the framework
// re-applies the pressure as a reset.
class TPenPressureSettingsResetEvent : public TAppEvent
{
public:
    bool canDismiss(const TAppEvent& other) const override;
};
