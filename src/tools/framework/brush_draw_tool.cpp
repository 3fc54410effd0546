/*
 * Runs the life of a brush stroke, from the button press that prepares the canvas to the clean-up
 * after release. The cursor action processor calls startStroke and, if that accepts, the tool's
 * beginStroke; moves go to continueStroke, and a release to endStroke and then finishStroke.
 * FCanContinue carries the result of startStroke to the later actions. The tool holds the
 * paint-mode draw handler and the animated brush's frame and direction at the press, which
 * rewindAnimBrush puts back.
 */
#include "tools/framework/brush_draw_tool.h"

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/time_line.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/pen_pressure_translator.h"

namespace {

void SendEvent(std::unique_ptr<TAppEvent> event)
{
    // Without a queue the event is dropped, so callers need no check of their own.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

} // namespace

TBrushDrawTool::TBrushDrawTool(TDrawingFramework& drawingFramework)
    : TDrawTool(drawingFramework), FPaintModeDrawHandler(std::make_unique<TPaintModeDrawHandler>())
{
}

TBrushDrawTool::~TBrushDrawTool() = default;

void TBrushDrawTool::reset()
{
    TDrawTool::reset();
    FPreviousBrushPosition = TRectangle::emptyRectangle();
}

void TBrushDrawTool::refreshOperation()
{
    FPreviousBrushPosition = TRectangle::emptyRectangle();
    // Passes the current opacity to the handler without a full prepare, before the base class
    // refreshes the operation.
    if (SharedGlobalUIValues != nullptr)
        FPaintModeDrawHandler->setOpacity255(SharedGlobalUIValues->getOpacity255(false));
    TDrawTool::refreshOperation();
}

TBitmapBrush* TBrushDrawTool::getBrushUsed() const
{
    return CurrentBitmapBrush;
}

bool TBrushDrawTool::modifiesPixelSelection() const
{
    return drawingFramework().paintMode() == PMSelection;
}

void TBrushDrawTool::preparePaintModeDrawHandler(const TPoint& initialBrushPos, bool inverseOperation,
                                                 bool usePressure, TPaintMode mode)
{
    // The settings, opacity, colours and pressure translator are all set before prepare and
    // prepareStroke run. Without shared UI values the handler keeps its earlier opacity and
    // background colour; without a brush it keeps its foreground colour, and prepare gets a null
    // brush.
    TPaintModeDrawHandler& handler = *FPaintModeDrawHandler;
    TBitmapBrush* brush = getBrushUsed();
    handler.setPaintModeSettings(PaintModeSettings());
    if (SharedGlobalUIValues != nullptr) {
        handler.setOpacity255(SharedGlobalUIValues->getOpacity255(false));
        handler.setBackgroundColor(static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor()));
    }
    if (brush != nullptr)
        handler.setForegroundColor(brush->color());
    handler.FPenPressureTranslator = PenPressureTranslator();
    handler.prepare(getActiveProject(), brush, initialBrushPos, mode, inverseOperation, usePressure);
    handler.prepareStroke();
}

TRectangle TBrushDrawTool::getBrushArea(const TFloatPoint& projectPos) const
{
    const TBitmapBrush* brush = getBrushUsed();
    if (projectPos.isEmpty() || brush == nullptr)
        return TRectangle::emptyRectangle();
    return brush->getArea(brush->getOrigin(projectPos, true));
}

TRectangle TBrushDrawTool::getBrushAreaAt(const TPoint& topLeft) const
{
    const TBitmapBrush* brush = getBrushUsed();
    if (topLeft == UndefinedPoint || brush == nullptr)
        return TRectangle::emptyRectangle();
    return brush->getArea(topLeft);
}

void TBrushDrawTool::advanceAnimBrush()
{
    TBitmapBrush* brush = getBrushUsed();
    if (brush == nullptr)
        return;
    const TPenPressureTranslator* translator = PenPressureTranslator();
    // When pressure picks the brush frame, playing on would compete with that choice, so neither
    // the frame nor the display is touched. Without a translator the brush just plays on.
    if (translator != nullptr && translator->canApplyAnimBrush(*brush, true))
        return;
    brush->playAnimBrush();
    SendEvent(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBrushAttributes}));
}

void TBrushDrawTool::rewindAnimBrush()
{
    TBitmapBrush* brush = getBrushUsed();
    if (brush == nullptr)
        return;
    // The frame is set and announced only if it differs, which spares listeners an event when the
    // brush has already come round to its first frame. The direction is restored either way, since
    // it can differ even then.
    if (brush->currentFrameIndex() != FStartDrawAnimBrushFrame) {
        brush->setCurrentFrameIndex(FStartDrawAnimBrushFrame);
        SendEvent(std::make_unique<TBrushActiveFrameChangedEvent>(brush));
    }
    brush->setPlaybackDirection(FStartDrawAnimBrushPlayDirection);
}

void TBrushDrawTool::storeAnimPaintingStep()
{
    if (!FAnimPaintingActive)
        return;
    // Stored before the frame changes, while the active frame is still the one just painted.
    storeModification(false);
    // The next frame starts with nothing of its own changed.
    FModifiedArea = TRectangle::emptyRectangle();
    advanceAnimPaintingFrame();
}

