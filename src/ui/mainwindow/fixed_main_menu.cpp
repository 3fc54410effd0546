/*
 * Finds the item that carries a key and clicks down to it from the root. isShortCut() looks the
 * item up, and clickThroughParents() clicks the levels of its chain, looking the key up again
 * between levels because a menu's update may rebuild the items. If the key has moved to another
 * branch, the click starts over from the root. The has and owns queries only search and click
 * nothing.
 */
#include "ui/mainwindow/fixed_main_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/guarded_application.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

// A click that keeps rebuilding the menus gives up after this many attempts.
constexpr int MaxShortcutClickAttempts = 8;

// Null means that no QMenu holds the action, as for an entry directly in a menu bar; this ends the
// climb to the root.
QMenu* MenuHoldingItem(const QAction* action)
{
    for (QObject* holder : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            return menu;
    return nullptr;
}

// A submenu is searched before the next sibling, so of two items with the same key the one in the
// earlier menu wins.
QAction* FindItemIn(const QList<QAction*>& items, TShortCut shortCut)
{
    for (QAction* item : items) {
        if (!item->isSeparator() && TFixedMainMenu::shortCutOf(item) == shortCut)
            return item;
        if (item->menu() != nullptr)
            if (QAction* found = FindItemIn(item->menu()->actions(), shortCut))
                return found;
    }
    return nullptr;
}

// Goes on past a disabled item, so a later enabled one with the same key still counts. The state
// of the menus above is not asked.
bool AnyEnabledItemIn(const QList<QAction*>& items, TShortCut shortCut)
{
    for (QAction* item : items) {
        if (!item->isSeparator() && item->isEnabled() && TFixedMainMenu::shortCutOf(item) == shortCut)
            return true;
        if (item->menu() != nullptr && AnyEnabledItemIn(item->menu()->actions(), shortCut))
            return true;
    }
    return false;
}

// Whether an item with a command carries the shortcut, usable now or not.
bool AnyCommandItemIn(const QList<QAction*>& items, TShortCut shortCut)
{
    for (QAction* item : items) {
        if (!item->isSeparator() && item->property(HasCommandProperty).toBool()
            && TFixedMainMenu::shortCutOf(item) == shortCut)
            return true;
        if (item->menu() != nullptr && AnyCommandItemIn(item->menu()->actions(), shortCut))
            return true;
    }
    return false;
}

// Qt disables a hidden action with its visibility; a hidden menu of the bar
// (the keyboard-only commands) still runs its items, while a submenu or item
// hidden because it does not apply runs nothing.
bool IsLevelEnabled(const QAction* level, bool barMenu)
{
    // A bar menu that is visible but disabled is refused like any other level.
    return level->isEnabled() || (barMenu && !level->isVisible());
}

// A menu level updates its items as if it opened; an item runs its command.
void ClickMenuLevel(QAction* level)
{
    // The signal is emitted without showing the menu; its handlers can set the state of the items
    // before the next level is checked.
    if (QMenu* menu = level->menu())
        emit menu->aboutToShow();
    else
        level->trigger();
}

} // namespace

TFixedMainMenu::TFixedMainMenu(QWidget* menu) : FMenu(menu)
{
}

TShortCut TFixedMainMenu::shortCutOf(const QAction* item)
{
    return ShortCutFromKeySequence(item->shortcut());
}

QAction* TFixedMainMenu::findItem(TShortCut shortCut) const
{
    if (shortCut == 0 || FMenu == nullptr)
        return nullptr;
    return FindItemIn(FMenu->actions(), shortCut);
}

bool TFixedMainMenu::hasEnabledItem(TShortCut shortCut) const
{
    return shortCut != 0 && FMenu != nullptr && AnyEnabledItemIn(FMenu->actions(), shortCut);
}

bool TFixedMainMenu::ownsShortCut(TShortCut shortCut) const
{
    return hasEnabledItem(shortCut)
           || (shortCut != 0 && FMenu != nullptr && AnyCommandItemIn(FMenu->actions(), shortCut));
}

bool TFixedMainMenu::ownsItem(const QAction* action) const
{
    if (FMenu == nullptr || action == nullptr)
        return false;
    // Climbs from the action to the menu that holds it, then to that menu's own action, until a
    // level sits directly in FMenu or no menu holds it.
    for (const QAction* level = action; level != nullptr;) {
        if (level->associatedObjects().contains(FMenu.data()))
            return true;
        const QMenu* menu = MenuHoldingItem(level);
        level = menu != nullptr ? menu->menuAction() : nullptr;
    }
    return false;
}

TFixedMainMenu::TChain TFixedMainMenu::chainOf(QAction* item)
{
    TChain chain{item};
    // Prepending turns the climb from the item upwards into the root-first order in which the
    // levels are clicked.
    for (QMenu* menu = MenuHoldingItem(item); menu != nullptr; menu = MenuHoldingItem(menu->menuAction()))
        chain.prepend(menu->menuAction());
    return chain;
}

TFixedMainMenu::TClickResult TFixedMainMenu::clickThroughParents(TShortCut shortCut, QAction* found)
{
    TChain chain = chainOf(found);
    // Becomes null when a click deletes the item, so a new item at the same address cannot be
    // taken for the old one.
    QPointer<QAction> item = found;
    for (qsizetype level = 0; level < chain.size(); ++level) {
        QAction* current = chain[level];
        if (current == nullptr)
            return TClickResult::freed;
        // Asked only now, after the parent's click, since that click may have changed the state.
        if (!IsLevelEnabled(current, level == 0 && current->menu() != nullptr))
            return TClickResult::disabled;
        // False means that a handler threw; the levels below are then left alone.
        if (!RunGuarded([current] {
                ClickMenuLevel(current);
                return true;
            }))
            return TClickResult::failed;
        if (level + 1 == chain.size())
            return TClickResult::clicked;
        if (FMenu == nullptr)
            return TClickResult::freed;
        if (item != nullptr && findItem(shortCut) == item)
            continue;
        // The click rebuilt the menus: go on with the item that carries the
        // key now, when it hangs below the level just clicked.
        QAction* again = findItem(shortCut);
        if (again == nullptr)
            return TClickResult::freed;
        TChain newChain = chainOf(again);
        // The clicked level must be the same action in the new chain, with the item below it.
        // After a click on level 1 the new chain needs at least 3 entries and the same entry at
        // index 1. Otherwise its parents were not updated yet, and the caller starts again.
        if (newChain.size() <= level + 1 || newChain[level] != chain[level])
            return TClickResult::moved;
        chain = newChain;
        item = again;
    }
    return TClickResult::clicked;
}

bool TFixedMainMenu::isShortCut(TShortCut shortCut)
{
    for (int attempt = 0; attempt < MaxShortcutClickAttempts; ++attempt) {
        QAction* item = findItem(shortCut);
        if (item == nullptr)
            return false;
        const TClickResult result = clickThroughParents(shortCut, item);
        // Checked before the result: once the menu is gone the key counts as consumed, whatever
        // the click returned.
        if (FMenu == nullptr)
            return true;
        // Only a moved item is worth another attempt; every other result is final.
        if (result != TClickResult::moved)
            return result == TClickResult::clicked;
    }
    return false;
}
