/*
 * Picks up a new current brush from the canvas by rectangle, by polygon or by a flood-filled area.
 * The three tools share one path: find an area, and for polygon and wand a mask, call grab, adjust
 * handle and trimming, announce the brush, reset and return to drawing. A stroke with the
 * background action cuts instead of copying, and the area it modified is then queued for a view
 * update. Draw actions, positions and masks are read before reset, which ends each pickup. A
 * failed grab skips the brush changes and the announcement.
 */
#include "tools/set/brush_pickup_tools.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas_element_stack.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/snap_grid.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map_engine.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/flood_fill_area_detector.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/framework/project_canvas_elements.h"

namespace {

constexpr uint16_t ShiftKey = 16;

const QString SelectionCrossesId = QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES");

// Has the event processed at once, whereas AnnounceBrush enqueues its event. Without a queue the
// event is simply destroyed.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Called last in a pickup, after trimming and the handle change, so that the announced brush is in
// its final state.
void AnnounceBrush()
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TBrushRedefinitionEvent>(CurrentBitmapBrush));
}

// Null when the project has no element stack or the stack has no such overlay, so callers test the
// result before use.
TSelectionCrossCanvasOverlay* SelectionCrosses(const TProject* project)
{
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    return stack != nullptr ? stack->findElementAs<TSelectionCrossCanvasOverlay>(SelectionCrossesId) : nullptr;
}

// The selection mask while the selection is on; none otherwise.
const TBooleanMap* SelectionMask(const TProject& project)
{
    return project.isPixelSelectionEnabled() ? project.pixelSelection()->map() : nullptr;
}

bool PlacesTiles(const TProject& project)
{
    const TTileMapEngine* engine = TTileMapEngine::of(project);
    return engine != nullptr && engine->updateMode() == tmumPlaceTiles;
}

// The default processor, except that a press of the other button reaches
// the tool during a polygon: it ends the rubber line, and its release closes.
class TPolygonPickupCursorActionProcessor : public TDefaultToolCursorActionProcessor
{
public:
    explicit TPolygonPickupCursorActionProcessor(TCanvasTool& tool)
        : TDefaultToolCursorActionProcessor(tool), FTool(tool)
    {
    }

    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override
    {
        // A press counts as the other button when its action differs from the one that opened the
        // polygon. If the operation cannot be applied, the press is swallowed and never reaches
        // the default processor.
        if (cursorAction == caStartDraw && drawAction != cdaNone && FTool.initialDrawAction() != cdaNone &&
            FTool.initialDrawAction() != drawAction) {
            if (FTool.canApplyOperation()) {
                // The active action must be switched first, because beginStroke passes it on to
                // the polygon processor.
                FTool.setActiveDrawAction(drawAction);
                FTool.beginStroke(projectPos);
            }
            return;
        }
        TDefaultToolCursorActionProcessor::process(cursorAction, drawAction, projectPos);
    }

private:
    TCanvasTool& FTool;
};

} // namespace

// --- TRectangularBrushPickupTool ------------------------------------------------------------

TRectangularBrushPickupTool::TRectangularBrushPickupTool(TDrawingFramework& drawingFramework)
    : TBrushPickupTool(drawingFramework), FBoundingRectangleDefinition(*this)
{
    FRequiresLayerWithFrames = false;
    FAutoScroll = true;
    FSupportsAlpha = true;
    addCursorActionProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

int32_t TRectangularBrushPickupTool::getCursor() const
{
    const int32_t cursor = TBrushPickupTool::getCursor();
    return cursor == crDefault ? PickupCursor : cursor;
}

QString TRectangularBrushPickupTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.rectangularBrushPickup.usage.hint"));
}

bool TRectangularBrushPickupTool::isShortCutUsed(TShortCut shortCut) const
{
    return isAnimBrushShortCut(shortCut);
}

void TRectangularBrushPickupTool::reset()
{
    TBrushPickupTool::reset();
    FBoundingRectangleDefinition.reset();
    FBoundingRectangleDefinition.setDotSizes(1, 1);
    // An undefined last pixel keeps the next move from being taken for a repeat.
    FLastPixel = UndefinedPoint;
}

