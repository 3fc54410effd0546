// The Edit menu's pixel clipboard and whole-frame commands. While a
// four-point pixel transformation runs, copy and cut take its transformed
// pixels and the flips and rotations turn them instead of the frames.

#include <QAction>
#include <QMenu>

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/progress.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/frame_clipboard.h"
#include "model/selection/operation_util.h"
#include "model/selection/paste_to_new_layers_operation.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_utils.h"
#include "ui/mainwindow/answer_watch.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/combined_step_guard.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

// Display times in milliseconds: 5 seconds for the messages Notify sends, 20 seconds for the brush
// colour hint that pasteClipboardToBrush builds itself.
constexpr int32_t NotificationMs = 5000;
constexpr int32_t BrushColorsHintMs = 20000;

// The event is a local passed by address, so it has to be handled within the process call;
// enqueue, as cutToClipboard uses it, takes over a heap event instead. Without an event queue the
// message is dropped.
void Notify(TNotificationKind kind, const QString& textKey)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TNotificationDisplayEvent notification(kind, GetText(textKey), NotificationMs);
        queue->process(&notification, false);
    }
}

// A missing clipboard counts as an empty one, so after a true answer callers use FrameClipboard()
// without a null check of their own.
bool ClipboardHoldsData()
{
    const TFrameClipboard* clipboard = FrameClipboard();
    return clipboard != nullptr && !clipboard->isEmpty();
}

// Gives tlUndefined when there is no tool manager or no active tool. activateTransformationTool
// compares this before and after a switch to learn whether the tool really started.
TToolIdentifier ActiveToolId()
{
    const TToolManager* manager = ToolManager();
    const TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(false) : nullptr;
    return tool != nullptr ? tool->getId() : tlUndefined;
}

// The project area the active view shows; the whole canvas without a view.
TRectangle VisibleProjectArea(const TProject& project)
{
    const TDrawingFramework* framework = DrawingFramework();
    const TDrawingAreaFrame* view = framework != nullptr ? framework->getActiveDrawingArea() : nullptr;
    return view != nullptr ? view->getVisibleProjectArea() : project.getSizeAsRectangle();
}

// One progress job around a whole paste: the progress window, once it
// shows, stays from the transfer of another program's picture until the
// picture is in place, the steps filling its bar in turn, and its Cancel
// stops whichever step runs.
class TPasteProgress
{
public:
    // The job reports 1 percent as soon as it exists, and the destructor reports 100, so it is
    // brought to its end on every way out of the enclosing block, a refusal or a cancel included.
    TPasteProgress() : FId(CreateProgressId())
    {
        SetProgressCancellable(FId, true);
        ReportProgress(FId, 1);
    }
    ~TPasteProgress()
    {
        ReportProgress(FId, 100);
        SetProgressCancellable(FId, false);
    }
    // A copy would share the id and report the same job as finished a second time.
    TPasteProgress(const TPasteProgress&) = delete;
    TPasteProgress& operator=(const TPasteProgress&) = delete;

private:
    const int32_t FId;
};

// The share of the bar the transfer and conversion of another program's
// picture fill; reading it into pixels and placing it fill the rest.
constexpr int32_t FetchPercent = 30;

// The entries that need clipboard data: showEditMenuStates sets them all by whether there is some,
// and closing the menu enables them all again.
const char* const ClipboardItems[] = {"miPasteToFloatingSelectionFromClipboard", "miPasteToNewLayersFromClipboard",
                                      "miGetBrushfromClipboard", "miEmptyClipboard"};

// Hands a flip or rotation to a running transformation; false without one.
bool HandToTransformation(TTransformationOperationTriggered::TOperation operation)
{
    if (!TToolUtils::isFourPointPixelTransformationToolActive())
        return false;
    if (TAppEventQueue* queue = AppEventQueue()) {
        TTransformationOperationTriggered trigger(operation);
        queue->process(&trigger, false);
    }
    // True even when no event queue took the trigger: as long as the transformation tool is
    // active, the caller must not turn the frames themselves.
    return true;
}

} // namespace

