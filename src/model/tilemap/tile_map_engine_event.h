#pragma once

// TTileMapEngineEvent: the tile-map engine reports its own outcomes (a
// placement taken back, a change refused for missing connected projects, the
// brush's tile number changed) on the event bus.

#include "core/app_event_queue.h"
#include "core/ui_events.h"

class TProject;

enum TTileMapEngineEventElements : uint8_t {
    tmTileMisplacementReverted,
    tmTileChangeRevertedDueToMissingProjects,
    tmBrushTileChanged,
};
using TTileMapEngineEventElementsSet = TEnumSet<TTileMapEngineEventElements, 3>;

class TTileMapEngineEvent : public TAppEvent
{
public:
    TTileMapEngineEvent(TTileMapEngineEventElementsSet elements, TProject* project)
        : FElements(elements), FProject(project) {}

    TTileMapEngineEventElementsSet elements() const { return FElements; }
    TProject* project() const { return FProject; }

    // Replaces a waiting event of the same project whose elements are all among its own.
    bool canDismiss(const TAppEvent& other) const override;

    // Sends one synchronously for the project (nothing without a bus).
    static void send(TTileMapEngineEventElementsSet elements, TProject* project);

private:
    TTileMapEngineEventElementsSet FElements;
    TProject* FProject;
};
