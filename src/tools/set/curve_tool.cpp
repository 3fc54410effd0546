/*
 * Draws a curve in two phases. First an inner TLineTool lets the user span a straight line; then
 * the line's ends stay fixed while the pointer bends it, until a further stroke or the finish
 * shortcut applies the result. FInitialLineDefinitionMode tells the phases apart, and most cursor
 * and key handling is forwarded to the line tool or kept here according to it. In the second phase
 * drawCurve() reverts the last preview, draws anew and records the touched pixels in
 * FModifiedArea, which the next revert or the final store relies on.
 */
#include "tools/set/curve_tool.h"

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "tools/framework/brush_curve.h"
#include "tools/framework/brush_line_setup.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/stereo_halftone_offset.h"
#include "tools/framework/symmetry_utils.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/line_tool.h"

namespace {

void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Used for previews only; drawCurves() skips this processing for the final curve.
const TCanvasModificationProcessingOptions PreviewOptions{cmpoRestorByPixelSelection, cmpoPatternDrawing,
                                                          cmpoSimpleStereoDrawing, cmpoTileMappingPreview};

} // namespace

TCurveTool::TCurveTool(TDrawingFramework& drawingFramework)
    : TBrushDrawTool(drawingFramework), FLineTool(std::make_unique<TLineTool>(drawingFramework))
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FShowBrushSymmentry = true;
    FRewindAnimBrushAfterUse = true;
    FSupportsAlpha = true;
    FSupportsSmartCopy = true;
    FSupportsDoubleClick = false;
    FSupportsPressure = false;
    FLineTool->setAllowAnimPainting(false);
    FLineTool->setAllowCenteredMode(false);
    // This tool looks after the stereo shift values itself: it resets them around each curve and
    // sets the third one in drawStereoCurves().
    FLineTool->setHandleStereoDrawingShiftValues(false);

    FEventSubscription.subscribe(IsActiveFrameOrLayerChange, [this](TAppEvent& event) { processAppEvent(event); });

    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    auto processor = std::make_unique<TDefaultBrushDrawToolCursorActionProcessor>(*this);
    // The curve phase keeps the brush frame the line phase began with.
    processor->setStoreAnimBrushFrameOnStartDraw(false);
    addCursorActionProcessor(std::move(processor));
    // Needs FLineTool, which the initializer list has created by now.
    reset();
}

TCurveTool::~TCurveTool() = default;

int32_t TCurveTool::getCursor() const
{
    const int32_t cursor = TBrushDrawTool::getCursor();
    // A special cursor chosen by the base class wins; the curve cursor only replaces the default
    // one.
    return cursor == crDefault ? CurveCursor : cursor;
}

QString TCurveTool::getHint() const
{
    if (!FInitialLineDefinitionMode)
        return GetText(QStringLiteral("STRING_CONST.tool.curve.usage.curveTarget.hint"));
    if (FLineTool->activeDrawAction() != cdaNone)
        return FLineTool->getHint();
    return GetText(QStringLiteral("STRING_CONST.tool.curve.usage.straightLine.hint"));
}

bool TCurveTool::getAllowsTemporaryPipette() const
{
    // The flag is off from the end of the line until the next reset(), so a temporary tool cannot
    // interrupt a half-finished curve.
    return FTemporaryToolsAllowed && TBrushDrawTool::getAllowsTemporaryPipette();
}

bool TCurveTool::getAllowsTemporaryLayerMover() const
{
    return FTemporaryToolsAllowed && TBrushDrawTool::getAllowsTemporaryLayerMover();
}

void TCurveTool::sendToolEvent(bool stereo)
{
    Send(std::make_unique<TToolEvent>(stereo ? TToolEventElementsSet{teStereoDrawingSettingsChanged}
                                             : TToolEventElementsSet{teToolCanvasOptionsChanged},
                                      getId()));
}

void TCurveTool::resetStereoShiftValues()
{
    drawingFramework().resetStereoDrawingShiftValues();
    sendToolEvent(true);
}

// --- Life cycle --------------------------------------------------------------------------------

bool TCurveTool::prepare()
{
    const bool prepared = TBrushDrawTool::prepare();
    reset();
    return prepared;
}

