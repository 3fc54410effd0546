/*
 * Lets the user draw a shape by dragging a rectangle, and optionally adjust it with transformation
 * handles before it is stored. While dragging, each new cursor position reverts the last preview,
 * updates the rectangle and draws shape and symmetric copies again. Releasing either commits the
 * shape or enters the transform step, in which handle moves and application events trigger the
 * redraws. FModificationMode tells the two phases apart and decides whether size, centre and
 * rotation come from the rectangle or from the transformation. Both ways of ending, commit and
 * cancel, pass through reset, which returns the tool to the first phase.
 */
#include "tools/framework/hollow_brush_shape_tool.h"

#include "base/boolean_map.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history_event.h"
#include "model/image/four_point_transformation.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/four_point_transformation_operation.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/brush_shapes.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/modification_map_union.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_settings.h"

namespace {

const QString DirectionLineId = QStringLiteral("CANVAS_ELEMENT_DIRECTION_LINE");

// Without a queue the event is simply destroyed, so callers need no check of their own.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Gives -1, 0 or 1; isNewBrushPosition uses it to notice a coordinate changing sign.
int Sign(double value)
{
    return (value > 0) - (value < 0);
}

// Shared by the drag preview and renderPreview, so both phases show the shape processed in the
// same way. A commit does not use these options.
const TCanvasModificationProcessingOptions PreviewOptions{cmpoRestorByPixelSelection, cmpoPatternDrawing,
                                                          cmpoSimpleStereoDrawing, cmpoTileMappingPreview};

} // namespace

// --- Brush shape tool --------------------------------------------------------------------------

THollowBrushShapeTool::THollowBrushShapeTool(TDrawingFramework& drawingFramework) : TBrushDrawTool(drawingFramework)
{
    auto lock = std::make_unique<TMovementLockProcessor>(drawingFramework);
    // Has to be set before the processor is handed over, because lock is null after the move.
    lock->setAlignBrush(true);
    addCursorActionProcessor(std::move(lock));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultBrushDrawToolCursorActionProcessor>(*this));
}

THollowBrushShapeTool::~THollowBrushShapeTool() = default;

void THollowBrushShapeTool::reset()
{
    TBrushDrawTool::reset();
    if (FBrushShape != nullptr)
        FBrushShape->reset();
}

void THollowBrushShapeTool::stop(bool /*toolSwitch*/) {}

// Called for the shape and for each symmetric copy on every render, so a changed brush, project or
// dotting setting reaches the next drawing. The shape only borrows these pointers.
void THollowBrushShapeTool::prepareShapeDrawing(TBrushShape& shape)
{
    ensurePixelSelection(FInitialDrawAction == cdaBackground);
    shape.drawingFramework = &drawingFramework();
    shape.paintModeDrawHandler = FPaintModeDrawHandler.get();
    shape.dottingSettings = ToolSettings().lines.dottingSettings;
    shape.animPainting = FAnimPaintingActive;
    shape.brush = getBrushUsed();
    shape.project = getActiveProject();
    // Comes last, after all the fields above have been filled in.
    shape.prepare();
}

void THollowBrushShapeTool::beginStroke(const TFloatPoint& projectPos)
{
    const TBitmapBrush* brush = getBrushUsed();
    // Without a brush there is no origin to work from, so the paint mode handler is left as it
    // was.
    if (brush == nullptr)
        return;
    preparePaintModeDrawHandler(brush->getOrigin(projectPos, true), FActiveDrawAction == cdaBackground, false,
                                drawingFramework().paintMode());
}

// Second half of a commit. It expects the shape itself to be drawn already and adds only the
// copies before storing, so that one stored modification holds both.
void THollowBrushShapeTool::postProcessAndStoreChanges()
{
    FModifiedArea.include(renderShape(rmCopies));
    storeModification(true);
    // Colour cycling moves on only for foreground strokes, and only once the modification has been
    // stored.
    if (FActiveDrawAction == cdaForeground)
        applyColorCycleStep(true);
    // Must stay last: it resets the shape and, in the rectangle tool, also the mode and the
    // rectangle that renderShape takes its dimensions from.
    reset();
}

void THollowBrushShapeTool::commitShape()
{
    // The preview on the canvas already contains shape and copies. It is taken back first so that
    // the final drawing does not land on top of it.
    revertAllModified();
    FModifiedArea.include(renderShape(rmShape));
    includeAreaForViewUpdate(FModifiedArea);
    postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
}

