#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The event bus: publishers hand events to the one global queue, handlers
// registered on it decide which events they take. Delivery is synchronous and
// in registration order; a deferred queue lets a newer event replace older
// ones that it makes redundant. User-interface thread only, no locks.

class TAppEvent
{
public:
    TAppEvent() = default;
    explicit TAppEvent(const void* sender) : FSender(sender) {}
    virtual ~TAppEvent() = default;

    TAppEvent(const TAppEvent&) = delete;
    TAppEvent& operator=(const TAppEvent&) = delete;

    const void* sender() const { return FSender; }

    // Asked of a newly queued event for each waiting one: true drops `other`.
    virtual bool canDismiss(const TAppEvent& other) const;

private:
    const void* FSender = nullptr;
};

class TAppEventHandler
{
public:
    virtual ~TAppEventHandler() = default;

    virtual bool canProcess(const TAppEvent& event) = 0;
    // Only called after canProcess answered true for the same event.
    virtual void process(TAppEvent& event) = 0;
};

using TOnEmbeddedAppEventCanProcess = std::function<bool(const TAppEvent&)>;
using TOnEmbeddedAppEventProcess = std::function<void(TAppEvent&)>;

// A handler for owners that do not want a handler class of their own.
class TEmbeddedAppEventHandler : public TAppEventHandler
{
public:
    TOnEmbeddedAppEventCanProcess onEmbeddedAppEventCanProcess;
    TOnEmbeddedAppEventProcess onEmbeddedAppEventProcess;

    bool canProcess(const TAppEvent& event) override;
    void process(TAppEvent& event) override;
};

class TAppEventQueue
{
public:
    TAppEventQueue();
    ~TAppEventQueue();

    TAppEventQueue(const TAppEventQueue&) = delete;
    TAppEventQueue& operator=(const TAppEventQueue&) = delete;

    // Delivers the event to every handler that takes it. With `free` the
    // queue deletes the event afterwards (also when a handler throws);
    // otherwise it stays the caller's. A null event does nothing.
    void process(TAppEvent* event, bool free);
    void process(std::unique_ptr<TAppEvent> event) { process(event.release(), true); }

    // Drops the waiting events that the new one replaces, then appends it.
    void enqueue(std::unique_ptr<TAppEvent> event);
    void processQueuedEvents();
    int32_t queuedEventCount() const;

    // The queue owns the handler from now on; the returned pointer is the
    // handle for removeHandler.
    TAppEventHandler* addHandler(std::unique_ptr<TAppEventHandler> handler);
    // Removes and frees the handler; one that is not registered is ignored.
    void removeHandler(TAppEventHandler* handler);
    void removeHandlers();

private:
    class DeliveryScope;

    void retireHandlerAt(size_t index);
    void purgeRetiredHandlers();

    std::vector<std::unique_ptr<TAppEvent>> FQueue;
    // A removed handler leaves a null slot while a delivery walks the list,
    // so the walk keeps its place; the handler itself waits in FRetiredHandlers
    // until the outermost delivery has ended.
    std::vector<std::unique_ptr<TAppEventHandler>> FHandlers;
    std::vector<std::unique_ptr<TAppEventHandler>> FRetiredHandlers;
    int32_t FDeliveryDepth = 0;
    bool FQueuedEventsInProgress = false;
    // Index of the event being delivered by processQueuedEvents; a replacement
    // queued meanwhile only looks at the events after it.
    size_t FQueuedEventIndex = 0;
};

// The one global bus; null before InitializeAppEventQueue and after
// TearDownAppEventQueue.
TAppEventQueue* AppEventQueue();
void InitializeAppEventQueue();
void TearDownAppEventQueue();
