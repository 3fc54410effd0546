/*
 * Sends engine events over the application's bus and lets a new one replace a waiting one of the
 * same project whose elements it includes.
 */
#include "model/tilemap/tile_map_engine_event.h"

#include <memory>

bool TTileMapEngineEvent::canDismiss(const TAppEvent& other) const
{
    const auto* waiting = dynamic_cast<const TTileMapEngineEvent*>(&other);
    return waiting != nullptr && waiting->FProject == FProject && waiting->FElements.isSubsetOf(FElements);
}

void TTileMapEngineEvent::send(TTileMapEngineEventElementsSet elements, TProject* project)
{
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TTileMapEngineEvent>(elements, project));
}
