// The Frame menu: clearing frames, stepping to the ends of the playback
// range and to key frames, inserting and deleting frames (the lower row's
// buttons run these too), the canvas commands and the spare frame.

#include <QAction>
#include <QMenu>

#include "base/boolean_map.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/frame_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_util.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"

namespace {

// Without the shared values the clear colour is 0. Both clearing commands pass this colour to
// TFrameUtils::clearFrames.
int32_t FrameClearColor()
{
    // The colour plane's second colour, also while the alpha plane is edited.
    return SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundColor() : 0;
}

// A project without a history is passed over. The clearing commands call this before they change
// frames, cropping only after its change.
void CloseOpenCombinedStep(TProject& project)
{
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->closeCombinedOperation();
}

// The project whose spare frame the commands use: none for a tile-map
// project, whose frames follow its tile maps. The keys reach the commands
// while their submenu is disabled.
TProject* SpareFrameProject()
{
    TProject* project = CurrentProject;
    return project != nullptr && !project->isTileMappingEnabled() ? project : nullptr;
}

} // namespace

// The handlers read CurrentProject when they are triggered, not when they are connected, so they
// follow a project switch and have to cope with there being no project.
void TMainForm::connectFrameCommands()
{
    // Passing the form as the context object ends each connection when the form is destroyed, so
    // the captured pointer is not used after that.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miFirstFrame", [this] {
        if (CurrentProject != nullptr)
            goToFrame(CurrentProject->timeLine()->playbackStartFrame());
    });
    command("miLastFrame", [this] {
        if (CurrentProject != nullptr)
            goToFrame(CurrentProject->timeLine()->playbackEndFrame());
    });
    // The two insert commands make the same call and differ only in the last flag: true here,
    // false for miInsertEmptyFrame.
    command("miInsertFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::InsertFramesAfterActive(*project, 1, true);
    });
    command("miInsertEmptyFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::InsertFramesAfterActive(*project, 1, false);
    });
    command("miDeleteFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::DeleteSelectedFrames(*project);
    });
    connectFrameMenuCommands();
    // A button of the lower row triggers the menu action itself, so both run the same handler and
    // obey the same enabled state. An unknown name is ignored. This is a plain callback without a
    // context object, so the panel must not call it once the form is gone.
    FLowerPanel->onMenuCommand = [this](const QString& objectName) {
        if (QAction* action = menuAction(objectName); action != nullptr && action->isEnabled())
            action->trigger();
    };
}

// Frame numbers start at 1: in a project of 10 frames, 1 and 10 are accepted while 0 and 11 are
// ignored without a message.
void TMainForm::goToFrame(int32_t frame)
{
    TProject* project = CurrentProject;
    if (project == nullptr || frame < 1 || frame > project->getFrameCount())
        return;
    project->setActiveFrameIndex(frame);
    if (TAppEventQueue* queue = AppEventQueue()) {
        // The event lives on the stack, so the queue must be done with it when process returns.
        // afterFramesCleared hands over its event with enqueue instead.
        TUiUpdateEvent update(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes});
        queue->process(&update, false);
    }
}

