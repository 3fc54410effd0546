/*
 * Draws shapes fitted into a rectangle that is dragged on the canvas, with an optional transform
 * step in which handles resize and rotate the result. While dragging, continueStroke turns cursor
 * moves into a new rectangle and a new preview; finish then either completes the shape or enters
 * the transform step, where handler callbacks and application events cause the redraws. Both steps
 * follow one cycle: take back the pixels of the last preview, render the shape with its symmetric
 * or stereo copies, run the canvas processing, then update the views. FModificationMode holds the
 * current step and so decides whether size, centre and angle come from the dragged rectangle or
 * from the handler's quad. Only reset leads back to the drag step.
 */
#include "tools/framework/filled_bounding_rectangle_shape_tool.h"

#include <cmath>
#include <limits>

#include "base/boolean_map.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history_event.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/four_point_transformation_operation.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/modification_map_union.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/project_canvas_elements.h"

namespace {

constexpr uint16_t ShiftKey = 16;
constexpr uint16_t ControlKey = 17;

const QString SelectionCrossesId = QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES");
const QString DirectionLineId = QStringLiteral("CANVAS_ELEMENT_DIRECTION_LINE");

void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Each comparison counts as 0 or 1, so -2.5 gives 0 - 1 = -1, zero gives 0 and 3.2 gives 1.
int Sign(double value)
{
    return (value > 0) - (value < 0);
}

// Orientation points are unset (at the largest coordinates) during a preview.
TPoint Shifted(const TPoint& point, int32_t dx)
{
    // Adding a positive shift to the largest int32_t would overflow, and any other shift would
    // make the point look set. Testing x alone is enough to pass an unset point through unchanged.
    if (point.x == std::numeric_limits<int32_t>::max())
        return point;
    return TPoint{point.x + dx, point.y};
}

// Used by continueStroke and redrawPreview alike, so the preview is processed the same way in both
// steps.
TCanvasModificationProcessingOptions PreviewOptions()
{
    return {cmpoRestorByPixelSelection, cmpoPatternDrawing, cmpoSimpleStereoDrawing, cmpoTileMappingPreview};
}

// Settings whose change redraws the shape of the transform step.
bool IsFillSettingsUpdate(const TUiUpdateEvent& update)
{
    // One matching element is enough. ueBeforePaintModeSettingUpdate is left out on purpose of the
    // flow: processAppEvent answers it by reverting the preview, and the redraw follows with
    // uePaintModeSettingUpdate.
    const TUiUpdateElementsSet elements = update.elements();
    return elements.contains(uePaintModeSettingUpdate) || elements.contains(ueDrawingTransparencyUpdate) ||
           elements.contains(ueFillSettings) || elements.contains(ueSymmetrySettings) ||
           elements.contains(ueSnapGridSettings);
}

} // namespace

TFilledBoundingRectangleShapeTool::TFilledBoundingRectangleShapeTool(TDrawingFramework& drawingFramework,
                                                                     TFilledShapeToolMode mode)
    : TFilledShapeTool(drawingFramework, mode), FBoundingRectangleDefinition(*this),
      FFourPointTransformationHandler(std::make_unique<TFourPointTransformationHandler>(
          drawingFramework, TFourPointTransformationHandler::fptmOrthogonalResizeAndCenteredRotateOnly))
{
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setEnableEdgeLines(false);
    handler.setOnCursorEnterHandle([this](THandleType) { onOptionsChanged(); });
    handler.setOnCursorLeaveHandle([](THandleType) {});
    handler.setOnOperationOptionsChanged([this]() { onOptionsChanged(); });
    handler.setOnCanvasCursorMove([this](const TFloatPoint& position) { sendShapeInfo(position); });
    handler.setOnTransformationChanged([this](const TFourPointTransformation&, TFourPointTransformation&) {
        // Changes reported outside the transform step must not draw. enterTransformStep sets
        // mmExtended before it calls setup, so a change reported from setup onwards passes this
        // check.
        if (FModificationMode != mmExtended)
            return;
        applyShapeDimensions();
        redrawPreview();
        // Comes after the redraw because the report includes the bounding rectangle of the shape,
        // which has to be the one just drawn.
        sendShapeInfo(FFourPointTransformationHandler->currentCursorPos());
    });
    handler.setOnTransformationChangeFinalized(
        [this](const TFourPointTransformation& previous) { recordHandleStep(previous); });

    addCursorActionProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));

    // The filter keeps events away from the tool during the drag step, so processAppEvent can rely
    // on an active tool with a running transform step.
    FEventSubscription.subscribe([this](const TAppEvent&) { return active() && FModificationMode == mmExtended; },
                                 [this](TAppEvent& event) { processAppEvent(event); });
}