// Unlike commitShape, draws shape and copies in one go, runs the result through the preview
// processing and stores nothing. The area is added to FModifiedArea, which refreshShape(true)
// later uses to revert it.
void THollowBrushShapeTool::renderPreview()
{
    revertAllModified();
    const TRectangle area = renderShape(rmShapeAndCopies);
    FModifiedArea.include(processCanvasChanges(area, PreviewOptions));
    includeAreaForViewUpdate(FModifiedArea);
    drawingFramework().processPendingViewUpdates();
}

// --- Bounding rectangle shape tool -------------------------------------------------------------

THollowBoundingRectangleShapeTool::THollowBoundingRectangleShapeTool(TDrawingFramework& drawingFramework)
    : THollowBrushShapeTool(drawingFramework), FBoundingRectangleDefinition(*this),
      FFourPointTransformationHandler(std::make_unique<TFourPointTransformationHandler>(
          drawingFramework, TFourPointTransformationHandler::fptmOrthogonalResizeAndCenteredRotateOnly))
{
    FBoundingRectangleDefinition.reset();
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setEnableEdgeLines(false);
    // Shared by two of the handler's callbacks. It announces the changed tool options and then
    // posts the shape's values again for the current cursor position.
    const auto optionsChanged = [this]() {
        Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
        postShapeInfo(FFourPointTransformationHandler->currentCursorPos());
    };
    handler.setOnCursorEnterHandle([optionsChanged](THandleType) { optionsChanged(); });
    handler.setOnOperationOptionsChanged(optionsChanged);
    handler.setOnCursorLeaveHandle([](THandleType) {});
    handler.setOnCanvasCursorMove([this](const TFloatPoint& position) { postShapeInfo(position); });
    handler.setOnTransformationChanged([this](const TFourPointTransformation&, TFourPointTransformation&) {
        // Handle changes are drawn only in the transform step. In the rectangle phase the
        // dimensions come from the rectangle, so a redraw here would show nothing new.
        if (FModificationMode != mmExtended)
            return;
        applyShapeDimensions();
        renderPreview();
        postShapeInfo(FFourPointTransformationHandler->currentCursorPos());
    });
    // Runs once a handle change is complete and passes on the transformation from before it, which
    // recordHandleStep stores together with the current one.
    handler.setOnTransformationChangeFinalized(
        [this](const TFourPointTransformation& previous) { recordHandleStep(previous); });

    // The first function filters: events reach processAppEvent only while the tool is active and
    // in the transform step, so the handler code does not test the mode again.
    FEventSubscription.subscribe([this](const TAppEvent&) { return active() && FModificationMode == mmExtended; },
                                 [this](TAppEvent& event) { processAppEvent(event); });
}

THollowBoundingRectangleShapeTool::~THollowBoundingRectangleShapeTool() = default;

// --- Geometry ----------------------------------------------------------------------------------

int32_t THollowBoundingRectangleShapeTool::getShapeWidth() const
{
    // The same choice is made for height and centre: the mode flag selects the handler's
    // transformation in the transform step and the dragged rectangle before it.
    return ShapeWidth(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                      FFourPointTransformationHandler->transformation());
}

int32_t THollowBoundingRectangleShapeTool::getShapeHeight() const
{
    return ShapeHeight(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                       FFourPointTransformationHandler->transformation());
}

TFloatPoint THollowBoundingRectangleShapeTool::getShapeCenter() const
{
    return ShapeCenter(FModificationMode == mmExtended, FBoundingRectangleDefinition,
                       FFourPointTransformationHandler->transformation());
}

// Returns the point the shape's horizontal axis points to. Together with the centre it defines the
// angle, so the two must not coincide.
TFloatPoint THollowBoundingRectangleShapeTool::getRotationTarget() const
{
    if (FModificationMode != mmExtended)
        return FBoundingRectangleDefinition.topLeftAlignedRectangle().getRightCenter();
    TFloatPoint target = FFourPointTransformationHandler->transformation().getPosition(hetRightCenter);
    // A shape squeezed to no width has its right centre on its centre. Moving the target one unit
    // right, from (50, 50) to (51, 50) for example, still gives a direction to measure.
    if (target.equals(getShapeCenter()))
        target.Fx += 1;
    return target;
}

double THollowBoundingRectangleShapeTool::getShapeAngle() const
{
    return TFloatPointMath::getAngle(getShapeCenter(), getRotationTarget());
}

