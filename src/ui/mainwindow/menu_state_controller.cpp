#include "ui/mainwindow/menu_state_controller.h"

#include <QAction>
#include <QMenu>

void TMenuStateController::collect(QMenu* menu, TStates& states)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        states.insert(action, action->isEnabled());
        if (QMenu* subMenu = action->menu())
            collect(subMenu, states);
    }
}

void TMenuStateController::lock(QMenu* menu)
{
    if (menu == nullptr || isLocked(menu))
        return;
    TStates states;
    collect(menu, states);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        it.key()->setEnabled(false);
    FStoredStates.insert(menu, states);
}

void TMenuStateController::unlock(QMenu* menu)
{
    const auto stored = FStoredStates.find(menu);
    if (stored == FStoredStates.end())
        return;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it)
        it.key()->setEnabled(it.value());
    FStoredStates.erase(stored);
}
