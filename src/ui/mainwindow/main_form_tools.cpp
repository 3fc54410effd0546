// The tool palette, and the "Keyboard Shortcuts..." and "Find Shortcuts" windows of the main window.

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "model/selection/operation_util.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/common/visual_resources.h"
#include "ui/dialogs/dlg_keyboard_shortcuts.h"
#include "ui/mainwindow/find_shortcuts_command.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/toolbox.h"

// Builds the docked tool palette and runs the two shortcut windows. The palette itself knows
// nothing of the form: it reaches undo, redo, text brush and clearing through callbacks, which
// read the current project when called. It starts disabled, and its dock can be moved and floated
// but has no close button. A confirmed shortcut dialog writes the table to the menus and then
// tells listeners.
void TMainForm::createToolPalette()
{
    auto* dock = new QDockWidget(QStringLiteral("Tools"), this);
    dock->setObjectName(QStringLiteral("toolPaletteDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    FToolbox = new TToolbox(dock);
    const TDlgVisualResources* resources = VisualResources();
    FToolbox->initialize(resources != nullptr ? &resources->iconHandler32x32() : nullptr);
    TToolboxCommands commands;
    commands.undo = [] { TOperationUtil::executeStandardUndo(CurrentProject); };
    commands.redo = [] { TOperationUtil::executeStandardRedo(CurrentProject); };
    commands.textBrush = [this] { textBrushCommand(); };
    commands.clearRequester = [this] { clearFrameRange(); };
    FToolbox->setCommands(std::move(commands));
    FToolbox->setEnabled(false);
    dock->setWidget(FToolbox);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    connect("miKeyboradShortCuts", &TMainForm::openKeyboardShortcutsCommand);
    connect("shortcutFindShortcuts", &TMainForm::findShortcutsCommand);
}

void TMainForm::findShortcutsCommand()
{
    // Without a dispatcher for this window there is nothing to search, and the command does
    // nothing.
    if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(this))
        TFindShortcutsCommand(*dispatcher, [this] { return AskFindKeyboardShortcuts(this); }).run();
}

void TMainForm::openKeyboardShortcutsCommand()
{
    // A cancelled dialog leaves the menus untouched and sends no event.
    if (!ExecuteKeyboardShortcutsDialog(this) || KeyboardShortcuts() == nullptr)
        return;
    // Comes before the event, so listeners that look at the menus find the new keys there.
    TMenuShortcuts::storeToMenu(*KeyboardShortcuts(), menuBar());
    if (TAppEventQueue* queue = AppEventQueue()) {
        TShortCutDefinitionUpdateEvent update;
        queue->process(&update, false);
    }
}