// Must run once per form, as connectFrameCommands does. Lambda connections are not checked for
// duplicates, so a second run would make one trigger of miToggleKeyFrame toggle twice and appear
// to do nothing.
void TMainForm::connectFrameMenuCommands()
{
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miClearFrame", [this] { clearSelectedFrames(); });
    command("miClearFrameRanges", [this] { clearFrameRange(); });
    command("miPreviousKeyFrame", [this] { stepToKeyFrame(false); });
    command("miNextKeyFrame", [this] { stepToKeyFrame(true); });
    command("miGotoMainKeyFrame", [this] {
        if (TProject* project = CurrentProject) {
            // Without a main key frame only the refresh follows.
            project->setActiveFrameIndex(project->timeLine()->getMainKeyFrameIndex());
            PostUiUpdate(FrameChangeRefresh);
        }
    });
    command("miToggleKeyFrame", [] {
        if (TProject* project = CurrentProject) {
            project->timeLine()->toggleKeyFrames();
            PostUiUpdate(TUiUpdateElementsSet{ueAnimationSettings});
        }
    });
    command("miResizeFrame", [this] { resizeCanvasCommand(); });
    command("miCropToSelection", [this] { cropToSelectionCommand(); });
    // Wraps a canvas operation so that it runs through runBusy on the project current at the
    // trigger. The inner lambdas hold copies of the work and of the project pointer, so they
    // depend on no local of this function.
    const auto canvasCommand = [this](auto work) {
        return [this, work] {
            if (TProject* project = CurrentProject)
                runBusy([project, work] { work(*project); });
        };
    };
    // The angles count counterclockwise, so a quarter turn clockwise is passed as 270 degrees.
    command("miRotateCanvas90Ccw", canvasCommand([](TProject& project) { TProcessingUtil::rotateCanvas(project, rm90); }));
    command("miRotateCanvas90Cw", canvasCommand([](TProject& project) { TProcessingUtil::rotateCanvas(project, rm270); }));
    command("miRotateCanvas180", canvasCommand([](TProject& project) { TProcessingUtil::rotateCanvas(project, rm180); }));
    command("miFlipCanvasHorizontal",
            canvasCommand([](TProject& project) { TProcessingUtil::flipCanvas(project, fmHorizontal); }));
    command("miFlipCanvasVertical",
            canvasCommand([](TProject& project) { TProcessingUtil::flipCanvas(project, fmVertical); }));
    // The dialog members are optional callbacks. While one is not set, its command does nothing.
    command("miEnableSpareFrame", [this] {
        if (TProject* project = SpareFrameProject(); project != nullptr && FDialogs.copyFrameToSpareFrame)
            FDialogs.copyFrameToSpareFrame(*project);
    });
    // The copy goes from the spare frame into the active frame, whatever the entry's name
    // suggests. The opposite direction is miEnableSpareFrame above.
    command("miFrameToSpareFrame", [this] { spareFrameToFrame(); });
    command("miFrameSwapSpareFrame", [this] {
        if (TProject* project = SpareFrameProject(); project != nullptr && FDialogs.swapWithSpareFrame)
            FDialogs.swapWithSpareFrame(*project);
    });
    command("miDeleteSpareFrame", [] {
        TProject* project = SpareFrameProject();
        if (project == nullptr || !project->isSpareFrameEnabled())
            return;
        project->deleteSpareFrame();
        PostUiUpdate(TUiUpdateElementsSet{ueQuickSigns});
    });
    // These entries only open a submenu, so they are enabled without a handler.
    for (const char* submenu : {"miRotateCanvas", "miFlipCanvas", "miSpareFrame"})
        enableCommand(submenu);
    // The entry states are narrowed while the submenu is open and widened again when it closes. A
    // disabled QAction ignores its shortcut, so if the states were left as shown, opening the
    // submenu once without a spare frame would leave the key of miFrameToSpareFrame dead, although
    // that command can create a spare frame itself.
    QMenu* spare = menu(QStringLiteral("miSpareFrame"));
    QObject::connect(spare, &QMenu::aboutToShow, this, &TMainForm::showSpareFrameMenuStates);
    // Closed, the keys reach the commands, which check for themselves.
    QObject::connect(spare, &QMenu::aboutToHide, this, [this] {
        // While the project entries are locked, enabling them here would undo the lock.
        if (CurrentProject == nullptr || projectSpecificMenuEntriesLocked())
            return;
        for (const char* name : {"miFrameToSpareFrame", "miDeleteSpareFrame"})
            menuAction(QString::fromLatin1(name))->setEnabled(true);
        menuAction(QStringLiteral("miFrameSwapSpareFrame"))->setEnabled(bool(FDialogs.swapWithSpareFrame));
    });
}

void TMainForm::clearSelectedFrames()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    CloseOpenCombinedStep(*project);
    const TProjectLayerStack& stack = *project->layerStack();
    // Counts the selected layers of the two frame types, including those inside selected groups.
    // With three such layers, one of them locked, the counts are 3 and 2 and clearing goes ahead
    // without a message. With all three locked they are 3 and 0, and the message appears.
    const auto selectedWithFrames = [&stack](bool onlyUnlocked) {
        TProjectLayerStack::TFilterOptions options{TProjectLayerStack::foIncludeLayersOfSelectedGroups};
        if (onlyUnlocked)
            options.include(TProjectLayerStack::foNotLocked);
        return stack.getLayerCount(flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, options);
    };
    // An empty group holds nothing to clear: only locked layers are told of.
    if (selectedWithFrames(false) == 0)
        return;
    if (selectedWithFrames(true) == 0) {
        ShowErrorMessageOf("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked");
        return;
    }
    TFrameUtils::clearFrames(*project, project->timeLine()->selection(), flsSelected, FrameClearColor(), true);
    afterFramesCleared(*project);
}

// Nothing is touched until the dialog has answered: after a cancel even an open combined step
// stays open, whereas clearSelectedFrames closes it first.
void TMainForm::clearFrameRange()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameRange)
        return;
    TFrameRangeRequest request;
    request.registryClassifier = QStringLiteral("clearFrames");
    request.autoSelectRange = true;
    request.preferCurrentFrame = true;
    request.allowLayerSelectionChange = true;
    // This is only the dialog's starting choice: none or one selected layer gives flsCurrent, two
    // or more give flsSelected. The clearing below uses the layer selection from the answer, which
    // the user may have changed.
    request.layerSelection = project->layerStack()->selection().getNumSelected() < 2 ? flsCurrent : flsSelected;
    const std::optional<TFrameRangeAnswer> range = FDialogs.frameRange(*project, request);
    if (!range)
        return;
    CloseOpenCombinedStep(*project);
    TFrameUtils::clearFrames(*project, range->firstFrame, range->lastFrame, range->layerSelection, FrameClearColor(), true);
    afterFramesCleared(*project);
}

