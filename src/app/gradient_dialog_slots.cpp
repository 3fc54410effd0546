#include "app/gradient_dialog_slots.h"

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "tools/framework/paint_mode_settings.h"
#include "ui/dialogs/dlg_gradient_select.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

#include <memory>

namespace {

// The manager on the current project; "Select" makes its choice the project's gradient.
void EditGradients(TMainForm& form)
{
    TProject* project = CurrentProject;
    if (!project || !project->getGradients())
        return;
    TDlgGradients dialog(&form, *project);
    const bool selected = dialog.execute() == mrOk;
    if (CurrentProject != project)
        return;
    if (selected && dialog.getSelectedGradient())
        project->getGradients()->setSelectedGradient(dialog.getSelectedGradient());
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
}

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

} // namespace

void InstallGradientDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.editGradients = [&form] { EditGradients(form); };
    dialogs.selectGradient = [](const QPoint& topLeft) { return SelectGradient(topLeft); };
    // A pattern folder chosen in the pattern dialog becomes the paint modes' folder.
    TDlgHalftonePatternManagement::folderChosenHandler() = [](const QString& folder) {
        if (TPaintModeSettings* settings = PaintModeSettings())
            settings->halftonePatternsFolder = folder;
    };
}