// This is the box of the brush shape itself, not the dragged rectangle, and it is empty while no
// shape is set.
TRectangle THollowBoundingRectangleShapeTool::getShapeArea() const
{
    return FBrushShape != nullptr ? FBrushShape->boundingRectangle() : TRectangle::emptyRectangle();
}

void THollowBoundingRectangleShapeTool::postShapeInfo(const TFloatPoint& position)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(position, false));
    Send(std::make_unique<TObjectSizeInfoEvent>(getShapeWidth(), getShapeHeight(), getShapeAngle()));
    Send(std::make_unique<TObjectStartEndInfoEvent>(getShapeArea()));
}

// --- Rendering ---------------------------------------------------------------------------------

TRectangle THollowBoundingRectangleShapeTool::renderShape(TRenderMode mode)
{
    TRectangle area = TRectangle::emptyRectangle();
    // The cast gives null for a missing shape as well as for one that is not two-dimensional. Both
    // end in an empty area with nothing drawn.
    auto* shape = dynamic_cast<TTwoDimensionBrushShape*>(FBrushShape);
    TProject* project = getActiveProject();
    if (shape == nullptr || project == nullptr)
        return area;
    // Set for each mode, also when only copies are drawn, because the copies are created from this
    // shape and follow its dimensions.
    shape->setDimensions(getShapeWidth(), getShapeHeight(), getShapeCenter(), getRotationTarget());
    if (mode == rmShape || mode == rmShapeAndCopies) {
        // The brush is rewound and the stroke prepared anew for each render, since previews draw
        // the same shape again and again.
        rewindAnimBrush();
        FPaintModeDrawHandler->prepareStroke();
        prepareShapeDrawing(*shape);
        area.include(shape->draw());
    }
    const TSymmetry* symmetry = project->symmetry();
    TBooleanMap* modificationMap = project->modificationMap();
    // Without enabled symmetry a request for copies alone returns an empty area, and the commit
    // stores just the shape.
    if ((mode == rmCopies || mode == rmShapeAndCopies) && symmetry != nullptr && symmetry->enabled() &&
        modificationMap != nullptr) {
        TModificationMapUnion united(*modificationMap);
        // If the union cannot be used, the copies are left out and the area of the shape drawn so
        // far is still reported.
        if (!united.valid())
            return area;
        const TBrushShapeList copies = shape->createSymmetricShapes(*symmetry);
        // Entry 0 is passed over, as the shape itself is drawn by the branch above. A list of 4
        // entries leads to 3 copies.
        for (size_t i = 1; i < copies.size(); ++i) {
            area.include(united.addCopy([&]() {
                prepareShapeDrawing(*copies[i]);
                rewindAnimBrush();
                FPaintModeDrawHandler->prepareStroke();
                // The stamps reach beyond the outline's box: their own area is what changed.
                const TRectangle copyArea = copies[i]->draw();
                // The stroke of each copy is finalized inside the callback, before the next copy
                // prepares its own.
                FPaintModeDrawHandler->finalizeStroke();
                return copyArea;
            }));
        }
        // Called once after the last copy, not after each one.
        united.finish();
    }
    return area;
}

// --- Rubber band -------------------------------------------------------------------------------

void THollowBoundingRectangleShapeTool::updateRubberBand(const TFloatPoint& position)
{
    // Dot size and offset follow the current brush. Without one the values from the last call
    // remain in use.
    if (const TBitmapBrush* brush = getBrushUsed()) {
        FBoundingRectangleDefinition.setDotSizes(brush->width(), brush->height());
        FBoundingRectangleDefinition.setOffset(brush->handle.getObjectOffset(brush->width(), brush->height()));
    }
    FBoundingRectangleDefinition.setSquareMode(FSquareMode);
    FBoundingRectangleDefinition.setCenteredMode(FCenteredMode);
    // The modes and brush sizes are handed over first, so that this update works with the current
    // ones.
    FBoundingRectangleDefinition.updateBoundingRectangle(strokeStartPosition(), position);
    Send(std::make_unique<TCursorPositionInfoEvent>(position, false));
    const TRectangle& rectangle = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    // With nothing spanned yet, the events are sent without values instead of with an empty
    // rectangle.
    if (rectangle.isEmpty()) {
        Send(std::make_unique<TObjectStartEndInfoEvent>());
        Send(std::make_unique<TObjectSizeInfoEvent>());
        return;
    }
    Send(std::make_unique<TObjectStartEndInfoEvent>(FBoundingRectangleDefinition.strokeStartPosition(),
                                                    FBoundingRectangleDefinition.strokeEndPosition()));
    Send(std::make_unique<TObjectSizeInfoEvent>(rectangle));
}

