/*
 * Resizes the current brush by dragging out a rectangle from the brush's top-left corner.
 * prepare() builds the preview and listens for brush events, continueStroke() turns the pointer
 * position into a target area for the transformation provider, and finish() stores the result.
 * Rectangle and oval brushes are redrawn in place during the drag, while other brushes are only
 * scaled in the preview and written at the end. That split decides what stop() has to undo.
 * FLastPosition serves throughout as the marker for whether a redraw is due, and emptying it
 * forces one.
 */
#include "tools/set/brush_resize_tool.h"

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"

namespace {

// Gives 1, 0 or -1: for 3.2 it is 1 - 0 = 1, for -0.5 it is 0 - 1 = -1. continueStroke() uses it
// to notice a coordinate crossing zero.
int ResizeSign(double value)
{
    return (value > 0) - (value < 0);
}

constexpr uint16_t ResizeShiftKey = 16;
constexpr uint16_t ResizeAltKey = 18;

} // namespace

// Ends with reset() so the tool starts from a known state. The preview and the event handler come
// only with prepare().
TBrushResizeTool::TBrushResizeTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework), FBoundingRectangleDefinition(*this)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FAutoScroll = true;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = false;
    FSupportsDoubleClick = false;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

// The handler's callback captures this, so it has to leave the queue before the tool is gone.
TBrushResizeTool::~TBrushResizeTool()
{
    if (FAppEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FAppEventHandler);
}

bool TBrushResizeTool::isPrimitive(const TBitmapBrush& brush)
{
    return brush.brushType() == BtRectangle || brush.brushType() == BtOval;
}

// Everything that is not an oval is drawn as a rectangle, so callers must check isPrimitive()
// first or a bitmap brush would be overwritten.
void TBrushResizeTool::redrawPrimitive(TBitmapBrush& brush, const TPoint& size)
{
    if (brush.brushType() == BtOval)
        brush.createCircle(size.x, size.y);
    else
        brush.createRectangle(size.x, size.y);
}

// Replaces any earlier preview with one for the current brush. A null FTransformationProvider
// afterwards means there is no usable preview, and continueStroke() then does nothing.
void TBrushResizeTool::setUpPreview()
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = CurrentBitmapBrush;
    FPreview.tearDown(getActiveProject());
    FTransformationProvider.reset();
    if (project == nullptr || brush == nullptr)
        return;
    // Rectangles and ovals are already redrawn at the target size, so their preview needs no
    // scaling.
    if (isPrimitive(*brush))
        FTransformationProvider = std::make_shared<TNullTransformationProvider>();
    else
        FTransformationProvider = std::make_shared<TScaleTransformationProvider>();
    if (!FPreview.setUp(*project, *brush, FTransformationProvider))
        FTransformationProvider.reset();
}

// --- Dragging ----------------------------------------------------------------------------------

void TBrushResizeTool::beginStroke(const TFloatPoint& projectPos)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    // Kept for two later uses: the aspect ratio during the drag and the size stop() restores.
    FInitialBrushSize = brush->getSizeAsPoint();
    // The stroke starts at the brush's corner, not at the clicked point. With a corner at x = 10
    // and a width of 8, the cursor moves to 10 + 8 - 1 + 0.5 = 17.5, the middle of the last pixel
    // column, so the first band matches the present brush size.
    const TPoint topLeft = brush->getOrigin(projectPos, true);
    setStrokeStartPosition(TFloatPoint::from(topLeft));
    // The drag goes on from the brush's bottom-right pixel.
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        view->setMouseCursorTo(topLeft.x + brush->width() - 1 + 0.5, topLeft.y + brush->height() - 1 + 0.5);
}

