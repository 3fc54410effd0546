#include "canvas/canvas_events.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A waiting resize request stands for any later one: the dialog opens once
// however often the button was pressed meanwhile; other events stay.
TEST(CanvasEventsTest, AWaitingResizeRequestIsReplacedBySameTriggerOnly)
{
    TAppEventQueue queue;
    queue.enqueue(std::make_unique<TSimpleOperationTriggerEvent>(trResizeProject));
    queue.enqueue(std::make_unique<TAppEvent>(nullptr));
    queue.enqueue(std::make_unique<TSimpleOperationTriggerEvent>(trResizeProject));
    EXPECT_EQ(queue.queuedEventCount(), 2);

    const TSimpleOperationTriggerEvent request(trResizeProject);
    EXPECT_TRUE(request.canDismiss(TSimpleOperationTriggerEvent(trResizeProject)));
    EXPECT_FALSE(request.canDismiss(TAppEvent(nullptr)));
}

} // namespace
