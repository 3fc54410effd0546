/*
 * Gives canvas tools their default behaviour and turns cursor events into strokes.
 * cursorStartDraw, cursorMove and cursorEndDraw send an action through the registered processors
 * in order of registration; the default processor checks canApplyOperation and then calls
 * beginStroke, continueStroke or endStroke, which are empty here for tools to override. Two states
 * steer this: the initial draw action lasts for the whole operation, the active one only from
 * press to release. The previous position is empty while the cursor is off the canvas.
 */
#include "tools/framework/canvas_tool.h"

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "model/render/brush_overlay.h"
#include "model/tilemap/tile_map_engine.h"
#include "tools/framework/drawing_framework.h"

namespace {

TBrushOverlay* BrushPreviewOverlay(const TProject* project)
{
    if (project == nullptr)
        return nullptr;
    // The cast gives null both for a missing overlay and for one of another type, so callers need
    // a single check.
    return dynamic_cast<TBrushOverlay*>(project->layerStack()->overlays().find(TBrushOverlay::OverlayId));
}

} // namespace

void TDefaultToolCursorActionProcessor::process(TCursorAction cursorAction, TCursorDrawAction drawAction,
                                                TFloatPoint& projectPos)
{
    if (!FTool.canApplyOperation())
        return;
    switch (cursorAction) {
    case caMove:
        FTool.continueStroke(projectPos);
        break;
    case caStartDraw:
        // A second button during an operation does not start another one.
        if (drawAction == cdaNone ||
            (FTool.initialDrawAction() != cdaNone && FTool.initialDrawAction() != drawAction))
            return;
        // Both actions are set before beginStroke, so a tool that asks isDrawing there already
        // gets true.
        FTool.setInitialDrawAction(drawAction);
        FTool.setActiveDrawAction(drawAction);
        FTool.beginStroke(projectPos);
        break;
    case caEndDraw:
        // cursorEndDraw passes the active action, which is none after the first release. Say a
        // left click leaves an operation open: a right press is then refused above, and its
        // release arrives as none, differs from the initial foreground action and stops the
        // operation if the tool wants that. With no operation open both are none and nothing
        // happens.
        if (drawAction != FTool.initialDrawAction() && FTool.stopOnOtherMouseButton())
            FTool.stop(false);
        else if (FTool.initialDrawAction() != cdaNone)
            FTool.endStroke(projectPos);
        // Cleared only after endStroke, which can still see the action it finishes. The initial
        // action is left alone, so an operation may span several clicks.
        FTool.setActiveDrawAction(cdaNone);
        break;
    case caAny:
        break;
    }
}

TCanvasTool::TCanvasTool(TDrawingFramework& drawingFramework) : FDrawingFramework(drawingFramework) {}

TCanvasTool::~TCanvasTool() = default;

bool TCanvasTool::getAllowsTemporaryPipette() const
{
    // The initial action outlasts a single press, so the temporary pipette also stays off between
    // the clicks of one operation.
    return FAllowsTemporaryPipette && FInitialDrawAction == cdaNone;
}

bool TCanvasTool::getAllowsTemporaryLayerMover() const
{
    return FAllowsTemporaryLayerMover && FInitialDrawAction == cdaNone;
}

bool TCanvasTool::getRespectLayerLock() const
{
    return FRespectLayerLock;
}

bool TCanvasTool::getAutoScroll() const
{
    return FAutoScroll && Preferences.allowCanvasAutoScrolling && !AppPresets.semiTransparentCanvas;
}

void TCanvasTool::beginStroke(const TFloatPoint& /*projectPos*/) {}

void TCanvasTool::continueStroke(const TFloatPoint& /*projectPos*/) {}

void TCanvasTool::endStroke(const TFloatPoint& /*projectPos*/) {}

void TCanvasTool::reset()
{
    // Besides the positions this drops the initial action, after which either button can start a
    // new operation.
    FModifiedArea = TRectangle::emptyRectangle();
    FStrokeStartPosition = TFloatPoint::asEmpty();
    FStrokeEndPosition = TFloatPoint::asEmpty();
    FPreviousPosition = TFloatPoint::asEmpty();
    FCurrentPosition = TFloatPoint::asEmpty();
    FActiveDrawAction = cdaNone;
    FInitialDrawAction = cdaNone;
}

bool TCanvasTool::prepare()
{
    const TDrawingAreaFrame* view = getActiveDrawingArea();
    FCurrentPosition = view != nullptr ? view->getMouseProjectPos() : TFloatPoint::asEmpty();
    // Both positions start out equal, so the first move is not measured from where an earlier
    // operation ended. Without a view both are empty.
    FPreviousPosition = FCurrentPosition;
    return true;
}

int32_t TCanvasTool::getCursor() const
{
    return canApplyOperation() ? crDefault : crNo;
}

bool TCanvasTool::processKeyToggle(uint16_t /*key*/, TShiftState /*extraKeys*/, bool /*down*/)
{
    return false;
}

void TCanvasTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    runCursorActionProcessors(caStartDraw, drawAction, projectPos);
}

void TCanvasTool::cursorEndDraw(const TFloatPoint& projectPos)
{
    FCurrentPosition = projectPos;
    runCursorActionProcessors(caEndDraw, FActiveDrawAction, projectPos);
}

void TCanvasTool::cursorMove(const TFloatPoint& projectPos)
{
    FCurrentPosition = projectPos;
    runCursorActionProcessors(caMove, FActiveDrawAction, projectPos);
    // Updated after the processors have run, so that during a move they can still compare with the
    // last position. The raw position is stored, not one that a processor has snapped.
    FPreviousPosition = projectPos;
}

