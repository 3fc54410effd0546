/*
 * Connects the main form's frame slots to modal dialogs that live on the stack for one call. Each
 * helper hands the dialog its inputs, runs it and reads the result from its members while it still
 * exists. Helpers that return data use an empty optional for a cancelled dialog, and those that
 * edit settings return true only for mrOk.
 */
#include "app/frame_dialog_slots.h"

#include <QDialog>
#include <QPoint>
#include <QSpinBox>

#include <optional>

#include "core/message_dialog_types.h"
#include "fileformats/image_file_accessor.h"
#include "model/project/project.h"
#include "ui/dialogs/dlg_stereo_draw_settings.h"
#include "ui/dialogs/frame_count_dialogs.h"
#include "ui/dialogs/frame_export_settings.h"
#include "ui/dialogs/image_series_dialogs.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

namespace {

std::optional<int32_t> AskFrameCount(QWidget* owner, TProject& project)
{
    TDlgFrameCount dialog(owner);
    dialog.project = &project;
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return dialog.FrameSpin->value();
}

// The answer pairs the number of frames with the choice to copy the previous one; both are read
// only after mrOk.
std::optional<TInsertFramesAnswer> AskInsertFrames(QWidget* owner, TProject& project)
{
    TDlgInsertFrames dialog(owner);
    dialog.project = &project;
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return TInsertFramesAnswer{dialog.FrameSpin->value(), dialog.copyPrevious};
}

bool EditAnimationSpeed(QWidget* owner, TProject& project, std::optional<QPoint> bottomRight)
{
    TDlgAnimationSpeed dialog(&project, owner);
    // The size must be settled before the move, because move sets the top left corner. With
    // bottomRight at (800, 600) and a dialog of 300 by 200, it goes to (500, 400). Without a
    // position, the placement is left to Qt.
    if (bottomRight) {
        dialog.adjustSize();
        dialog.move(*bottomRight - QPoint(dialog.width(), dialog.height()));
    }
    return dialog.exec() == mrOk;
}

std::optional<TSingleImagesAnswer> AskSingleImages(QWidget* owner)
{
    TDlgLoadAnimationFromSingleImages dialog(owner);
    // Accepting with no file selected counts as a cancel, so an answer always names at least one
    // file.
    if (dialog.exec() != mrOk || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return TSingleImagesAnswer{dialog.folder(), dialog.selectedFiles(), dialog.alignX, dialog.alignY};
}

std::optional<QString> AskImageSeries(QWidget* owner, TProject& project)
{
    TDlgSaveAnimationAsSingleImages dialog(owner);
    dialog.project = &project;
    // A missing accessor is treated like a cancel. Only the file type's id is returned, so the
    // caller does not depend on an object reached through the closed dialog.
    if (dialog.exec() != mrOk || dialog.imageFileAccessor == nullptr)
        return std::nullopt;
    return dialog.imageFileAccessor->getFileTypeId();
}

bool EditStereoDrawSettings(QWidget* owner, TProject& project)
{
    TDlgStereoDrawSettings dialog(owner);
    dialog.project = &project;
    return dialog.exec() == mrOk;
}

bool EditFrameExportSettings(QWidget* owner, TProject& project, int32_t singleFrameIndex)
{
    TDlgFrameExportSettings dialog(owner);
    dialog.project = &project;
    dialog.singleFrameIdx = singleFrameIndex;
    // An index of -1 stands for no single frame and leaves the range open to change; any other
    // index, such as 5, locks it.
    dialog.allowFrameRangeSelectionChange = singleFrameIndex == -1;
    dialog.allowLayerSelectionChange = true;
    return dialog.exec() == mrOk;
}

} // namespace

void InstallFrameDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.frameCount = [&form](TProject& project) { return AskFrameCount(&form, project); };
    dialogs.insertFrames = [&form](TProject& project) { return AskInsertFrames(&form, project); };
    dialogs.animationSpeed = [&form](TProject& project, std::optional<QPoint> bottomRight) {
        return EditAnimationSpeed(&form, project, bottomRight);
    };
    // The slot's signature supplies a project pointer, but this dialog does not need it and it is
    // ignored.
    dialogs.loadSingleImages = [&form](TProject*) { return AskSingleImages(&form); };
    dialogs.saveAsSingleImages = [&form](TProject& project) { return AskImageSeries(&form, project); };
    dialogs.stereoDrawSettings = [&form](TProject& project) { return EditStereoDrawSettings(&form, project); };
    dialogs.frameExportSettings = [&form](TProject& project, int32_t singleFrameIndex) {
        return EditFrameExportSettings(&form, project, singleFrameIndex);
    };
}