TFilledBoundingRectangleShapeTool::~TFilledBoundingRectangleShapeTool() = default;

// --- Geometry ------------------------------------------------------------------------------

int32_t TFilledBoundingRectangleShapeTool::shapeWidth() const
{
    // The flag selects the source: the handler's quad in the transform step, the dragged rectangle
    // before it. shapeHeight and rotationCenter pass the same flag, so the three values describe
    // the same step.
    return ShapeWidth(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                      FFourPointTransformationHandler->transformation());
}

int32_t TFilledBoundingRectangleShapeTool::shapeHeight() const
{
    return ShapeHeight(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                       FFourPointTransformationHandler->transformation());
}

TFloatPoint TFilledBoundingRectangleShapeTool::rotationCenter() const
{
    return ShapeCenter(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                       FFourPointTransformationHandler->transformation());
}

TFloatPoint TFilledBoundingRectangleShapeTool::rotationTarget() const
{
    // The target is the middle of the right side; the line from the centre to it gives the shape's
    // angle. For a rectangle at left 10, top 20 with width 5 and height 4 it is (10 + 5 - 1, 20 +
    // 4 / 2) = (14, 22).
    TFloatPoint target;
    if (FModificationMode == mmExtended) {
        target = FFourPointTransformationHandler->transformation().getPosition(hetRightCenter);
    } else {
        const TRectangle& band = FBoundingRectangleDefinition.topLeftAlignedRectangle();
        target = TFloatPoint::from(band.left + band.width - 1.0, band.top + band.height / 2.0);
    }
    const TFloatPoint center = rotationCenter();
    // Two coinciding points have no direction. Moving the target one unit to the right gives
    // shapeAngle a horizontal line to measure.
    if (target.equals(center, 1e-6))
        target.Fx += 1.0;
    return target;
}

double TFilledBoundingRectangleShapeTool::shapeAngle() const
{
    // The cast rounds to single precision before the value is widened to double again, so
    // differences beyond about seven digits disappear.
    return static_cast<float>(TFloatPointMath::getAngle(rotationCenter(), rotationTarget()));
}

// --- Rendering -----------------------------------------------------------------------------

TRectangle TFilledBoundingRectangleShapeTool::drawShape(TFilledShape& shape)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return TRectangle::emptyRectangle();
    // The preparation has to precede the check, since the bounding rectangle is tested and
    // returned in its prepared state.
    prepareFilledShapeDrawing(shape);
    if (shape.boundingRectangle().isEmpty())
        return TRectangle::emptyRectangle();
    if (modifiesPixelSelection()) {
        if (TBooleanMap* selection = project->pixelSelection()->map())
            shape.drawSelection(*selection);
    } else if (TFrame* colorFrame = project->getSelectedFramePlane(fctIndexedColor)) {
        // Stays null when the project has no alpha enabled; draw then gets the colour frame alone.
        TFrame* alphaFrame = project->isAlphaEnabled() ? project->getSelectedFramePlane(fctAlpha) : nullptr;
        shape.draw(*colorFrame, alphaFrame);
    }
    return shape.boundingRectangle();
}

