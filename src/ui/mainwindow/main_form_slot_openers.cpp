// The commands and buttons that open dialogs of other windows and have no
// menu file of their own: project settings, printing, preferences, the
// workspace dialogs, the text brush, the gradient list and the lower row's
// number, range and speed dialogs. Whether each is usable follows its slot
// (main_form_dialog_slots.cpp).

#include <QAction>
#include <QPoint>

#include <algorithm>
#include <memory>

#include "canvas/input_utils.h"
#include "core/current_project.h"
#include "core/ui_events.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/time_line.h"
#include "model/tilemap/tile_map_engine.h"
#include "tools/framework/tool_manager.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/panel_image.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/mainwindow/workspace_controller.h"

// The dialog handlers look at their FDialogs slot when they run, not here, so a slot filled in
// later still takes effect. FLowerPanel and FUpperPanel are used without a null test and must
// exist before this call, while FWorkspaces may be null. Call it once: a second call would connect
// the actions again and run each handler twice per click.
void TMainForm::connectSlotOpeners()
{
    // A null action is passed over, so a name missing from the menu costs only that command. With
    // the window as context, the connections end when it is destroyed.
    const auto command = [this](QAction* action, auto handler) {
        if (action != nullptr)
            QObject::connect(action, &QAction::triggered, this, handler);
    };
    const auto item = [this](const char* name) { return menuAction(QString::fromLatin1(name)); };
    command(item("miCreateProjectFromImages"), [this] { loadAsSingleImages(false); });
    command(item("miProjectSettings"), [this] { projectSettingsCommand(); });
    command(item("miPrint"), [this] {
        if (CurrentProject != nullptr && FDialogs.print)
            FDialogs.print(*CurrentProject);
    });
    command(item("miPreferences"), [this] { preferencesCommand(); });
    command(item("miSaveWindowLayoutAs"), [this] { saveWorkspaceAsCommand(); });
    command(item("miWindowLayoutSettings"), [this] { manageWorkspacesCommand(); });
    if (FWorkspaces != nullptr) {
        command(FWorkspaces->popupAction(QStringLiteral("miSaveWorkspaceAsPM")), [this] { saveWorkspaceAsCommand(); });
        command(FWorkspaces->popupAction(QStringLiteral("miManageWorkspacesPM")), [this] { manageWorkspacesCommand(); });
    }
    FLowerPanel->onPlaybackFrameEntry = [this](bool start, const QPoint& at) { enterPlaybackFrame(start, at); };
    FLowerPanel->onDelaySettings = [this](const QPoint& at) { animationSpeedCommand(at); };
    FLowerPanel->onDelayToFrameRange = [this] { delayToFrameRangeCommand(); };
    FUpperPanel->onSelectGradient = [this] { selectGradientCommand(); };
}

void TMainForm::projectSettingsCommand()
{
    TProject* project = CurrentProject;
    // A false answer leaves the project unmarked and skips the reload below.
    if (project == nullptr || !FDialogs.projectSettings || !FDialogs.projectSettings(*project))
        return;
    project->setUnsavedChanges(true);
    // The maps connected with a tile-map project share its settings.
    if (auto* engine = dynamic_cast<TTileMapEngine*>(project->tileMapEngine());
        engine != nullptr && project->isTileMappingEnabled())
        engine->setUnsavedChangesToAllProjects();
    // The local pointer is passed on, so the switch goes to the project whose settings were
    // edited.
    switchProject(project, true);
}

// The slot gives no answer to test, so the tablet type and the refresh are applied after every
// closing of the dialog, whether or not a setting changed.
void TMainForm::preferencesCommand()
{
    if (!FDialogs.preferences)
        return;
    FDialogs.preferences();
    // A changed pen API takes effect at once.
    TInputUtils::applyTabletType();
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector,
                                      ueColorPalettes, ueTileLibrary});
}

void TMainForm::saveWorkspaceAsCommand()
{
    // CurrentProject may be null here; the slot gets the pointer as it is. The menus are updated
    // only after a true answer.
    if (FDialogs.saveWorkspaceAs && FDialogs.saveWorkspaceAs(CurrentProject) && FWorkspaces != nullptr)
        FWorkspaces->updateWorkspaceMenus();
}

