/*
 * Creates the brush container window with the main form as its Qt parent, then links it to its
 * menu action and the form's shortcut dispatcher.
 */
#include "app/brush_container_setup.h"

#include <QAction>

#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/dlg_brush_container.h"

TDlgBrushContainer* InstallBrushContainerWindow(TMainForm& form)
{
    auto* window = new TDlgBrushContainer(&form);
    window->setMenuItem(form.menuAction(QStringLiteral("miShowBrushContainer")));
    // The dispatcher is looked up on every call, and the assignment replaces its whole previous
    // key list.
    window->setWindowShortcutSink([&form](const QList<TShortCut>& keys) {
        if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(&form))
            dispatcher->windowSpecificShortcuts() = keys;
    });
    // The View menu's item is usable once its window exists.
    if (TWorkspaceController* workspaces = form.workspaces())
        workspaces->updateWindowItemChecks();
    return window;
}
