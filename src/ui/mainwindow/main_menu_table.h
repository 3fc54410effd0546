#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <span>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// One row of the main menu: its depth (0 a menu of the bar, 1 an item or
// submenu of it, 2 an item of that submenu), the object name that shortcuts
// and handlers find it by, the caption, the default shortcut in portable
// text, the shortcut namespace (group index), the tag and the hint. A row
// followed by deeper rows is a submenu; a caption of "-" is a separator.
struct TMainMenuRow
{
    int depth;
    const char* objectName;
    const char* caption;
    const char* shortcut = "";
    int32_t groupIndex = 0;
    int32_t tag = 0;
    const char* hint = "";
    // A submenu whose items are made at run time.
    bool dynamicMenu = false;
};

// The rows of the program's main menu, in order.
std::span<const TMainMenuRow> MainMenuRows();

// The built menu: every item is found by its object name. Items start
// disabled; the window enables those whose command exists when it connects
// them. The menu tagged 1 ("Other Shortcuts") is not shown in the bar, but
// its shortcuts work through the window the actions are added to.
class TMainMenu
{
public:
    TMainMenu(QMenuBar* bar, QWidget* shortcutOwner, std::span<const TMainMenuRow> rows = MainMenuRows());

    QAction* action(const QString& objectName) const { return FActions.value(objectName); }
    QMenu* menu(const QString& objectName) const { return FMenus.value(objectName); }
    const QHash<QString, QAction*>& actions() const { return FActions; }

private:
    QHash<QString, QAction*> FActions;
    QHash<QString, QMenu*> FMenus;
};

// Properties every menu action carries besides its QAction state.
inline constexpr char MenuGroupIndexProperty[] = "groupIndex";
inline constexpr char MenuTagProperty[] = "tag";
// Set on the items whose command is connected; the others stay disabled.
inline constexpr char HasCommandProperty[] = "hasCommand";
