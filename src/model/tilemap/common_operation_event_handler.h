#pragma once

// TCommonOperationEventHandler: the program-wide handler of history events.
// It vetoes every undo and redo of a tile-map project in synchronisation mode
// while one of its connected projects is not open, since the other side of
// the change is missing; the engine, asked, posts the error that names the
// missing projects. An empty combined step changes nothing and is never
// vetoed; an event another handler has vetoed already is left alone, so that
// the error is shown once.

#include "core/app_event_queue.h"

class TCommonOperationEventHandler : public TAppEventHandler
{
public:
    // Every history event.
    bool canProcess(const TAppEvent& event) override;
    void process(TAppEvent& event) override;
};

// Start-up: registers the one handler on the event bus, which owns it.
void InstallCommonOperationEventHandler();
// Shut-down: takes it off the bus again.
void RemoveCommonOperationEventHandler();
// The registered handler; null while none is.
TCommonOperationEventHandler* CommonOperationEventHandler();
