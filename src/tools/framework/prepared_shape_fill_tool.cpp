/*
 * Lets the user aim a two-point fill. start() takes an area and a start point from another tool,
 * continueStroke() previews the fill towards the cursor, and endStroke() fixes the end point and
 * calls finish(), which draws once more, runs the caller's post-process function and returns to
 * the master tool. A non-empty FAffectedArea marks a prepared fill: previewing, finishing and
 * stopping test it, and reset() empties it. FModifiedArea records how far the last preview
 * reached, so that the next preview or a stop can restore those planes.
 */
#include "tools/framework/prepared_shape_fill_tool.h"

#include <cmath>
#include <limits>

#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_view_information.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_utils.h"

namespace {

const QString DirectionLineId = QStringLiteral("CANVAS_ELEMENT_DIRECTION_LINE");

void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Rounds down instead of cutting off the fraction, so a position just left of or above the canvas
// stays outside it: -0.5 gives -1, where a plain cast would give pixel 0.
TPoint Floored(const TFloatPoint& position)
{
    return TPoint{static_cast<int32_t>(std::floor(position.Fx)), static_cast<int32_t>(std::floor(position.Fy))};
}

// Null when the stack is absent, holds no element of this id or holds one of another type, so
// callers test the result before drawing.
TDirectionLineCanvasOverlay* DirectionLineOf(const TProject* project)
{
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    return stack != nullptr ? dynamic_cast<TDirectionLineCanvasOverlay*>(stack->findElement(DirectionLineId))
                            : nullptr;
}

// Start coordinate while no fill is prepared; the constructor and reset() both write it.
constexpr int32_t Unset = std::numeric_limits<int32_t>::max();

} // namespace

TPreparedShapeFillTool::TPreparedShapeFillTool(TDrawingFramework& drawingFramework) : TDrawTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));

    FEventSubscription.subscribe(IsActiveFrameOrLayerChange, [this](TAppEvent&) { onProjectChange(); });
    // FCapturedWindow is a plain pointer to a view this tool does not own. Without this notice a
    // view destroyed during a fill would leave it dangling, and releaseWindowCapture() would call
    // into it.
    FViewLifetimeTicket =
        TCanvasViewLifetime::subscribe([this](ICanvasViewInformation* view) { forgetDestroyedView(view); });
    FFillStartPosition = TPoint{Unset, Unset};
}

TPreparedShapeFillTool::~TPreparedShapeFillTool()
{
    // The callback captures this, so it must not outlive the tool.
    TCanvasViewLifetime::unsubscribe(FViewLifetimeTicket);
}

QString TPreparedShapeFillTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.preparedShapeFillTool.usage.hint"));
}

int32_t TPreparedShapeFillTool::getCursor() const
{
    const int32_t cursor = TDrawTool::getCursor();
    return cursor == crDefault ? FillCursor : cursor;
}

bool TPreparedShapeFillTool::isShortCutUsed(TShortCut shortCut) const
{
    return shortCut == ShortCut(VirtualKeySpace, {});
}

// --- Starting ----------------------------------------------------------------------------------

bool TPreparedShapeFillTool::start(const TRectangle& affectedArea, const TPoint& fillStartPosition,
                                   bool inverseOperation, ICanvasViewInformation* windowToCapture,
                                   bool revertOnFinish, TToolIdentifier masterTool,
                                   TPreparedShapeFillToolPostProcessFunction postProcessFunction,
                                   TPreparedShapeFillToolOriginatorResetFunction resetFunction)
{
    // Runs before the checks: an earlier preparation gets its own reset function called before the
    // new one is stored, and a refused start leaves the tool unprepared, with neither of the new
    // functions kept or called.
    reset();
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return false;
    TRectangle area = affectedArea;
    area.clip(project->getSizeAsRectangle());
    if (area.isEmpty())
        return false;
    FFillStartPosition = fillStartPosition;
    FAffectedArea = area;
    FInverseOperation = inverseOperation;
    FMasterToolId = masterTool;
    FPostProcessFunction = std::move(postProcessFunction);
    FResetFunction = std::move(resetFunction);
    FRevertOnFinish = revertOnFinish;
    // finish() draws and stores only while this differs from cdaNone.
    FInitialDrawAction = inverseOperation ? cdaBackground : cdaForeground;
    if (windowToCapture != nullptr) {
        windowToCapture->captureCursor();
        FCapturedWindow = windowToCapture;
    }
    return true;
}

