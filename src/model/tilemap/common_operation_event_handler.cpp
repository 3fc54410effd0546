#include "model/tilemap/common_operation_event_handler.h"

#include <memory>

#include "model/history/combined_operation.h"
#include "model/history/operation_history_event.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"

namespace
{
// The handler and the bus that owns it: a bus torn down takes the handler with it.
struct TRegistration
{
    TAppEventQueue* bus = nullptr;
    TCommonOperationEventHandler* handler = nullptr;
};

TRegistration& Registration()
{
    static TRegistration registration;
    return registration;
}

TCommonOperationEventHandler* Registered()
{
    const TRegistration& registration = Registration();
    return registration.bus != nullptr && registration.bus == AppEventQueue() ? registration.handler : nullptr;
}
} // namespace

bool TCommonOperationEventHandler::canProcess(const TAppEvent& event)
{
    return dynamic_cast<const TOperationHistoryEvent*>(&event) != nullptr;
}

void TCommonOperationEventHandler::process(TAppEvent& event)
{
    auto& historyEvent = static_cast<TOperationHistoryEvent&>(event);
    // Only a veto before the step is applied has an effect.
    const TOperationEventType type = historyEvent.operationEventType();
    if ((type != oetBeforeUndo && type != oetBeforeRedo) || historyEvent.abortOperation())
        return;
    // An empty combined step (a stroke that recorded nothing, rolled back)
    // changes nothing, so nothing is missing for it.
    if (const auto* combined = dynamic_cast<const TCombinedOperation*>(historyEvent.operation());
        combined != nullptr && combined->isEmpty())
        return;
    TProject* project = historyEvent.project();
    if (project == nullptr || !project->isTileMappingEnabled())
        return;
    TTileMapEngine* engine = TTileMapEngine::of(*project);
    if (engine != nullptr && engine->syncModeEnabled() && !engine->isAllConnectedProjectsLoaded(true))
        historyEvent.setAbortOperation(true);
}

void InstallCommonOperationEventHandler()
{
    TAppEventQueue* bus = AppEventQueue();
    if (bus == nullptr || Registered() != nullptr)
        return;
    auto* handler = static_cast<TCommonOperationEventHandler*>(
        bus->addHandler(std::make_unique<TCommonOperationEventHandler>()));
    Registration() = {bus, handler};
}

void RemoveCommonOperationEventHandler()
{
    if (TCommonOperationEventHandler* handler = Registered())
        AppEventQueue()->removeHandler(handler);
    Registration() = {};
}

TCommonOperationEventHandler* CommonOperationEventHandler()
{
    return Registered();
}