// The handlers read CurrentProject when they are triggered, not when they are connected, so this
// wiring holds while projects are opened, switched and closed.
void TMainForm::connectEditCommands()
{
    // Passing the form as the context object makes Qt drop the connection when the form is
    // destroyed, so no handler runs with a dangling this.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miCopySelectionToClipboard", [this] { copyToClipboard(false); });
    command("miCopyMerged", [this] { copyToClipboard(true); });
    command("miCutSelectionToClipboard", [this] { cutToClipboard(false); });
    command("miCutMerged", [this] { cutToClipboard(true); });
    for (const char* submenu : {"miFlipFrames", "miRotateFrames"})
        enableCommand(submenu);
    using TOperation = TTransformationOperationTriggered::TOperation;
    // Builds a handler from one turn expressed twice: the operation for a running transformation
    // and the mode for the project's frames. Both must mean the same turn. The transformation is
    // offered it first, and only if none runs are the frames flipped, under the busy panel.
    const auto flip = [this](TOperation operation, TFlipMode mode) {
        return [this, operation, mode] {
            if (CurrentProject != nullptr && !HandToTransformation(operation))
                runBusy([mode] { TProcessingUtil::flipFrames(*CurrentProject, mode); });
        };
    };
    const auto rotate = [this](TOperation operation, TRotationMode mode) {
        return [this, operation, mode] {
            if (CurrentProject != nullptr && !HandToTransformation(operation))
                runBusy([mode] { TProcessingUtil::rotateFrames(*CurrentProject, mode); });
        };
    };
    command("miFlipFramesHorizontal", flip(TTransformationOperationTriggered::opFlipX, fmHorizontal));
    command("miFlipFramesVertical", flip(TTransformationOperationTriggered::opFlipY, fmVertical));
    command("miRotateFrames90Ccw", rotate(TTransformationOperationTriggered::opRotate90Ccw, rm90));
    // The modes count counterclockwise, as rm90 for the counterclockwise command shows, so a
    // clockwise quarter turn is 360 - 90 = 270 degrees.
    command("miRotateFrames90Cw", rotate(TTransformationOperationTriggered::opRotate90Cw, rm270));
    command("miRotateFrames180", rotate(TTransformationOperationTriggered::opRotate180, rm180));

    command("miUndo", [] { TOperationUtil::executeStandardUndo(CurrentProject); });
    command("miRedo", [] { TOperationUtil::executeStandardRedo(CurrentProject); });
    command("miPasteToFloatingSelectionFromClipboard", [this] { pasteFromClipboard(false); });
    command("miPasteToNewLayersFromClipboard", [this] { pasteFromClipboard(true); });
    command("miCopyBrush", [this] { copyBrushToClipboard(); });
    command("miGetBrushfromClipboard", [this] { pasteClipboardToBrush(); });
    command("miEditGradients", [this] {
        // The slot may be empty, and calling an empty std::function throws.
        if (CurrentProject != nullptr && FDialogs.editGradients)
            FDialogs.editGradients();
    });
    command("miEmptyClipboard", [] {
        if (TFrameClipboard* clipboard = FrameClipboard(); clipboard != nullptr && CurrentProject != nullptr)
            clipboard->clear();
    });
    command("miFreeTransformSelection", [this] { activateTransformationTool(tlFourPointPixelTransformation); });
    command("miRotateSelection", [this] { activateTransformationTool(tlRotatePixels); });
    command("miScaleSelection", [this] { activateTransformationTool(tlScalePixels); });
    command("miSkewSelection", [this] { activateTransformationTool(tlSkewPixels); });
    command("miScrollFrameLeft", [this] { scrollFrames(TFramePlanes::smLeft); });
    command("miScrollFrameRight", [this] { scrollFrames(TFramePlanes::smRight); });
    command("miScrollFrameUp", [this] { scrollFrames(TFramePlanes::smUp); });
    command("miScrollFrameDown", [this] { scrollFrames(TFramePlanes::smDown); });
    for (const char* submenu : {"miTransformSelection", "miScrollFrame"})
        enableCommand(submenu);
    QMenu* edit = menu(QStringLiteral("miEdit"));
    QObject::connect(edit, &QMenu::aboutToShow, this, &TMainForm::showEditMenuStates);
    // The states are those of the moment the menu opens; the keys work again
    // once it closes, each command checking for itself.
    QObject::connect(edit, &QMenu::aboutToHide, this, [this] {
        // Without this check, closing the menu would enable entries while no project is open or
        // while the project entries are locked.
        if (CurrentProject == nullptr || projectSpecificMenuEntriesLocked())
            return;
        // A disabled QAction ignores its shortcut too. Undo greyed out at history position 0 would
        // otherwise stay dead to its key after the next undoable step.
        for (const char* name : {"miUndo", "miRedo"})
            menuAction(QString::fromLatin1(name))->setEnabled(true);
        for (const char* name : ClipboardItems)
            menuAction(QString::fromLatin1(name))->setEnabled(true);
    });
}

