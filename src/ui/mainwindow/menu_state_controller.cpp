/*
 * Disables the items of a menu and its submenus and later gives them their own states back. A lock
 * gathers the items depth first, notes their enabled states and then disables them; an unlock
 * writes those states back and drops them. The state table is shared by all locked menus, so an
 * item has one remembered state however many of them hold it.
 */
#include "ui/mainwindow/menu_state_controller.h"

#include <QAction>
#include <QMenu>
#include <QSet>

#include <utility>

void TMenuStateController::collect(QMenu* menu, QList<QAction*>& items)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        items.append(action);
        if (QMenu* subMenu = action->menu())
            collect(subMenu, items);
    }
}

void TMenuStateController::lock(QMenu* menu)
{
    if (menu == nullptr || isLocked(menu))
        return;
    // An item already in the table was disabled by the lock of another menu, such as its own
    // submenu. Its present state would read as disabled, so the earlier entry stays.
    QList<QAction*> items;
    collect(menu, items);
    for (QAction* action : items)
        if (!FStatesToRestore.contains(action))
            FStatesToRestore.insert(action, action->isEnabled());
    for (QAction* action : items)
        action->setEnabled(false);
    FLockedItems.insert(menu, std::move(items));
}

void TMenuStateController::unlock(QMenu* menu)
{
    const auto locked = FLockedItems.find(menu);
    if (locked == FLockedItems.end())
        return;
    // Moved out first, as erasing the entry destroys the list stored in it.
    const QList<QAction*> items = std::move(*locked);
    FLockedItems.erase(locked);
    for (QAction* action : items)
        action->setEnabled(FStatesToRestore.value(action));
    for (QAction* action : items)
        FStatesToRestore.remove(action);
}

// False means that no locked menu holds the action and that nothing was changed.
bool TMenuStateController::setStateToRestore(QAction* action, bool enabled)
{
    const auto stored = FStatesToRestore.find(action);
    if (stored == FStatesToRestore.end())
        return false;
    *stored = enabled;
    return true;
}

void TMenuStateController::relock(QMenu* menu)
{
    const auto locked = FLockedItems.find(menu);
    if (locked == FLockedItems.end())
        return;
    QList<QAction*> current;
    collect(menu, current);
    // An unlock would give the remembered states back before the lock reads
    // them again: only items added since take their present state.
    for (QAction* action : current) {
        if (!FStatesToRestore.contains(action))
            FStatesToRestore.insert(action, action->isEnabled());
        action->setEnabled(false);
    }
    // Items that left the menu are forgotten.
    if (current != *locked) {
        // An action that left the menu may be deleted by now, so its pointer serves as a look-up
        // key here and is not dereferenced.
        const QSet<QAction*> kept(current.cbegin(), current.cend());
        for (QAction* action : std::as_const(*locked))
            if (!kept.contains(action))
                FStatesToRestore.remove(action);
    }
    *locked = std::move(current);
}
