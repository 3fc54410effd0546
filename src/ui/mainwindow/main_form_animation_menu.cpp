// The Animation menu besides playback: the playback range marks, the frame
// count, inserting, deleting and reversing frame ranges, and the commands
// that build new animations (3-D rotation, colour cycling, sprite sheet,
// modification history).

#include <QAction>

#include <vector>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_util.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/frame_count_change.h"
#include "ui/mainwindow/color_cycling_plan.h"
#include "ui/mainwindow/combined_step_guard.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"

namespace {

// Does nothing while no drawing framework exists, so commands can call it without a check of their
// own.
void RefreshViewCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

} // namespace

// Binds the menu items to their methods by object name. Each item goes through enableCommand
// first, so an item bound while the project lock holds becomes usable when the lock opens.
void TMainForm::connectAnimationCommands()
{
    // The handler parameter is auto because every lambda has its own type. Passing this as the
    // context object ends the connections with the window.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miMarkStart", [this] { markPlaybackRange(true); });
    command("miMarkEnd", [this] { markPlaybackRange(false); });
    command("miNumberOfFrames", [this] { numberOfFramesCommand(); });
    command("miInsertFrames", [this] { insertFramesCommand(); });
    command("miDeleteFrames", [this] { deleteFramesCommand(); });
    command("miRevertFrames", [this] { reverseFramesCommand(); });
    command("miCreate3dAnimation", [this] { create3dAnimationCommand(); });
    command("miCreateFromColorCycling", [this] { createFromColorCyclingCommand(); });
    command("miCreateSpriteSheet", [this] { createSpriteSheetCommand(); });
    command("miCreateAnimationFromUndoHistory", [this] { createFromHistoryCommand(); });
}

// Moves one end of the playback range to the active frame and keeps the other. The change goes
// through a history step, so it can be undone; without a project or its history nothing happens.
void TMainForm::markPlaybackRange(bool start)
{
    TProject* project = CurrentProject;
    TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (history == nullptr)
        return;
    const TTimeLine* timeLine = project->timeLine();
    const int32_t active = project->getActiveFrameIndex();
    auto step = std::make_unique<TFrameRangeSelectionChange>(history, QString());
    // With a range of 3 to 10 and frame 5 active, marking the start gives 5 to 10 and marking the
    // end gives 3 to 5.
    step->execute(start ? active : timeLine->playbackStartFrame(), start ? timeLine->playbackEndFrame() : active);
    // The move empties step, so execute has to come before it.
    history->append(std::move(step));
    PostUiUpdate(TUiUpdateElementsSet{ueAnimationSettings});
}

void TMainForm::numberOfFramesCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameCount)
        return;
    // Playback ends before the dialog opens, so it stays stopped even when the user gives no
    // answer.
    stopAnimation();
    const std::optional<int32_t> answer = FDialogs.frameCount(*project);
    if (!answer || *answer < 1)
        return;
    // Only a changed count goes on to the refresh below. A failure is told to the user, while
    // fccNotRecorded ends the command without a message.
    switch (ChangeFrameCount(*project, *answer)) {
    case fccChanged:
        break;
    case fccFailed:
        ShowErrorMessageOf("STRING_CONST.000D");
        return;
    case fccNotRecorded:
        return;
    }
    PostUiUpdate(StructureRefresh);
    RefreshViewCursor();
}

// Hands the answer to TProcessingUtil and posts no refresh itself. No answer, or a count of zero
// or less, leaves the project as it is.
void TMainForm::insertFramesCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.insertFrames)
        return;
    const std::optional<TInsertFramesAnswer> answer = FDialogs.insertFrames(*project);
    if (answer && answer->count > 0)
        TProcessingUtil::InsertFramesAfterActive(*project, answer->count, answer->copyPrevious);
}

// Deletes a range of frames as one undo step. The order matters: end the tooling, limit the range
// to the project, store the step, append it, and then remove the frames.
void TMainForm::deleteFramesCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameRange)
        return;
    TFrameRangeRequest request;
    request.registryClassifier = QStringLiteral("deleteFrames");
    request.preferCurrentFrame = true;
    const std::optional<TFrameRangeAnswer> range = FDialogs.frameRange(*project, request);
    if (!range)
        return;
    TProcessingUtil::cancelAnyTooling(project, true, false, false);
    // Lives until the method returns, so the early returns below are covered as well.
    const TCombinedStepGuard closeStep(*project);
    // Read after the tooling is cancelled, so the limits below use the count the project has at
    // the moment of deletion.
    const int32_t frameCount = project->getFrameCount();
    // Frames count from 1 and both ends belong to the range. In a project of 20 frames, an answer
    // of 0 to 50 becomes 1 to 20, a count of 20, which the check below lowers to 19, so frame 20
    // stays.
    const int32_t first = std::max(range->firstFrame, 1);
    const int32_t last = std::min(range->lastFrame, frameCount);
    int32_t count = last - first + 1;
    // The project keeps one frame.
    if (first == 1 && last == frameCount)
        --count;
    // Reached for a project with a single frame (1 - 1 + 1 = 1, lowered to 0) and for a range that
    // lies wholly behind the last frame, such as first 25 with last 20, which gives -4.
    if (count <= 0) {
        ShowErrorMessageOf("STRING_CONST.general.error.notPossible");
        return;
    }
    TOperationHistory* history = TOperationHistory::of(*project);
    auto step = std::make_unique<TMultiLayerOperation>(history, QString(), first, count, mlotDeleteFrame);
    // Has to run while the frames still exist. When it fails, the command ends with nothing
    // appended and nothing removed.
    if (!step->store())
        return;
    history->append(std::move(step));
    project->removeFrames(first, count);
    // Follows the removal, so it works on the frame that is active afterwards.
    project->backupActiveFrameData();
    PostUiUpdate(StructureRefresh);
}

