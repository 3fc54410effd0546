/*
 * Creates the tool options window as a child of the main window, ties it to its menu item if that
 * exists, and lets its symmetry button activate the centre tool through the tool manager.
 */
#include "app/tool_options_setup.h"

#include <QAction>

#include "base/enumerations.h"
#include "tools/framework/tool_manager.h"
#include "ui/mainwindow/main_form.h"
#include "ui/panels/dlg_tool_options.h"

TDlgToolOptions* InstallToolOptionsWindow(TMainForm& form)
{
    auto* window = new TDlgToolOptions(&form);
    if (QAction* item = form.menuAction(QStringLiteral("miShowToolOptions"))) {
        item->setEnabled(true);
        window->setMenuItem(item);
    }
    window->onPlaceSymmetryCenter = [] {
        if (TToolManager* manager = ToolManager())
            manager->setActiveTool(tlSetSymmetryCenter);
    };
    return window;
}
