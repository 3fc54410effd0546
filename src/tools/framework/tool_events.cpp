/*
 * Tells which events make one another redundant: cursor events by type and exact position,
 * pressure resets by class alone.
 */
#include "tools/framework/tool_events.h"

bool TCursorEvent::canDismiss(const TAppEvent& other) const
{
    // Null for other event classes, which are therefore kept.
    const auto* cursor = dynamic_cast<const TCursorEvent*>(&other);
    return cursor != nullptr && cursor->FEventType == FEventType &&
           cursor->FProjectPosition.Fx == FProjectPosition.Fx && cursor->FProjectPosition.Fy == FProjectPosition.Fy;
}

bool TPenPressureSettingsResetEvent::canDismiss(const TAppEvent& other) const
{
    return dynamic_cast<const TPenPressureSettingsResetEvent*>(&other) != nullptr;
}