// Not a plain query: it remembers the position, so a second call with the same one normally
// returns false. A move counts as new when the brush area changes or a coordinate changes sign, as
// from 0.3 to -0.3. While drawing with an empty rectangle every call counts as new.
bool THollowBoundingRectangleShapeTool::isNewBrushPosition(const TFloatPoint& position)
{
    const TRectangle brushArea = getBrushArea(position);
    const TFloatPoint& last = FLastCursorPosition;
    const bool isNew = last.isEmpty() || brushArea != FPreviousBrushPosition || Sign(last.Fx) != Sign(position.Fx) ||
                       Sign(last.Fy) != Sign(position.Fy) ||
                       (FBoundingRectangleDefinition.topLeftAlignedRectangle().isEmpty() && isDrawing());
    FPreviousBrushPosition = brushArea;
    FLastCursorPosition = position;
    return isNew;
}

// --- Strokes -----------------------------------------------------------------------------------

void THollowBoundingRectangleShapeTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    // Presses in the transform step belong to the handles.
    if (FModificationMode == mmExtended)
        return;
    THollowBrushShapeTool::cursorStartDraw(drawAction, projectPos);
}

void THollowBoundingRectangleShapeTool::cursorEndDraw(const TFloatPoint& projectPos)
{
    if (FModificationMode == mmExtended) {
        // A release in the transform step ends no stroke; only the position is kept.
        FCurrentPosition = projectPos;
        return;
    }
    THollowBrushShapeTool::cursorEndDraw(projectPos);
}

void THollowBoundingRectangleShapeTool::beginStroke(const TFloatPoint& projectPos)
{
    THollowBrushShapeTool::beginStroke(projectPos);
    // Runs the first point through the normal drag path. The base call has to come first, because
    // rendering uses the paint mode handler it prepares.
    continueStroke(projectPos);
}

// Handles hovering as well as dragging: without a pressed button it shows the brush preview,
// otherwise it hides it. An empty position or the transform step leaves everything untouched.
void THollowBoundingRectangleShapeTool::continueStroke(const TFloatPoint& projectPos)
{
    if (FModificationMode == mmExtended || projectPos.isEmpty())
        return;
    if (isNewBrushPosition(projectPos)) {
        updateRubberBand(projectPos);
        if (isDrawing())
            hideBrushPreview();
        else
            showBrushPreview(projectPos);
        // Takes back the previous preview before the new one is drawn. It also runs when the
        // rectangle has become empty, so no old shape stays visible.
        revertAllModified();
        const TRectangle& rectangle = FBoundingRectangleDefinition.topLeftAlignedRectangle();
        if (!rectangle.isEmpty()) {
            const TRectangle area = renderShape(rmShapeAndCopies);
            // Assigned, not included: the earlier preview has just been reverted, so its area no
            // longer matters.
            FModifiedArea = area;
            FModifiedArea.include(processCanvasChanges(area, PreviewOptions));
            makePointVisible(projectPos);
            Send(std::make_unique<TObjectSizeInfoEvent>(getShapeWidth(), getShapeHeight()));
            includeAreaForViewUpdate(FModifiedArea);
        }
    }
    drawingFramework().processPendingViewUpdates();
}

void THollowBoundingRectangleShapeTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    if (FModificationMode != mmExtended)
        finish();
}

// With extended editing this runs twice per shape. The first call, at the end of the drag, opens
// the transform step; the second finds mmExtended and commits. Without extended editing the first
// call commits directly.
void THollowBoundingRectangleShapeTool::finish()
{
    // No draw action was begun, so there is nothing to commit and the state is just cleared.
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    if (FModificationMode == mmExtended) {
        // The handles go before the commit, whose closing reset tears the handler down.
        FFourPointTransformationHandler->hideCanvasElements();
        commitShape();
        return;
    }
    // An operation that cannot be applied is treated as cancelled: stop takes the preview back and
    // resets.
    if (!canApplyOperation()) {
        stop(false);
        return;
    }
    if (isExtendedEditModeEnabled())
        enterExtendedEditMode();
    else
        commitShape();
    drawingFramework().processPendingViewUpdates();
}

// --- Transform step ----------------------------------------------------------------------------