void TBrushResizeTool::continueStroke(const TFloatPoint& projectPos)
{
    // Serves hovering as well as dragging; an empty band marks the hovering case. The info events
    // are posted before the check for a changed position, so they go out even when nothing is
    // redrawn.
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr || !FTransformationProvider)
        return;
    FBoundingRectangleDefinition.setSquareMode(FSquareMode);
    // The ratio comes from the size at the start of the stroke, not from the current brush, which
    // may already have been redrawn at another size.
    FBoundingRectangleDefinition.setAspectRatio(FKeepAspectRatio ? FInitialBrushSize : TPoint{0, 0});
    FBoundingRectangleDefinition.updateBoundingRectangle(strokeStartPosition(), projectPos);
    const TRectangle band = FBoundingRectangleDefinition.topLeftAlignedRectangle();
    PostBrushToolEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    if (band.isEmpty()) {
        PostBrushToolEvent(std::make_unique<TObjectStartEndInfoEvent>());
        PostBrushToolEvent(std::make_unique<TObjectSizeInfoEvent>(brush->getArea(projectPos)));
    } else {
        PostBrushToolEvent(std::make_unique<TObjectStartEndInfoEvent>(FBoundingRectangleDefinition.strokeStartPosition(),
                                                                  FBoundingRectangleDefinition.strokeEndPosition()));
        PostBrushToolEvent(std::make_unique<TObjectSizeInfoEvent>(band));
    }

    const bool dragging = activeDrawAction() != cdaNone;
    const TFloatPoint& last = FLastPosition;
    // Besides a new pixel, a change of sign counts: going from 0.4 to -0.4 triggers a redraw even
    // if both convert to the same integer. An empty last position also counts, as does a drag
    // whose band has collapsed.
    const bool changed = last.isEmpty() || last.intPoint(false) != projectPos.intPoint(false)
                         || ResizeSign(last.Fx) != ResizeSign(projectPos.Fx)
                         || ResizeSign(last.Fy) != ResizeSign(projectPos.Fy) || (dragging && band.isEmpty());
    if (!changed)
        return;
    // The name last refers to this member, so the comparison above has to be complete before the
    // assignment.
    FLastPosition = projectPos;
    FPreview.setVisible(true);

    // setUpPreview() chose the provider type, and these casts find out which one it was.
    auto* scale = dynamic_cast<TScaleTransformationProvider*>(FTransformationProvider.get());
    auto* null = dynamic_cast<TNullTransformationProvider*>(FTransformationProvider.get());
    if (band.isEmpty()) {
        // Hovering: the brush unchanged at the cursor.
        const TRectangle area = brush->getArea(projectPos);
        if (scale != nullptr) {
            scale->setSourceSize(brush->getSizeAsPoint());
            scale->setTargetArea(area);
        } else if (null != nullptr) {
            null->setTargetArea(area);
        }
        PostBrushToolEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    } else {
        if (scale != nullptr) {
            scale->setSourceSize(brush->getSizeAsPoint());
            scale->setTargetArea(band);
        }
        else if (null != nullptr)
            null->setTargetArea(band);
        // This changes the real brush, not just the preview, which is why a cancelled drag must
        // restore the size.
        if (isPrimitive(*brush)) {
            redrawPrimitive(*brush, band.getSizeAsPoint());
            FPreview.refresh();
        }
        // The target area must be set before this update, and the preview is refreshed only when
        // the provider reports true.
        if (FTransformationProvider->update(TRectangle::emptyRectangle(), true))
            FPreview.refresh();
        makePointVisible(projectPos);
    }
    drawingFramework().processPendingViewUpdates();
}

// The release position is ignored; the result rests on the band from the last continueStroke().
void TBrushResizeTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

void TBrushResizeTool::postProcessAndStoreChanges()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    // No drag, no change.
    if (brush == nullptr || FBoundingRectangleDefinition.topLeftAlignedRectangle().isEmpty())
        return;
    // Rectangles and ovals were redrawn at the new size while dragging.
    if (!isPrimitive(*brush))
        FPreview.applyToBrush();
    // Applies to both kinds of brush, so after a resize the handle is centred whatever it was
    // before.
    brush->handle.handleType = bhtCenter;
}

// --- Life cycle --------------------------------------------------------------------------------

void TBrushResizeTool::reset()
{
    // Also removes the event handler, so the tool hears of no brush changes until prepare() runs
    // again.
    TCanvasTool::reset();
    FSquareMode = false;
    FKeepAspectRatio = false;
    FPreview.tearDown(getActiveProject());
    FTransformationProvider.reset();
    FBoundingRectangleDefinition.reset();
    FLastPosition = TFloatPoint::asEmpty();
    if (FAppEventHandler != nullptr) {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FAppEventHandler);
        FAppEventHandler = nullptr;
    }
}

