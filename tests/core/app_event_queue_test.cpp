/*
 * Exercises the event queue's two routes: immediate delivery through process, and enqueue followed
 * by a drain with processQueuedEvents. Recording handlers write what they receive into a shared
 * log, while events count their own destruction, so order and ownership can both be checked.
 * Callbacks inside the handlers change the queue in the middle of a delivery by adding or removing
 * handlers, enqueueing, draining again or throwing. The last test covers the global instance and
 * leaves it torn down.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_event_queue.h"

namespace {

// An event that counts its own destruction and carries a tag and a group;
// it replaces waiting events of the same group.
struct CountedEvent : TAppEvent
{
    CountedEvent(std::string tag, int group, int* destroyed)
        : tag(std::move(tag)), group(group), destroyed(destroyed) {}
    ~CountedEvent() override
    {
        if (destroyed)
            ++*destroyed;
    }
    // Group 0 means the event replaces nothing, so untagged events pile up freely. Events of
    // another type are refused by the dynamic_cast.
    bool canDismiss(const TAppEvent& other) const override
    {
        const auto* counted = dynamic_cast<const CountedEvent*>(&other);
        return group != 0 && counted && counted->group == group;
    }
    std::string tag;
    int group = 0;
    int* destroyed = nullptr;
};

std::unique_ptr<CountedEvent> MakeEvent(std::string tag, int group = 0, int* destroyed = nullptr)
{
    return std::make_unique<CountedEvent>(std::move(tag), group, destroyed);
}

// Records "<name>:<tag>" for each event it processes; `accept` decides canProcess.
struct RecordingHandler : TAppEventHandler
{
    RecordingHandler(std::string name, std::vector<std::string>& log, bool accept = true)
        : name(std::move(name)), log(log), accept(accept) {}
    bool canProcess(const TAppEvent&) override { return accept; }
    void process(TAppEvent& event) override
    {
        // The entry is written before the callback runs. A callback that throws still leaves its
        // event in the log, and one that reads the log already sees its own entry.
        log.push_back(name + ":" + static_cast<CountedEvent&>(event).tag);
        if (onProcess)
            onProcess(event);
    }
    std::string name;
    // Held by reference, so the log has to outlive every delivery to this handler.
    std::vector<std::string>& log;
    bool accept;
    std::function<void(TAppEvent&)> onProcess;
};

class AppEventQueueTest : public ::testing::Test
{
protected:
    RecordingHandler* add(const std::string& name, bool accept = true)
    {
        // The queue takes ownership and hands back a plain pointer. Tests use it to set onProcess
        // and must not delete it.
        return static_cast<RecordingHandler*>(
            queue.addHandler(std::make_unique<RecordingHandler>(name, log, accept)));
    }
    // Lists the waiting events by draining them through a temporary handler, so the queue is empty
    // afterwards and the events are freed.
    std::vector<std::string> queuedTags()
    {
        std::vector<std::string> tags;
        auto probe = std::make_unique<TEmbeddedAppEventHandler>();
        probe->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        probe->onEmbeddedAppEventProcess = [&tags](TAppEvent& e) {
            tags.push_back(static_cast<CountedEvent&>(e).tag);
        };
        TAppEventHandler* handle = queue.addHandler(std::move(probe));
        // Recording handlers already registered also receive the drained events. Saving and
        // restoring the log hides those extra entries from the test.
        std::vector<std::string> savedLog = log;
        queue.processQueuedEvents();
        // The probe holds a reference to the local tags, so it has to leave the queue before this
        // method returns.
        queue.removeHandler(handle);
        log = savedLog;
        return tags;
    }

    TAppEventQueue queue;
    // Declared after the queue and therefore destroyed before it, so handlers must not write to
    // the log from their destructors.
    std::vector<std::string> log;
};

TEST_F(AppEventQueueTest, ProcessAsksEveryHandlerInRegistrationOrder)
{
    add("a");
    add("skip", false);
    add("b");
    CountedEvent event("e", 0, nullptr);
    // The event lives on the stack, so the queue must not free it; true here would delete an
    // object that was never allocated.
    queue.process(&event, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:e", "b:e"}));
}

TEST_F(AppEventQueueTest, ProcessFreesOnlyWhenAsked)
{
    add("none", false);
    int destroyed = 0;
    // With true the queue owns the raw pointer, hence release: keeping the unique_ptr would free
    // the event twice.
    queue.process(MakeEvent("x", 0, &destroyed).release(), true);
    EXPECT_EQ(destroyed, 1); // freed although no handler took it

    auto kept = MakeEvent("y", 0, &destroyed);
    queue.process(kept.get(), false);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AppEventQueueTest, NullEventsChangeNothing)
{
    add("a");
    queue.process(nullptr, true);
    queue.enqueue(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(queue.queuedEventCount(), 0);
}

TEST_F(AppEventQueueTest, HandlerExceptionStopsDeliveryButFreesOwnedEvent)
{
    RecordingHandler* thrower = add("t");
    thrower->onProcess = [](TAppEvent&) { throw std::runtime_error("boom"); };
    add("after");
    int destroyed = 0;
    // The throw skips the second handler but not the cleanup, so the event handed over is
    // destroyed exactly once.
    EXPECT_THROW(queue.process(MakeEvent("e", 0, &destroyed).release(), true), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"t:e"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AppEventQueueTest, HandlerAddedDuringDeliveryReceivesSameEvent)
{
    RecordingHandler* first = add("first");
    first->onProcess = [this](TAppEvent&) {
        // The first handler's own entry makes the size 1. The new handler joins the end of the
        // list during the walk, so the same event reaches it too.
        if (log.size() == 1)
            add("late");
    };
    CountedEvent event("e", 0, nullptr);
    queue.process(&event, false);
    EXPECT_EQ(log, (std::vector<std::string>{"first:e", "late:e"}));
}

TEST_F(AppEventQueueTest, HandlerRemovedDuringDeliveryIsSkippedAndFreedAfterwards)
{
    RecordingHandler* first = add("first");
    RecordingHandler* second = add("second");
    add("third");
    // The first handler removes itself and the second one mid-walk.
    first->onProcess = [&](TAppEvent&) {
        // The handler removes itself while its own callback is running. Freeing it at once would
        // destroy the function being executed, so the queue has to wait until delivery is over.
        queue.removeHandler(first);
        queue.removeHandler(second);
    };
    CountedEvent event("e", 0, nullptr);
    queue.process(&event, false);
    EXPECT_EQ(log, (std::vector<std::string>{"first:e", "third:e"}));

    log.clear();
    queue.process(&event, false);
    EXPECT_EQ(log, (std::vector<std::string>{"third:e"}));
}

TEST_F(AppEventQueueTest, RemoveHandlerIgnoresStrangersAndRemoveHandlersClearsAll)
{
    add("a");
    // This handler lives on the stack and was never registered; removal must leave it alone and
    // not try to free it.
    RecordingHandler stranger("s", log);
    queue.removeHandler(&stranger);
    queue.removeHandler(nullptr);
    CountedEvent event("e", 0, nullptr);
    queue.process(&event, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:e"}));

    log.clear();
    queue.removeHandlers();
    queue.process(&event, false);
    EXPECT_TRUE(log.empty());
}

TEST_F(AppEventQueueTest, EmbeddedHandlerWithoutCallbacksTakesNothing)
{
    TEmbeddedAppEventHandler handler;
    CountedEvent event("e", 0, nullptr);
    EXPECT_FALSE(handler.canProcess(event));
    handler.process(event); // no callback: nothing happens
}

TEST_F(AppEventQueueTest, EnqueueDropsEveryReplacedWaitingEventAndKeepsOrder)
{
    int destroyed = 0;
    queue.enqueue(MakeEvent("a1", 1, &destroyed));
    queue.enqueue(MakeEvent("b", 0, &destroyed));
    queue.enqueue(MakeEvent("a2", 1, &destroyed));
    queue.enqueue(MakeEvent("a3", 1, &destroyed)); // follows a2 directly; both go
    // Two are gone: a1 was dropped when a2 came in, and a2 when a3 came in. The ungrouped b keeps
    // its place ahead of a3.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(queue.queuedEventCount(), 2);
    EXPECT_EQ(queuedTags(), (std::vector<std::string>{"b", "a3"}));
    // Reading the tags drained the queue and freed b and a3, which brings the count from 2 to 4.
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(queue.queuedEventCount(), 0);
}

TEST_F(AppEventQueueTest, ProcessQueuedEventsDeliversAppendedEventsAndFreesAll)
{
    int destroyed = 0;
    RecordingHandler* handler = add("h");
    handler->onProcess = [&](TAppEvent& e) {
        if (static_cast<CountedEvent&>(e).tag == "first")
            queue.enqueue(MakeEvent("appended", 0, &destroyed));
    };
    queue.enqueue(MakeEvent("first", 0, &destroyed));
    queue.processQueuedEvents();
    // An event enqueued by a handler is delivered in the same drain; no second call is needed.
    EXPECT_EQ(log, (std::vector<std::string>{"h:first", "h:appended"}));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(queue.queuedEventCount(), 0);

    queue.processQueuedEvents(); // empty queue: nothing happens
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(AppEventQueueTest, ReplacementDuringDrainSparesDeliveredAndCurrentEvents)
{
    int destroyed = 0;
    RecordingHandler* handler = add("h");
    handler->onProcess = [&](TAppEvent& e) {
        // Queued while "a1" is being delivered: must not free "a1" (ASan
        // would catch it) but drops the still waiting "a2".
        if (static_cast<CountedEvent&>(e).tag == "a1")
            queue.enqueue(MakeEvent("a3", 1, &destroyed));
    };
    queue.enqueue(MakeEvent("a1", 1, &destroyed));
    queue.enqueue(MakeEvent("b", 0, &destroyed));
    queue.processQueuedEvents();
    // a3 shares group 1 with a1, but a1 was already being delivered and is not dropped. All three
    // are delivered, and each is freed once.
    EXPECT_EQ(log, (std::vector<std::string>{"h:a1", "h:b", "h:a3"}));
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(queue.queuedEventCount(), 0);
}

TEST_F(AppEventQueueTest, ReplacementDuringDrainDropsEventsStillWaiting)
{
    RecordingHandler* handler = add("h");
    handler->onProcess = [&](TAppEvent& e) {
        // While b is being delivered a2 still waits, so the new a3 of the same group replaces it
        // and a2 never reaches the handler.
        if (static_cast<CountedEvent&>(e).tag == "b")
            queue.enqueue(MakeEvent("a3", 1));
    };
    queue.enqueue(MakeEvent("b"));
    queue.enqueue(MakeEvent("a2", 1));
    queue.processQueuedEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"h:b", "h:a3"}));
}

TEST_F(AppEventQueueTest, NestedDrainReturnsAtOnce)
{
    RecordingHandler* handler = add("h");
    int nestedCountSeen = -1;
    handler->onProcess = [&](TAppEvent&) {
        queue.processQueuedEvents();
        // The last value comes from the delivery of "two". It is still 2, so an event already
        // delivered stays counted until the drain ends.
        nestedCountSeen = queue.queuedEventCount();
    };
    queue.enqueue(MakeEvent("one"));
    queue.enqueue(MakeEvent("two"));
    queue.processQueuedEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"h:one", "h:two"}));
    EXPECT_EQ(nestedCountSeen, 2); // the nested call cleared nothing
}

TEST_F(AppEventQueueTest, DrainEmptiesQueueAndResetsGuardWhenHandlerThrows)
{
    int destroyed = 0;
    RecordingHandler* handler = add("h");
    handler->onProcess = [](TAppEvent&) { throw std::runtime_error("boom"); };
    queue.enqueue(MakeEvent("one", 0, &destroyed));
    queue.enqueue(MakeEvent("two", 0, &destroyed));
    // The handler throws on "one", so "two" is never delivered, yet both are freed and the queue
    // ends up empty.
    EXPECT_THROW(queue.processQueuedEvents(), std::runtime_error);
    EXPECT_EQ(queue.queuedEventCount(), 0);
    EXPECT_EQ(destroyed, 2);

    // Assigning null empties the callback, and the handler then only logs.
    handler->onProcess = nullptr;
    queue.enqueue(MakeEvent("three"));
    queue.processQueuedEvents(); // guard was reset: this drain runs
    EXPECT_EQ(log.back(), "h:three");
}

TEST_F(AppEventQueueTest, DestructionFreesWaitingEventsAndHandlers)
{
    int destroyedEvents = 0;
    bool handlerGone = false;
    struct Sentinel : TAppEventHandler
    {
        explicit Sentinel(bool& gone) : gone(gone) {}
        ~Sentinel() override { gone = true; }
        bool canProcess(const TAppEvent&) override { return false; }
        void process(TAppEvent&) override {}
        bool& gone;
    };
    {
        // The inner block destroys the queue with one handler registered and one event never
        // processed; both must go with it.
        TAppEventQueue local;
        local.addHandler(std::make_unique<Sentinel>(handlerGone));
        local.enqueue(MakeEvent("w", 0, &destroyedEvents));
    }
    EXPECT_EQ(destroyedEvents, 1);
    EXPECT_TRUE(handlerGone);
}

TEST(AppEventQueueGlobal, InitializeAndTearDownManageTheOneInstance)
{
    // An instance may exist already from the surrounding test program, so it is removed first to
    // start from a known state.
    TearDownAppEventQueue();
    EXPECT_EQ(AppEventQueue(), nullptr);
    InitializeAppEventQueue();
    TAppEventQueue* bus = AppEventQueue();
    ASSERT_NE(bus, nullptr);
    // A second initialization keeps the existing instance, so pointers taken earlier stay valid.
    InitializeAppEventQueue();
    EXPECT_EQ(AppEventQueue(), bus);
    TearDownAppEventQueue();
    EXPECT_EQ(AppEventQueue(), nullptr);
}

} // namespace
