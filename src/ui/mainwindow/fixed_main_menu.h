#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "core/keyboard_shortcuts.h"

class QAction;

// The main menu's own shortcut dispatch: the item that carries a key is
// clicked through its chain of menus, root first, so that each menu updates
// its items (its aboutToShow runs) before the item is asked whether it is
// enabled. A menu or item freed by a click is seen through QPointer; when a
// click rebuilt the menus so that another item now carries the key, that one
// is clicked instead.
class TFixedMainMenu
{
public:
    enum class TClickResult : uint8_t { clicked, disabled, moved, freed, failed };

    // menu: a QMenuBar or QMenu; not owned.
    explicit TFixedMainMenu(QWidget* menu);

    // The first item with the shortcut, depth first in menu order (the
    // hidden menus too); null for none and for 0.
    QAction* findItem(TShortCut shortCut) const;
    // Whether some enabled item carries the shortcut.
    bool hasEnabledItem(TShortCut shortCut) const;
    // Whether the shortcut belongs to an item: an enabled one, or one with a
    // command that does not apply at the moment (its key then does nothing,
    // but it is no menu mnemonic either).
    bool ownsShortCut(TShortCut shortCut) const;
    // Whether the action is an item of this menu, at any depth.
    bool ownsItem(const QAction* action) const;
    // True when the key was consumed: an item was found and clicked, or the
    // menu itself went away meanwhile. A disabled item does not consume it.
    bool isShortCut(TShortCut shortCut);

    QWidget* menuWidget() const { return FMenu; }

    // The shortcut value of the key an item shows; 0 for none.
    static TShortCut shortCutOf(const QAction* item);

private:
    using TChain = QList<QPointer<QAction>>;

    // The menus above the item, root first, then the item.
    static TChain chainOf(QAction* item);
    TClickResult clickThroughParents(TShortCut shortCut, QAction* found);

    QPointer<QWidget> FMenu;
};
