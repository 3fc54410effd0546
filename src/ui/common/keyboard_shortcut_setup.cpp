/*
 * Prepares the default shortcut table from the menu, then builds the table in effect from it and
 * writes that back to the menu. LoadDefaultKeyboardShortcuts must run first, because the second
 * function copies and compares against the defaults it fills.
 */
#include "ui/common/keyboard_shortcut_setup.h"

#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "ui/common/menu_shortcuts.h"

namespace {

// Alt alone picks a colour and Ctrl alone moves the layer, or the other way
// round when Alt is not the pick-colour key.
bool RedefineTemporaryToolKeys(TKeyboardShortcuts& table)
{
    if (!AppPresets.redefineAltKeyUsage)
        return false;
    const bool altPicks = AppPresets.altPickColorMode;
    // With altPickColorMode set, the pipette gets Alt and the layer mover Ctrl; otherwise they
    // swap.
    table.redefine(table.findByName(QStringLiteral("shortCutTemporaryPipette")).index,
                   altPicks ? altOnlyShortCut : ctrlOnlyShortCut);
    table.redefine(table.findByName(QStringLiteral("shortCutTemporaryLayerMover")).index,
                   altPicks ? ctrlOnlyShortCut : altOnlyShortCut);
    // Clearing the request keeps a later call from overwriting these two keys again.
    AppPresets.redefineAltKeyUsage = false;
    return true;
}

} // namespace

void LoadDefaultKeyboardShortcuts(const QWidget* mainMenu)
{
    TMenuShortcuts::loadFromMenu(*DefaultKeyboardShortcuts(), mainMenu);
}

void ApplyUserKeyboardShortcuts(const QWidget* mainMenu, const QList<QAction*>& windowLayoutItems)
{
    TKeyboardShortcuts& table = *KeyboardShortcuts();
    const TKeyboardShortcuts& defaults = *DefaultKeyboardShortcuts();
    table.assign(defaults);
    table.updateFromUserSettings();
    for (QAction* item : windowLayoutItems)
        TMenuShortcuts::addFromMenuItem(table, item, true);
    const bool redefined = RedefineTemporaryToolKeys(table);
    // The override call stands first so that || cannot skip it when redefined is already true.
    if (table.overrideUnchangedWithNewDefaults(defaults) || redefined)
        table.saveAsUserSettings();
    TMenuShortcuts::storeToMenu(table, mainMenu);
    defaults.saveDefault();
}
