/*
 * Connects three main-form slots to modal dialogs that are built on the stack for each call, with
 * the main form as parent. The resize and pattern dialogs work on the given project and report
 * only whether they closed with mrOk.
 */
#include "app/canvas_dialog_slots.h"

#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "ui/dialogs/dlg_number_edit.h"
#include "ui/dialogs/dlg_pattern_draw_settings.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/panels/dlg_resize_project.h"

namespace {

bool ResizeCanvas(QWidget* owner, TProject& project)
{
    TDlgResizeProject dialog(project, owner);
    return dialog.exec() == mrOk;
}

bool EditPatternDrawSettings(QWidget* owner, TProject& project)
{
    TDlgPatternDrawSettings dialog(project, owner);
    return dialog.exec() == mrOk;
}

int32_t EnterNumber(QWidget* owner, const TNumberEntryRequest& request)
{
    // The result of exec is not examined, so the caller receives the dialog's value however it was
    // closed, and cannot tell a cancel from it.
    TDlgNumberEdit dialog(owner);
    dialog.setLimits(request.minimum, request.maximum, request.value);
    dialog.placeAbove(request.bottomLeft);
    dialog.exec();
    return dialog.value();
}

} // namespace

void InstallCanvasDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.resizeCanvas = [&form](TProject& project) { return ResizeCanvas(&form, project); };
    dialogs.patternDrawSettings = [&form](TProject& project) { return EditPatternDrawSettings(&form, project); };
    dialogs.playbackFrameEntry = [&form](const TNumberEntryRequest& request) { return EnterNumber(&form, request); };
}