void TCanvasTool::cursorEnter(const TFloatPoint& /*projectPos*/) {}

void TCanvasTool::cursorLeave()
{
    // With the previous position empty, refreshOperation has nothing to repeat until the cursor
    // moves again.
    FPreviousPosition = TFloatPoint::asEmpty();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TCursorPositionInfoEvent>());
}

bool TCanvasTool::canApplyOperation() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return false;
    const TProjectLayer* layer = project->layerStack()->activeLayer();
    // Each requirement that is switched on also demands an active layer; a tool with all three off
    // can work without one.
    if (getRespectLayerLock() && (layer == nullptr || layer->isEffectivelyLocked()))
        return false;
    // A layer that an effect takes as its source may be drawn on while hidden.
    if (FRespectLayerVisibility &&
        (layer == nullptr || (!layer->allowDrawingThoughInvisible() && !layer->isEffectivelyVisible())))
        return false;
    if (FRequiresLayerWithFrames && (layer == nullptr || !layer->hasFrames()))
        return false;
    return true;
}

void TCanvasTool::refreshOperation()
{
    if (FPreviousPosition.isEmpty())
        return;
    // Repeats the last move in place. The position is copied before the member is emptied, the
    // processors then run without a previous position, and cursorMove puts it back at the end.
    const TFloatPoint position = FPreviousPosition;
    FPreviousPosition = TFloatPoint::asEmpty();
    cursorMove(position);
}

bool TCanvasTool::isShortCutUsed(TShortCut /*shortCut*/) const
{
    return false;
}

TProject* TCanvasTool::getActiveProject() const
{
    return FDrawingFramework.getProject();
}

TCursorDrawAction TCanvasTool::cursorButtonToDrawingAction(TExtendedMouseButton button)
{
    switch (button) {
    case embLeft:
        // Other buttons map to none, which the default processor refuses as the start of a stroke.
        return cdaForeground;
    case embRight:
        return cdaBackground;
    default:
        return cdaNone;
    }
}

bool TCanvasTool::isDrawing() const
{
    return FActiveDrawAction == cdaForeground || FActiveDrawAction == cdaBackground;
}

void TCanvasTool::showBrushPreview(const TFloatPoint& handlePosition)
{
    TBrushOverlay* overlay = BrushPreviewOverlay(getActiveProject());
    if (overlay == nullptr)
        return;
    overlay->setVisible(true);
    overlay->markChanged();
    overlay->setHandlePosition(handlePosition);
}

void TCanvasTool::hideBrushPreview()
{
    if (TBrushOverlay* overlay = BrushPreviewOverlay(getActiveProject()))
        overlay->setVisible(false);
}

void TCanvasTool::refreshCursorAndViews()
{
    FDrawingFramework.cursorRefresh(false);
    FDrawingFramework.processPendingViewUpdates();
}

void TCanvasTool::captureCursor()
{
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        view->captureCursor();
}

void TCanvasTool::releaseCursorCapture()
{
    if (TDrawingAreaFrame* view = getActiveDrawingArea())
        view->releaseCursorCapture();
}

void TCanvasTool::makeAreaVisible(const TRectangle& area)
{
    FDrawingFramework.repositionViews(area, false);
}

void TCanvasTool::makePointVisible(const TFloatPoint& projectPos)
{
    FDrawingFramework.repositionViews(projectPos, false);
}

TDrawingAreaFrame* TCanvasTool::getActiveDrawingArea() const
{
    return FDrawingFramework.getActiveDrawingArea();
}

TRectangle TCanvasTool::getPropagatedArea(const TRectangle& area) const
{
    const TProject* project = getActiveProject();
    if (area.isEmpty() || project == nullptr)
        return area;
    // The first case that applies wins: pattern drawing covers the whole project, so tiles and
    // stereo are not asked. A tile tool in a project without a tile engine falls through to the
    // stereo check.
    if (project->isPatternDrawingEnabled())
        return project->getSizeAsRectangle();
    if (FDrawingFramework.isTileModificationToolInUse()) {
        if (const TTileMapEngine* engine = TTileMapEngine::of(*project))
            return engine->getPropagatedArea(area);
    }
    if (project->isStereoDrawingEnabled())
        return project->stereoDrawProcessor()->recalculateRequiredSize(area);
    return area;
}

void TCanvasTool::addCursorActionProcessor(std::unique_ptr<TCursorActionProcessor> processor)
{
    // The order of adding is the order of running, so a snapping processor belongs before the one
    // that draws. Do not add from within a processor: growing the list would invalidate the loop
    // that is running it.
    FCursorActionProcessors.push_back(std::move(processor));
}

void TCanvasTool::runCursorActionProcessors(TCursorAction cursorAction, TCursorDrawAction drawAction,
                                            TFloatPoint projectPos)
{
    // Records the position before any processor changes it. The parameter is a copy, so a snapped
    // position lasts for this call only.
    FCurrentPosition = projectPos;
    // All processors of one call share the position: a snapping processor
    // changes it for the ones after it.
    for (const auto& processor : FCursorActionProcessors) {
        // A processor registered for caAny runs for every action, the others only for their own.
        if (processor->supportedCursorAction() == cursorAction || processor->supportedCursorAction() == caAny)
            processor->process(cursorAction, drawAction, projectPos);
    }
}
