/*
 * Draws a straight brush line that follows the cursor like a rubber band until the stroke ends.
 * Each move takes back the previous preview and draws the line again from the stroke's start;
 * finish draws it once more without preview processing and stores it. On the way, updateLine works
 * out the effective end points, symmetry turns them into segments, and drawLines paints these, a
 * second time with shifted ends for stereo drawing. FModifiedArea carries the touched area between
 * drawing, storing and view updates, so the order of these steps matters.
 */
#include "tools/set/line_tool.h"

#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/history/operation_history.h"
#include "model/image/line.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/brush_line.h"
#include "tools/framework/brush_line_setup.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/stereo_halftone_offset.h"
#include "tools/framework/symmetry_utils.h"
#include "tools/framework/tool_settings.h"

namespace {

// Without an event queue the event is simply destroyed, so callers need no test of their own.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// These options apply to previews only; drawLines leaves the step out for the first and the final
// drawing of a stroke.
const TCanvasModificationProcessingOptions PreviewOptions{cmpoRestorByPixelSelection, cmpoPatternDrawing,
                                                          cmpoSimpleStereoDrawing, cmpoTileMappingPreview};

TPoint Floored(const TFloatPoint& position)
{
    return position.intPoint(false);
}

} // namespace

TLineTool::TLineTool(TDrawingFramework& drawingFramework)
    : TBrushDrawTool(drawingFramework), FBoundingRectangle(*this),
      FBrushMovementLockProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework))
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
    FBrushMovementLockProcessor->setAlignBrush(true);
    FBoundingRectangle.reset();
    // The proxy gets a reference, so the tool stays the owner and can also call the lock processor
    // directly, as finish does.
    addCursorActionProcessor(std::make_unique<TCursorActionProcessorProxy>(*FBrushMovementLockProcessor));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultBrushDrawToolCursorActionProcessor>(*this));
    reset();
}

TLineTool::~TLineTool() = default;

int32_t TLineTool::getCursor() const
{
    const int32_t cursor = TBrushDrawTool::getCursor();
    return cursor == crDefault ? LineCursor : cursor;
}

QString TLineTool::getHint() const
{
    if (isDrawing())
        return GetText(QStringLiteral("STRING_CONST.tool.line.usage.lineActive.hint"));
    return GetText(QStringLiteral("STRING_CONST.tool.line.usage.hint"));
}

bool TLineTool::prepare()
{
    const bool prepared = TBrushDrawTool::prepare();
    // The reset runs even when the base class could not prepare, so no modifier state survives
    // from earlier use.
    reset();
    return prepared;
}

void TLineTool::reset()
{
    TBrushDrawTool::reset();
    // A modifier that is still held counts again only when processKeyToggle next receives it as
    // down.
    FCenteredMode = false;
    FApplyIsomentricLock = false;
    FBrushMovementLockProcessor->setApplyMoveLock(false);
    FBrushMovementLockProcessor->reset();
}

void TLineTool::stop(bool /*toolSwitch*/)
{
    // An unfinished line is discarded here, not stored.
    revertAllModified();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
    reset();
}

void TLineTool::cursorLeave()
{
    TBrushDrawTool::cursorLeave();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
}

void TLineTool::resetStereoShiftValues()
{
    drawingFramework().resetStereoDrawingShiftValues();
    Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teStereoDrawingSettingsChanged}, getId()));
}

void TLineTool::postProcessAndStoreChanges()
{
    // The line is stored before reset clears the stroke state, and the stereo shifts are cleared
    // last, because the line just drawn depended on them.
    storeModification(true);
    reset();
    if (FHandleStereoDrawingShiftValues)
        resetStereoShiftValues();
}

// --- Rubber band and drawing -------------------------------------------------------------------