TRectangle TFilledBoundingRectangleShapeTool::renderShape(TRenderMode mode)
{
    TRectangle area = TRectangle::emptyRectangle();
    if (FFilledShape == nullptr)
        return area;
    // Sizes FFilledShape first, because the copies below are derived from it even when the shape
    // itself is not drawn (rmCopies).
    applyShapeDimensions();
    if (mode != rmCopies)
        area.include(drawShape(*FFilledShape));
    if (mode == rmCopies || mode == rmBoth) {
        const TProject* project = getActiveProject();
        // Symmetry takes precedence: with symmetry and stereo smart copy both enabled, only the
        // symmetric copies are drawn.
        if (project != nullptr && project->symmetry() != nullptr && project->symmetry()->enabled())
            area.include(renderSymmetricCopies());
        else if (project != nullptr && project->isStereoDrawingSmartCopyEnabled() && supportsSmartCopy())
            area.include(renderStereoCopy());
    }
    return area;
}

TRectangle TFilledBoundingRectangleShapeTool::renderSymmetricCopies()
{
    // The caller has already checked that the project and its symmetry exist; both are
    // dereferenced here without another test.
    TRectangle area = TRectangle::emptyRectangle();
    TProject* project = getActiveProject();
    TBooleanMap* modificationMap = project->modificationMap();
    if (modificationMap == nullptr)
        return area;
    TModificationMapUnion united(*modificationMap);
    if (!united.valid())
        return area;
    const std::unique_ptr<TSymmetry> starts = createSymmetryFor(TFloatPoint::from(FFillOrientationStart));
    const std::unique_ptr<TSymmetry> ends = createSymmetryFor(TFloatPoint::from(FFillOrientationEnd));
    const TFilledShapeList copies = FFilledShape->createSymmetricShapes(*project->symmetry());
    // Starts at 1 because entry 0 stands for the shape that renderShape draws itself. With four
    // entries, copies 1, 2 and 3 are drawn, each with the orientation points of the same index.
    for (size_t i = 1; i < copies.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        area.include(united.addCopy([&]() {
            // All copies share the one fill handler, so the direction must be set right before
            // each copy is drawn; otherwise it would be filled along the direction of the previous
            // one.
            FFillHandler->setDirection(starts->getPoint(index).intPoint(false),
                                       ends->getPoint(index).intPoint(false));
            return drawShape(*copies[i]);
        }));
    }
    united.finish();
    // Puts the shape's own direction back; without this, the next drawing would inherit that of
    // the last copy.
    FFillHandler->setDirection(FFillOrientationStart, FFillOrientationEnd);
    return area;
}

TRectangle TFilledBoundingRectangleShapeTool::renderStereoCopy()
{
    TRectangle area = TRectangle::emptyRectangle();
    TProject* project = getActiveProject();
    TBooleanMap* modificationMap = project->modificationMap();
    if (modificationMap == nullptr)
        return area;
    TModificationMapUnion united(*modificationMap);
    if (!united.valid())
        return area;
    // The copy moves horizontally only. With a shift of 6, an orientation start at (20, 8) becomes
    // (26, 8), while an unset point stays unset.
    const TPoint shift{project->stereoDrawProcessor()->getXShift(), 0};
    const std::unique_ptr<TFilledShape> copy = FFilledShape->createShiftedShape(shift);
    area = united.addCopy([&]() {
        FFillHandler->setDirection(Shifted(FFillOrientationStart, shift.x), Shifted(FFillOrientationEnd, shift.x));
        return drawShape(*copy);
    });
    united.finish();
    FFillHandler->setDirection(FFillOrientationStart, FFillOrientationEnd);
    return area;
}

void TFilledBoundingRectangleShapeTool::redrawPreview()
{
    // The old preview has to go before the new one is rendered, or pixels outside the new shape
    // would remain on the canvas.
    revertAllModified();
    clearModifiedArea();
    const TRectangle rendered = renderShape(rmBoth);
    // The area returned by the processing is recorded and updated, not the rendered one, so
    // changes made by the processing itself are covered too.
    FModifiedArea.include(processCanvasChanges(rendered, PreviewOptions()));
    includeAreaForViewUpdate(FModifiedArea);
    drawingFramework().processPendingViewUpdates();
}

// --- Reports and overlays --------------------------------------------------------------------

