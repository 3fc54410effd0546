#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

class QAction;
class QMenu;
class QWidget;
class TKeyboardShortcuts;

// Fills a shortcut table from a menu and writes it back. The menu is a
// QMenuBar or QMenu whose actions carry the properties "groupIndex" (the
// shortcut group of the items below a menu) and "tag" (1: a menu left out of
// the paths, the hidden "Other Shortcuts"; -1: a menu whose items are made at
// run time and are not walked).
class TMenuShortcuts
{
public:
    // Rebuilds the table from every item of the menu, then gives the tool
    // cycles their ids and finds the duplicates.
    static void loadFromMenu(TKeyboardShortcuts& table, const QWidget* menu);
    // Adds the item and the items below it; with deleteExisting their
    // records are removed by name first.
    static void addFromMenuItem(TKeyboardShortcuts& table, QAction* menuItem, bool deleteExisting);
    // Every item gets the table's shortcut of its name, none when the name is
    // not in the table (separators and submenus lose theirs).
    static void storeToMenu(TKeyboardShortcuts& table, const QWidget* menu);

    // The path of captions above the item as the table shows it ("Menu File",
    // "Main Tools"), and the group of the nearest menu above it that has one.
    static QString parentPathOf(const QAction* menuItem, int32_t& groupId);

    // Whether the item may run now: it and every menu above it are enabled.
    // Qt reports a hidden action as disabled, so the hidden menu of the
    // keyboard-only commands counts as enabled, as its keys run its items.
    static bool isEnabledThroughMenus(const QAction* menuItem);

private:
    struct TParentPath;
    // paths: the path and group of each menu met so far, shared by its items.
    static void addItem(TKeyboardShortcuts& table, QAction* menuItem, bool deleteExisting,
                        QHash<const QMenu*, TParentPath>& paths);
};
