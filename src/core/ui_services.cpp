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
