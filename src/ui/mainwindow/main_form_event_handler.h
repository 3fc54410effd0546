#pragma once

#include "canvas/canvas_events.h"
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