void TFilledBoundingRectangleShapeTool::sendShapeInfo(const TFloatPoint& cursorPosition)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(cursorPosition, false));
    // Size and angle follow the current step through the geometry methods above, while the start
    // and end report needs an existing shape and is skipped without one.
    Send(std::make_unique<TObjectSizeInfoEvent>(shapeWidth(), shapeHeight(), shapeAngle()));
    if (FFilledShape != nullptr)
        Send(std::make_unique<TObjectStartEndInfoEvent>(FFilledShape->boundingRectangle()));
}

void TFilledBoundingRectangleShapeTool::onOptionsChanged()
{
    Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
    sendShapeInfo(FFourPointTransformationHandler->currentCursorPos());
}

void TFilledBoundingRectangleShapeTool::hideOverlays()
{
    // Without a project or stack there is nothing to hide, and each overlay is skipped when its id
    // is not found, so callers need no checks of their own.
    TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject());
    if (stack == nullptr)
        return;
    if (auto* crosses = stack->findElementAs<TSelectionCrossCanvasOverlay>(SelectionCrossesId))
        crosses->hideCrossDots();
    if (auto* line = stack->findElementAs<TDirectionLineCanvasOverlay>(DirectionLineId))
        line->hideDirectionLine();
}

void TFilledBoundingRectangleShapeTool::showCrossDot(const TPoint& position)
{
    if (TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject()))
        if (auto* crosses = stack->findElementAs<TSelectionCrossCanvasOverlay>(SelectionCrossesId))
            crosses->showCrossDot(1, position);
}

// --- Dragging ------------------------------------------------------------------------------

bool TFilledBoundingRectangleShapeTool::getAllowsTemporaryPipette() const
{
    // Temporary tools may step in only before a drag begins: not while a draw action is active and
    // not during the transform step, where the preview is still on the canvas. The inherited rule
    // must agree as well.
    return FModificationMode == mmInitialAreaSelection && activeDrawAction() == cdaNone &&
           TFilledShapeTool::getAllowsTemporaryPipette();
}

bool TFilledBoundingRectangleShapeTool::getAllowsTemporaryLayerMover() const
{
    return FModificationMode == mmInitialAreaSelection && activeDrawAction() == cdaNone &&
           TFilledShapeTool::getAllowsTemporaryLayerMover();
}

void TFilledBoundingRectangleShapeTool::beginStroke(const TFloatPoint& projectPos)
{
    // Presses during the transform step belong to the handles.
    if (FModificationMode == mmExtended || !canApplyOperation())
        return;
    TFilledShapeTool::beginStroke(projectPos);
    // Handles the press position like a move. With FStartWithSinglePixel set this can show a shape
    // at once; otherwise continueStroke waits until the cursor reaches another pixel.
    continueStroke(projectPos);
}