// Returns to the line phase. It comes last in stop(), after the preview has been reverted.
void TCurveTool::reset()
{
    TBrushDrawTool::reset();
    FInitialLineDefinitionMode = true;
    FTemporaryToolsAllowed = true;
    FLineTool->reset();
}

// Abandons the curve in either phase; the finish and button handling below also use it to cancel.
void TCurveTool::stop(bool /*toolSwitch*/)
{
    hideBrushPreview();
    FLineTool->stop(false);
    revertAllModified();
    drawingFramework().processPendingViewUpdates();
    releaseCursorCapture();
    reset();
}

void TCurveTool::finish()
{
    // Three cases: nothing begun just resets, an unfinished line is abandoned, and a line waiting
    // for its bend is applied at the current pointer position.
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    if (FInitialLineDefinitionMode) {
        stop(false);
        return;
    }
    applyCurve(currentPosition());
}

void TCurveTool::refreshOperation()
{
    if (FInitialLineDefinitionMode)
        FLineTool->refreshOperation();
    else
        TBrushDrawTool::refreshOperation();
}

void TCurveTool::cursorLeave()
{
    if (FInitialLineDefinitionMode) {
        FLineTool->cursorLeave();
        return;
    }
    TCanvasTool::cursorLeave();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
}

void TCurveTool::postProcessAndStoreChanges()
{
    // Stored while the curve's state is still in place, since the reset that follows discards it.
    storeModification(true);
    reset();
    releaseCursorCapture();
    resetStereoShiftValues();
    sendToolEvent(false);
}

// --- Cursor --------------------------------------------------------------------------------------

void TCurveTool::cursorMove(const TFloatPoint& projectPos)
{
    if (FInitialLineDefinitionMode) {
        // Kept up to date by hand, because TBrushDrawTool::cursorMove() is not called in this
        // phase.
        FCurrentPosition = projectPos;
        FLineTool->cursorMove(projectPos);
        return;
    }
    TBrushDrawTool::cursorMove(projectPos);
}

void TCurveTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    if (FInitialLineDefinitionMode) {
        // A second button pressed while the line is being dragged is ignored, so the line keeps
        // the draw action it began with.
        if (drawAction == cdaNone || (FInitialDrawAction != cdaNone && FInitialDrawAction != drawAction))
            return;
        // Clears what the previous curve left before a new line starts.
        resetStereoShiftValues();
        FLineTool->cursorStartDraw(drawAction, projectPos);
        if (const TBitmapBrush* brush = getBrushUsed())
            preparePaintModeDrawHandler(brush->getOrigin(projectPos, true), drawAction == cdaBackground, false,
                                        drawingFramework().paintMode());
        // Set here because the base class's cursorStartDraw() is not reached in the line phase.
        // FInitialDrawAction lasts into the curve phase.
        setActiveDrawAction(drawAction);
        setInitialDrawAction(drawAction);
        return;
    }
    // In the curve phase the other button cancels: a line drawn with the foreground action is
    // dropped by a background press.
    if (drawAction != FInitialDrawAction) {
        stop(false);
        sendToolEvent(false);
        return;
    }
    sendToolEvent(false);
    // The stroke start forgets the modified area: the preview goes first.
    revertAllModified();
    TBrushDrawTool::cursorStartDraw(drawAction, projectPos);
}

void TCurveTool::cursorEndDraw(const TFloatPoint& projectPos)
{
    if (!FInitialLineDefinitionMode) {
        TBrushDrawTool::cursorEndDraw(projectPos);
        return;
    }
    FCurrentPosition = projectPos;
    if (FInitialDrawAction == cdaNone)
        return;
    // The line becomes the base of a curve only if it can be applied and its active button is the
    // one that started it; otherwise everything is cancelled.
    if (FLineTool->canApplyOperation() && FLineTool->activeDrawAction() != cdaNone &&
        FLineTool->activeDrawAction() == FLineTool->initialDrawAction())
        enterCurvePhase(projectPos);
    else
        stop(false);
}