// --- Preview -----------------------------------------------------------------------------------

void TPreparedShapeFillTool::applyFill(const TPoint& endPosition)
{
    TProject* project = getActiveProject();
    if (FAffectedArea.isEmpty() || project == nullptr || project->modificationMap() == nullptr)
        return;
    // Undo the previous preview with the copies its post-processing made
    // beyond the area; the map must survive for the next one.
    TRectangle previous = FAffectedArea;
    previous.include(FModifiedArea);
    project->restoreFramePlanes(previous);
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    const TShapeFillMode fillMode = settings != nullptr ? settings->fillMode : ftPaintMode;
    TToolUtils::applyShapeFill(*project, *project->modificationMap(), FAffectedArea, FFillStartPosition,
                               endPosition, drawingFramework().paintMode(), fillMode, FInverseOperation, false);
    // Can be larger than FAffectedArea, as the canvas processing may draw elsewhere too. Callers
    // read it after applyFill() to know what to repaint, so it has to be replaced on each run.
    FModifiedArea = processCanvasChanges(FAffectedArea, {cmpoPatternDrawing, cmpoTileMappingPreview});
}

void TPreparedShapeFillTool::showDirectionLine(const TFloatPoint& endPosition)
{
    // The half pixel puts the line's start in the middle of the start pixel: (10, 4) becomes
    // (10.5, 4.5). The end is not rounded, so the line follows the cursor smoothly.
    if (TDirectionLineCanvasOverlay* line = DirectionLineOf(getActiveProject()))
        line->showDirectionLine(TFloatPoint::from(FFillStartPosition.x + 0.5, FFillStartPosition.y + 0.5),
                                endPosition);
}

void TPreparedShapeFillTool::hideDirectionLine()
{
    if (TDirectionLineCanvasOverlay* line = DirectionLineOf(getActiveProject()))
        line->hideDirectionLine();
}

// --- Cursor flow -------------------------------------------------------------------------------

void TPreparedShapeFillTool::beginStroke(const TFloatPoint& projectPos)
{
    // Remembers the cursor and the start point as they are at the press; continueStroke() derives
    // the moved start point from this pair.
    if (IsKeyHeld(VirtualKeySpace)) {
        FDragStartPosition = projectPos;
        FFillStartPositionOnStartDrag =
            TFloatPoint::from(static_cast<double>(FFillStartPosition.x), static_cast<double>(FFillStartPosition.y));
    }
    drawingFramework().processPendingViewUpdates();
}

