/*
 * Runs the colour import dialog for one request and packs its choices into an answer. The dialog
 * is prepared with the foreign colours and their usage before it opens.
 */
#include "app/color_import_slot.h"

#include <QDialog>

#include <optional>

#include "model/imaging/bitmap_statistics.h"
#include "model/project/project.h"
#include "ui/dialogs/dlg_color_import.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

void InstallColorImportSlot(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.importColors = [&form](TProject& project, const TRGBTable8& colors,
                                   const TBitmapStatistics& usage) -> std::optional<TColorImportAnswer> {
        TDlgColorImport dialog(&form, project);
        dialog.prepare(colors, usage);
        // An empty optional means cancelled, which keeps it distinct from an answer whose flags
        // are all false.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        TColorImportAnswer answer;
        answer.remapSource = dialog.getRemapFlag();
        answer.importToProjectColorMap = dialog.importToProjectColorMap();
        answer.finalRgbTable = dialog.finalRgbTable();
        return answer;
    };
}