void TMainForm::showEditMenuStates()
{
    const TProject* project = CurrentProject;
    if (project == nullptr || projectSpecificMenuEntriesLocked())
        return;
    const bool clipboardFilled = ClipboardHoldsData();
    for (const char* name : ClipboardItems)
        menuAction(QString::fromLatin1(name))->setEnabled(clipboardFilled);
    const TOperationHistory* history = TOperationHistory::of(*project);
    // Position 0 is the state before the first undoable step, and the last entry has nothing after
    // it. With three entries, position 2 allows undo but not redo (2 < 2 fails), position 0 allows
    // redo only, and position 1 allows both. Without a history both are disabled.
    menuAction(QStringLiteral("miUndo"))->setEnabled(history != nullptr && history->getPosition() > 0);
    menuAction(QStringLiteral("miRedo"))
        ->setEnabled(history != nullptr && history->getPosition() < history->getCount() - 1);
}

void TMainForm::pasteFromClipboard(bool toNewLayers)
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // runPaste may return without calling this, and when it does call it, that happens before
    // runPaste returns.
    runPaste([project, toNewLayers] {
        TFrameClipboard* clipboard = FrameClipboard();
        // Tested inside the callback, because by then runPaste has dealt with a picture from
        // another program.
        if (!ClipboardHoldsData())
            return;
        // Comes before the step is built, so that the paste works on the project as the finished
        // tool leaves it.
        TProcessingUtil::finishAnyTooling(project, true);
        // A named local, so that it lives until the step has been appended; an unnamed temporary
        // would end on this very line.
        const TCombinedStepGuard closeStep(*project);
        const TRectangle visibleArea = VisibleProjectArea(*project);
        std::unique_ptr<TProcessedOperation> step;
        if (toNewLayers)
            step = TPasteToNewLayersOperation::execute(*project, *clipboard, visibleArea);
        else
            step = TPasteToFloatingSelectionOperation::execute(*project, *clipboard, visibleArea, false);
        // No step means there is nothing to announce and nothing to put into the history.
        if (step == nullptr)
            return;
        // The events must go out before the append below, which moves the step away and leaves
        // this pointer null.
        if (TAppEventQueue* queue = AppEventQueue())
            step->applyEvents(*queue, false);
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->append(std::move(step));
    });
}

// Own clipboard data is pasted directly. Another program's picture is first fetched and then
// pasted, both under the busy panel. The callback is skipped when there is no clipboard, when the
// picture is refused or when the fetch is cancelled, so callers must preset whatever result it
// delivers.
void TMainForm::runPaste(const std::function<void()>& paste)
{
    const TFrameClipboard* clipboard = FrameClipboard();
    if (clipboard == nullptr)
        return;
    // The debug log tells how the windows answered meanwhile.
    TAnswerWatch* watch = IsDebugLogEnabled() ? new TAnswerWatch(QStringLiteral("Paste"), this) : nullptr;
    // Declared outside the block below so that the message can wait until the progress job has
    // ended and the busy panel is down.
    QString refusal;
    {
        const TPasteProgress progress;
        if (clipboard->windowsClipboardHoldsOwnData()) {
            paste();
        } else {
            runBusy([&] {
                {
                    // The inner braces end this share before the next one begins. With the bar
                    // split at 30, a paste that is half done stands at 30 + 70 / 2 = 65 percent.
                    const TProgressShare fetching(0, FetchPercent);
                    refusal = clipboard->foreignImageRefusal();
                }
                const TProgressShare pasting(FetchPercent, 100);
                // A cancelled fetch ends quietly: the refusal stays empty, so neither the paste
                // nor an error message follows.
                if (refusal.isEmpty() && !clipboard->foreignImageCancelled())
                    paste();
            });
        }
    }
    if (watch != nullptr)
        watch->finish();
    if (!refusal.isEmpty())
        showError(refusal);
}

void TMainForm::copyBrushToClipboard()
{
    TFrameClipboard* clipboard = FrameClipboard();
    // The project is only required to be open; what gets copied are the brush's own frames.
    if (CurrentProject == nullptr || clipboard == nullptr || CurrentBitmapBrush == nullptr)
        return;
    const TBusyCursorScope hourglass;
    clipboard->copyFrames(*CurrentBitmapBrush);
}

