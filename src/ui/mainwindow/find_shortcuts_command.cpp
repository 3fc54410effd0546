#include "ui/mainwindow/find_shortcuts_command.h"

#include <QAction>

#include <utility>

#include "canvas/input_utils.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/dialogs/dlg_find_keyboard_shortcuts.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

TFindShortcutsCommand::TFindShortcutsCommand(TMenuShortcutDispatcher& dispatcher, TAsk ask)
    : FDispatcher(dispatcher), FAsk(std::move(ask))
{
}

void TFindShortcutsCommand::run()
{
    const TFindShortcutsAnswer answer = FAsk();
    TKeyboardShortcuts* table = KeyboardShortcuts();
    if (table == nullptr)
        return;
    if (answer.shortcutsModified && FDispatcher.mainMenu().menuWidget() != nullptr) {
        TMenuShortcuts::storeToMenu(*table, FDispatcher.mainMenu().menuWidget());
        FDispatcher.applyShortcutDefinitions();
    }
    if (answer.chosen.found())
        runChosen(answer.chosen);
}

void TFindShortcutsCommand::runChosen(const TKeyboardShortcut& chosen)
{
    // The table as it is now: the window may have changed the key.
    const TKeyboardShortcut command = KeyboardShortcuts()->at(chosen.index);
    auto* item = qobject_cast<QAction*>(command.executionElement);
    // Checked again here: the borrowed key would otherwise be given to a
    // command that cannot run, and a click would bypass the menus' state.
    if (!command.found() || item == nullptr || !TMenuShortcuts::isEnabledThroughMenus(item))
        return;
    if (item->property(HasCommandProperty).toBool())
        item->trigger();
    else if (command.shortCut != 0)
        TInputUtils::sendShortcut(command.shortCut);
    else
        FDispatcher.runWithTemporaryShortCut(command.index);
}

TFindShortcutsAnswer AskFindKeyboardShortcuts(QWidget* parent)
{
    TDlgFindKeyboardShortCuts dialog(parent);
    dialog.exec();
    return {dialog.shortcutToExecute(), dialog.shortcutsModified()};
}
