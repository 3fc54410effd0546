/*
 * Connects the gradient dialogs with the current project, its gradient collection and the paint
 * settings. Two entry points go into the main form's slot table; the gradient editor's colour
 * picker and palette editor, and the pattern dialog's folder handler, are set as static hooks on
 * the dialog classes. The manager and the selection popup need a project that has a gradient
 * collection and otherwise do nothing.
 */
#include "app/gradient_dialog_slots.h"

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "tools/framework/paint_mode_settings.h"
#include "ui/dialogs/dlg_color_palette.h"
#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/dlg_gradient_select.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

#include <memory>
#include <optional>

namespace {

// The manager on the current project; "Select" makes its choice the project's gradient.
void EditGradients(TMainForm& form)
{
    TProject* project = CurrentProject;
    if (!project || !project->getGradients())
        return;
    TDlgGradients dialog(&form, *project);
    const bool selected = dialog.execute() == mrOk;
    // The current project can change while the dialog runs. The old pointer is then no longer
    // used, and neither the selection nor the palette update is carried out.
    if (CurrentProject != project)
        return;
    if (selected && dialog.getSelectedGradient())
        project->getGradients()->setSelectedGradient(dialog.getSelectedGradient());
    // Sent after a cancel too, so the colour palettes are refreshed whenever the manager closes on
    // the same project.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
}

// Without a project or gradients the default answer is returned. The index is set only for mrOk
// with a gradient chosen, while openEditor is copied whatever the result, so the popup can ask for
// the editor without a selection.
TGradientListAnswer SelectGradient(const QPoint& topLeft)
{
    TGradientListAnswer answer;
    TProject* project = CurrentProject;
    if (!project || !project->getGradients())
        return answer;
    TDlgGradientSelect picker(*project);
    if (picker.showModal(topLeft) == mrOk && picker.selectedGradient)
        answer.gradientIndex = project->getGradients()->getGradientPosition(picker.selectedGradient);
    answer.openEditor = picker.gotoGradientEditor;
    return answer;
}

// "Define Colors...": the palette picker on the gradient's table, the
// gradient's range preselected.
std::optional<TPickedGradientColors> PickGradientColors(QWidget* anchor, const TRGBTable8& table,
                                                        TFrameContainerType planeType, int32_t rangeStart,
                                                        int32_t rangeEnd)
{
    TDlgColorPalette dialog(table, anchor);
    // The plane type and the range must be set on the picker before exec, as they determine what
    // it shows at first.
    dialog.picker().planeType = planeType;
    dialog.picker().initialRangeStart = rangeStart;
    dialog.picker().initialRangeEnd = rangeEnd;
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return TPickedGradientColors{dialog.getSelectedColors(), dialog.replaceSelected()};
}

// "Edit Palette...": the palette picker editing the project's palette.
bool EditGradientPalette(QWidget* parent, TProject& project)
{
    // This constructor takes the project itself, unlike the one above that takes a colour table,
    // so the caller gets back only whether the dialog was accepted.
    TDlgColorPalette dialog(project, parent);
    dialog.picker().editOnlyMode = true;
    return dialog.exec() == mrOk;
}

} // namespace

void InstallGradientDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.editGradients = [&form] { EditGradients(form); };
    dialogs.selectGradient = [](const QPoint& topLeft) { return SelectGradient(topLeft); };
    // These hooks are plain functions that receive their parent widget as an argument, so they
    // hold no reference to the form.
    TDlgEditGradient::setColorsPicker(PickGradientColors);
    TDlgEditGradient::setPaletteEditor(EditGradientPalette);
    // A pattern folder chosen in the pattern dialog becomes the paint modes' folder.
    TDlgHalftonePatternManagement::folderChosenHandler() = [](const QString& folder) {
        // With no paint mode settings available, the chosen folder is not stored.
        if (TPaintModeSettings* settings = PaintModeSettings())
            settings->halftonePatternsFolder = folder;
    };
}
