/*
 * Draws a polygon as a chain of freehand parts and straight segments, delegating the painting to a
 * freehand tool and a line tool. FDrawMode tells which of them is at work: a press starts a
 * freehand part or fixes the current segment, and a release normally starts the next segment from
 * the last end point. FLastStrokeOrLineEndDot joins the parts, and FVeryFirstDot marks an open
 * polygon and the place where it closes. Each press opens a combined history operation, which
 * finish or cancelPolygon closes, so both must run through before reset clears the state.
 */
#include "tools/set/polygon_tool.h"

#include <cmath>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/history/operation_history.h"
#include "model/history/operation_history_event.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/set/freehand_paint_tools.h"
#include "tools/set/line_tool.h"

namespace {

// Without an event queue the event is simply dropped.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

TPoint PixelOf(const TFloatPoint& position)
{
    return position.intPoint(false);
}

} // namespace

// Owns both sub-tools and switches off their own handling of animated brushes, which belongs to
// the polygon as a whole. The subscription lets through just two kinds of event, history events
// and changes of the active frame or layer, and processAppEvent relies on that.
TPolygonTool::TPolygonTool(TDrawingFramework& drawingFramework)
    : TBrushDrawTool(drawingFramework),
      FPaintContinuousTool(std::make_unique<TPaintContinuousTool>(drawingFramework, false)),
      FLineTool(std::make_unique<TLineTool>(drawingFramework))
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FShowBrushSymmentry = true;
    FSupportsAlpha = true;
    FSupportsDoubleClick = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    FRewindAnimBrushAfterUse = false;
    FPaintContinuousTool->setAllowAnimPainting(false);
    FLineTool->setAllowAnimPainting(false);
    FLineTool->setAllowCenteredMode(false);
    FLineTool->setHandleStereoDrawingShiftValues(false);

    FEventSubscription.subscribe(
        [](const TAppEvent& event) {
            return dynamic_cast<const TOperationHistoryEvent*>(&event) != nullptr || IsActiveFrameOrLayerChange(event);
        },
        [this](TAppEvent& event) { processAppEvent(event); });

    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    auto processor = std::make_unique<TDefaultBrushDrawToolCursorActionProcessor>(*this);
    // The raw pointer is taken before ownership moves to the processor list; beginStroke and reset
    // use it later.
    FBrushDrawToolCursorActionProcessor = processor.get();
    addCursorActionProcessor(std::move(processor));
    // Has to come last, since reset uses both sub-tools and the processor pointer set above.
    reset();
}

TPolygonTool::~TPolygonTool() = default;

int32_t TPolygonTool::getCursor() const
{
    const int32_t cursor = TBrushDrawTool::getCursor();
    return cursor == crDefault ? PolygonCursor : cursor;
}

QString TPolygonTool::getHint() const
{
    if (FDrawMode == dmLine)
        return GetText(QStringLiteral("STRING_CONST.tool.polygon.usage.line.hint"));
    return GetText(QStringLiteral("STRING_CONST.tool.polygon.usage.hint"));
}

bool TPolygonTool::usesPaintMode() const
{
    return FPaintContinuousTool->usesPaintMode();
}

bool TPolygonTool::modifiesPixelSelection() const
{
    return FPaintContinuousTool->modifiesPixelSelection();
}

bool TPolygonTool::getAllowsTemporaryPipette() const
{
    // While a polygon is open no temporary tool may come in between its parts. FVeryFirstDot is
    // set at the first press and emptied by reset, so it covers the moments between presses as
    // well.
    return FAllowsTemporaryPipette && FVeryFirstDot.isEmpty();
}

bool TPolygonTool::getAllowsTemporaryLayerMover() const
{
    return FAllowsTemporaryLayerMover && FVeryFirstDot.isEmpty();
}

void TPolygonTool::sendToolEvent(bool stereo)
{
    Send(std::make_unique<TToolEvent>(stereo ? TToolEventElementsSet{teStereoDrawingSettingsChanged}
                                             : TToolEventElementsSet{teToolCanvasOptionsChanged},
                                      getId()));
}

void TPolygonTool::sendEmptyInfo()
{
    Send(std::make_unique<TObjectStartEndInfoEvent>());
    Send(std::make_unique<TObjectSizeInfoEvent>());
}

void TPolygonTool::closeOpenStep()
{
    if (TProject* project = getActiveProject())
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->closeCombinedOperation();
}

// --- Life cycle --------------------------------------------------------------------------------

bool TPolygonTool::prepare()
{
    const bool prepared = TBrushDrawTool::prepare();
    reset();
    return prepared;
}

