/*
 * Works in two modes. During initial selection, strokes feed the rubber band held in
 * FBoundingRectangleDefinition; when a stroke ends on a non-empty area, enterExtendedMode() hands
 * that rectangle to the four-point handler, whose callbacks write handle moves back into the same
 * definition. Overlays, size reports and the final crop all read it through getCropArea(), so the
 * definition has to be updated before they run. reset() leads back to the first mode, and finish()
 * does the actual crop. App events bring in snap grid changes and undone or redone handle steps.
 */
#include "tools/set/crop_tool.h"

#include <memory>

#include "canvas/canvas_element_stack.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/focused_rectangle_canvas_overlay.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/operation_util.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_manager.h"

namespace {

// Ids under which the overlays are looked up in the project's element stack. When a lookup finds
// nothing, the overlay call is skipped without an error.
const QString FocusedRectangleId = QStringLiteral("CANVAS_ELEMENT_FOCUSED_RECTANGLE");
const QString SelectionCrossesId = QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES");

// Hands the event over to the queue; without a queue the event is destroyed unsent.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// -1, 0 or 1.
int Sign(double value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TCropTool::TCropTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework), FBoundingRectangleDefinition(*this),
      FFourPointTransformationHandler(std::make_unique<TFourPointTransformationHandler>(
          drawingFramework, TFourPointTransformationHandler::fptmResizeOnly))
{
    FRespectLayerVisibility = false;
    FRequiresLayerWithFrames = false;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsDoubleClick = false;
    FBoundingRectangleDefinition.setAutoEnlargeSnapGrid(true);
    FBoundingRectangleDefinition.reset();

    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setCornerSnapMode(TFourPointTransformationHandler::csmOnCornerMoveAndEdgeMove);
    // These callbacks may capture this because the tool owns the handler.
    handler.setOnCursorEnterHandle([this](THandleType) { onOptionsChanged(); });
    handler.setOnCursorLeaveHandle([](THandleType) {});
    handler.setOnCanvasCursorMove([this](const TFloatPoint& position) { sendHandleInformation(position); });
    handler.setOnOperationOptionsChanged([this]() { onOptionsChanged(); });
    // Both quads passed in are ignored: deriveAreaFromHandles() reads the handler's own
    // transformation() instead.
    handler.setOnTransformationChanged(
        [this](const TFourPointTransformation&, TFourPointTransformation&) { deriveAreaFromHandles(); });
    handler.setOnTransformationChangeFinalized(
        [this](const TFourPointTransformation& previous) { recordHandleStep(previous); });

    addCursorActionProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));

    // The first function filters, the second handles. A UI update is judged at once by its
    // elements, so the second cast is reached only by other event types.
    FEventSubscription.subscribe(
        [](const TAppEvent& event) {
            if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event))
                return update->elements().contains(ueSnapGridSettings) ||
                       update->elements().contains(ueSnapGridStateChanged);
            const auto* triggered = dynamic_cast<const TTransformationOperationTriggered*>(&event);
            return triggered != nullptr &&
                   triggered->operation() == TTransformationOperationTriggered::opTransformationModifiedSeparately;
        },
        [this](TAppEvent& event) { processAppEvent(event); });
}

TCropTool::~TCropTool() = default;

// --- Area and reports ------------------------------------------------------------------------

TRectangle TCropTool::getCropArea() const
{
    // Without a project there is nothing to clip against, so the result is empty even if a band
    // exists.
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return TRectangle::emptyRectangle();
    // The definition itself stays unclipped; only this copy is cut. A 30 by 30 band starting at
    // (90, 70) in a 100 by 80 project leaves a 10 by 10 area.
    TRectangle area = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    area.clip(project->getSizeAsRectangle());
    return area.isEmpty() ? TRectangle::emptyRectangle() : area;
}

// The definition must be updated first, because the report reads the new area back through
// getCropArea().
void TCropTool::updateArea(const TFloatPoint& start, const TFloatPoint& end)
{
    FBoundingRectangleDefinition.updateBoundingRectangle(start, end);
    sendAreaInformation(end);
}

