#pragma once

// A bus and the English texts for the project tests, and a recorder of the
// project events they send.

#include <gtest/gtest.h>

#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/project/project_events.h"

class TProjectEventRecorder
{
public:
    TProjectEventRecorder()
    {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TProjectEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            FEvents.push_back(static_cast<TProjectEvent&>(event).elements());
        };
        FHandler = AppEventQueue()->addHandler(std::move(handler));
    }
    ~TProjectEventRecorder() { AppEventQueue()->removeHandler(FHandler); }

    int32_t count(TProjectEventElements element) const
    {
        int32_t result = 0;
        for (const TProjectEventElementsSet& elements : FEvents)
            result += elements.contains(element) ? 1 : 0;
        return result;
    }
    int32_t total() const { return static_cast<int32_t>(FEvents.size()); }
    void clear() { FEvents.clear(); }

private:
    TAppEventHandler* FHandler = nullptr;
    std::vector<TProjectEventElementsSet> FEvents;
};

class ProjectTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
    }
    void TearDown() override
    {
        TearDownTextResources();
        TearDownAppEventQueue();
    }
};
