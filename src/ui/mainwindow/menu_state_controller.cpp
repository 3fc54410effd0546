#include "ui/mainwindow/menu_state_controller.h"

#include <QAction>
#include <QMenu>

#include <utility>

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

bool TMenuStateController::setStateToRestore(QAction* action, bool enabled)
{
    for (auto menu = FStoredStates.begin(); menu != FStoredStates.end(); ++menu) {
        const auto stored = menu->find(action);
        if (stored != menu->end()) {
            *stored = enabled;
            return true;
        }
    }
    return false;
}

void TMenuStateController::relock(QMenu* menu)
{
    const auto stored = FStoredStates.find(menu);
    if (stored == FStoredStates.end())
        return;
    TStates current;
    collect(menu, current);
    // An unlock would give the remembered states back before the lock reads them again.
    for (auto it = current.begin(); it != current.end(); ++it) {
        it.value() = stored->value(it.key(), it.value());
        it.key()->setEnabled(false);
    }
    *stored = std::move(current);
}
