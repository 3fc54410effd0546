#include "app/pixel_and_print_dialog_slots.h"

#include <QPointer>

#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "ui/dialogs/dlg_print.h"
#include "ui/dialogs/dlg_replace_pixels.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

namespace {

bool ReplaceSwapColors(QWidget* owner, TProject& project)
{
    TDlgReplacePixels dialog(owner);
    dialog.project = &project;
    return dialog.exec() == mrOk;
}

// Made on first use and kept with the main window, so that the chosen page
// and printer stay for the next print.
void Print(QWidget* owner, TProject& project)
{
    static QPointer<TDlgPrint> dialog;
    if (dialog == nullptr || dialog->parentWidget() != owner)
        dialog = new TDlgPrint(owner);
    dialog->project = &project;
    if (dialog->ensureSelectedPaper())
        dialog->exec();
    dialog->project = nullptr;
}

} // namespace

void InstallPixelAndPrintDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.replaceSwapColors = [&form](TProject& project) { return ReplaceSwapColors(&form, project); };
    dialogs.print = [&form](TProject& project) { Print(&form, project); };
}
