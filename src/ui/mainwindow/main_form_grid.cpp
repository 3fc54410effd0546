// The View menu's zoom grid: "Zoom Grid" switches the project's grids on and
// off, "Adjust Zoom Grid..." edits them in the drawing-grid dialog.

#include <QAction>

#include "core/current_project.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_drawing_grid_settings.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

// Without a framework there is nothing to redraw. Only the overlays are asked for, since the grid
// commands change settings and no pixels.
void RedrawOverlays()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(vumOverlaysOnly);
}

} // namespace

void TMainForm::connectGridCommands()
{
    menuAction(QStringLiteral("miShowZoomGrid"))->setCheckable(true);
    connect("miShowZoomGrid", &TMainForm::toggleZoomGridCommand);
    connect("miAdjustZoomgrid", &TMainForm::adjustZoomGridCommand);
}

void TMainForm::showZoomGridState()
{
    // With no project open the item shows unchecked.
    const TProject* project = CurrentProject;
    menuAction(QStringLiteral("miShowZoomGrid"))->setChecked(project != nullptr && project->gridSettings.enabled);
}

void TMainForm::toggleZoomGridCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // A checkable QAction flips its mark before it emits triggered, so the item already holds the
    // wanted state and must not be inverted here.
    project->gridSettings.enabled = menuAction(QStringLiteral("miShowZoomGrid"))->isChecked();
    RedrawOverlays();
    // Only a warning: the setting stays on even with no single grid enabled.
    if (project->gridSettings.enabled && project->gridSettings.getEnabledGridCount() == 0)
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.warning.noDrawingGridEnabled")), mtWarning, {mbOK});
}

void TMainForm::adjustZoomGridCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // The dialog's outcome is not looked at, so the check mark and the overlays are brought up to
    // date however it was closed.
    ExecuteDrawingGridSettingsDialog(*project, this);
    showZoomGridState();
    RedrawOverlays();
}