void TBrushDrawTool::advanceAnimPaintingFrame()
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    const int32_t start = project->timeLine()->getPlaybackRangeStart();
    const int32_t end = project->timeLine()->getPlaybackRangeEnd();
    // A range of one frame has nowhere to go, so painting stays on the active frame.
    if (end - start <= 0)
        return;
    int32_t next = project->getActiveFrameIndex() + 1;
    // Wraps at the end and also pulls in a frame from outside the range: with range 3 to 6, active
    // frame 6 gives 7 and goes to 3, and active frame 1 gives 2 and goes to 3 as well.
    if (next > end || next < start)
        next = start;
    project->setActiveFrameIndex(next);
    SendEvent(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes}));
}

// --- Cursor actions --------------------------------------------------------------------------

TDefaultBrushDrawToolCursorActionProcessor::TDefaultBrushDrawToolCursorActionProcessor(TBrushDrawTool& brushDrawTool)
    : TCursorActionProcessor(caAny), FBrushDrawTool(brushDrawTool)
{
}

void TDefaultBrushDrawToolCursorActionProcessor::process(TCursorAction cursorAction, TCursorDrawAction drawAction,
                                                         TFloatPoint& projectPos)
{
    TBrushDrawTool& tool = FBrushDrawTool;
    switch (cursorAction) {
    case caMove:
        // A move without a button always gets through, for the preview. With a button down it
        // needs an accepted start, so dragging after a refused press paints nothing.
        if (FCanContinue || drawAction == cdaNone)
            tool.continueStroke(projectPos);
        break;
    case caStartDraw:
        // A press of a second button while another one holds the stroke is ignored: with a
        // foreground stroke under way, a background press returns here and leaves its state alone.
        if (tool.initialDrawAction() != cdaNone && tool.initialDrawAction() != drawAction)
            return;
        tool.setInitialDrawAction(drawAction);
        startStroke(drawAction);
        if (FCanContinue)
            tool.beginStroke(projectPos);
        break;
    case caEndDraw:
        // Releasing a button other than the one that began the stroke stops the tool if the tool
        // asks for that; endStroke and finishStroke are then skipped.
        if (drawAction != tool.initialDrawAction() && tool.stopOnOtherMouseButton()) {
            tool.stop(false);
        } else if (FCanContinue) {
            tool.endStroke(projectPos);
            finishStroke(projectPos);
        }
        break;
    case caAny:
        break;
    }
}

void TDefaultBrushDrawToolCursorActionProcessor::startStroke(TCursorDrawAction drawAction)
{
    TBrushDrawTool& tool = FBrushDrawTool;
    // Cleared first, so that a refused start also blocks the begin, drag and end steps that test
    // it. No other method writes this flag.
    FCanContinue = false;
    if ((drawAction != cdaForeground && drawAction != cdaBackground) || !tool.canApplyOperation())
        return;
    tool.setActiveDrawAction(drawAction);
    // The marks of the previous stroke are cleared here, before beginStroke can paint anything.
    if (TProject* project = tool.getActiveProject())
        project->clearModificationMap();
    tool.preProcessCanvasChanges();
    tool.clearModifiedArea();
    // Saved before the first stamp, because advanceAnimBrush moves the brush on during the stroke
    // and rewindAnimBrush needs the values from before it.
    if (FStoreAnimBrushFrameOnStartDraw) {
        if (const TBitmapBrush* brush = tool.getBrushUsed()) {
            tool.setStartDrawAnimBrushFrame(brush->currentFrameIndex());
            tool.setStartDrawAnimBrushPlayDirection(brush->playbackDirection());
        }
    }
    FCanContinue = true;
}

void TDefaultBrushDrawToolCursorActionProcessor::finishStroke(const TFloatPoint& projectPos)
{
    TBrushDrawTool& tool = FBrushDrawTool;
    TProject* project = tool.getActiveProject();
    // Painting over frames stores one step per frame; closing the combined operation here ends
    // that group with the stroke. The flag is cleared even when there is no project or history.
    if (tool.animPaintingActive()) {
        tool.setAnimPaintingActive(false);
        if (TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr)
            history->closeCombinedOperation();
    }
    // Both the user's preference and the tool must ask for the rewind.
    if (AppPresets.rewindAnimbrush && tool.rewindAnimBrushAfterUse())
        tool.rewindAnimBrush();
    TDrawingFramework& framework = tool.drawingFramework();
    if (framework.paintMode() == PMCycle && tool.activeDrawAction() == cdaForeground)
        SendEvent(std::make_unique<TDrawingColorChangedEvent>());
    // Measured after the rewind, so it uses the frame the brush is left on. An empty position or a
    // missing brush gives an empty area, which is recorded as the undefined point.
    const TRectangle area = tool.getBrushArea(projectPos);
    framework.latestBrushPickPlacePosition = area.isEmpty() ? UndefinedPoint : area.getTopLeft();
    SendEvent(std::make_unique<TObjectSizeInfoEvent>());
    framework.processPendingViewUpdates();
    // Reset last, because the colour cycle test above still needs to know which button painted.
    tool.setActiveDrawAction(cdaNone);
}