// Reverses the order of the frames in a range, for all layers or for those the answer names.
// Tile-mapping projects are left alone without a message.
void TMainForm::reverseFramesCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameRange || project->isTileMappingEnabled())
        return;
    TFrameRangeRequest request;
    request.registryClassifier = QStringLiteral("revertFrames");
    request.allowLayerSelectionChange = true;
    // One selected layer is not taken as a deliberate choice: the dialog starts with all layers,
    // and with the selected ones from two upwards. The user may change this, so the answer's
    // layerSelection is used below, not the request's.
    request.layerSelection = project->layerStack()->selection().getNumSelected() >= 2 ? flsSelected : flsAll;
    const std::optional<TFrameRangeAnswer> range = FDialogs.frameRange(*project, request);
    if (!range)
        return;
    TProcessingUtil::cancelAnyTooling(project, true, false, false);
    {
        // The inner braces end the guard before the backup and the refresh.
        const TCombinedStepGuard closeStep(*project);
        project->revertFrames(range->firstFrame, range->lastFrame, range->layerSelection);
    }
    project->backupActiveFrameData();
    // Reversing keeps the number of frames, so this asks for less than the StructureRefresh used
    // after a deletion.
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes});
}

void TMainForm::create3dAnimationCommand()
{
    TProject* project = CurrentProject;
    // A null project makes layer null too, so the one check on layer below also protects the later
    // uses of project.
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    if (layer == nullptr || !layer->hasFrames() || !FDialogs.create3dAnimation)
        return;
    stopAnimation();
    TProcessingUtil::cancelAnyTooling(project, false, false, false);
    // Nothing is taken back from the dialog here, so the backup and the refresh run however it
    // ended.
    FDialogs.create3dAnimation(*project);
    project->backupActiveFrameData();
    PostUiUpdate(StructureRefresh);
}