void TCropTool::sendAreaInformation(const TFloatPoint& cursorPosition)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(cursorPosition, false));
    const TRectangle area = getCropArea();
    // An empty area is reported with events that carry no values, and the overlays are left as
    // they are.
    if (area.isEmpty()) {
        Send(std::make_unique<TObjectStartEndInfoEvent>());
        Send(std::make_unique<TObjectSizeInfoEvent>());
        return;
    }
    // Start and end come straight from the definition, without the clipping that the size below
    // has gone through.
    Send(std::make_unique<TObjectStartEndInfoEvent>(FBoundingRectangleDefinition.strokeStartPosition(),
                                                    FBoundingRectangleDefinition.strokeEndPosition()));
    Send(std::make_unique<TObjectSizeInfoEvent>(area));
    hideCrossDots();
    showFocusedArea(area);
}

// Counterpart of sendAreaInformation() for the handle phase: start, end and size all come from the
// clipped area, and no overlay is touched, since deriveAreaFromHandles() updates the focused area
// itself.
void TCropTool::sendHandleInformation(const TFloatPoint& cursorPosition)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(cursorPosition, false));
    const TRectangle area = getCropArea();
    if (area.isEmpty()) {
        Send(std::make_unique<TObjectSizeInfoEvent>());
        Send(std::make_unique<TObjectStartEndInfoEvent>());
        return;
    }
    Send(std::make_unique<TObjectSizeInfoEvent>(area.width, area.height));
    Send(std::make_unique<TObjectStartEndInfoEvent>(area));
}

void TCropTool::onOptionsChanged()
{
    Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, tlCrop));
    sendHandleInformation(FFourPointTransformationHandler->currentCursorPos());
}

// --- Overlays ----------------------------------------------------------------------------------

void TCropTool::showFocusedArea(const TRectangle& area)
{
    if (TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject()))
        if (auto* focused = stack->findElementAs<TFocusedRectangleCanvasOverlay>(FocusedRectangleId))
            focused->setFocusedArea(area);
}

void TCropTool::hideCrossDots()
{
    if (TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject()))
        if (auto* crosses = stack->findElementAs<TSelectionCrossCanvasOverlay>(SelectionCrossesId))
            crosses->hideCrossDots();
}

void TCropTool::showCrossDot(const TPoint& position)
{
    if (TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject()))
        if (auto* crosses = stack->findElementAs<TSelectionCrossCanvasOverlay>(SelectionCrossesId))
            crosses->showCrossDot(1, position);
}

void TCropTool::clearOverlays()
{
    hideCrossDots();
    showFocusedArea(TRectangle::emptyRectangle());
}

// --- Area selection ------------------------------------------------------------------------------

bool TCropTool::getAllowsTemporaryLayerMover() const
{
    // The temporary layer mover is offered only until the handles appear, and the base class can
    // still refuse it.
    return FModificationMode == mmInitialAreaSelection && TCanvasTool::getAllowsTemporaryLayerMover();
}

void TCropTool::beginStroke(const TFloatPoint& projectPos)
{
    // A press is treated like a move, so the change test in continueStroke() applies to it as
    // well.
    continueStroke(projectPos);
}

void TCropTool::continueStroke(const TFloatPoint& projectPos)
{
    // Once the handles are up they own the area; a pointer move must not overwrite it.
    if (FModificationMode == mmExtended)
        return;
    const bool buttonHeld = activeDrawAction() != cdaNone;
    const TFloatPoint& last = FLastAreaPosition;
    // Moves within the same pixel are dropped. The signs are compared too, so going from x = -0.4
    // to 0.4 counts as a change (-1 against 1) even if both give the same integer point. While a
    // button is held and the band is still empty, each move gets through.
    const bool changed = last.isEmpty() || last.intPoint(false) != projectPos.intPoint(false) ||
                         Sign(last.Fx) != Sign(projectPos.Fx) || Sign(last.Fy) != Sign(projectPos.Fy) ||
                         (FBoundingRectangleDefinition.topLeftAlignedRectangle().isEmpty() && buttonHeld);
    if (!changed)
        return;
    // Stored only for accepted moves, so the next comparison is against the last position that was
    // really processed.
    FLastAreaPosition = projectPos;
    updateArea(strokeStartPosition(), projectPos);
    const TRectangle area = getCropArea();
    if (area.isEmpty()) {
        // Hovering, or the first pixel of a drag.
        Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
        showCrossDot(projectPos.intPoint(false));
    } else {
        showFocusedArea(area);
        makePointVisible(projectPos);
    }
    drawingFramework().processPendingViewUpdates();
}

void TCropTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    // Releasing a button while the handles are up leaves the mode and the area alone.
    if (FModificationMode == mmInitialAreaSelection) {
        if (getCropArea().isEmpty()) {
            // Nothing to crop to: hovering starts afresh.
            reset();
        } else {
            hideCrossDots();
            enterExtendedMode();
            setInitialDrawAction(cdaNone);
        }
    }
    drawingFramework().processPendingViewUpdates();
}