void TFilledBoundingRectangleShapeTool::continueStroke(const TFloatPoint& projectPos)
{
    const bool drawing = activeDrawAction() != cdaNone;
    const TFloatPoint& last = FLastCursorPosition;
    // Moves within one pixel are skipped to save a redraw. The sign tests catch a step across
    // zero, such as 0.4 to -0.4, even if both convert to the same whole number. The last condition
    // lets a press through when the cursor was already known at that pixel but no rectangle exists
    // yet.
    const bool changed = last.isEmpty() || last.intPoint(false) != projectPos.intPoint(false) ||
                         Sign(last.Fx) != Sign(projectPos.Fx) || Sign(last.Fy) != Sign(projectPos.Fy) ||
                         (drawing && FBoundingRectangleDefinition.isEmpty());
    if (!changed)
        return;
    FLastCursorPosition = projectPos;
    // Nothing is drawn until the cursor has left the start pixel once. After a move from (5, 5) to
    // (6, 5) the flag stays set, so returning to (5, 5) still updates the rectangle. reset clears
    // the flag for the next stroke.
    if (drawing && !FStartWithSinglePixel && !FInitialStrokeBeyondSinglePixelDone) {
        if (projectPos.intPoint(false) == strokeStartPosition().intPoint(false))
            return;
        FInitialStrokeBeyondSinglePixelDone = true;
    }

    if (FModificationMode == mmInitialAreaSelection) {
        if (drawing) {
            // Both modes are handed over on every update, before the rectangle is computed, so a
            // key pressed or released in the middle of a drag takes effect.
            FBoundingRectangleDefinition.setSquareMode(FSquareMode);
            FBoundingRectangleDefinition.setCenteredMode(FCenteredMode);
            FBoundingRectangleDefinition.updateBoundingRectangle(strokeStartPosition(), projectPos);
        }
        Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
        if (FBoundingRectangleDefinition.isEmpty()) {
            Send(std::make_unique<TObjectStartEndInfoEvent>());
            Send(std::make_unique<TObjectSizeInfoEvent>());
        } else {
            Send(std::make_unique<TObjectStartEndInfoEvent>(FBoundingRectangleDefinition.strokeStartPosition(),
                                                            FBoundingRectangleDefinition.strokeEndPosition()));
            Send(std::make_unique<TObjectSizeInfoEvent>(FBoundingRectangleDefinition.topLeftAlignedRectangle()));
        }
    }

    revertAllModified();
    clearModifiedArea();
    // Only the drag step can have an empty rectangle here. The previous preview is already
    // reverted at this point, so an empty rectangle leaves the canvas without a shape.
    const bool bandEmpty = FModificationMode == mmInitialAreaSelection &&
                           FBoundingRectangleDefinition.topLeftAlignedRectangle().isEmpty();
    if (!bandEmpty) {
        const TRectangle rendered = renderShape(rmBoth);
        FModifiedArea.include(processCanvasChanges(rendered, PreviewOptions()));
        makePointVisible(projectPos);
        Send(std::make_unique<TObjectSizeInfoEvent>(shapeWidth(), shapeHeight()));
        includeAreaForViewUpdate(FModifiedArea);
    }
    if (FModificationMode == mmInitialAreaSelection)
        showCrossDot(projectPos.intPoint(false));
    // Needed even when nothing was rendered, since the revert and the moved cross dot may also
    // have changed what the views show.
    drawingFramework().processPendingViewUpdates();
}

void TFilledBoundingRectangleShapeTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    // Releasing the button ends the drag step only; in the transform step the shape stays open for
    // further handle changes.
    if (FModificationMode != mmExtended)
        finish();
}

// --- Transform step --------------------------------------------------------------------------

void TFilledBoundingRectangleShapeTool::enterTransformStep()
{
    TProject* project = getActiveProject();
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    // Leaves the mode untouched, so the tool remains in the drag step when there is no stack to
    // hold the handles.
    if (stack == nullptr)
        return;
    hideOverlays();
    FHandleSteps.begin(*project);
    // Must be set before the handler is set up, because the handler's callbacks ignore changes in
    // the other mode.
    FModificationMode = mmExtended;

    const TRectangle band = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setup(*stack, TFloatPoint::from(band.getTopLeft()), band.getSizeAsPoint(), band.getSizeAsPoint());
    TFourPointTransformation& quad = handler.transformation();
    // Every corner moves by the same amount, for example (10, 20) to (10.1, 20.1), so the size and
    // angle of the quad do not change.
    for (THandleType corner : {hetTopLeft, hetTopRight, hetBottomRight, hetBottomLeft}) {
        const TFloatPoint at = quad.getPosition(corner);
        quad.setPosition(corner, TFloatPoint::from(at.Fx + 0.1, at.Fy + 0.1));
    }
    // Has to follow the loop, which sets the corners only; rotationTarget reads hetRightCenter,
    // one of the remaining handles.
    quad.updateExtraHandles();
    handler.showCanvasElements();
    handler.enableElements();
    handler.refresh();
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        stack->bindElements(*view);
    drawingFramework().processPendingViewUpdates();
}

void TFilledBoundingRectangleShapeTool::recordHandleStep(const TFourPointTransformation& previous)
{
    // Called when a handle change is finalized, not for the changes in between, which only redraw.
    // Each finalized change is recorded with the transformation before and after it.
    if (FModificationMode == mmExtended)
        FHandleSteps.record(getActiveProject(), FFourPointTransformationHandler->transformation(), previous);
}

