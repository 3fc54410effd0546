#pragma once

// A tool's embedded handler on the application's event queue, taken off the
// queue again when the subscription goes. Without a queue it does nothing.
// Beside it, the event filters several tools subscribe with.

#include "core/app_event_queue.h"

class TAppEventSubscription
{
public:
    TAppEventSubscription() = default;
    ~TAppEventSubscription();
    TAppEventSubscription(const TAppEventSubscription&) = delete;
    TAppEventSubscription& operator=(const TAppEventSubscription&) = delete;

    // Once, from the owner's constructor.
    void subscribe(TOnEmbeddedAppEventCanProcess canProcess, TOnEmbeddedAppEventProcess process);

private:
    TAppEventHandler* FHandler = nullptr; // owned by the event queue
};

// A project event before or after a change of the active frame or layer.
bool IsActiveFrameOrLayerChange(const TAppEvent& event);