// Common end of both clearing commands, to be called after the frames are cleared. The event names
// only the active layer and the active frame, however many were cleared, and carries an empty
// layer id when no layer is active.
void TMainForm::afterFramesCleared(TProject& project)
{
    project.setUnsavedChanges(true);
    project.backupActiveFrameData();
    if (TAppEventQueue* queue = AppEventQueue()) {
        const TProjectLayer* layer = project.layerStack()->activeLayer();
        queue->enqueue(TFrameModificationEvent::createForFrame(&project, layer != nullptr ? layer->id() : QString(),
                                                               project.getActiveFrameIndex()));
    }
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay});
}

void TMainForm::stepToKeyFrame(bool forward)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->getFrameCount() < 2)
        return;
    const TTimeLine* timeLine = project->timeLine();
    const int32_t active = project->getActiveFrameIndex();
    const int32_t target =
        forward ? timeLine->findNextKeyFramedIndex(active) : timeLine->findPreviousKeyFramedIndex(active);
    // The search returns -1 when there is no key frame in that direction, and the active frame
    // then stays where it is.
    if (target == -1)
        return;
    project->setActiveFrameIndex(target);
    PostUiUpdate(FrameChangeRefresh);
}

void TMainForm::resizeCanvasCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.resizeCanvas)
        return;
    // The animation stops before the pattern check, so it is stopped even when the command is then
    // refused.
    stopAnimation();
    if (project->isPatternDrawingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
        return;
    }
    // A false result ends the command with no rearranging and no refresh.
    if (!FDialogs.resizeCanvas(*project))
        return;
    if (TDrawingFramework* framework = DrawingFramework())
        framework->rearrangeDrawingAreas();
    project->backupActiveFrameData();
    PostUiUpdate(StructureRefresh);
}

void TMainForm::cropToSelectionCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !project->isPixelSelectionEnabled())
        return;
    // A selection can be enabled and still hold no pixel, which would leave no area to crop to.
    const TBooleanMap* mask = project->pixelSelection()->map();
    if (mask == nullptr || mask->isEmpty())
        return;
    // The area is copied out first, because the steps below crop the project and switch off the
    // selection it comes from.
    const TRectangle area = mask->getMinArea();
    // The undo data has to be saved before the crop, while the old size and content still exist.
    TOperationUtil::saveResize(*project, true);
    project->crop(area);
    project->enablePixelSelection(false);
    CloseOpenCombinedStep(*project);
    switchProject(project, true);
    // The size is read after the crop: a canvas of 100 by 80 cropped to 40 by 30 is centred on
    // (20, 15).
    if (TDrawingFramework* framework = DrawingFramework())
        if (TDrawingAreaFrame* view = framework->getActiveDrawingArea())
            view->centerDrawingArea(TFloatPoint(project->getWidth() / 2, project->getHeight() / 2));
}

void TMainForm::spareFrameToFrame()
{
    TProject* project = SpareFrameProject();
    if (project == nullptr)
        return;
    TProjectLayer* layer = project->layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        return;
    // createSpareFrame is called only when there is no spare frame yet, and the message appears
    // only when that creation fails.
    if (!project->isSpareFrameEnabled() && !project->createSpareFrame()) {
        ShowErrorMessageOf("STRING_CONST.0162");
        return;
    }
    // The index is read once, so the undo data and the copy refer to the same frame. The undo data
    // must be saved before the copy overwrites the frame.
    const int32_t frame = project->getActiveFrameIndex();
    // Unrecordable undo data leaves the frame as it is.
    if (!TOperationUtil::saveFrameData(*project, layer->id(), frame, false))
        return;
    project->copySpareFrameToFrame(layer, frame);
    project->backupActiveFrameData();
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueColorPalettes});
}

// Without a spare frame all three entries are off. With one, deleting is on, while copying and
// swapping also need an active layer that has frames. These states only guide the user, as the
// handlers make their own checks.
void TMainForm::showSpareFrameMenuStates()
{
    const TProject* project = CurrentProject;
    if (project == nullptr || projectSpecificMenuEntriesLocked())
        return;
    const bool spare = project->isSpareFrameEnabled();
    const TProjectLayer* layer = project->layerStack()->activeLayer();
    const bool intoFrame = spare && layer != nullptr && layer->hasFrames();
    menuAction(QStringLiteral("miDeleteSpareFrame"))->setEnabled(spare);
    menuAction(QStringLiteral("miFrameToSpareFrame"))->setEnabled(intoFrame);
    menuAction(QStringLiteral("miFrameSwapSpareFrame"))->setEnabled(intoFrame && FDialogs.swapWithSpareFrame);
}