void TRectangularBrushPickupTool::updateRubberBand(const TFloatPoint& projectPos)
{
    // An empty start stands for hovering. It is passed on as such, so the band definition is
    // updated whether or not a button is down.
    const TFloatPoint start = activeDrawAction() != cdaNone ? strokeStartPosition() : TFloatPoint::asEmpty();
    FBoundingRectangleDefinition.updateBoundingRectangle(start, projectPos);
    Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    const TRectangle& rectangle = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    TSelectionCrossCanvasOverlay* crosses = SelectionCrosses(getActiveProject());
    // With no rectangle there is a single cross under the cursor; the second one is hidden in case
    // an earlier band left it showing.
    if (rectangle.isEmpty()) {
        if (crosses != nullptr) {
            crosses->hideCrossDot(2);
            crosses->showCrossDot(1, projectPos.intPoint(false));
        }
    } else {
        // Scrolls the band into view. The crosses below go to the effective corners, which the
        // definition reports separately from the stroke's own start and end.
        makeAreaVisible(rectangle);
        Send(std::make_unique<TObjectStartEndInfoEvent>(FBoundingRectangleDefinition.strokeStartPosition(),
                                                        FBoundingRectangleDefinition.strokeEndPosition()));
        Send(std::make_unique<TObjectSizeInfoEvent>(rectangle.width, rectangle.height));
        if (crosses != nullptr) {
            crosses->showCrossDot(1, FBoundingRectangleDefinition.effectiveStartPosition().intPoint(false));
            crosses->showCrossDot(2, FBoundingRectangleDefinition.effectiveEndPosition().intPoint(false));
        }
    }
    drawingFramework().processPendingViewUpdates();
}

void TRectangularBrushPickupTool::beginStroke(const TFloatPoint& projectPos)
{
    // Remembering the pixel here stops the first move inside it from updating the band a second
    // time.
    FLastPixel = projectPos.intPoint(false);
    updateRubberBand(projectPos);
}

void TRectangularBrushPickupTool::continueStroke(const TFloatPoint& projectPos)
{
    const TPoint pixel = projectPos.intPoint(false);
    // Moves within one pixel change nothing: 10.2 and 10.8 both lie in pixel 10.
    if (pixel == FLastPixel)
        return;
    FLastPixel = pixel;
    updateRubberBand(projectPos);
}

void TRectangularBrushPickupTool::endStroke(const TFloatPoint& projectPos)
{
    // A release without an active draw action picks up nothing; it clears the band and the
    // crosses.
    if (activeDrawAction() == cdaNone) {
        stop(false);
        return;
    }
    grabRectangle(projectPos);
}

void TRectangularBrushPickupTool::finish()
{
    if (activeDrawAction() == cdaNone) {
        stop(false);
        return;
    }
    // Finishing by command has no release position, so the current cursor position serves as the
    // second corner.
    grabRectangle(currentPosition());
}

void TRectangularBrushPickupTool::assignHandle(const TRectangle& area, const TFloatPoint& strokeEnd) const
{
    TBrushHandle& handle = CurrentBitmapBrush->handle;
    // The handle goes where the drag ended, counted from the area's top left corner. With the area
    // at (10, 5) and an end at (30.4, 20.9) the offset is (20, 15). An end left of or above the
    // clipped area, such as x = -4 with left = 0, is raised to 0.
    if (ToolSettings().brushPickup.assignHandleOnBrushPickup) {
        handle.handleType = bhtCustom;
        handle.customCenterOffset = TPoint{std::max(static_cast<int32_t>(std::trunc(strokeEnd.Fx)) - area.left, 0),
                                           std::max(static_cast<int32_t>(std::trunc(strokeEnd.Fy)) - area.top, 0)};
    } else if (handle.handleType == bhtCustom) {
        handle.handleType = bhtCenter;
    }
}