void TLineTool::updateLine(const TFloatPoint& position)
{
    if (const TBitmapBrush* brush = getBrushUsed()) {
        FBoundingRectangle.setDotSizes(brush->width(), brush->height());
        FBoundingRectangle.setOffset(brush->handle.getObjectOffset(brush->width(), brush->height()));
    }
    // Ctrl alone is not enough: the tool must also allow centred lines.
    FBoundingRectangle.setCenteredMode(FCenteredMode && FAllowCenteredMode);
    TBoundingRectangleDefinition::TLockType lock = TBoundingRectangleDefinition::ltNone;
    // While Shift is held, the even step snap type gives the even step lock, and every other snap
    // type gives the isometric one.
    if (FApplyIsomentricLock)
        lock = ToolSettings().lines.snapType == stEvenStep ? TBoundingRectangleDefinition::ltEvenStep
                                                           : TBoundingRectangleDefinition::ltIsometric;
    FBoundingRectangle.setLockType(lock);
    FBoundingRectangle.updateBoundingRectangle(strokeStartPosition(), position);

    Send(std::make_unique<TCursorPositionInfoEvent>(position, false));
    const TRectangle& rectangle = FBoundingRectangle.topLeftAlignedRectangle();
    // There is no line to measure in an empty rectangle, so the events go out without values in
    // place of points, size and angle.
    if (rectangle.isEmpty()) {
        Send(std::make_unique<TObjectStartEndInfoEvent>());
        Send(std::make_unique<TObjectSizeInfoEvent>());
        return;
    }
    const TPoint start = Floored(FBoundingRectangle.effectiveStartPosition());
    const TPoint end = Floored(FBoundingRectangle.effectiveEndPosition());
    Send(std::make_unique<TObjectStartEndInfoEvent>(start, end));
    Send(std::make_unique<TObjectSizeInfoEvent>(rectangle.width, rectangle.height, TLine::getDegree(start, end)));
}

void TLineTool::drawLine(const TFloatPoint& position, bool preview)
{
    updateLine(position);
    const TRectangle brushArea = getBrushArea(position);
    // A preview is skipped while the brush area stays the same, but updateLine has already run, so
    // the rectangle and the position events are current even then.
    if (preview && brushArea == FPreviousBrushPosition)
        return;
    TProject* project = getActiveProject();
    const TBitmapBrush* brush = getBrushUsed();
    if (isDrawing() && project != nullptr && brush != nullptr) {
        makeAreaVisible(brushArea);
        // The last preview has to go before the new line is drawn, or every cursor position of the
        // drag would leave its own line behind.
        revertAllModified();
        if (!FBoundingRectangle.topLeftAlignedRectangle().isEmpty()) {
            // A separate lock processor aligns the symmetry lines, which leaves the start position
            // and lock state of the stroke's own processor untouched.
            TMovementLockProcessor gridLock(drawingFramework());
            gridLock.setAlignBrush(true);
            const TLinePointsArray segments =
                TSymmetryUtils::getSymmetryLines(*brush, *project->symmetry(), &gridLock,
                                                 FBoundingRectangle.effectiveStartPosition(),
                                                 FBoundingRectangle.effectiveEndPosition());
            // FModifiedArea grows inside drawLines while it paints; afterwards the returned area
            // replaces it, which for a preview is the one reported by processCanvasChanges. The
            // stereo lines are then added to it.
            const TRectangle area = drawLines(segments, preview);
            FModifiedArea = area;
            if (isStereoDrawingEnabled({tdmSmartCopy}))
                FModifiedArea.include(drawStereoLines(segments, preview));
        }
    }
    if (isDrawing())
        hideBrushPreview();
    else if (!position.isEmpty())
        showBrushPreview(position);
    FPreviousBrushPosition = brushArea;
    includeAreaForViewUpdate(getPropagatedArea(FModifiedArea));
}

TRectangle TLineTool::drawLines(const TLinePointsArray& segments, bool preview)
{
    TRectangle result = TRectangle::emptyRectangle();
    for (const TLinePoints& segment : segments) {
        // Rewinding for every segment lets each symmetry copy start with the same frame of an
        // animated brush.
        rewindAnimBrush();
        FPaintModeDrawHandler->prepareStroke();
        // The brush areas at both ends span the whole straight line: 8 pixel wide areas at x 10
        // and x 50 join to cover x 10 to 58.
        TRectangle area = getBrushAreaAt(segment.startPosition);
        area.include(getBrushAreaAt(segment.endPosition));
        FModifiedArea.include(area);
        drawStraightLine(segment.startPosition, segment.endPosition, area);
        if (preview)
            area = processCanvasChanges(area, PreviewOptions);
        result.include(area);
        FPaintModeDrawHandler->finalizeStroke();
    }
    return result;
}

void TLineTool::drawStraightLine(const TPoint& start, const TPoint& end, const TRectangle& segmentArea)
{
    TStraightBrushLine line;
    SetUpBrushLine(line, *getActiveProject(), FPaintModeDrawHandler.get(), FAnimPaintingActive);
    // Painting over frames stores each frame's part before the next frame comes.
    line.onFrameSwitch = [this, segmentArea]() {
        // The area is set before the store so that the step covers this segment, and again
        // afterwards so that the next frame's part starts from the same area, whatever the store
        // left there.
        FModifiedArea = segmentArea;
        storeAnimPaintingStep();
        FModifiedArea = segmentArea;
    };
    line.prepare();
    line.draw(start, end);
    line.finish();
}

