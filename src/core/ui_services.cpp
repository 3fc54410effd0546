/*
 * Holds the one installed services pointer, unlocked and not owned, and lets callers ask through
 * free functions that give a fixed answer while it is null.
 */
#include "core/ui_services.h"

namespace {

IUiServices* Services = nullptr;

} // namespace

void SetUiServices(IUiServices* services)
{
    Services = services;
}

IUiServices* InstalledUiServices()
{
    return Services;
}

bool RunWhileAnswering(const std::function<void(TWorkProgress& progress)>& work)
{
    if (Services != nullptr)
        return Services->runWhileAnswering(work);
    // The work runs on the calling thread, and true means not cancelled.
    TWorkProgress progress;
    work(progress);
    return true;
}

bool IsEscapeKeyDown()
{
    return Services && Services->isEscapeKeyDown();
}

bool IsControlKeyDown()
{
    return Services && Services->isControlKeyDown();
}

void RefreshMouseCursor()
{
    if (Services)
        Services->refreshMouseCursor();
}
