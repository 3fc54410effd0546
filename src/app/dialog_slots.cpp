/*
 * Assembles the main form's table of dialog slots. InstallDialogSlots works on a copy of the
 * form's present table, fills the layer, frame range and colour slots itself, lets the other
 * installers add theirs by reference, and hands the result back in one step. Slots that open a
 * dialog under the main window capture the form by reference, so the form must outlive them. The
 * palette picker's tooling canceller and the colour editor are set through functions of their own,
 * outside the table.
 */
#include "app/dialog_slots.h"

#include <QDialog>

#include <optional>
#include <utility>

#include "app/color_import_slot.h"
#include "app/brush_container_setup.h"
#include "app/brush_dialog_slots.h"
#include "app/canvas_dialog_slots.h"
#include "app/floating_palette_setup.h"
#include "app/tool_options_setup.h"
#include "app/frame_dialog_slots.h"
#include "app/gradient_dialog_slots.h"
#include "app/preferences_slot.h"
#include "app/pixel_and_print_dialog_slots.h"
#include "app/project_dialog_slots.h"
#include "app/tile_set_window_setup.h"
#include "app/workspace_about_slots.h"
#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "model/commands/color_remover.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/color_conversion_dialogs.h"
#include "tools/framework/processing_util.h"
#include "ui/dialogs/dlg_color_palette.h"
#include "ui/dialogs/dlg_frame_range.h"
#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/panels/palette_frame_commands.h"

namespace {

// The effect stack of one layer, edited live; OK leaves one undo step.
bool EditLayerEffects(QWidget* owner, TProject& project, TProjectLayer& layer)
{
    TDlgLayerRenderOptions dialog(owner);
    dialog.initialize(&project, &layer);
    return dialog.exec() == QDialog::Accepted;
}

// The request's fields must be set before execute runs. After mrOk the range and the layer
// selection are read back from the dialog, since it may have been allowed to change them; any
// other result gives an empty optional.
std::optional<TFrameRangeAnswer> AskFrameRange(QWidget* owner, TProject& project, const TFrameRangeRequest& request)
{
    TDlgFrameRange dialog(&project, owner);
    dialog.registryClassifier = request.registryClassifier;
    dialog.autoSelectRange = request.autoSelectRange;
    dialog.preferCurrentFrame = request.preferCurrentFrame;
    dialog.allowLayerSelectionChange = request.allowLayerSelectionChange;
    dialog.layerSelection = request.layerSelection;
    if (dialog.execute() != mrOk)
        return std::nullopt;
    return TFrameRangeAnswer{dialog.firstFrame, dialog.lastFrame, dialog.layerSelection};
}

// The dialog's colorIndex serves as both input and output. Only the frame's address is passed,
// which is enough because the modal dialog is gone before this function returns.
std::optional<int32_t> AskBrushTransparentColor(QWidget* owner, int32_t colorIndex, const TFrame& brushFrame)
{
    TDlgTransparentColor dialog(owner);
    dialog.colorIndex = colorIndex;
    dialog.frame = &brushFrame;
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return dialog.colorIndex;
}

// The caller's presets are written only after mrOk, so a cancelled dialog leaves them as they
// were.
bool AskColorQuantization(QWidget* owner, TColorQuantizationPresets& presets)
{
    TDlgColorQuantization dialog(owner);
    dialog.presets = presets;
    if (dialog.exec() != mrOk)
        return false;
    presets = dialog.presets;
    return true;
}

} // namespace

// Assignments below change only the local table and reach the form through setDialogSlots near the
// end. A slot assigned twice keeps the later function, so the order of the installers matters if
// two of them fill the same one.
void InstallDialogSlots(TMainForm& form)
{
    // The window's own dialogs (the selection border) stay in place.
    TMainFormDialogSlots dialogs = form.dialogSlots();
    dialogs.layerEffects = [&form](TProject& project, TProjectLayer& layer) {
        return EditLayerEffects(&form, project, layer);
    };
    dialogs.frameRange = [&form](TProject& project, const TFrameRangeRequest& request) {
        return AskFrameRange(&form, project, request);
    };
    // No form is captured here or in the other slots that hand over only the project: the called
    // functions receive no parent window.
    dialogs.remapColors = [](TProject& project, bool resample, const TGradient* gradient) {
        RemapColors(project, resample, gradient);
    };
    // The request is unpacked into positional arguments, with three neighbouring flags at the end;
    // keep their order when changing either side.
    dialogs.reduceColors = [](TProject& project, const TReduceColorsRequest& request) {
        ReduceColors(project, request.layerSelection, request.firstFrame, request.lastFrame,
                     request.allowLayerSelectionChange, request.allowFrameRangeChange, request.allowIndividualPalettes);
    };
    dialogs.createSpriteSheet = [](TProject& project) { return CreateSpriteSheet(project); };
    dialogs.toggleAlphaPlane = [](TProject& project) { ToggleAlphaPlane(project); };
    dialogs.copyFrameToSpareFrame = [](TProject& project) { CopyFrameToSpareFrame(project); };
    dialogs.swapWithSpareFrame = [](TProject& project) { SwapWithSpareFrame(project); };
    dialogs.brushTransparentColor = [&form](int32_t colorIndex, const TFrame& brushFrame) {
        return AskBrushTransparentColor(&form, colorIndex, brushFrame);
    };
    // The slot returns nothing, so the dialog's result is dropped and the caller does not learn
    // whether it was accepted.
    dialogs.changeColorChannelBits = [&form](TProject& project) {
        TDlgModifyColorChannel dialog(project, &form);
        dialog.exec();
    };
    dialogs.colorQuantization = [&form](TColorQuantizationPresets& presets) {
        return AskColorQuantization(&form, presets);
    };
    dialogs.removeColors = [](TProject& project, TColorRemovalMethod method, TColorRemovalDetection detection) {
        TColorRemover(project).removeColors(method, detection);
    };
    // These installers take the table by reference and must run before it is moved into the form.
    // Those called with the form alone create windows and cannot add slots to this copy.
    InstallGradientDialogSlots(form, dialogs);
    InstallFrameDialogSlots(form, dialogs);
    InstallProjectDialogSlots(form, dialogs);
    InstallPixelAndPrintDialogSlots(form, dialogs);
    // The palette window comes right after the main window.
    InstallFloatingPalette(form, dialogs);
    InstallToolOptionsWindow(form);
    InstallTileSetWindow(form, dialogs);
    InstallColorImportSlot(form, dialogs);
    InstallBrushContainerWindow(form);
    InstallBrushDialogSlots(form, dialogs);
    InstallPreferencesSlot(form, dialogs);
    InstallCanvasDialogSlots(form, dialogs);
    InstallWorkspaceAndAboutSlots(form, dialogs);
    // The table is moved from here on, so a slot assigned to the local variable after this line
    // would never reach the form.
    form.setDialogSlots(std::move(dialogs));
    // The palette picker stops the tools before it records a palette change.
    SetPalettePickerToolingCanceller(
        [](TProject& project) { TProcessingUtil::cancelAnyTooling(&project, false, false, false); });
    // The settings dialogs' colour choosers open the single-colour editor.
    SetColorEditor(&EditSingleColorRGB);
}
