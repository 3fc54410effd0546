#include "core/app_event_queue.h"

#include <algorithm>

bool TAppEvent::canDismiss(const TAppEvent&) const
{
    return false;
}

bool TEmbeddedAppEventHandler::canProcess(const TAppEvent& event)
{
    return onEmbeddedAppEventCanProcess ? onEmbeddedAppEventCanProcess(event) : false;
}

void TEmbeddedAppEventHandler::process(TAppEvent& event)
{
    if (onEmbeddedAppEventProcess)
        onEmbeddedAppEventProcess(event);
}

// Counts nested deliveries; when the outermost one ends, handlers removed
// meanwhile are freed. Leaves correctly when a handler throws.
class TAppEventQueue::DeliveryScope
{
public:
    explicit DeliveryScope(TAppEventQueue& queue) : FOwner(queue) { ++FOwner.FDeliveryDepth; }
    ~DeliveryScope()
    {
        if (--FOwner.FDeliveryDepth == 0)
            FOwner.purgeRetiredHandlers();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    TAppEventQueue& FOwner;
};

TAppEventQueue::TAppEventQueue() = default;

TAppEventQueue::~TAppEventQueue()
{
    FQueue.clear();
    FHandlers.clear();
    FRetiredHandlers.clear();
}

void TAppEventQueue::process(TAppEvent* event, bool free)
{
    if (!event)
        return;
    const std::unique_ptr<TAppEvent> owned(free ? event : nullptr);
    const DeliveryScope scope(*this);
    // The size is read at every step: a handler added meanwhile is asked too.
    for (size_t i = 0; i < FHandlers.size(); ++i) {
        TAppEventHandler* handler = FHandlers[i].get();
        if (!handler || !handler->canProcess(*event))
            continue;
        if (FHandlers[i].get() == handler) // not removed by its own canProcess
            handler->process(*event);
    }
}

void TAppEventQueue::enqueue(std::unique_ptr<TAppEvent> event)
{
    if (!event)
        return;
    // During a drain the events up to the one being delivered are spent; only
    // the later ones are still waiting and may be replaced.
    size_t index = FQueuedEventsInProgress ? FQueuedEventIndex + 1 : 0;
    while (index < FQueue.size()) {
        if (event->canDismiss(*FQueue[index]))
            FQueue.erase(FQueue.begin() + static_cast<std::ptrdiff_t>(index));
        else
            ++index;
    }
    FQueue.push_back(std::move(event));
}

void TAppEventQueue::processQueuedEvents()
{
    if (FQueuedEventsInProgress)
        return;
    FQueuedEventsInProgress = true;

    struct DrainEnd
    {
        TAppEventQueue& queue;
        ~DrainEnd()
        {
            queue.FQueue.clear();
            queue.FQueuedEventIndex = 0;
            queue.FQueuedEventsInProgress = false;
        }
    } drainEnd{*this};

    // Events appended during the walk are delivered in the same pass.
    for (FQueuedEventIndex = 0; FQueuedEventIndex < FQueue.size(); ++FQueuedEventIndex)
        process(FQueue[FQueuedEventIndex].get(), false);
}

int32_t TAppEventQueue::queuedEventCount() const
{
    return static_cast<int32_t>(FQueue.size());
}

TAppEventHandler* TAppEventQueue::addHandler(std::unique_ptr<TAppEventHandler> handler)
{
    TAppEventHandler* const result = handler.get();
    if (handler)
        FHandlers.push_back(std::move(handler));
    return result;
}

void TAppEventQueue::removeHandler(TAppEventHandler* handler)
{
    if (!handler)
        return;
    const auto found = std::find_if(FHandlers.begin(), FHandlers.end(),
                                    [handler](const auto& entry) { return entry.get() == handler; });
    if (found != FHandlers.end())
        retireHandlerAt(static_cast<size_t>(found - FHandlers.begin()));
}

void TAppEventQueue::removeHandlers()
{
    for (size_t i = FHandlers.size(); i-- > 0;) {
        if (FHandlers[i])
            retireHandlerAt(i);
    }
}

void TAppEventQueue::retireHandlerAt(size_t index)
{
    if (FDeliveryDepth > 0) {
        // A delivery may be inside this very handler: keep it alive and keep
        // the slot so that running walks do not skip or repeat anyone.
        FRetiredHandlers.push_back(std::move(FHandlers[index]));
        return;
    }
    FHandlers.erase(FHandlers.begin() + static_cast<std::ptrdiff_t>(index));
}

void TAppEventQueue::purgeRetiredHandlers()
{
    if (FRetiredHandlers.empty())
        return;
    std::erase_if(FHandlers, [](const auto& entry) { return !entry; });
    // Moved out first: a handler's destructor may touch the bus again.
    auto retired = std::move(FRetiredHandlers);
    FRetiredHandlers.clear();
    retired.clear();
}

namespace {
std::unique_ptr<TAppEventQueue> GlobalAppEventQueue;
}

TAppEventQueue* AppEventQueue()
{
    return GlobalAppEventQueue.get();
}

void InitializeAppEventQueue()
{
    if (!GlobalAppEventQueue)
        GlobalAppEventQueue = std::make_unique<TAppEventQueue>();
}

void TearDownAppEventQueue()
{
    // The global reference is cleared before the queue goes, so handlers freed
    // with it no longer reach the bus.
    std::unique_ptr<TAppEventQueue> queue = std::move(GlobalAppEventQueue);
    queue.reset();
}