void TRectangularBrushPickupTool::grabRectangle(const TFloatPoint& strokeEnd)
{
    TProject* project = getActiveProject();
    if (project != nullptr) {
        // Recomputed from the final position, because the last move may have been skipped or may
        // have ended elsewhere.
        FBoundingRectangleDefinition.updateBoundingRectangle(strokeStartPosition(), strokeEnd);
        TRectangle area = FBoundingRectangleDefinition.topLeftAlignedRectangle();
        // Pixels outside the project are dropped: in a project 64 wide, an area from x = 60 with
        // width 11 keeps a width of 4. An area wholly outside becomes empty and is not grabbed.
        area.clip(project->getSizeAsRectangle());
        const bool cut = activeDrawAction() == cdaBackground;
        if (!area.isEmpty() &&
            grab(cut, area, SelectionMask(*project), ToolSettings().brushPickup.transparencyMode)) {
            assignHandle(area, strokeEnd);
            if (cut)
                includeAreaForViewUpdate(FModifiedArea);
            // With an enabled lock grid or while placing tiles, the brush keeps its full picked
            // size; trimming empty edges would break its fit to the grid.
            const TSnapGrid* lockGrid = project->lockGrid();
            if (ToolSettings().brushPickup.trimOnBrushPickup && (lockGrid == nullptr || !lockGrid->Enabled) &&
                !PlacesTiles(*project))
                CurrentBitmapBrush->trim();
            AnnounceBrush();
        }
    }
    // Events without values clear the size and corner display. They are sent even when nothing was
    // picked up.
    Send(std::make_unique<TObjectSizeInfoEvent>());
    Send(std::make_unique<TObjectStartEndInfoEvent>());
    reset();
    drawingFramework().processPendingViewUpdates();
    returnToDrawing();
}

void TRectangularBrushPickupTool::stop(bool /*toolSwitch*/)
{
    // Unlike a finished pickup, stopping does not go back to the drawing tool.
    reset();
    if (TSelectionCrossCanvasOverlay* crosses = SelectionCrosses(getActiveProject()))
        crosses->hideCrossDots();
    drawingFramework().processPendingViewUpdates();
}

void TRectangularBrushPickupTool::cursorLeave()
{
    TBrushPickupTool::cursorLeave();
    if (TSelectionCrossCanvasOverlay* crosses = SelectionCrosses(getActiveProject()))
        crosses->hideCrossDots();
    // Clearing the pixel lets a cursor that comes back to the same spot bring the crosses up
    // again.
    FLastPixel = UndefinedPoint;
    drawingFramework().processPendingViewUpdates();
}

// --- TPolygonalBrushPickupTool ----------------------------------------------------------------

TPolygonalBrushPickupTool::TPolygonalBrushPickupTool(TDrawingFramework& drawingFramework)
    : TBrushPickupTool(drawingFramework),
      FPolygonCanvasSelectionProcessor(std::make_unique<TPolygonCanvasSelectionProcessor>(*this, false))
{
    FRequiresLayerWithFrames = false;
    FAutoScroll = true;
    FSupportsAlpha = false;
    // Must be set before reset below, which passes the negated flag to the polygon processor.
    // False here therefore makes the other mouse button close the polygon.
    FStopOnOtherMouseButton = false;
    auto lock = std::make_unique<TMovementLockProcessor>(drawingFramework);
    lock->setApplyMoveLock(false); // Shift switches it on
    // The plain pointer is taken before ownership moves to the processor list. It is kept so that
    // processKeyToggle can switch the lock, and it must not be deleted here.
    FMovementLockProcessor = lock.get();
    addCursorActionProcessor(std::move(lock));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TPolygonPickupCursorActionProcessor>(*this));
    reset();
}

TPolygonalBrushPickupTool::~TPolygonalBrushPickupTool() = default;

int32_t TPolygonalBrushPickupTool::getCursor() const
{
    const int32_t cursor = TBrushPickupTool::getCursor();
    return cursor == crDefault ? PickupCursor : cursor;
}

QString TPolygonalBrushPickupTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.polygonalBrushPickup.usage.hint"));
}

bool TPolygonalBrushPickupTool::isShortCutUsed(TShortCut shortCut) const
{
    return isAnimBrushShortCut(shortCut);
}

bool TPolygonalBrushPickupTool::getAllowsTemporaryPipette() const
{
    // The flag is set by beginStroke and cleared by reset, so a temporary tool cannot interrupt a
    // polygon between two clicks.
    return !FTemporaryToolsRefused && TBrushPickupTool::getAllowsTemporaryPipette();
}

bool TPolygonalBrushPickupTool::getAllowsTemporaryLayerMover() const
{
    return !FTemporaryToolsRefused && TBrushPickupTool::getAllowsTemporaryLayerMover();
}

void TPolygonalBrushPickupTool::reset()
{
    TBrushPickupTool::reset();
    // The mask has project size just during a grab; between pickups it is cut down to one pixel.
    FOverallMask.resize(1, 1, false);
    FPolygonCanvasSelectionProcessor->setCloseOnOtherMouseButton(!FStopOnOtherMouseButton);
    FPolygonCanvasSelectionProcessor->reset();
    FTemporaryToolsRefused = false;
}

void TPolygonalBrushPickupTool::beginStroke(const TFloatPoint& projectPos)
{
    // A polygon takes several presses. The first action is kept as the initial one, and the cursor
    // processor compares later presses with it to recognise the other button.
    if (initialDrawAction() == cdaNone)
        setInitialDrawAction(activeDrawAction());
    // Read on every press, so a changed auto-close setting takes effect within a polygon already
    // begun.
    FPolygonCanvasSelectionProcessor->setAutoClose(ToolSettings().brushPickup.autoClose);
    FPolygonCanvasSelectionProcessor->cursorStartDraw(activeDrawAction(), projectPos);
    drawingFramework().processPendingViewUpdates();
    FTemporaryToolsRefused = true;
}

void TPolygonalBrushPickupTool::continueStroke(const TFloatPoint& projectPos)
{
    FPolygonCanvasSelectionProcessor->cursorMove(projectPos);
    // Scrolling follows the cursor while a button is down and also between clicks, as long as the
    // rubber line is showing.
    if (FPolygonCanvasSelectionProcessor->state() == TPolygonCanvasSelectionProcessor::stLinePreview ||
        activeDrawAction() != cdaNone)
        makeAreaVisible(TRectangle::fromValues(projectPos.intPoint(false), 1, 1));
    drawingFramework().processPendingViewUpdates();
}

void TPolygonalBrushPickupTool::endStroke(const TFloatPoint& projectPos)
{
    if (activeDrawAction() == cdaNone) {
        stop(false);
        return;
    }
    // A release may add a point or complete the polygon, which is why the state is tested again
    // after cursorEndDraw. An already finalized polygon is not grabbed a second time.
    if (FPolygonCanvasSelectionProcessor->state() != TPolygonCanvasSelectionProcessor::stFinalized) {
        FPolygonCanvasSelectionProcessor->cursorEndDraw(projectPos);
        if (FPolygonCanvasSelectionProcessor->state() == TPolygonCanvasSelectionProcessor::stFinalized)
            grabPolygon();
    }
    drawingFramework().processPendingViewUpdates();
}

void TPolygonalBrushPickupTool::finish()
{
    // An open polygon can be finished as well: grabPolygon closes it first. Without any polygon
    // the call does nothing.
    if (FPolygonCanvasSelectionProcessor->state() != TPolygonCanvasSelectionProcessor::stNone)
        grabPolygon();
}