void THollowBoundingRectangleShapeTool::enterExtendedEditMode()
{
    TProject* project = getActiveProject();
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    const TRectangle band = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    // Without a stack there is nowhere to show handles, so the shape is committed as drawn. The
    // use of *project below relies on this test: a stack is only expected where there is a
    // project.
    if (stack == nullptr || band.isEmpty()) {
        commitShape();
        return;
    }
    FHandleSteps.begin(*project);
    // Switched before the handler is set up, so that a change it reports meanwhile passes the mode
    // test in the callbacks. From here on the geometry methods read the transformation, which
    // setup fills from the rectangle.
    FModificationMode = mmExtended;
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setup(*stack, TFloatPoint::from(band.getTopLeft()), band.getSizeAsPoint(), band.getSizeAsPoint());
    handler.transformation().moveCorners(TFloatPoint::from(0.1, 0.1));
    handler.showCanvasElements();
    handler.enableElements();
    handler.refresh();
    // There may be no active view; the elements are then set up but not bound to one.
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        stack->bindElements(*view);
}

void THollowBoundingRectangleShapeTool::recordHandleStep(const TFourPointTransformation& previous)
{
    if (FModificationMode == mmExtended)
        FHandleSteps.record(getActiveProject(), FFourPointTransformationHandler->transformation(), previous);
}

// Serves setting changes that arrive in two parts. With onlyRevert the preview is taken off the
// canvas and handler and shape are kept; the later call with false prepares the paint mode handler
// again, resets the shape and draws a new preview.
void THollowBoundingRectangleShapeTool::refreshShape(bool onlyRevert)
{
    if (FModificationMode != mmExtended)
        return;
    if (onlyRevert) {
        revertModified(FModifiedArea);
        includeAreaForViewUpdate(FModifiedArea);
        return;
    }
    revertAllModified();
    preparePaintModeDrawHandler(TPoint{0, 0}, FInitialDrawAction == cdaBackground, false,
                                drawingFramework().paintMode());
    // Reset before drawing, so that the shape is prepared from the new settings.
    if (FBrushShape != nullptr)
        FBrushShape->reset();
    renderPreview();
}

// Tests the event types in turn and leaves at the first match. Apart from history events, which
// may be aborted here, the events lead to the preview being reverted, redrawn or both.
void THollowBoundingRectangleShapeTool::processAppEvent(TAppEvent& event)
{
    if (auto* historyEvent = dynamic_cast<TOperationHistoryEvent*>(&event)) {
        if (FHandleSteps.blocksUndo(getActiveProject(), *historyEvent))
            historyEvent->setAbortOperation(true);
        return;
    }
    if (auto* triggered = dynamic_cast<TTransformationOperationTriggered*>(&event)) {
        if (triggered->operation() == TTransformationOperationTriggered::opTransformationModifiedSeparately) {
            // The transformation was changed from outside the handles. The handler is updated
            // first, so that the change event it then fires reports the new state.
            FFourPointTransformationHandler->updateTransformation();
            FFourPointTransformationHandler->fireChangeEvent();
        }
        return;
    }
    if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        const TUiUpdateElementsSet elements = update->elements();
        // The two tests are independent: an event that carries both kinds of element reverts first
        // and then redraws.
        if (elements.contains(ueBeforePaintModeSettingUpdate))
            refreshShape(true);
        if (elements.contains(uePaintModeSettingUpdate) || elements.contains(ueDrawingTransparencyUpdate) ||
            elements.contains(ueLineSettings) || elements.contains(ueSymmetrySettings) ||
            elements.contains(ueSnapGridSettings))
            refreshShape(false);
        return;
    }
    if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr ||
        dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr ||
        dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr) {
        refreshShape(false);
        return;
    }
    if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
        const TProjectEventElementsSet elements = projectEvent->elements();
        // The preview is taken back while the old frame or layer is still active and drawn again
        // once the new one is. An event that carries both kinds only reverts.
        if (elements.contains(peBeforeActiveFrameChange) || elements.contains(peBeforeActiveLayerChange))
            revertAllModified();
        else if (elements.contains(peActiveFrameChanged) || elements.contains(peActiveLayerChanged))
            renderPreview();
        drawingFramework().processPendingViewUpdates();
    }
}

// --- Life cycle --------------------------------------------------------------------------------

bool THollowBoundingRectangleShapeTool::prepare()
{
    const bool prepared = THollowBrushShapeTool::prepare();
    // Done whatever the base returns, so the tool starts in the rectangle phase even after a
    // failed preparation.
    reset();
    return prepared;
}

