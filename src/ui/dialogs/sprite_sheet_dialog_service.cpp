/*
 * Each request runs a modal dialog that lives only for the call, takes the caller's numbers before
 * it is shown and gives its fields back after OK.
 */
#include "ui/dialogs/sprite_sheet_dialog_service.h"

#include "core/message_dialog_types.h"
#include "ui/dialogs/dlg_anim_strip_layout.h"
#include "ui/dialogs/dlg_anim_strip_size.h"

int32_t TSpriteSheetDialogService::requestFrameRows(int32_t numFrames, int32_t numRows)
{
    TDlgAnimStripLayout dialog(TBaseForm::mainForm());
    dialog.frameCount = numFrames;
    dialog.frameRows = numRows;
    // 0 tells the caller that the dialog was cancelled.
    return dialog.exec() == mrOk ? dialog.frameRows : 0;
}

bool TSpriteSheetDialogService::requestFrameSize(int32_t sheetWidth, int32_t sheetHeight, int32_t& frameWidth,
                                                 int32_t& frameHeight)
{
    TDlgAnimStripSize dialog(TBaseForm::mainForm());
    dialog.animStripWidth = sheetWidth;
    dialog.animStripHeight = sheetHeight;
    // On cancel both output parameters keep their old values.
    if (dialog.exec() != mrOk)
        return false;
    frameWidth = dialog.frameWidth;
    frameHeight = dialog.frameHeight;
    return true;
}