void TPolygonalBrushPickupTool::grabPolygon()
{
    TProject* project = getActiveProject();
    // Closing has to come before the polygon is read, so that the mask is built from the completed
    // outline.
    if (FPolygonCanvasSelectionProcessor->state() != TPolygonCanvasSelectionProcessor::stFinalized)
        FPolygonCanvasSelectionProcessor->closePolygon();
    const TPolygon2d& polygon = FPolygonCanvasSelectionProcessor->polygon();
    // If the mask cannot be resized to the project, the grab is skipped, but the tidying up below
    // still runs.
    if (project != nullptr && !polygon.isEmpty() &&
        FOverallMask.resize(project->getWidth(), project->getHeight(), false)) {
        FOverallMask.clear();
        // Receives the selection mask along with the polygon and returns the area to pick up.
        // FOverallMask then serves as the mask for grab.
        const TRectangle area = TFloodFillHandler::detectAreaToFill(FOverallMask, SelectionMask(*project), polygon);
        TBrushPickupTransparencyMode mode = ToolSettings().brushPickup.transparencyMode;
        // Automatic mode is settled as the layer's transparency here, while the rectangular tool
        // hands the setting to grab unchanged.
        if (mode == bptAuto)
            mode = bptLayer;
        // The first action decides, since the press that closes the polygon may come from the
        // other button. When the operation cannot be applied, a cut turns into a plain copy.
        const bool cut = FPolygonCanvasSelectionProcessor->firstDrawAction() == cdaBackground && canApplyOperation();
        // A failed grab leaves the old brush alone: no trim, no announcement.
        if (!area.isEmpty() && grab(cut, area, &FOverallMask, mode)) {
            if (ToolSettings().brushPickup.trimOnBrushPickup)
                CurrentBitmapBrush->trim();
            CurrentBitmapBrush->handle.handleType = bhtCenter;
            AnnounceBrush();
            if (!FModifiedArea.isEmpty())
                includeAreaForViewUpdate(FModifiedArea);
        }
    }
    // The processor is stopped after its polygon and first action have been used; reset then
    // shrinks the mask that grab needed.
    FPolygonCanvasSelectionProcessor->stop();
    reset();
    drawingFramework().processPendingViewUpdates();
    returnToDrawing();
}

bool TPolygonalBrushPickupTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Keys go to the base class first, then to the polygon processor, and only on release to the
    // cancel and finish shortcuts. A key the base class handles never reaches the Shift code
    // below.
    if (TBrushPickupTool::processKeyToggle(key, extraKeys, down))
        return true;
    bool handled = FPolygonCanvasSelectionProcessor->processKeyToggle(key, extraKeys, down);
    if (!handled && !down) {
        if (const INamedShortcuts* shortcuts = NamedShortcuts()) {
            if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
                stop(false);
                handled = true;
            } else if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
                finish();
                handled = true;
            }
        }
    }
    // Runs even if the processor has handled the key. While the rubber line shows, Shift holds the
    // line to its isometric lock; otherwise it switches the movement lock. Each branch turns the
    // other lock off, so the two are not left on together when the state changes while Shift is
    // down.
    if (key == ShiftKey) {
        if (FPolygonCanvasSelectionProcessor->state() == TPolygonCanvasSelectionProcessor::stLinePreview) {
            FMovementLockProcessor->setApplyMoveLock(false);
            FPolygonCanvasSelectionProcessor->setIsometricLineLock(down);
        } else {
            FPolygonCanvasSelectionProcessor->setIsometricLineLock(false);
            FMovementLockProcessor->setApplyMoveLock(down);
        }
        refreshOperation();
    }
    return handled;
}

void TPolygonalBrushPickupTool::stop(bool /*toolSwitch*/)
{
    // Drops the unfinished polygon without grabbing it; reset also allows temporary tools again.
    FPolygonCanvasSelectionProcessor->stop();
    reset();
    drawingFramework().processPendingViewUpdates();
}

void TPolygonalBrushPickupTool::cursorLeave()
{
    TBrushPickupTool::cursorLeave();
    FPolygonCanvasSelectionProcessor->cursorLeave();
    drawingFramework().processPendingViewUpdates();
}

// --- TMagicWandBrushPickupTool ----------------------------------------------------------------

