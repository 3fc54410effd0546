#include "app/qt_ui_services.h"

#include "platform/gui/key_state.h"
#include "platform/gui/mouse_cursor.h"

TQtUiServices::TQtUiServices()
    : FKeyStateTracker(std::make_unique<TKeyStateTracker>())
{
}

TQtUiServices::~TQtUiServices() = default;

bool TQtUiServices::isEscapeKeyDown() const
{
    return FKeyStateTracker->isEscapeDown();
}

bool TQtUiServices::isControlKeyDown() const
{
    return IsControlHeld();
}

void TQtUiServices::refreshMouseCursor()
{
    PlatformRefreshMouseCursor();
}