// Returns to the state before a first press, including the settings changed along the way:
// continueStroke switches the freehand tool's move lock off, and beginStroke stops the storing of
// the animated brush's frame.
void TPolygonTool::reset()
{
    TBrushDrawTool::reset();
    FDrawMode = dmNone;
    FPaintContinuousTool->reset();
    FPaintContinuousTool->movementLockProcessor().setApplyMoveLock(true);
    FLineTool->reset();
    FLastStrokeOrLineEndDot = TFloatPoint::asEmpty();
    FVeryFirstDot = TFloatPoint::asEmpty();
    FLastFreehandPosition = TFloatPoint::asEmpty();
    FBrushDrawToolCursorActionProcessor->setStoreAnimBrushFrameOnStartDraw(true);
}

void TPolygonTool::stop(bool /*toolSwitch*/)
{
    // Cancelling comes before the reset, because it needs FDrawMode to know which sub-tool to
    // stop.
    cancelPolygon();
    hideBrushPreview();
    reset();
}

void TPolygonTool::postProcessAndStoreChanges()
{
    storeModification(true);
    drawingFramework().resetStereoDrawingShiftValues();
    reset();
}

void TPolygonTool::refreshOperation()
{
    TBrushDrawTool::refreshOperation();
    if (FDrawMode == dmLine)
        FLineTool->refreshOperation();
}

// Ends the polygon and keeps the part in progress: the sub-tool at work gets a regular end at its
// own current position. With no stroke begun it only resets.
void TPolygonTool::finish()
{
    if (FInitialDrawAction != cdaNone) {
        releaseCursorCapture();
        if (FDrawMode == dmLine) {
            FLineTool->cursorEndDraw(FLineTool->currentPosition());
        } else if (FDrawMode == dmFree) {
            FLastStrokeOrLineEndDot = FLastFreehandPosition;
            FPaintContinuousTool->cursorEndDraw(FPaintContinuousTool->currentPosition());
        }
        closeOpenStep();
        sendEmptyInfo();
        if (AppPresets.rewindAnimbrush)
            rewindAnimBrush();
        drawingFramework().resetStereoDrawingShiftValues();
    }
    reset();
}

// Unlike finish, this stops the sub-tool at work instead of ending its stroke. Parts that were
// ended earlier are not taken back here; the combined step is just closed.
void TPolygonTool::cancelPolygon()
{
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    releaseCursorCapture();
    if (FDrawMode == dmLine)
        FLineTool->stop(false);
    else if (FDrawMode == dmFree)
        FPaintContinuousTool->stop(false);
    closeOpenStep();
    sendEmptyInfo();
    if (AppPresets.rewindAnimbrush)
        rewindAnimBrush();
}

// --- Cursor --------------------------------------------------------------------------------------

void TPolygonTool::cursorEnter(const TFloatPoint& projectPos)
{
    // During a segment the line tool is at work, so the freehand tool is not told that the cursor
    // enters or leaves.
    if (canApplyOperation() && FDrawMode != dmLine)
        FPaintContinuousTool->cursorEnter(projectPos);
}

void TPolygonTool::cursorLeave()
{
    if (FDrawMode != dmLine)
        FPaintContinuousTool->cursorLeave();
}

void TPolygonTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    // During a segment another button (or Ctrl with it) ends the polygon.
    if (FDrawMode == dmLine && drawAction != cdaNone && drawAction != FInitialDrawAction) {
        finish();
        releaseCursorCapture();
        sendToolEvent(false);
        return;
    }
    TBrushDrawTool::cursorStartDraw(drawAction, projectPos);
}

void TPolygonTool::startFreehandPart(const TFloatPoint& from)
{
    // Set at the start, so that a press without any movement still leaves a valid last position
    // for endStroke to compare with the first dot.
    FLastFreehandPosition = from;
    FPaintContinuousTool->cursorStartDraw(FActiveDrawAction, from);
    FDrawMode = dmFree;
}

void TPolygonTool::startSegment(const TFloatPoint& projectPos)
{
    // Starting at the last end point rather than at the cursor leaves no gap between the parts.
    FLineTool->cursorStartDraw(FActiveDrawAction,
                               FLastStrokeOrLineEndDot.isEmpty() ? projectPos : FLastStrokeOrLineEndDot);
    FDrawMode = dmLine;
    // The segment starts on a release and follows the cursor with no button held; the capture
    // lasts until finish or cancelPolygon releases it.
    captureCursor();
    sendToolEvent(false);
}

void TPolygonTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    // Only the first press of a polygon sets the closing point. Later presses no longer store the
    // animated brush's frame, so a rewind goes back to the polygon's start.
    if (FVeryFirstDot.isEmpty()) {
        FVeryFirstDot = projectPos;
        FBrushDrawToolCursorActionProcessor->setStoreAnimBrushFrameOnStartDraw(false);
    }
    if (TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr)
        history->openCombinedOperation();
    switch (FDrawMode) {
    case dmNone:
        startFreehandPart(FLastStrokeOrLineEndDot.isEmpty() ? projectPos : FLastStrokeOrLineEndDot);
        sendToolEvent(false);
        break;
    case dmLine:
        // The end point comes from the line tool's own rectangle, not from projectPos, and is read
        // before the line is ended. The next part starts there.
        FLastStrokeOrLineEndDot = FLineTool->boundingRectangle().effectiveEndPosition();
        FLineTool->cursorEndDraw(projectPos);
        // With Ctrl, the press that fixes this segment also ends the polygon.
        if (IsControlKeyDown()) {
            finish();
            releaseCursorCapture();
            sendToolEvent(false);
        } else {
            drawingFramework().removeFirstStereoDrawingShiftValue();
            sendToolEvent(true);
            // Leaves the choice open until the button moves or goes up: a drag to another pixel
            // makes continueStroke go on freehand, while a plain click lets endStroke start the
            // next segment.
            FDrawMode = dmNone;
        }
        sendToolEvent(false);
        break;
    case dmFree:
        break;
    }
}

void TPolygonTool::continueStroke(const TFloatPoint& projectPos)
{
    switch (FDrawMode) {
    case dmNone:
        // Comparing whole pixels keeps a slight tremble of the hand during a click from starting a
        // freehand part.
        if (isDrawing() && !strokeStartPosition().isEmpty() && PixelOf(projectPos) != PixelOf(strokeStartPosition())) {
            // A drag from a fixed segment continues freehand from its end.
            FPaintContinuousTool->reset();
            FPaintContinuousTool->movementLockProcessor().setApplyMoveLock(false);
            startFreehandPart(FLastStrokeOrLineEndDot.isEmpty() ? projectPos : FLastStrokeOrLineEndDot);
        }
        FPaintContinuousTool->cursorMove(projectPos);
        if (FDrawMode == dmFree)
            FLastFreehandPosition = projectPos;
        break;
    case dmFree:
        FPaintContinuousTool->cursorMove(projectPos);
        FLastFreehandPosition = projectPos;
        break;
    case dmLine:
        FLineTool->cursorMove(projectPos);
        break;
    }
}

void TPolygonTool::endStroke(const TFloatPoint& projectPos)
{
    // Must be read before the end dot is set below, or the first part would look like a later one
    // and could close the polygon at once.
    const bool noEndYet = FLastStrokeOrLineEndDot.isEmpty();
    if (FDrawMode == dmFree) {
        FLastStrokeOrLineEndDot = FLastFreehandPosition;
        // A first part that never left the first pixel is a click: no dot.
        if (noEndYet && PixelOf(FLastFreehandPosition) == PixelOf(FVeryFirstDot)) {
            FPaintContinuousTool->revertAllModified();
            FPaintContinuousTool->reset();
        } else
            FPaintContinuousTool->cursorEndDraw(projectPos);
    }
    // A release nearer to the first dot than CloseDistance closes the polygon, but not the release
    // of the first press. Say the first click is at (40, 40): on release the distance is 0, yet
    // noEndYet is true and the mode is not dmLine, so a segment starts instead. A later segment
    // fixed at (40, 40) has an end dot, and its release finishes.
    if (!FVeryFirstDot.isEmpty() &&
        std::hypot(projectPos.Fx - FVeryFirstDot.Fx, projectPos.Fy - FVeryFirstDot.Fy) < CloseDistance &&
        (FDrawMode == dmLine || !noEndYet)) {
        finish();
        sendToolEvent(false);
        return;
    }
    // After any other release the polygon goes on with a segment, provided that the button is the
    // one that began it.
    if (FActiveDrawAction != cdaNone && FActiveDrawAction == FInitialDrawAction)
        startSegment(projectPos);
}

bool TPolygonTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    // The finish and cancel shortcuts act when the key goes up. Cancelling goes through stop, so
    // it also hides the brush preview and resets. Other keys go to the sub-tool in use.
    if (!down && shortcuts != nullptr) {
        if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
            finish();
            return true;
        }
        if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
            stop(false);
            return true;
        }
    }
    if (FDrawMode == dmLine)
        return FLineTool->processKeyToggle(key, extraKeys, down);
    return FPaintContinuousTool->processKeyToggle(key, extraKeys, down);
}

void TPolygonTool::processAppEvent(TAppEvent& event)
{
    if (!active())
        return;
    if (auto* historyEvent = dynamic_cast<TOperationHistoryEvent*>(&event)) {
        // An undo in the middle of a part would change the frame under the sub-tool, so it is
        // refused until FDrawMode is dmNone again.
        if (historyEvent->operationEventType() == oetBeforeUndo && FDrawMode != dmNone)
            historyEvent->setAbortOperation(true);
        return;
    }
    // What remains is a change of the active frame or layer. The polygon is finished, so that no
    // further part of it lands on the new one.
    finish();
    drawingFramework().processPendingViewUpdates();
}
