/*
 * Turns a drag into a bend of the current brush, with a live preview on the canvas. prepare
 * creates the transformation provider and hands it to the preview; beginStroke pins the brush and
 * sets the start point; continueStroke feeds the floored cursor offset to the provider; finish
 * writes the result into the brush and leaves the tool. An empty stroke start means hovering, and
 * a missing provider turns continueStroke off. reset clears the offset and the preview, so the
 * result must be stored before it runs.
 */
#include "tools/set/brush_bend_tool.h"

#include <cmath>
#include <cstdlib>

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

int BendSign(double value)
{
    // Gives -1, 0 or 1: each comparison counts as 0 or 1, and the two are subtracted.
    return (value > 0) - (value < 0);
}

} // namespace

TBrushBendTool::TBrushBendTool(TDrawingFramework& drawingFramework, TBendMode bendMode)
    : TCanvasTool(drawingFramework), FBendMode(bendMode)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FAutoScroll = true;
    // The stroke changes the brush and not the layer, so a locked layer need not stop it.
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = false;
    FSupportsDoubleClick = false;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

TToolIdentifier TBrushBendTool::getId() const
{
    return FBendMode == bmHorizontal ? tlBendBrushHorizontal : tlBendBrushVertical;
}

QString TBrushBendTool::getHint() const
{
    return GetText(FBendMode == bmHorizontal ? QStringLiteral("STRING_CONST.tool.bendBrushHorizontal.usage.hint")
                                             : QStringLiteral("STRING_CONST.tool.bendBrushVertical.usage.hint"));
}

int32_t TBrushBendTool::getCursor() const
{
    // A cursor chosen by the base class takes precedence; the bend cursors replace just the
    // default one.
    const int32_t inherited = TCanvasTool::getCursor();
    if (inherited != crDefault)
        return inherited;
    return FBendMode == bmHorizontal ? HorizontalCursor : VerticalCursor;
}

// --- Dragging ----------------------------------------------------------------------------------

void TBrushBendTool::beginStroke(const TFloatPoint& projectPos)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    // The brush stays pinned at this origin for the whole drag, while the cursor movement shapes
    // the bend.
    FOverlayLockPosition = brush->getOrigin(projectPos, true);
    const double centerX = FOverlayLockPosition.x + brush->width() / 2.0;
    const double centerY = FOverlayLockPosition.y + brush->height() / 2.0;
    // A drag starts with no pull and the pivot in the middle.
    setStrokeStartPosition(FBendMode == bmHorizontal ? TFloatPoint::from(centerX, FOverlayLockPosition.y)
                                                     : TFloatPoint::from(FOverlayLockPosition.x, centerY));
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        view->setMouseCursorTo(centerX, centerY);
}

void TBrushBendTool::continueStroke(const TFloatPoint& projectPos)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr || !FTransformationProvider)
        return;
    const TFloatPoint start = strokeStartPosition();
    PostBrushToolEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    if (start.isEmpty()) {
        PostBrushToolEvent(std::make_unique<TObjectStartEndInfoEvent>());
        PostBrushToolEvent(std::make_unique<TObjectSizeInfoEvent>(brush->getArea(projectPos)));
    } else {
        PostBrushToolEvent(std::make_unique<TObjectStartEndInfoEvent>(start, projectPos));
        PostBrushToolEvent(std::make_unique<TObjectSizeInfoEvent>(FBentBrushSize));
    }

    const bool dragging = activeDrawAction() != cdaNone;
    const TFloatPoint& last = FLastPosition;
    // Skips work while the cursor stays in one pixel. The sign tests also catch a move off zero
    // inside a pixel, such as 0.0 to 0.4, and a drag without a start point is always treated as
    // changed.
    const bool changed = last.isEmpty() || last.intPoint(false) != projectPos.intPoint(false)
                         || BendSign(last.Fx) != BendSign(projectPos.Fx) || BendSign(last.Fy) != BendSign(projectPos.Fy)
                         || (dragging && start.isEmpty());
    if (!changed)
        return;
    FLastPosition = projectPos;
    FPreview.setVisible(true);

    if (start.isEmpty()) {
        // Hovering: the brush unchanged at the cursor.
        FTransformationProvider->setSourceSize(brush->getSizeAsPoint());
        FTransformationProvider->setTargetPosition(brush->getOrigin(projectPos, true));
        PostBrushToolEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    } else {
        // From start (18, 20) to cursor (15.5, 24.2) the offset is (-2.5, 4.2), floored to (-3,
        // 4). Bent horizontally, a 16 x 8 brush then becomes 19 x 8, as the pull counts by its
        // absolute value.
        FBendDelta = TFloatPoint::from(projectPos.Fx - start.Fx, projectPos.Fy - start.Fy).intPoint(false);
        FBentBrushSize = brush->getSizeAsPoint();
        if (FBendMode == bmHorizontal)
            FBentBrushSize.x += std::abs(FBendDelta.x);
        else
            FBentBrushSize.y += std::abs(FBendDelta.y);
        // The target is the pinned origin and not the cursor, unlike in the hovering branch.
        FTransformationProvider->setTargetPosition(FOverlayLockPosition);
        FTransformationProvider->setSourceSize(brush->getSizeAsPoint());
        FTransformationProvider->setDelta(FBendDelta);
        if (FTransformationProvider->update(TRectangle::emptyRectangle(), true))
            FPreview.refresh();
        makePointVisible(projectPos);
    }
    drawingFramework().processPendingViewUpdates();
}

void TBrushBendTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

void TBrushBendTool::postProcessAndStoreChanges()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    // pull reads FBendDelta, so this has to run before reset sets it to zero. A zero pull leaves
    // type and handle alone too.
    if (brush == nullptr || pull() == 0)
        return;
    if (FPreview.applyToBrush())
        brush->setBrushType(BtPicture);
    // The brush has grown along the bend by the size of the pull, so an earlier handle position no
    // longer fits.
    brush->handle.handleType = bhtCenter;
}

// --- Life cycle --------------------------------------------------------------------------------

void TBrushBendTool::reset()
{
    TCanvasTool::reset();
    // The preview is taken down while the provider it was set up with still exists here; only then
    // is this reference dropped.
    FPreview.tearDown(getActiveProject());
    FTransformationProvider.reset();
    FBentBrushSize = {0, 0};
    FBendDelta = {0, 0};
    FLastPosition = TFloatPoint::asEmpty();
}

bool TBrushBendTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    TProject* project = getActiveProject();
    if (project != nullptr && CurrentBitmapBrush != nullptr) {
        // The tool and the preview share this provider, so changes made in continueStroke reach
        // the preview without another hand-over.
        FTransformationProvider = std::make_shared<TBendTransformationProvider>(
            FBendMode == bmHorizontal ? TBendTransformationProvider::bmHorizontal
                                      : TBendTransformationProvider::bmVertical);
        // Dropping the provider on failure makes continueStroke return early, so no preview is
        // attempted. The return value still reports just the base class's result.
        if (!FPreview.setUp(*project, *CurrentBitmapBrush, FTransformationProvider))
            FTransformationProvider.reset();
    }
    return prepared;
}

void TBrushBendTool::stop(bool toolSwitch)
{
    // prepare resets the drag and builds a fresh provider and preview, so the tool can hover on at
    // once. This branch applies even when toolSwitch is set.
    if (activeDrawAction() != cdaNone || initialDrawAction() != cdaNone) {
        prepare();
        drawingFramework().processPendingViewUpdates();
        return;
    }
    // On a tool switch the next tool is already chosen, so going back to the brush tool would
    // interfere.
    if (active() && !toolSwitch)
        if (TToolManager* manager = ToolManager())
            manager->gotoLastBrushDrawTool(false);
    reset();
}

void TBrushBendTool::finish()
{
    // Without a start point there is no bend to store; the tool is readied again and stays
    // selected.
    if (strokeStartPosition().isEmpty()) {
        reset();
        prepare();
        return;
    }
    // The order matters: reset destroys the offset and preview that storing needs, and
    // FinishBrushTransformation comes after the tool has let go of both.
    postProcessAndStoreChanges();
    reset();
    FinishBrushTransformation();
    drawingFramework().processPendingViewUpdates();
}

bool TBrushBendTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    // The shortcuts act on key release; a press is reported as not handled.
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

void TBrushBendTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    FPreview.setVisible(false);
    // Forgetting the position makes the next move count as changed, which shows the preview again
    // even if the cursor returns to the same pixel.
    FLastPosition = TFloatPoint::asEmpty();
    drawingFramework().processPendingViewUpdates();
}
