#pragma once

#include "core/app_event_queue.h"

class TMainForm;

// The main window's handler on the event bus: refreshes on TUiUpdateEvent,
// the project tab captions and the title on project events, the colour
// displays on drawing-colour changes, and the canvas resize request.
class TMainFormAppEventHandler final : public TAppEventHandler
{
public:
    explicit TMainFormAppEventHandler(TMainForm& form) : FForm(form) {}

    bool canProcess(const TAppEvent& event) override;
    void process(TAppEvent& event) override;

private:
    TMainForm& FForm;
};

// Asks the main window to run one of its commands (today: "Resize Canvas...").
// A waiting request of the same trigger is replaced.
class TSimpleOperationTriggerEvent : public TAppEvent
{
public:
    enum TTrigger : uint8_t { trResizeProject };

    explicit TSimpleOperationTriggerEvent(TTrigger trigger) : FTrigger(trigger) {}
    TTrigger trigger() const { return FTrigger; }
    bool canDismiss(const TAppEvent& other) const override;

private:
    TTrigger FTrigger;
};