void TCurveTool::enterCurvePhase(const TFloatPoint& projectPos)
{
    // Both ends must be copied before the line tool is stopped further down.
    FLineStart = FLineTool->boundingRectangle().effectiveStartPosition();
    FLineEnd = FLineTool->boundingRectangle().effectiveEndPosition();
    // Rewound first, so the frame and direction saved below are those the line began with. The
    // cursor processor was told not to save them itself.
    FLineTool->rewindAnimBrush();
    if (const TBitmapBrush* brush = getBrushUsed()) {
        FStartDrawAnimBrushFrame = brush->currentFrameIndex();
        FStartDrawAnimBrushPlayDirection = brush->playbackDirection();
    }
    FTemporaryToolsAllowed = false;
    if (const TBitmapBrush* brush = getBrushUsed())
        preparePaintModeDrawHandler(brush->getOrigin(projectPos, true), FInitialDrawAction == cdaBackground, false,
                                    drawingFramework().paintMode());
    FLineTool->stop(false);
    // Switched after the line tool has stopped and before the cursorMove() below, which would
    // otherwise go to the line tool again.
    FInitialLineDefinitionMode = false;
    // With no previous position, the first preview cannot be skipped as unchanged.
    FPreviousBrushPosition = TRectangle::emptyRectangle();
    // Only the active action is cleared; FInitialDrawAction stays, so that the next press can be
    // compared with it.
    setActiveDrawAction(cdaNone);
    captureCursor();
    cursorMove(projectPos);
    sendToolEvent(true);
    sendToolEvent(false);
}

void TCurveTool::beginStroke(const TFloatPoint& projectPos)
{
    // Not a preview, so it draws even if the brush has not moved. This matters because
    // cursorStartDraw() has just reverted the preview.
    drawCurve(projectPos, false);
    drawingFramework().processPendingViewUpdates();
}

void TCurveTool::continueStroke(const TFloatPoint& projectPos)
{
    if (FInitialLineDefinitionMode)
        return;
    drawCurve(projectPos, true);
    drawingFramework().processPendingViewUpdates();
}

void TCurveTool::endStroke(const TFloatPoint& projectPos)
{
    applyCurve(projectPos);
}

// Reached from a button release, from finish() and from the finish shortcut.
void TCurveTool::applyCurve(const TFloatPoint& position)
{
    releaseCursorCapture();
    revertAllModified();
    FPreviousBrushPosition = TRectangle::emptyRectangle();
    // When a key applies the curve, no button is down, so the action that drew the line is used
    // instead.
    if (FActiveDrawAction == cdaNone)
        setActiveDrawAction(FInitialDrawAction);
    drawCurve(position, false);
    postProcessAndStoreChanges();
    reset();
    drawingFramework().processPendingViewUpdates();
}

// --- Drawing -------------------------------------------------------------------------------------

void TCurveTool::drawCurve(const TFloatPoint& position, bool preview)
{
    Send(std::make_unique<TCursorPositionInfoEvent>(position, false));
    const TRectangle brushArea = getBrushArea(position);
    TProject* project = getActiveProject();
    const TBitmapBrush* brush = getBrushUsed();
    // A preview is skipped while the brush covers the same area as before; the final curve is
    // drawn regardless.
    if ((preview && brushArea == FPreviousBrushPosition) || project == nullptr || brush == nullptr ||
        position.isEmpty())
        return;
    makeAreaVisible(brushArea);
    // Removes the last preview before the new one, or the curves would pile up on the canvas.
    revertAllModified();
    TMovementLockProcessor gridLock(drawingFramework());
    gridLock.setAlignBrush(true);
    // Symmetry can turn one curve into several, and all of them are drawn and recorded together.
    const TCurvePointsArray curves =
        TSymmetryUtils::getSymmetryCurves(*brush, *project->symmetry(), &gridLock, FLineStart, FLineEnd, position);
    // Replaces the running total gathered in drawCurves() with its result, which includes any area
    // added by the preview processing.
    FModifiedArea = drawCurves(curves, preview);
    if (isStereoDrawingEnabled({tdmSmartCopy}))
        FModifiedArea.include(drawStereoCurves(curves, preview));
    FPreviousBrushPosition = brushArea;
    includeAreaForViewUpdate(getPropagatedArea(FModifiedArea));
}