TRectangle TLineTool::drawStereoLines(const TLinePointsArray& segments, bool preview)
{
    TProject* project = getActiveProject();
    const int32_t baseOffset = project->stereoDrawProcessor()->settings().baseOffset;
    // The latest offset goes into shift value 1 before both values are read, so the end of the
    // line uses the current one.
    drawingFramework().applyLatestOffsetToStereoDrawingShiftValue(1);
    const int32_t s0 = drawingFramework().getStereoDrawingShiftValue(0);
    const int32_t s1 = drawingFramework().getStereoDrawingShiftValue(1);
    TLinePointsArray shifted = segments;
    for (TLinePoints& segment : shifted) {
        // Start and end move by different amounts, and only in x. With a base offset of 4 and
        // shifts of 0 and 6, a line from x 20 to x 80 becomes one from 24 to 90.
        segment.startPosition.x += baseOffset + s0;
        segment.endPosition.x += baseOffset + s1;
    }
    // Nothing reads this object, but it must stay in scope until drawLines has returned.
    const TStereoHalftoneOffset halftoneOffset(project->stereoDrawProcessor()->settings(),
                                               drawingFramework().stereoDrawingShiftValues());
    return drawLines(shifted, preview);
}

// --- Strokes -------------------------------------------------------------------------------------

void TLineTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (modifiesPixelSelection()) {
        ensurePixelSelection(FActiveDrawAction == cdaBackground);
        // If there is still no enabled pixel selection after the attempt to ensure one, the stroke
        // ends here before anything is drawn.
        if (!project->isPixelSelectionEnabled()) {
            reset();
            return;
        }
    }
    if (FHandleStereoDrawingShiftValues)
        resetStereoShiftValues();
    // The draw handler must be ready before drawLine, since drawLines calls prepareStroke on it
    // for every segment.
    preparePaintModeDrawHandler(getBrushUsed()->getOrigin(projectPos, true), FActiveDrawAction == cdaBackground, false,
                                drawingFramework().paintMode());
    FBrushMovementLockProcessor->setStartPosition(projectPos);
    // Passing false for preview keeps the first drawing from being skipped when the brush area
    // equals the remembered one.
    drawLine(projectPos, false);
    drawingFramework().processPendingViewUpdates();
    Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
}

void TLineTool::continueStroke(const TFloatPoint& projectPos)
{
    drawLine(projectPos, true);
    drawingFramework().processPendingViewUpdates();
}

void TLineTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    // The position passed in is not used; finish asks for the current one itself, so it also works
    // without a stroke event.
    finish();
}

void TLineTool::finish()
{
    // With no draw action begun there is nothing to store, so only the state is cleared.
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    revertAllModified();
    // Alt must be held without Ctrl. The combined operation is opened before the final drawing
    // because each frame switch during that drawing stores a step of its own.
    if (FAllowAnimPainting && IsAltKeyDown() && !IsControlKeyDown()) {
        setAnimPaintingActive(true);
        if (TProject* project = getActiveProject())
            if (TOperationHistory* history = TOperationHistory::of(*project))
                history->openCombinedOperation();
    }
    TFloatPoint position = currentPosition();
    // The end point passes through the movement lock before the final line is drawn to it.
    FBrushMovementLockProcessor->process(caEndDraw, FActiveDrawAction, position);
    // The final line is drawn whatever the last preview was.
    FPreviousBrushPosition = TRectangle::emptyRectangle();
    drawLine(position, false);
    postProcessAndStoreChanges();
    reset();
    drawingFramework().processPendingViewUpdates();
    Send(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
}

bool TLineTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Comparing with the stored state ignores key repeats, so the line is refreshed only on a real
    // change.
    if (key == VirtualKeyControl && FCenteredMode != down) {
        FCenteredMode = down;
        refreshOperation();
    }
    if (key == VirtualKeyShift && FApplyIsomentricLock != down) {
        // Pressed before a stroke, Shift also turns on the movement lock; pressed during one, it
        // only constrains the line through updateLine. Releasing it turns the movement lock off in
        // both cases.
        if (!down)
            FBrushMovementLockProcessor->setApplyMoveLock(false);
        else if (!isDrawing())
            FBrushMovementLockProcessor->setApplyMoveLock(true);
        FApplyIsomentricLock = down;
        refreshOperation();
    }
    // Modifier keys reach this check too, so the return value comes from the cancel and finish
    // handling alone.
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}