void THollowBoundingRectangleShapeTool::reset()
{
    THollowBrushShapeTool::reset();
    hideShapeOverlays();
    // Has to run before the mode is set back below, as only mmExtended shows that the handler was
    // set up.
    if (FModificationMode == mmExtended)
        FFourPointTransformationHandler->tearDown();
    FBoundingRectangleDefinition.reset();
    FModificationMode = mmInitialAreaSelection;
    // A Shift or Control key still held is forgotten here and counts again with its next key-down
    // event.
    FSquareMode = false;
    FCenteredMode = false;
    // An empty position makes isNewBrushPosition accept the next one, whatever the brush area.
    FLastCursorPosition = TFloatPoint::asEmpty();
    FHandleSteps.end(getActiveProject());
}

// Cancels the shape. The preview is reverted before the reset, which clears the state of the
// drawing, and nothing is stored.
void THollowBoundingRectangleShapeTool::stop(bool /*toolSwitch*/)
{
    revertAllModified();
    hideBrushPreview();
    reset();
    drawingFramework().processPendingViewUpdates();
}

void THollowBoundingRectangleShapeTool::hideShapeOverlays()
{
    // Both lookups may fail, with no project or with no such overlay in its stack; there is then
    // nothing to hide.
    if (TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject()))
        if (auto* line = stack->findElementAs<TDirectionLineCanvasOverlay>(DirectionLineId))
            line->hideDirectionLine();
}

void THollowBoundingRectangleShapeTool::cursorLeave()
{
    // Calls TCanvasTool directly, so versions of this method in the classes between are not run.
    TCanvasTool::cursorLeave();
    hideShapeOverlays();
    hideBrushPreview();
    FLastCursorPosition = TFloatPoint::asEmpty();
    drawingFramework().processPendingViewUpdates();
}

void THollowBoundingRectangleShapeTool::refreshOperation()
{
    // The shape is reset first, so that the base class's refresh does not build on its previous
    // state.
    if (FBrushShape != nullptr)
        FBrushShape->reset();
    THollowBrushShapeTool::refreshOperation();
}

// --- Keys, hint, cursor ------------------------------------------------------------------------

bool THollowBoundingRectangleShapeTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // In the transform step the handles get the key first, and a key they use goes no further.
    if (FModificationMode == mmExtended && FFourPointTransformationHandler->processKeyToggle(key, extraKeys, down))
        return true;
    if (FModificationMode == mmInitialAreaSelection) {
        // Acts only on a change, so repeated key-down events do not redraw each time. Pressing
        // Shift turns square mode on and releasing it turns it off; Control does the same for
        // centred mode.
        if (key == VirtualKeyShift && FSquareMode != down) {
            FSquareMode = down;
            refreshOperation();
        } else if (key == VirtualKeyControl && FCenteredMode != down) {
            FCenteredMode = down;
            refreshOperation();
        }
    }
    // Reached by Shift and Control too, as the toggles above do not consume the key.
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

bool THollowBoundingRectangleShapeTool::isShortCutUsed(TShortCut shortCut) const
{
    return FModificationMode == mmExtended && FFourPointTransformationHandler->isShortCutUsed(shortCut);
}

int32_t THollowBoundingRectangleShapeTool::getCursor() const
{
    const int32_t inherited = THollowBrushShapeTool::getCursor();
    // The handles choose the cursor only where the base class has no special one, so its other
    // cursors take precedence.
    if (inherited == crDefault && FModificationMode == mmExtended)
        return FFourPointTransformationHandler->getCursor();
    return inherited;
}

QString THollowBoundingRectangleShapeTool::getHint() const
{
    if (FModificationMode != mmExtended)
        return QString();
    return TransformStepHint(*FFourPointTransformationHandler,
                             QStringLiteral("STRING_CONST.tool.boundingRectangleShapeTool.transform.usage.hint"));
}

bool THollowBoundingRectangleShapeTool::getAllowsTemporaryPipette() const
{
    // Switched off in the transform step, as is the layer mover below, so neither can take over
    // while the handles are in use.
    return FModificationMode != mmExtended && THollowBrushShapeTool::getAllowsTemporaryPipette();
}

bool THollowBoundingRectangleShapeTool::getAllowsTemporaryLayerMover() const
{
    return FModificationMode != mmExtended && THollowBrushShapeTool::getAllowsTemporaryLayerMover();
}