void TMainForm::manageWorkspacesCommand()
{
    if (!FDialogs.manageWorkspaces || !FDialogs.manageWorkspaces(CurrentProject) || FWorkspaces == nullptr)
        return;
    // The menus come first and need no project; applying a layout does, and is skipped when none
    // is open.
    FWorkspaces->updateWorkspaceMenus();
    if (CurrentProject != nullptr)
        FWorkspaces->applyProjectLayout(*CurrentProject);
}

void TMainForm::textBrushCommand()
{
    // Only a true answer changes the tool, so a refused dialog leaves the active one in place.
    if (CurrentProject == nullptr || !FDialogs.textBrush || !FDialogs.textBrush())
        return;
    if (TToolManager* manager = ToolManager())
        manager->setActiveTool(tlPaintDotted);
}

void TMainForm::selectGradientCommand()
{
    // Remembered so that the dialog's answer can be matched to the project it was asked for.
    TProject* project = CurrentProject;
    TGradientCollection* gradients = project != nullptr ? project->getGradients() : nullptr;
    if (gradients == nullptr || !FDialogs.selectGradient)
        return;
    // The dialog gets the gradient image's top left corner in screen coordinates.
    const TGradientListAnswer answer =
        FDialogs.selectGradient(FUpperPanel->gradientImage()->mapToGlobal(QPoint(0, 0)));
    // The collection belongs to the remembered project, so it is not touched once another project
    // is current.
    if (CurrentProject != project)
        return;
    // Index 0 is a valid choice; a negative one means none was made. A choice wins over the
    // editor: index 2 with openEditor set selects gradient 2 and opens no editor.
    if (answer.gradientIndex >= 0) {
        gradients->setGradientIndex(answer.gradientIndex);
        FUpperPanel->updateGradientDisplay();
    } else if (answer.openEditor && FDialogs.editGradients) {
        FDialogs.editGradients();
    }
}

void TMainForm::enterPlaybackFrame(bool start, const QPoint& buttonTopLeft)
{
    TProject* project = CurrentProject;
    TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (history == nullptr || project->timeLine() == nullptr || !FDialogs.playbackFrameEntry)
        return;
    const TTimeLine& timeLine = *project->timeLine();
    TNumberEntryRequest request;
    // If the frame count is below the request's minimum, the clamp after the dialog takes the
    // minimum as its upper bound too, since std::clamp needs ordered limits.
    request.maximum = project->getFrameCount();
    request.value = start ? timeLine.playbackStartFrame() : timeLine.playbackEndFrame();
    request.bottomLeft = buttonTopLeft;
    const int32_t answer = FDialogs.playbackFrameEntry(request);
    if (CurrentProject != project)
        return;
    // Whatever way the dialog closed, its number is taken, kept to the frames.
    const int32_t value = std::clamp(answer, request.minimum, std::max(request.maximum, request.minimum));
    // Only the end asked for changes. With a range of 3 to 10, entering 5 for the start gives 5 to
    // 10, and entering 5 for the end gives 3 to 5.
    const int32_t first = start ? value : timeLine.playbackStartFrame();
    const int32_t last = start ? timeLine.playbackEndFrame() : value;
    // Executed before it is appended, because the move hands the step to the history and leaves
    // this pointer empty.
    auto step = std::make_unique<TFrameRangeSelectionChange>(history, QString());
    step->execute(first, last);
    history->append(std::move(step));
    PostUiUpdate(TUiUpdateElementsSet{ueAnimationSettings});
}

void TMainForm::delayToFrameRangeCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameRange)
        return;
    TFrameRangeRequest request;
    request.registryClassifier = QStringLiteral("delay");
    const std::optional<TFrameRangeAnswer> range = FDialogs.frameRange(*project, request);
    // An empty answer means no range was chosen. The panel is also left alone if the project
    // changed while the dialog was open.
    if (range && CurrentProject == project)
        FLowerPanel->applyDelayToFrames(range->firstFrame, range->lastFrame);
}

// The position is optional and goes to the slot unchanged; the lower panel's callback supplies
// one.
void TMainForm::animationSpeedCommand(std::optional<QPoint> bottomRight)
{
    TProject* project = CurrentProject;
    if (project != nullptr && FDialogs.animationSpeed && FDialogs.animationSpeed(*project, bottomRight))
        PostUiUpdate(TUiUpdateElementsSet{ueAnimationSettings});
}