// Turns colour cycling into real frames of a new project. Every frame gets the same pixels, and
// the movement comes from a palette that is scrolled further from frame to frame.
void TMainForm::createFromColorCyclingCommand()
{
    TProject* project = CurrentProject;
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    const TGradientCollection* collection = project != nullptr ? project->getGradients() : nullptr;
    const TFrame* source = project != nullptr ? project->getSelectedFramePlane(fctIndexedColor) : nullptr;
    if (layer == nullptr || collection == nullptr || source == nullptr)
        return;
    // cycling and shapes are filled together and stay in the same order. The gradients still
    // belong to the project's collection.
    std::vector<TGradient*> cycling;
    std::vector<TColorCyclingGradient> shapes;
    QString names;
    for (int32_t i = 0; i < collection->getCount(); ++i) {
        TGradient* gradient = collection->getGradient(i);
        // A gradient without a positive speed would never move its counter forward in the loop
        // below, so it is left out of the plan as well.
        if (gradient == nullptr || !gradient->cycleEnabled || gradient->speed <= 0)
            continue;
        cycling.push_back(gradient);
        shapes.push_back({gradient->getLength(), gradient->speed});
        names += gradient->title + u'\n';
    }
    if (cycling.empty()) {
        ShowErrorMessageOf("STRING_CONST.01CC");
        return;
    }
    // Both texts go into one arg call, which replaces them in a single pass. With two chained
    // calls, a gradient title containing a place marker such as %1 would be filled in by mistake.
    const QString question =
        GetText(QStringLiteral("STRING_CONST.gradient.createFromCycling.confirmAffectedGradientsAndLayer"))
            .arg(names, layer->caption());
    if (ExecuteMessage(question, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const TColorCyclingPlan plan = PlanColorCycling(shapes);
    if (plan.tooLarge) {
        ShowErrorMessage(GetText(QStringLiteral("STRING_CONST.01CD")) + QString::number(plan.frameCount)
                      + GetText(QStringLiteral("STRING_CONST.01CE")) + u'\n'
                      + GetText(QStringLiteral("STRING_CONST.01CF")));
        return;
    }
    TProjectManager* manager = ProjectManager();
    // The cast comes after the tooLarge check, which has already turned away plans with too many
    // frames.
    const auto frameCount = static_cast<int32_t>(plan.frameCount);
    TProject* created = manager != nullptr
                            ? manager->createNewProject(project->getWidth(), project->getHeight(), frameCount, false, true)
                            : nullptr;
    if (created == nullptr)
        return;
    TProjectLayer* target = created->layerStack()->activeLayer();
    TFramePlanes* planes = target != nullptr ? target->framePlanes() : nullptr;
    if (planes == nullptr)
        return;
    // The frames are about to get differing palettes, so the shared-palette mark is dropped first;
    // the scan at the end sets the layer's state from the real result.
    if (TFrameContainer* colors = planes->getPlane(fctIndexedColor))
        colors->setPalettesEqual(false);
    target->setTransparentColor(layer->transparentColor());
    created->setFileName(created->untitledName());
    // Frames are numbered from 1 and delays uses the same index, so entry 0 is not written here.
    for (int32_t frame = 1; frame <= frameCount; ++frame) {
        source->copyTo(planes->getFrame(fctIndexedColor, frame), 0, 0);
        created->delays[static_cast<size_t>(frame)] = static_cast<uint16_t>(plan.delay);
    }
    {
        const TBusyCursorScope hourglass;
        // A copy, so the source frame keeps its colours. It lives across the whole loop, which
        // lets each frame build on the scrolling of the one before.
        TRGBTable8 palette = *source->getRgbTablePtr();
        std::vector<int64_t> counters(cycling.size(), 0);
        // Frame 1 stays as the copy made it and shows the state before any scrolling.
        for (int32_t frame = 2; frame <= frameCount; ++frame) {
            for (size_t i = 0; i < cycling.size(); ++i) {
                counters[i] += cycling[i]->speed;
                // A gradient scrolls one step when its counter reaches speedMultiple, and the
                // remainder is kept. With a speedMultiple of 6, speed 3 scrolls at frames 3, 5 and
                // 7, and speed 2 at frames 4 and 7.
                if (counters[i] >= plan.speedMultiple) {
                    counters[i] -= plan.speedMultiple;
                    cycling[i]->scrollGradientColors(palette);
                }
            }
            // Stored once all gradients had their turn, also for a frame in which none of them
            // scrolled.
            created->layerStack()->setColorPalette(target->id(), frame, fctIndexedColor, palette, fpsOverrideBackup);
        }
        created->layerStack()->setLayerColorPalettesEqual(created->layerStack()->scanIfLayerColorPalettesEqual());
    }
    ExecuteMessage(GetText(QStringLiteral("STRING_CONST.01BF")) + created->fileName()
                       + GetText(QStringLiteral("STRING_CONST.01D0")),
                   mtInformation, {mbOK});
    created->backupActiveFrameData();
    switchProject(created, false);
}

// The dialog hands back the new project. Null means there is none, and the current project stays
// in front.
void TMainForm::createSpriteSheetCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.createSpriteSheet)
        return;
    if (TProject* sheet = FDialogs.createSpriteSheet(*project))
        switchProject(sheet, false);
}

// Builds an animation from the project's undo history. All conditions are checked before the work
// starts, and the first that applies decides which message the user sees.
void TMainForm::createFromHistoryCommand()
{
    TProject* project = CurrentProject;
    const TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (history == nullptr)
        return;
    const char* refusal = nullptr;
    // A count of 1 is treated as a history without changes.
    if (history->getCount() == 1)
        refusal = "STRING_CONST.error.createFromModificationHistory.noChangesAvailable";
    else if (project->getFrameCount() >= 2)
        refusal = "STRING_CONST.error.createFromModificationHistory.onlySingleFrameProjects";
    else if (project->isTileMappingEnabled())
        refusal = "STRING_CONST.tileMapping.error.functionNotAvailable";
    else if (project->isPatternDrawingEnabled())
        refusal = "STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction";
    else if (project->unsavedChanges())
        refusal = "STRING_CONST.error.createFromModificationHistory.unsavedChanges";
    if (refusal != nullptr) {
        ShowErrorMessageOf(refusal);
        return;
    }
    TProject* created = nullptr;
    // The result comes back through the captured reference because runBusy returns nothing; the
    // work has finished by the time created is tested.
    runBusy([project, &created] {
        created = TProcessingUtil::CreateAnimationFromUndoHistory(*project);
        // Projects with unsaved changes were refused above, so clearing the mark hides no work of
        // the user. It is cleared even when no animation was made.
        project->setUnsavedChanges(false);
        project->backupActiveFrameData();
    });
    if (created == nullptr) {
        ShowErrorMessageOf("STRING_CONST.error.createFromModificationHistory.failed");
        return;
    }
    switchProject(created, false);
}
