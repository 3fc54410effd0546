/*
 * Creates the layers window as a child of the main window and connects both to the same modal
 * layer dialogs. The window gets its own callbacks, while the main window gets two entries in its
 * dialog slots; both routes end in the helper functions here, which build a dialog on the stack
 * for each call. The callbacks hold the main window by reference, so they must not be called after
 * it is gone.
 */
#include "app/layers_window_setup.h"

#include <QAction>
#include <QDialog>

#include "core/current_project.h"
#include "model/commands/layer_utils.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "tools/framework/drawing_framework.h"
#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/dialogs/dlg_layer_settings.h"
#include "ui/dialogs/dlg_light_table_settings.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/dlg_layers.h"

namespace {

// The dialog works on the caller's layer through a pointer, which must be set before exec(). The
// result is true only when the dialog was accepted.
bool EditLayerSettings(QWidget* owner, TProjectLayer& layer)
{
    TDlgLayerSettings dialog(owner);
    dialog.layer = &layer;
    return dialog.exec() == QDialog::Accepted;
}

bool EditLayerEffects(QWidget* owner, TProject& project, TProjectLayer& layer)
{
    TDlgLayerRenderOptions dialog(owner);
    dialog.initialize(&project, &layer);
    return dialog.exec() == QDialog::Accepted;
}

void ShowLightTableSettings(QWidget* owner, TProject& project)
{
    TDlgLightTableSettings dialog(owner);
    dialog.project = &project;
    // The framework is looked up at each call, so a refresh does nothing while there is none.
    dialog.updateViews = [] {
        if (TDrawingFramework* framework = DrawingFramework())
            framework->updateViews(vumAll);
    };
    dialog.exec();
}

} // namespace

TDlgLayers* InstallLayersWindow(TMainForm& form)
{
    auto* window = new TDlgLayers(&form);
    window->setObjectName(QStringLiteral("DlgLayers"));
    window->setDialogs({
        [&form](TProject&, TProjectLayer& layer) { return EditLayerSettings(&form, layer); },
        [&form](TProject& project, TProjectLayer& layer) { return EditLayerEffects(&form, project, layer); },
        [&form](TProject& project) { ShowLightTableSettings(&form, project); },
    });

    // Works on a copy of the current slots and hands the whole set back, so entries filled earlier
    // survive and only these two change.
    TMainFormDialogSlots dialogs = form.dialogSlots();
    dialogs.editLayerProperties = [&form](TProject& project, TProjectLayer& layer) {
        // The dialog edits the layer that the utility passes to the callback, not the one given to
        // the slot.
        TLayerUtils::editLayerSettings(project, &layer, [&form](TProject&, TProjectLayer& active) {
            return EditLayerSettings(&form, active);
        });
    };
    dialogs.lightTableSettings = [&form](TProject& project) { ShowLightTableSettings(&form, project); };
    form.setDialogSlots(std::move(dialogs));

    // The View menu's item finds the window by its class and enables itself.
    if (QAction* item = form.menuAction(QStringLiteral("miShowLayerWindow"))) {
        item->setEnabled(true);
        window->setMenuItem(item);
    }
    // While the window is active its own commands' keys stay with it.
    window->onFormActivate = [&form, window] {
        if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(&form))
            dispatcher->windowSpecificShortcuts() = window->windowKeys();
    };
    // Fills the window with the current project only after its callbacks and menu item are in
    // place.
    window->loadDataFromProject(CurrentProject, true);
    return window;
}