void TMainForm::pasteClipboardToBrush()
{
    TProject* project = CurrentProject;
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (project == nullptr || brush == nullptr)
        return;
    bool pasted = false;
    // The copy the brush storage keeps of a redefined brush is made aside.
    std::unique_ptr<TBitmapBrush> copy;
    // The && keeps FrameClipboard() from being dereferenced when it is null. Capturing locals by
    // reference is fine because runPaste does not keep the callback, and pasted stays false if it
    // is never called.
    runPaste([brush, &pasted, &copy] { pasted = ClipboardHoldsData() && FrameClipboard()->pasteTo(*brush, &copy); });
    if (!pasted)
        return;
    const TFrame* brushFrame = brush->getCurrentFrame(fctIndexedColor);
    const TFrame* editedFrame = project->getSelectedFramePlane(fctIndexedColor);
    if (brushFrame == nullptr || editedFrame == nullptr
        || RgbTablesEqual(*brushFrame->getRgbTablePtr(), *editedFrame->getRgbTablePtr()))
        return;
    if (TAppEventQueue* queue = AppEventQueue()) {
        TNotificationDisplayEvent hint(nkInfo, GetText(QStringLiteral("STRING_CONST.hint.importBrushColors")),
                                       BrushColorsHintMs);
        hint.setRegId(QStringLiteral("importBrushColors"));
        queue->process(&hint, false);
        // The copy's ownership passes into the event, while the brush goes along as a plain
        // pointer and stays the current brush.
        TBrushRedefinitionEvent redefinition(brush, std::move(copy));
        queue->process(&redefinition, false);
    }
}

// The order of the checks matters: the silent ones come first, so choosing the tool that is
// already active does nothing, and the two complaining ones stop at the first failure, so the user
// gets one message at most.
void TMainForm::activateTransformationTool(TToolIdentifier tool)
{
    TProject* project = CurrentProject;
    TToolManager* manager = ToolManager();
    if (project == nullptr || manager == nullptr || ActiveToolId() == tool
        || !TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project)
        || !TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project))
        return;
    manager->setActiveTool(tool);
    // The manager falls back to another tool when this one cannot start.
    if (ActiveToolId() != tool)
        Notify(nkError, QStringLiteral("STRING_CONST.layerModification.error.nothingToDo"));
}

void TMainForm::scrollFrames(int32_t scrollMode)
{
    TProject* project = CurrentProject;
    if (project == nullptr || !TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project)
        || !TProcessingUtil::denyFunctionAndComplainIfPatternDrawingEnabled(project))
        return;
    // Placed after both checks, so that a refused scroll leaves a running tool alone.
    TProcessingUtil::cancelAnyTooling(project, true, false, false);
    const TCombinedStepGuard closeStep(*project);
    // Selected frames are scrolled together; with none selected the active frame stands in, so
    // with frame 4 active the list becomes just {4}.
    TIntegerArray frames = project->timeLine()->selection().getSelectionIndexes(false);
    if (frames.empty())
        frames.push_back(project->getActiveFrameIndex());
    // The mode travels as a plain int32_t and is cast back unchecked, so callers may pass only
    // TScrollMode values.
    TProcessingUtil::scrollFrames(*project, frames, static_cast<TFramePlanes::TScrollMode>(scrollMode));
}

// Runs the work before returning, so callers may hand in lambdas that capture locals by reference.
// FBusyWork is a count, not a flag: in a nested call it goes from 1 to 2 and back to 1, and
// reaches 0 only when the outer work ends. It changes before each call to showBusyPanel.
void TMainForm::runBusy(const std::function<void()>& work)
{
    ++FBusyWork;
    showBusyPanel(true);
    work();
    --FBusyWork;
    showBusyPanel(false);
}

void TMainForm::copyToClipboard(bool merged)
{
    TProject* project = CurrentProject;
    TFrameClipboard* clipboard = FrameClipboard();
    // The last operand does work of its own: it copies a running transformation's pixels and
    // answers true when that settled the command. It must stay last, so that nothing is copied
    // without a project or clipboard.
    if (project == nullptr || clipboard == nullptr || TToolUtils::copyCanvasTransformationToolDataToClipboard(merged))
        return;
    clipboard->copySelectedPixels(*project, merged, false);
}

void TMainForm::cutToClipboard(bool merged)
{
    TProject* project = CurrentProject;
    TFrameClipboard* clipboard = FrameClipboard();
    // Cutting changes pixels where copying does not, so both checks come before even the running
    // transformation may cut.
    if (project == nullptr || clipboard == nullptr || !TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project)
        || !TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project))
        return;
    if (TToolUtils::cutCanvasTransformationToolDataToClipboard(merged))
        return;
    const bool floating = project->floatingSelection() != nullptr && project->floatingSelection()->isActive();
    // An active floating selection skips this test. Otherwise at least one selected pixel layer
    // must be unlocked, layers inside selected groups included: with two selected and one locked
    // the count is 1 and the cut goes on, with both locked it is 0 and the error appears.
    if (!floating
        && project->layerStack()->getLayerCount(
               flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
               {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups})
               == 0) {
        Notify(nkError, QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked"));
        return;
    }
    // The last argument turns the copy into a cut. The canvas redraw is queued only if the call
    // reports success, and the queue takes ownership of the event.
    if (clipboard->copySelectedPixels(*project, merged, true))
        if (TAppEventQueue* queue = AppEventQueue())
            queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}