// --- Extended mode ---------------------------------------------------------------------------------

void TCropTool::enterExtendedMode()
{
    TProject* project = getActiveProject();
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    // The mode is switched on the last line, so returning here leaves the tool in area selection.
    if (stack == nullptr)
        return;
    const TRectangle area = getCropArea();
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    // The handles start from the clipped area, not from the raw band, so a drag beyond the
    // project's border still puts them on the part that will be cropped.
    handler.setup(*stack, TFloatPoint::from(area.getTopLeft()), area.getSizeAsPoint(), area.getSizeAsPoint());
    handler.showCanvasElements();
    handler.enableElements();
    handler.refresh();
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        stack->bindElements(*view);
    // Opens the session that recordHandleStep() adds to; reset() closes it with end().
    FHandleSteps.begin(*project);
    // Set last on purpose: until now deriveAreaFromHandles() returns at once, so a callback fired
    // during the setup above cannot rewrite the area.
    FModificationMode = mmExtended;
}

void TCropTool::deriveAreaFromHandles()
{
    if (FModificationMode != mmExtended)
        return;
    const TFourPointTransformation& quad = FFourPointTransformationHandler->transformation();
    // After an undo or a snap grid change there may be no corner or edge handle in use. The
    // bottom-right corner then serves as the end and its opposite as the start.
    THandleType handle = FFourPointTransformationHandler->getActiveHandle();
    if (!TFourPointTransformation::isCornerHandle(handle) && !TFourPointTransformation::isEdgeHandle(handle))
        handle = hetBottomRight;
    // An edge handle names no corner, so its clockwise neighbour stands in. With the corner
    // opposite to that one, the pair still spans the whole rectangle.
    if (TFourPointTransformation::isEdgeHandle(handle))
        handle = TFourPointTransformation::getCwCornerHandle(handle);
    FBoundingRectangleDefinition.updateBoundingRectangle(
        quad.getPosition(TFourPointTransformation::getOppositeHandle(handle)), quad.getPosition(handle));
    // Runs after the update above because getCropArea() reads the definition just changed.
    showFocusedArea(getCropArea());
    sendHandleInformation(FFourPointTransformationHandler->currentCursorPos());
}

void TCropTool::recordHandleStep(const TFourPointTransformation& previous)
{
    // Pairs the handler's current quad with the one from before the move, so a step knows both
    // ends of the change.
    FHandleSteps.record(getActiveProject(), FFourPointTransformationHandler->transformation(), previous);
}

void TCropTool::processAppEvent(TAppEvent& event)
{
    // Before the handles are up only UI updates count, and a triggered handle step is ignored as
    // there is no quad to refresh. An inactive tool ignores both.
    if (!active() || FModificationMode != mmExtended) {
        if (active() && dynamic_cast<TUiUpdateEvent*>(&event) != nullptr) {
            refreshOperation();
            drawingFramework().processPendingViewUpdates();
        }
        return;
    }
    if (dynamic_cast<TTransformationOperationTriggered*>(&event) != nullptr) {
        // An undone or redone handle step changed the quad behind the handles.
        FFourPointTransformationHandler->updateTransformation();
        FFourPointTransformationHandler->refresh();
        // Comes last, since the area is read from the quad the handler has just taken over.
        deriveAreaFromHandles();
    } else {
        deriveAreaFromHandles();
        refreshOperation();
    }
    drawingFramework().processPendingViewUpdates();
}

// --- Life cycle --------------------------------------------------------------------------------------

void TCropTool::postProcessAndStoreChanges()
{
    // No change is stored here; saving for undo and cropping both happen in finish().
    reset();
}

void TCropTool::reset()
{
    TCanvasTool::reset();
    TProject* project = getActiveProject();
    if (project != nullptr)
        clearOverlays();
    // Has to be tested before FModificationMode is set back below, otherwise the handles would
    // never be torn down.
    if (FModificationMode == mmExtended)
        FFourPointTransformationHandler->tearDown();
    FBoundingRectangleDefinition.reset();
    FModificationMode = mmInitialAreaSelection;
    FLastAreaPosition = TFloatPoint::asEmpty();
    FHandleSteps.end(project);
    // Cleared a second time so that nothing shown during the teardown stays on the canvas.
    if (project != nullptr)
        clearOverlays();
}