// Returns the base class's result, but the preview and handler are set up whatever that result is.
// reset() comes first because it would otherwise tear down what the following steps build.
bool TBrushResizeTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    setUpPreview();
    if (FAppEventHandler == nullptr)
        if (TAppEventQueue* queue = AppEventQueue()) {
            auto handler = std::make_unique<TEmbeddedAppEventHandler>();
            handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
                return dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr
                       || dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr
                       || dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr;
            };
            handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) { processAppEvent(event); };
            // The queue takes ownership; the pointer kept here serves to remove the handler later.
            FAppEventHandler = queue->addHandler(std::move(handler));
        }
    return prepared;
}

void TBrushResizeTool::processAppEvent(TAppEvent& /*event*/)
{
    if (!active())
        return;
    // The preview was built from the brush before the event, so it is rebuilt. Clearing the last
    // position then lets the next continueStroke() redraw at an unmoved cursor.
    setUpPreview();
    FLastPosition = TFloatPoint::asEmpty();
    refreshOperation();
    drawingFramework().processPendingViewUpdates();
}

// During a drag this only cancels the drag and makes the tool ready again. Without one it leaves
// for the last brush drawing tool, unless a tool switch is already under way.
void TBrushResizeTool::stop(bool toolSwitch)
{
    if (activeDrawAction() != cdaNone || initialDrawAction() != cdaNone) {
        // A rectangle or oval brush was redrawn during the drag: it gets its
        // size back.
        TBitmapBrush* brush = CurrentBitmapBrush;
        // If an 8 x 8 oval was dragged to 20 x 12, it is drawn again at 8 x 8. Other brushes need
        // no restoring, as their pixels change only in postProcessAndStoreChanges(). The checks
        // for positive values skip a size that was never recorded.
        if (brush != nullptr && isPrimitive(*brush) && brush->getSizeAsPoint() != FInitialBrushSize
            && FInitialBrushSize.x > 0 && FInitialBrushSize.y > 0)
            redrawPrimitive(*brush, FInitialBrushSize);
        prepare();
        drawingFramework().processPendingViewUpdates();
        return;
    }
    if (active() && !toolSwitch)
        if (TToolManager* manager = ToolManager())
            manager->gotoLastBrushDrawTool(false);
    reset();
}

void TBrushResizeTool::finish()
{
    // Without a stroke there is nothing to store, so the tool is just made ready again.
    if (strokeStartPosition().isEmpty()) {
        reset();
        prepare();
        return;
    }
    // Must come before reset(), which clears both the band and the preview this step reads.
    postProcessAndStoreChanges();
    reset();
    FinishBrushTransformation();
    drawingFramework().processPendingViewUpdates();
}

// --- Keys, hint, cursor ------------------------------------------------------------------------

bool TBrushResizeTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Both modes last only while their key is held. Emptying the last position makes the new shape
    // show without any mouse movement.
    if (key == ResizeAltKey) {
        FSquareMode = down;
        FLastPosition = TFloatPoint::asEmpty();
        refreshOperation();
    } else if (key == ResizeShiftKey) {
        FKeepAspectRatio = down;
        FLastPosition = TFloatPoint::asEmpty();
        refreshOperation();
    }
    const INamedShortcuts* shortcuts = NamedShortcuts();
    // Shortcuts act on key release, so a press is reported as not handled even when it switched a
    // mode above.
    if (down || shortcuts == nullptr)
        return false;
    if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
        stop(false);
        return true;
    }
    if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
        finish();
        return true;
    }
    return false;
}

QString TBrushResizeTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.brushResize.usage.hint"));
}

int32_t TBrushResizeTool::getCursor() const
{
    // Only the default cursor is replaced, so any special cursor chosen by the base class stays
    // visible.
    const int32_t inherited = TCanvasTool::getCursor();
    return inherited == crDefault ? ResizeCursor : inherited;
}

void TBrushResizeTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    FPreview.setVisible(false);
    // Ensures that the next continueStroke() counts as changed and shows the preview again, even
    // if the cursor returns to the same pixel.
    FLastPosition = TFloatPoint::asEmpty();
    drawingFramework().processPendingViewUpdates();
}
