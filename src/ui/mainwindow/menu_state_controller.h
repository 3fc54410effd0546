#pragma once

#include <QHash>
#include <QList>

class QAction;
class QMenu;

// Takes whole submenus out of use and gives them back as they were. The first
// lock of a menu remembers the enabled state of each of its items (submenus
// included) and disables them; further locks change nothing, and one unlock
// puts back the states remembered by the first lock.
class TMenuStateController
{
public:
    void lock(QMenu* menu);
    void unlock(QMenu* menu);
    bool isLocked(const QMenu* menu) const { return FLockedItems.contains(menu); }
    // While a locked menu holds the action: the state its unlock gives back
    // becomes this one, the action stays disabled, and the answer is true.
    bool setStateToRestore(QAction* action, bool enabled);
    // A locked menu as if it were unlocked and locked again, without the
    // round trip: items added since remember their state, and any item
    // enabled meanwhile is disabled again.
    void relock(QMenu* menu);

private:
    static void collect(QMenu* menu, QList<QAction*>& items);

    // The items of each locked menu, and in one table for all menus the
    // state each item's unlock gives back, found with a single look-up.
    QHash<const QMenu*, QList<QAction*>> FLockedItems;
    QHash<QAction*, bool> FStatesToRestore;
};