bool TCropTool::prepare()
{
    // The reset runs even if the base class reports failure; the caller still gets the base
    // class's result.
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

void TCropTool::stop(bool /*toolSwitch*/)
{
    if (getActiveProject() != nullptr) {
        clearOverlays();
        drawingFramework().processPendingViewUpdates();
    }
    reset();
}

void TCropTool::finish()
{
    TProject* project = getActiveProject();
    // Without handles there is nothing to confirm: the project stays untouched and the tool stays
    // selected.
    if (FModificationMode != mmExtended || project == nullptr) {
        drawingFramework().processPendingViewUpdates();
        return;
    }
    // Taken before the crop, because getCropArea() clips against the project's size, which the
    // crop changes.
    const TRectangle area = getCropArea();
    FFourPointTransformationHandler->hideCanvasElements();
    // Must come before crop(), so that the undo step holds the uncropped project.
    TOperationUtil::saveResize(*project, false);
    project->crop(area);
    if (TAppEventQueue* queue = AppEventQueue()) {
        // This event lives on the stack and is passed by pointer, unlike those in Send(), so the
        // queue has to be done with it when process() returns.
        TUiUpdateEvent event(TUiUpdateElementsSet{ueAllProjectElements});
        queue->process(&event, false);
    }
    // Read again after the crop, so the views are centred on the new size rather than the old one.
    const TRectangle projectArea = project->getSizeAsRectangle();
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        view->centerDrawingArea(projectArea.getCenter());
    drawingFramework().repositionViews(projectArea, true);
    // Handles and handle steps are gone before another tool takes over.
    reset();
    drawingFramework().processPendingViewUpdates();
    if (TToolManager* manager = ToolManager())
        manager->gotoPreviousTool();
}

void TCropTool::preselectMinArea()
{
    // Drops any earlier band or handles before the new area is computed.
    prepare();
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    TIntegerArray frames;
    // Frame numbers count from 1, and numbers outside the project are skipped: with 10 frames, a
    // selection of 0, 3 and 12 yields just 3.
    for (int32_t frame : project->timeLine()->selection().getSelectionIndexes(false))
        if (frame >= 1 && frame <= project->getFrameCount())
            frames.push_back(frame);
    const TProjectLayerStack& layers = *project->layerStack();
    // A single selected layer widens the search to the visible layers. With none, or with two or
    // more, the selected layers are searched.
    const TFrameLayerSelection selection = layers.getLayerCount(flsSelected, {}, {}) == 1 ? flsVisible : flsSelected;
    const TRectangle area = layers.findMinOpaqueArea(selection, frames);
    // Nothing opaque was found: the tool stays in area selection, as prepare() left it.
    if (area.isEmpty())
        return;
    const TFloatPoint topLeft = TFloatPoint::from(area.getTopLeft());
    const TFloatPoint bottomRight = TFloatPoint::from(area.getBottomRight());
    updateArea(topLeft, bottomRight);
    // The definition is filled again from its reset state, so enterExtendedMode() below reads an
    // area built from these two corners alone.
    FBoundingRectangleDefinition.reset();
    FBoundingRectangleDefinition.updateBoundingRectangle(topLeft, bottomRight);
    enterExtendedMode();
    drawingFramework().processPendingViewUpdates();
}

// --- Keys, hint, cursor ----------------------------------------------------------------------------

bool TCropTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    bool handled = false;
    if (FModificationMode == mmExtended)
        handled = FFourPointTransformationHandler->processKeyToggle(key, extraKeys, down);
    // The cancel and finish keys are checked even if the handler has already used the key.
    // Swapping the operands would skip that check through short-circuiting.
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down) || handled;
}

bool TCropTool::isShortCutUsed(TShortCut shortCut) const
{
    // Shortcuts are claimed only while the handles are up.
    return FModificationMode == mmExtended && FFourPointTransformationHandler->isShortCutUsed(shortCut);
}

QString TCropTool::getHint() const
{
    if (FModificationMode != mmExtended)
        return GetText(QStringLiteral("STRING_CONST.tool.crop.usage.hint"));
    return TransformStepHint(*FFourPointTransformationHandler,
                             QStringLiteral("STRING_CONST.tool.crop.transform.usage.hint"));
}

int32_t TCropTool::getCursor() const
{
    if (FModificationMode == mmExtended && canApplyOperation())
        return FFourPointTransformationHandler->getCursor();
    return CropCursor;
}

void TCropTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    // Only the dots that follow the pointer are hidden; the focused area stays visible.
    if (getActiveProject() != nullptr)
        hideCrossDots();
}
