#include "app/dialog_slots.h"

#include <QDialog>

#include <utility>

#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

namespace {

// The effect stack of one layer, edited live; OK leaves one undo step.
bool EditLayerEffects(QWidget* owner, TProject& project, TProjectLayer& layer)
{
    TDlgLayerRenderOptions dialog(owner);
    dialog.initialize(&project, &layer);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

void InstallDialogSlots(TMainForm& form)
{
    // The window's own dialogs (the selection border) stay in place.
    TMainFormDialogSlots dialogs = form.dialogSlots();
    dialogs.layerEffects = [&form](TProject& project, TProjectLayer& layer) {
        return EditLayerEffects(&form, project, layer);
    };
    form.setDialogSlots(std::move(dialogs));
}