void TPreparedShapeFillTool::continueStroke(const TFloatPoint& projectPos)
{
    if (FAffectedArea.isEmpty())
        return;
    // Measured from the press, not from the previous move, so rounding errors don't add up. With
    // the start point at (10, 10), a press at (20.5, 20.5) and the cursor now at (23.2, 19.0), the
    // sum is (12.7, 8.5) and the start point becomes (12, 8).
    if (!FDragStartPosition.isEmpty())
        FFillStartPosition =
            Floored(TFloatPoint::from(FFillStartPositionOnStartDrag.Fx + (projectPos.Fx - FDragStartPosition.Fx),
                                      FFillStartPositionOnStartDrag.Fy + (projectPos.Fy - FDragStartPosition.Fy)));
    // Has to come before the view update, which uses the FModifiedArea set here.
    applyFill(Floored(projectPos));
    includeAreaForViewUpdate(FModifiedArea);
    showDirectionLine(projectPos);
    drawingFramework().processPendingViewUpdates();
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

void TPreparedShapeFillTool::endStroke(const TFloatPoint& projectPos)
{
    // Tests the stored position, not the key, so letting go of Space before the button still ends
    // only the drag.
    if (!FDragStartPosition.isEmpty()) {
        // Only the drag of the start point ends; the fill waits for the next click.
        FDragStartPosition = TFloatPoint::asEmpty();
        return;
    }
    FFillEndPosition = Floored(projectPos);
    finish();
}

// --- Ending ------------------------------------------------------------------------------------

void TPreparedShapeFillTool::finish()
{
    if (FInitialDrawAction != cdaNone && !FAffectedArea.isEmpty()) {
        releaseWindowCapture();
        hideDirectionLine();
        // Brings the preview and FModifiedArea up to the final end point; the revert in
        // postProcessAndStoreChanges() and the view update after it both use that area.
        applyFill(FFillEndPosition);
        postProcessAndStoreChanges();
        includeAreaForViewUpdate(FModifiedArea);
        // Comes after the post-process function, so a combined step still open is closed only once
        // the master has stored its fill.
        if (TProject* project = getActiveProject())
            if (TOperationHistory* history = TOperationHistory::of(*project))
                history->closeCombinedOperation();
        drawingFramework().processPendingViewUpdates();
        activateMasterTool();
    }
    // Also reached after the tool switch has already reset the tool. That does no harm, since the
    // reset function was cleared at its first call.
    reset();
}

void TPreparedShapeFillTool::postProcessAndStoreChanges()
{
    hideDirectionLine();
    // FModifiedArea is empty when no preview changed anything; the prepared area then stands in
    // for it.
    if (FRevertOnFinish)
        revertModified(FModifiedArea.isEmpty() ? FAffectedArea : FModifiedArea);
    if (!FPostProcessFunction)
        return;
    // While this is set, onProjectChange() ignores frame and layer changes, so one raised by the
    // master's own storing cannot stop the tool halfway.
    FPostProcessFunctionRunning = true;
    // A destructor clears the flag, so it also goes down when the function throws; left set, it
    // would make the tool deaf to later project changes.
    struct TRunningFlag
    {
        bool& flag;
        ~TRunningFlag() { flag = false; }
    } clearOnExit{FPostProcessFunctionRunning};
    FPostProcessFunction(FFillStartPosition, FFillEndPosition);
}

void TPreparedShapeFillTool::stop(bool toolSwitch)
{
    if (FActive && !FAffectedArea.isEmpty()) {
        releaseWindowCapture();
        // Joined because FModifiedArea is still empty before the first preview, while the preview
        // may also have reached beyond FAffectedArea.
        TRectangle area = FModifiedArea;
        area.include(FAffectedArea);
        revertModified(area);
        hideDirectionLine();
        drawingFramework().processPendingViewUpdates();
        // During a tool switch another tool is already on its way in, and activating the master
        // here would compete with it.
        if (!toolSwitch)
            activateMasterTool();
    }
    reset();
}

void TPreparedShapeFillTool::activateMasterTool()
{
    // The switch stops this tool once more: with the area forgotten that stop
    // reverts nothing (the master may have stored its fill there by now) and
    // only resets, while the manager already names the master as the tool to
    // activate.
    FAffectedArea = TRectangle::emptyRectangle();
    FModifiedArea = TRectangle::emptyRectangle();
    if (ToolManager() != nullptr)
        ToolManager()->setActiveTool(FMasterToolId);
}

void TPreparedShapeFillTool::reset()
{
    FFillStartPosition = TPoint{Unset, Unset};
    // Emptied before the reset function runs, so isPrepared() already answers false inside it.
    FAffectedArea = TRectangle::emptyRectangle();
    FPostProcessFunction = nullptr;
    if (FResetFunction) {
        // Called once: cleared before it runs, so a reset from inside it finds nothing.
        TPreparedShapeFillToolOriginatorResetFunction resetFunction = std::move(FResetFunction);
        // Needed despite the move: a moved-from std::function is left in an unspecified state and
        // might still test as set.
        FResetFunction = nullptr;
        resetFunction();
    }
    FModifiedArea = TRectangle::emptyRectangle();
    FDragStartPosition = TFloatPoint::asEmpty();
    FFillStartPositionOnStartDrag = TFloatPoint::asEmpty();
    FActiveDrawAction = cdaNone;
    FInitialDrawAction = cdaNone;
    releaseWindowCapture();
}

bool TPreparedShapeFillTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

// --- Helpers -----------------------------------------------------------------------------------

void TPreparedShapeFillTool::onProjectChange()
{
    if (!FActive || FPostProcessFunctionRunning || FAffectedArea.isEmpty())
        return;
    // Passes false because no tool switch is under way, so the master has to be activated from
    // here.
    stop(false);
    drawingFramework().processPendingViewUpdates();
}

void TPreparedShapeFillTool::releaseWindowCapture()
{
    // One ending can come through here several times, from finish() or stop() and then reset();
    // clearing the pointer makes the later calls do nothing.
    if (FCapturedWindow != nullptr) {
        FCapturedWindow->releaseCursorCapture();
        FCapturedWindow = nullptr;
    }
}

void TPreparedShapeFillTool::forgetDestroyedView(ICanvasViewInformation* view)
{
    // Only forgets the pointer. The view is going away, so its capture is not released through it.
    if (FCapturedWindow == view)
        FCapturedWindow = nullptr;
}