TMagicWandBrushPickupTool::TMagicWandBrushPickupTool(TDrawingFramework& drawingFramework)
    : TBrushPickupTool(drawingFramework)
{
    // The area search starts from the active layer, so the tool needs a layer with frames, unlike
    // the other two pickup tools.
    FRequiresLayerWithFrames = true;
    FAutoScroll = false;
    FSupportsAlpha = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

int32_t TMagicWandBrushPickupTool::getCursor() const
{
    const int32_t cursor = TBrushPickupTool::getCursor();
    return cursor == crDefault ? PickupCursor : cursor;
}

QString TMagicWandBrushPickupTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.magicWandBrushPickup.usage.hint"));
}

void TMagicWandBrushPickupTool::reset()
{
    TBrushPickupTool::reset();
    FOverallMask.resize(1, 1, false);
}

// A press does nothing by itself: the area is found on release, from the position the cursor has
// then.
void TMagicWandBrushPickupTool::beginStroke(const TFloatPoint& /*projectPos*/) {}

void TMagicWandBrushPickupTool::continueStroke(const TFloatPoint& projectPos)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

void TMagicWandBrushPickupTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

void TMagicWandBrushPickupTool::finish()
{
    // Clears what an earlier cut may have left, so that the test after grab sees just the area
    // changed by this pickup.
    clearModifiedArea();
    TProject* project = getActiveProject();
    TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    // Without a project, an active layer or a project-sized mask nothing is picked up, yet the
    // tool still resets and returns to drawing.
    if (project != nullptr && layer != nullptr &&
        FOverallMask.resize(project->getWidth(), project->getHeight(), false)) {
        FOverallMask.clear();
        const TMagicWandBrushPickupSettings& settings = ToolSettings().magicWandBrushPickup;
        TFloodFillAreaDetector detector;
        detector.setStartLayer(layer);
        detector.setFrameIndex(project->getActiveFrameIndex());
        detector.setStartPosition(currentPosition().intPoint(false));
        detector.setTolerance(settings.tolerance);
        detector.setIsolate(settings.isolated);
        // A null mask is passed while the pixel selection is off. The detector writes the pixels
        // it finds to FOverallMask, which grab uses below.
        detector.setMask(SelectionMask(*project));
        detector.setMap(&FOverallMask);
        // The search looks at one plane: alpha when that is the main edit plane, the indexed
        // colours otherwise.
        detector.setPlanesToProcess(project->layerStack()->mainEditPlane() == fctAlpha ? TPlaneTypeSet{fctAlpha}
                                                                                       : TPlaneTypeSet{fctIndexedColor});
        // Two modes supply a stop colour. In other modes, or when the shared UI values are missing
        // in background mode, the detector keeps its own default.
        if (settings.mode == ltBackgroundColor && SharedGlobalUIValues != nullptr)
            detector.setStopColor(SharedGlobalUIValues->backgroundDrawingColor());
        else if (settings.mode == ltTransparentColor)
            detector.setStopColor(layer->transparentColor());
        const TRectangle area = detector.process();
        if (!area.isEmpty() &&
            grab(activeDrawAction() == cdaBackground, area, &FOverallMask,
                 settings.mode == ltBackgroundColor ? bptSecondColor : bptLayer)) {
            if (ToolSettings().brushPickup.trimOnBrushPickup)
                CurrentBitmapBrush->trim();
            // A custom offset from an earlier brush has no meaning for an area of free shape, so
            // the handle is centred whatever its type was.
            CurrentBitmapBrush->handle.handleType = bhtCenter;
            AnnounceBrush();
            if (!FModifiedArea.isEmpty())
                includeAreaForViewUpdate(FModifiedArea);
        }
    }
    // Must follow the grab, which still needs the mask and the active draw action.
    reset();
    drawingFramework().processPendingViewUpdates();
    returnToDrawing();
}

void TMagicWandBrushPickupTool::stop(bool /*toolSwitch*/)
{
    reset();
}

void TMagicWandBrushPickupTool::cursorLeave()
{
    TBrushPickupTool::cursorLeave();
    drawingFramework().processPendingViewUpdates();
}