TRectangle TCurveTool::drawCurves(const TCurvePointsArray& curves, bool preview)
{
    TRectangle result = TRectangle::emptyRectangle();
    for (const TCurvePoints& curve : curves) {
        // Each curve starts from the same brush frame, so symmetric copies match.
        rewindAnimBrush();
        FPaintModeDrawHandler->prepareStroke();
        // Box around the brush at all three points. With a 3 by 3 brush centred on (10, 10), (30,
        // 10) and (20, 30), it spans 9 to 31 in both directions.
        TRectangle area = getBrushAreaAt(curve.startPosition);
        area.include(getBrushAreaAt(curve.endPosition));
        area.include(getBrushAreaAt(curve.curvingPosition));
        // Recorded before drawing, so the pixels are already covered while the curve is being
        // drawn.
        FModifiedArea.include(area);
        drawBrushCurve(curve, area);
        if (preview)
            area = processCanvasChanges(area, PreviewOptions);
        result.include(area);
        FPaintModeDrawHandler->finalizeStroke();
    }
    return result;
}

void TCurveTool::drawBrushCurve(const TCurvePoints& curve, const TRectangle& curveArea)
{
    TBrushCurve line;
    SetUpBrushLine(line, *getActiveProject(), FPaintModeDrawHandler.get(), FAnimPaintingActive);
    // The area is captured by value and set on both sides of the store, so the step covers just
    // this curve and drawing goes on with the same area, whatever storing leaves behind.
    line.onFrameSwitch = [this, curveArea]() {
        FModifiedArea = curveArea;
        storeAnimPaintingStep();
        FModifiedArea = curveArea;
    };
    line.prepare();
    line.draw(curve.startPosition, curve.endPosition, curve.curvingPosition);
    line.finish();
}

TRectangle TCurveTool::drawStereoCurves(const TCurvePointsArray& curves, bool preview)
{
    TProject* project = getActiveProject();
    const int32_t baseOffset = project->stereoDrawProcessor()->settings().baseOffset;
    // Must come before the reads below, since it updates the third value, which moves the bending
    // point.
    drawingFramework().applyLatestOffsetToStereoDrawingShiftValue(2);
    const int32_t s0 = drawingFramework().getStereoDrawingShiftValue(0);
    const int32_t s1 = drawingFramework().getStereoDrawingShiftValue(1);
    const int32_t s2 = drawingFramework().getStereoDrawingShiftValue(2);
    // Works on a copy, and each point gets its own shift: with a base offset of 4 and values 0, 2
    // and -1, start, end and bending point move by 4, 6 and 3.
    TCurvePointsArray shifted = curves;
    for (TCurvePoints& curve : shifted) {
        curve.startPosition.x += baseOffset + s0;
        curve.endPosition.x += baseOffset + s1;
        curve.curvingPosition.x += baseOffset + s2;
    }
    // Not used by name again, but it has to stay a named object so that it lives until
    // drawCurves() has returned.
    const TStereoHalftoneOffset halftoneOffset(project->stereoDrawProcessor()->settings(),
                                               drawingFramework().stereoDrawingShiftValues());
    return drawCurves(shifted, preview);
}

// --- Keys and events -------------------------------------------------------------------------------

bool TCurveTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (FInitialLineDefinitionMode) {
        // The line tool sees the key first; only what it leaves unhandled can cancel or finish.
        if (FLineTool->processKeyToggle(key, extraKeys, down))
            return true;
    } else if (!down && shortcuts != nullptr &&
               shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
        applyCurve(currentPosition());
        return true;
    }
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

void TCurveTool::processAppEvent(TAppEvent& event)
{
    if (!active())
        return;
    // The cast relies on the subscription's filter, which lets through only active frame or layer
    // changes.
    const TProjectEventElementsSet elements = static_cast<TProjectEvent&>(event).elements();
    // The preview is removed while the old frame or layer is still active, then redrawn by
    // refreshOperation() once the change is done.
    if (elements.contains(peBeforeActiveFrameChange) || elements.contains(peBeforeActiveLayerChange))
        revertAllModified();
    else
        refreshOperation();
    drawingFramework().processPendingViewUpdates();
}
