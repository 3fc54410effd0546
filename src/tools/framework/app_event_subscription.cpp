/*
 * Ties a handler built from two callbacks to the application's event queue for as long as the
 * subscription object lives. Subscribing hands the handler over to the queue and keeps a plain
 * pointer, which the destructor uses to take it off again.
 */
#include "tools/framework/app_event_subscription.h"

#include <memory>
#include <utility>

#include "model/project/project_events.h"

TAppEventSubscription::~TAppEventSubscription()
{
    // The queue is asked for again here, so when it no longer exists the handler pointer is left
    // alone.
    if (FHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FHandler);
}

void TAppEventSubscription::subscribe(TOnEmbeddedAppEventCanProcess canProcess, TOnEmbeddedAppEventProcess process)
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = std::move(canProcess);
    handler->onEmbeddedAppEventProcess = std::move(process);
    FHandler = queue->addHandler(std::move(handler));
}

bool IsActiveFrameOrLayerChange(const TAppEvent& event)
{
    const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event);
    if (projectEvent == nullptr)
        return false;
    const TProjectEventElementsSet elements = projectEvent->elements();
    return elements.contains(peBeforeActiveFrameChange) || elements.contains(peActiveFrameChanged) ||
           elements.contains(peBeforeActiveLayerChange) || elements.contains(peActiveLayerChanged);
}