void TFilledBoundingRectangleShapeTool::processAppEvent(TAppEvent& event)
{
    if (auto* historyEvent = dynamic_cast<TOperationHistoryEvent*>(&event)) {
        // FHandleSteps decides whether the history operation may run while handles are open; if
        // not, the event is marked as aborted. Neither outcome redraws the preview here.
        if (FHandleSteps.blocksUndo(getActiveProject(), *historyEvent))
            historyEvent->setAbortOperation(true);
        return;
    }
    if (auto* triggered = dynamic_cast<TTransformationOperationTriggered*>(&event)) {
        if (triggered->operation() == TTransformationOperationTriggered::opTransformationModifiedSeparately) {
            // The handler updates first and fires afterwards, so whoever receives the change event
            // sees the updated transformation. Other operations of this event are ignored.
            FFourPointTransformationHandler->updateTransformation();
            FFourPointTransformationHandler->fireChangeEvent();
        }
        return;
    }
    bool redraw = false;
    if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        // The preview drawn with the old paint mode is taken back before the mode changes.
        if (update->elements().contains(ueBeforePaintModeSettingUpdate)) {
            revertAllModified();
            includeAreaForViewUpdate(FModifiedArea);
        }
        redraw = IsFillSettingsUpdate(*update);
    } else if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr) {
        redraw = true;
    } else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
        const TProjectEventElementsSet elements = projectEvent->elements();
        // The preview lives in the selected frame itself, so it must be reverted while the old
        // frame and layer are still selected; later the revert would come too late for them. Once
        // the switch is done, the shape is drawn again on the new target.
        if (elements.contains(peBeforeActiveFrameChange) || elements.contains(peBeforeActiveLayerChange)) {
            revertAllModified();
            drawingFramework().processPendingViewUpdates();
        }
        if (elements.contains(peActiveFrameChanged) || elements.contains(peActiveLayerChanged))
            redrawPreview();
        return;
    }
    if (!redraw)
        return;
    revertAllModified();
    // The initial draw action is asked because the button that began the stroke decides between
    // foreground and background, and it may have been released long before the transform step
    // ends.
    setupFillHandler(getFillPaintMode(), proposedFillMode(), initialDrawAction() == cdaBackground, true);
    if (FFilledShape != nullptr)
        FFilledShape->reset();
    redrawPreview();
}

void TFilledBoundingRectangleShapeTool::refreshOperation()
{
    if (FModificationMode == mmExtended) {
        applyShapeDimensions();
        redrawPreview();
        return;
    }
    if (FFilledShape != nullptr)
        FFilledShape->reset();
    // Replays the last cursor position with the new settings. The stored position is emptied
    // first, since continueStroke would otherwise see no change and return. Without an active draw
    // action it stays empty, so the next move counts as a change.
    const TFloatPoint last = FLastCursorPosition;
    FLastCursorPosition = TFloatPoint::asEmpty();
    if (!last.isEmpty() && activeDrawAction() != cdaNone)
        continueStroke(last);
}

// --- Life cycle ----------------------------------------------------------------------------

void TFilledBoundingRectangleShapeTool::finish()
{
    // No stroke was started, so there is no shape to complete.
    if (initialDrawAction() == cdaNone) {
        reset();
        return;
    }
    // With extended editing, finish runs twice for one shape: the first call, at the end of the
    // drag, enters the transform step, and a later one arrives here and completes the shape around
    // its centre, converted to whole pixels.
    if (FModificationMode == mmExtended) {
        FFourPointTransformationHandler->hideCanvasElements();
        const TFloatPoint orientation = TFloatPoint::from(rotationCenter().intPoint(false));
        completeShape(orientation);
    } else if (canApplyOperation()) {
        hideOverlays();
        // An empty rectangle is stopped instead of completed, as it has no shape to apply.
        if (isExtendedEditModeEnabled())
            enterTransformStep();
        else if (!FBoundingRectangleDefinition.topLeftAlignedRectangle().isEmpty())
            completeShape(TFloatPoint::from(FBoundingRectangleDefinition.getCenterPosition().intPoint(false)));
        else
            stop(false);
        drawingFramework().processPendingViewUpdates();
    } else {
        stop(false);
    }
}

