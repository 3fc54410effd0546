/*
 * Creates the palette window under the main form, wires its menu action, shortcuts and area
 * switch, and finds it again through the list of tooling forms. No pointer to it is kept here, so
 * a lookup reflects the list at the time of the call.
 */
#include "app/floating_palette_setup.h"

#include <QAction>

#include "ui/common/tooling_form.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/floating_palette.h"

TDlgFloatingPalette* InstallFloatingPalette(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    auto* palette = new TDlgFloatingPalette(&form);
    palette->setMenuItem(form.menuAction(QStringLiteral("miShowPaletteWindow")));
    palette->setWindowShortcutSink([&form](const QList<TShortCut>& keys) {
        if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(&form))
            dispatcher->windowSpecificShortcuts() = keys;
    });
    // The View menu's item is usable once its window exists.
    if (TWorkspaceController* workspaces = form.workspaces())
        workspaces->updateWindowItemChecks();
    // Looks the window up on each use instead of capturing it, so the slot does nothing once the
    // window is gone.
    dialogs.toggleColorSelectEditArea = [] {
        if (TDlgFloatingPalette* window = FloatingPalette())
            window->toggleSelectEditArea();
    };
    return palette;
}

TDlgFloatingPalette* FloatingPalette()
{
    for (TToolingForm* form : ToolingForms())
        if (auto* palette = qobject_cast<TDlgFloatingPalette*>(form))
            return palette;
    return nullptr;
}