void TFilledBoundingRectangleShapeTool::reset()
{
    TFilledShapeTool::reset();
    hideOverlays();
    // Must come before the mode is set back below, because the mode is what tells whether the
    // handler was set up.
    if (FModificationMode == mmExtended)
        FFourPointTransformationHandler->tearDown();
    FBoundingRectangleDefinition.reset();
    FModificationMode = mmInitialAreaSelection;
    FSquareMode = false;
    FCenteredMode = false;
    // Reached also when no transform step was entered, for instance from prepare, so end has to
    // cope with a missing begin.
    FHandleSteps.end(getActiveProject());
    FInitialStrokeBeyondSinglePixelDone = false;
    FLastCursorPosition = TFloatPoint::asEmpty();
}

bool TFilledBoundingRectangleShapeTool::prepare()
{
    const bool prepared = TFilledShapeTool::prepare();
    // Clears leftovers of an earlier use whether or not the inherited preparation succeeded; the
    // caller still gets the inherited result.
    reset();
    return prepared;
}

void TFilledBoundingRectangleShapeTool::stop(bool toolSwitch)
{
    TFilledShapeTool::stop(toolSwitch);
    // A draw action that is still active after the inherited stop keeps the rectangle and mode;
    // only the overlays disappear.
    if (activeDrawAction() != cdaNone) {
        hideOverlays();
        return;
    }
    // On a tool switch that still requires the post-fill tool, the state is kept for it instead of
    // being reset.
    if (toolSwitch && postFillToolRequired())
        return;
    reset();
    drawingFramework().processPendingViewUpdates();
}

void TFilledBoundingRectangleShapeTool::cursorLeave()
{
    TFilledShapeTool::cursorLeave();
    hideOverlays();
    // Forgetting the position makes a return to the same pixel count as a move, which brings the
    // cross dot back.
    FLastCursorPosition = TFloatPoint::asEmpty();
}

// --- Keys, hint, cursor ----------------------------------------------------------------------

bool TFilledBoundingRectangleShapeTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // The handles get the key first, and a key they use goes no further.
    if (FModificationMode == mmExtended && FFourPointTransformationHandler->processKeyToggle(key, extraKeys, down))
        return true;
    if (FModificationMode == mmInitialAreaSelection) {
        // A release always switches off, a press only where the tool allows it.
        if (key == ShiftKey && (!down || allowsShapeOptionKeys())) {
            FSquareMode = down;
            // Rebuilds the rectangle at once from the last cursor position, so the change shows
            // without a mouse move.
            refreshOperation();
        } else if (key == ControlKey && (!down || allowsShapeOptionKeys())) {
            FCenteredMode = down;
            refreshOperation();
        }
    }
    // Shift and Control arrive here too; their toggling alone does not report the key as used.
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

bool TFilledBoundingRectangleShapeTool::isShortCutUsed(TShortCut shortCut) const
{
    // The handler may claim shortcuts only while its handles are in use; during the drag they
    // remain with the menu.
    return FModificationMode == mmExtended && FFourPointTransformationHandler->isShortCutUsed(shortCut);
}

QString TFilledBoundingRectangleShapeTool::getHint() const
{
    if (FModificationMode != mmExtended)
        return QString();
    return TransformStepHint(*FFourPointTransformationHandler,
                             QStringLiteral("STRING_CONST.tool.boundingRectangleShapeTool.transform.usage.hint"));
}

int32_t TFilledBoundingRectangleShapeTool::getCursor() const
{
    // An inherited cursor other than the default wins over the cursor of the handles.
    const int32_t inherited = TFilledShapeTool::getCursor();
    if (inherited != crDefault)
        return inherited;
    if (FModificationMode == mmExtended)
        return FFourPointTransformationHandler->getCursor();
    return crDefault;
}
