/*
 * Paints with the brush along the mouse path, either as separate spaced dabs or as line segments
 * joined from one position to the next. A stroke begins by preparing the paint mode handler, each
 * move draws through that handler and adds the touched pixels to FModifiedArea, and the end of the
 * stroke stores the result in the history. Two modifier gestures branch off at the start: Ctrl+Alt
 * stamps the brush through several frames at once, and Alt alone keeps a combined history step
 * open for the whole stroke. The shared base calls the virtual reset(), so the stroke state of the
 * derived tools is cleared with its own.
 */
#include "tools/set/freehand_paint_tools.h"

#include <cmath>

#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/history/operation_history.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/brush_line.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/pixel_perfect_filter.h"
#include "tools/framework/symmetry_utils.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"

namespace {

// The event is dropped silently when no queue exists, so callers need no check of their own.
void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

TOperationHistory* HistoryOf(const TProject* project)
{
    return project != nullptr ? TOperationHistory::of(*project) : nullptr;
}

TPoint Floored(const TFloatPoint& position)
{
    // Floor rather than a plain cast, because a cast rounds towards zero: -0.5 belongs to pixel
    // -1, but a cast would put it in pixel 0 together with 0.5.
    return TPoint{static_cast<int32_t>(std::floor(position.Fx)), static_cast<int32_t>(std::floor(position.Fy))};
}

int32_t PositiveModulo(int32_t value, int32_t divisor)
{
    // The remainder takes the sign of the value in C++: -3 % 8 is -3, which becomes 5 here. The
    // divisor must be positive.
    const int32_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// The dots of brush lines snap to the tile grid while tiles are placed, else
// to the lock grid when it is on with dotLines; null for none.
const TGrid* DotSnapGridOf(const TProject& project)
{
    const TTileMapEngine* engine = TTileMapEngine::of(project);
    // The tile grid applies only when tile mapping is on, an engine exists and it is placing
    // tiles; in other update modes the dots follow the project's own snap grid.
    if (project.isTileMappingEnabled() && engine != nullptr && engine->updateMode() == tmumPlaceTiles)
        return engine->tileGrid();
    return project.getActiveDotSnapGrid();
}

} // namespace

// --- Freehand base -----------------------------------------------------------------------------

TPaintFreehandTool::TPaintFreehandTool(TDrawingFramework& drawingFramework)
    : TBrushDrawTool(drawingFramework),
      FBrushMovementLockProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework))
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FShowBrushSymmentry = true;
    FSupportsPressure = true;
    FRespectLayerLock = true;
    FSupportsAlpha = true;
    FRewindAnimBrushAfterUse = true;
    // The tool keeps ownership of the lock processor and registers only a proxy to it, because
    // resetMovementLock() has to reach the processor directly.
    FBrushMovementLockProcessor->setAlignBrush(true);
    addCursorActionProcessor(std::make_unique<TCursorActionProcessorProxy>(*FBrushMovementLockProcessor));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultBrushDrawToolCursorActionProcessor>(*this));
}

TPaintFreehandTool::~TPaintFreehandTool() = default;

bool TPaintFreehandTool::prepare()
{
    // reset() is virtual, so a derived tool also starts with its last position and lock state
    // cleared.
    TBrushDrawTool::prepare();
    reset();
    return true;
}

void TPaintFreehandTool::stop(bool /*toolSwitch*/)
{
    // Cancels the stroke. The pixels of the active frame are reverted first, then the combined
    // step that Alt painting opened is rolled back, and reset() comes last because it clears the
    // state the earlier steps rely on.
    hideBrushPreview();
    revertAllModified();
    if (FAnimPaintingActive) {
        // The frames painted before this one go back with the open step.
        FAnimPaintingActive = false;
        if (TOperationHistory* history = HistoryOf(getActiveProject()))
            history->rollbackCombinedOperation();
    }
    reset();
    drawingFramework().processPendingViewUpdates();
}

void TPaintFreehandTool::finish()
{
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
    SendEvent(std::make_unique<TObjectStartEndInfoEvent>());
    reset();
}

int32_t TPaintFreehandTool::getCursor() const
{
    // A special cursor from the base wins; the stamp cursor replaces only the default one. The
    // derived tools repeat this pattern, so the stamp cursor passes through them unchanged.
    const int32_t cursor = TBrushDrawTool::getCursor();
    if (cursor == crDefault && isMultiFrameStampRequested())
        return MultiFrameStampCursor;
    return cursor;
}

bool TPaintFreehandTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Cancel and finish act on key release only. Both calls are virtual, so a derived finish()
    // stores an open stroke before the base cleans up.
    if (!down) {
        if (const INamedShortcuts* shortcuts = NamedShortcuts()) {
            if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
                stop(false);
                return true;
            }
            if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
                finish();
                return true;
            }
        }
    }
    // The cursor and the hint follow the modifiers.
    if ((extraKeys.contains(ssAlt) || extraKeys.contains(ssCtrl)) && ToolSettings().continuousPainting.stampAnimBrush)
        SendEvent(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
    return false;
}

void TPaintFreehandTool::cursorLeave()
{
    TBrushDrawTool::cursorLeave();
    SendEvent(std::make_unique<TObjectStartEndInfoEvent>());
}

bool TPaintFreehandTool::isMultiFrameStampAvailable() const
{
    const TProject* project = getActiveProject();
    const TBitmapBrush* brush = getBrushUsed();
    if (project == nullptr || brush == nullptr || !ToolSettings().continuousPainting.stampAnimBrush)
        return false;
    // There must be more than one frame to go through: either the brush is animated or the time
    // line has a selection that supplies the frame range.
    return brush->getFrameCount() > 1 || !project->timeLine()->selection().isEmpty();
}

bool TPaintFreehandTool::isMultiFrameStampRequested() const
{
    return isMultiFrameStampAvailable() && IsControlKeyDown() && IsAltKeyDown();
}

// Returns true whenever the gesture was meant for stamping, even if the brush lies wholly outside
// the canvas, so that the caller does not start an ordinary stroke instead. Selection painting is
// excluded because the stamp always paints pixels.
bool TPaintFreehandTool::placeMultiFrameStampIfRequested(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (modifiesPixelSelection() || !isMultiFrameStampRequested() || project == nullptr)
        return false;
    const TRectangle area = getBrushArea(projectPos);
    TRectangle clipped = area;
    // The clipped copy only decides whether anything is visible. The stamp itself uses the
    // unclipped corner, otherwise a brush overlapping the left or top edge would shift inwards.
    clipped.clip(project->getSizeAsRectangle());
    if (!clipped.isEmpty()) {
        placeBrushThroughFrames(area.getTopLeft());
        drawingFramework().includeForViewUpdate(vumAll, getPropagatedArea(area));
    }
    FModifiedArea = TRectangle::emptyRectangle();
    reset();
    return true;
}

// Stamps successive brush frames into successive project frames at one fixed place, as one undo
// step. The brush frame, its playback mode and the active project frame are changed on the way and
// must be put back before returning.
void TPaintFreehandTool::placeBrushThroughFrames(const TPoint& topLeft)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = getBrushUsed();
    const int32_t brushFrame = brush->currentFrameIndex();
    const TAnimBrushPlaybackMode playMode = brush->playbackMode();
    // Forward playback makes each playAnimBrush() call step to the following brush frame, whatever
    // mode the user has chosen.
    brush->setPlaybackMode(abpForward);
    const int32_t startFrame = project->getActiveFrameIndex();
    int32_t frameCount = brush->getFrameCount();
    // A still brush takes its count from the selected range: with frame 3 active and the range
    // ending at 6, it is stamped 6 - 3 + 1 = 4 times. A range ending before the active frame still
    // gives one stamp.
    if (frameCount <= 1)
        frameCount = std::max(1, project->timeLine()->getSelectedRangeEnd() - startFrame + 1);
    // PMPaint is fixed here, so the paint mode chosen by the user does not affect the stamp.
    preparePaintModeDrawHandler(topLeft, FActiveDrawAction == cdaBackground, false, PMPaint);
    TOperationHistory* history = HistoryOf(project);
    if (history != nullptr)
        history->openCombinedOperation();
    int32_t frame = startFrame;
    for (int32_t i = 0; i < frameCount; ++i) {
        // The frame must be active before the map is cleared and painted, and its change must be
        // stored before the next frame becomes active, since FModifiedArea and the modification
        // map serve one frame at a time.
        project->setActiveFrameIndex(frame);
        project->clearModificationMap();
        FModifiedArea = FPaintModeDrawHandler->paintBrush(topLeft);
        storeModification(false);
        brush->playAnimBrush();
        // Frame numbers start at 1 and wrap after the last one. In a project of 5 frames, a
        // 3-frame brush starting at frame 4 goes to 4, 5 and 1.
        frame = frame >= project->getFrameCount() ? 1 : frame + 1;
    }
    brush->setCurrentFrameIndex(brushFrame);
    brush->setPlaybackMode(playMode);
    // The start frame has to be active again before the backup is taken, or the backup would
    // belong to the last frame stamped.
    project->setActiveFrameIndex(startFrame);
    project->backupActiveFrameData();
    project->clearModificationMap();
    if (history != nullptr)
        history->closeCombinedOperation();
}

void TPaintFreehandTool::startAnimPaintingIfRequested(bool allowed)
{
    // Ctrl must be up because Ctrl+Alt is the multi-frame stamp. The combined operation opened
    // below spans the whole stroke, so the frames painted during it undo together and stop() can
    // roll them back.
    if (!allowed || !ToolSettings().continuousPainting.animPainting || !IsAltKeyDown() || IsControlKeyDown())
        return;
    FAnimPaintingActive = true;
    if (TOperationHistory* history = HistoryOf(getActiveProject()))
        history->openCombinedOperation();
}

QString TPaintFreehandTool::freehandHintSuffix() const
{
    QString hint;
    if (ToolSettings().continuousPainting.animPainting)
        hint += GetText(QStringLiteral("STRING_CONST.tool.paintFreehand.animPainting.usage.hint"));
    if (isMultiFrameStampAvailable())
        hint += GetText(QStringLiteral("STRING_CONST.tool.paintFreehand.multiFrameStamp.usage.hint"));
    return hint;
}

bool TPaintFreehandTool::isFreehandShortCutUsed(TShortCut shortCut, bool animPaintingAllowed) const
{
    // Claims the modifier key itself as a shortcut, so Alt counts as used only while one of the
    // two gestures is switched on.
    if (animPaintingAllowed && ToolSettings().continuousPainting.animPainting &&
        shortCut == ShortCut(VirtualKeyAlt, TShiftState{ssAlt}))
        return true;
    return isMultiFrameStampAvailable() && shortCut == ShortCut(VirtualKeyAlt, TShiftState{ssAlt, ssCtrl});
}

void TPaintFreehandTool::resetMovementLock()
{
    // The flag spares the lock for exactly one reset: it is consumed here, and the following
    // reset() clears the lock again. A caller must therefore set it just before the reset it wants
    // to protect.
    if (FSkipMoveLockReset)
        FSkipMoveLockReset = false;
    else
        FBrushMovementLockProcessor->reset();
}

// --- Dotted --------------------------------------------------------------------------------------

TPaintDottedTool::TPaintDottedTool(TDrawingFramework& drawingFramework) : TPaintFreehandTool(drawingFramework) {}

int32_t TPaintDottedTool::getCursor() const
{
    const int32_t cursor = TPaintFreehandTool::getCursor();
    return cursor == crDefault ? PaintCursor : cursor;
}

QString TPaintDottedTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.paintDotted.usage.hint")) + freehandHintSuffix();
}

bool TPaintDottedTool::isShortCutUsed(TShortCut shortCut) const
{
    return isFreehandShortCutUsed(shortCut, true);
}

void TPaintDottedTool::reset()
{
    TPaintFreehandTool::reset();
    resetMovementLock();
}

void TPaintDottedTool::finish()
{
    // Set before either way out, since both end in reset(), where the flag is consumed and the
    // movement lock survives the end of the stroke.
    FSkipMoveLockReset = true;
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    if (isDrawing())
        postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
    TPaintFreehandTool::finish();
}

void TPaintDottedTool::postProcessAndStoreChanges()
{
    // Closes the last dab. placeDab() advances the brush and the colour cycle only when a further
    // dab follows, so a stroke of three dabs advances twice there and once here.
    storeModification(true);
    FModifiedArea = TRectangle::emptyRectangle();
    advanceAnimBrush();
    applyColorCycleStep(true);
    storeAnimPaintingStep();
}

void TPaintDottedTool::refreshOperation()
{
    // Forgetting the last dab turns off the spacing test and the advance between dabs, so the
    // brush is stamped again at the mouse position even if it has not moved.
    FLastDotPaintPos = TRectangle::emptyRectangle();
    continueStroke(drawingFramework().getMouseProjectPos());
}

void TPaintDottedTool::cursorLeave()
{
    TPaintFreehandTool::cursorLeave();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
}

void TPaintDottedTool::beginStroke(const TFloatPoint& projectPos)
{
    // The stamp is tested first because it replaces the stroke entirely; nothing below may open a
    // history step or prepare the handler for it.
    if (placeMultiFrameStampIfRequested(projectPos))
        return;
    startAnimPaintingIfRequested(!modifiesPixelSelection());
    if (modifiesPixelSelection()) {
        ensurePixelSelection(FActiveDrawAction == cdaBackground);
        // Without an enabled pixel selection there is nothing to paint into, so the stroke is
        // dropped before the handler is prepared.
        if (!getActiveProject()->isPixelSelectionEnabled()) {
            reset();
            return;
        }
    }
    hideBrushPreview();
    FLastDotPaintPos = TRectangle::emptyRectangle();
    preparePaintModeDrawHandler(getBrushUsed()->getOrigin(projectPos, true), FActiveDrawAction == cdaBackground, true,
                                drawingFramework().paintMode());
    // The first dab skips the spacing test, so a single click always leaves a mark when the
    // position is valid.
    placeDab(projectPos, false);
    drawingFramework().processPendingViewUpdates();
}

void TPaintDottedTool::continueStroke(const TFloatPoint& projectPos)
{
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    SendEvent(std::make_unique<TObjectStartEndInfoEvent>(getBrushArea(projectPos)));
    if (isDrawing())
        placeDab(projectPos, true);
    // Painting pixels hides the preview, as the dabs themselves are visible. While selection bits
    // are painted the preview stays on to show where the brush is.
    if (isDrawing() && !modifiesPixelSelection())
        hideBrushPreview();
    else if (!projectPos.isEmpty())
        showBrushPreview(projectPos);
    drawingFramework().processPendingViewUpdates();
}

void TPaintDottedTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

// Places one dab with its symmetric copies, or returns early when the mouse has not moved far
// enough. The position is taken by value because aligned mode moves it onto the grid.
void TPaintDottedTool::placeDab(TFloatPoint projectPos, bool testSpacing)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = getBrushUsed();
    if (project == nullptr || brush == nullptr || projectPos.isEmpty())
        return;
    const TDottedPaintingSettings& settings = ToolSettings().dottedPainting;
    const bool aligned = settings.mode == 1;
    // The position event reports the cursor as it was before alignment, while the area event and
    // the dab use the aligned position.
    const TFloatPoint reported = projectPos;
    if (aligned && !strokeStartPosition().isEmpty()) {
        // A grid of brush-sized cells anchored at the stroke start: the dabs tile.
        const TPoint anchor = brush->getOrigin(strokeStartPosition(), true);
        TGrid grid;
        grid.setWidth(brush->width());
        grid.setHeight(brush->height());
        // The offset is the anchor reduced to one cell: with a brush 10 wide and an anchor at x =
        // 23 it is 3, so the cells start at 3, 13, 23 and so on, and the first dab fills a cell
        // exactly.
        grid.setAlignLeft(PositiveModulo(anchor.x, brush->width()));
        grid.setAlignTop(PositiveModulo(anchor.y, brush->height()));
        TMovementLockProcessor aligner(drawingFramework());
        // The aligner receives a pointer to the local grid, so the two must stay together in this
        // block.
        aligner.setGrid(&grid);
        aligner.setAlignBrush(true);
        aligner.processGridLock(projectPos);
    }
    const TRectangle area = getBrushArea(projectPos);
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(reported, false));
    SendEvent(std::make_unique<TObjectStartEndInfoEvent>(area));
    makeAreaVisible(area);

    if (testSpacing && !FLastDotPaintPos.isEmpty()) {
        // Aligned dabs ignore dotSpace and are skipped only while the mouse stays in the same
        // cell.
        if (aligned && area == FLastDotPaintPos)
            return;
        // The distance runs between the corners of the two dabs and is rounded to whole pixels. A
        // move of 3 right and 3 down is 4.24, rounded to 4: enough for a dotSpace of 4, too little
        // for 5.
        const double distance = std::hypot(area.left - FLastDotPaintPos.left, area.top - FLastDotPaintPos.top);
        if (!aligned && std::nearbyint(distance) < settings.dotSpace)
            return;
    }
    // Finishes the previous dab before the new one is drawn. This comes after the spacing test, so
    // skipped moves advance neither the brush animation nor the colour cycle.
    if (!FLastDotPaintPos.isEmpty()) {
        FPaintModeDrawHandler->finalizeStroke();
        advanceAnimBrush();
        applyColorCycleStep(true);
        storeAnimPaintingStep();
    }
    FLastDotPaintPos = area;

    TMovementLockProcessor gridLock(drawingFramework());
    gridLock.setAlignBrush(true);
    TRectangle dabArea;
    for (const TPoint& topLeft : TSymmetryUtils::getSymmetryPoints(*brush, *project->symmetry(), &gridLock, projectPos)) {
        // Selection limits and the stereo copy are handled per symmetric copy, each on its own
        // area; the pattern and tile steps follow once on the union of them.
        const TRectangle stamped = FPaintModeDrawHandler->paintBrush(topLeft);
        dabArea.include(processCanvasChanges(stamped, {cmpoRestorByPixelSelection, cmpoSimpleStereoDrawing}));
    }
    FModifiedArea.include(dabArea);
    // The earlier dabs are repeated already: only this one's pixels are new.
    processCanvasChangesAndShow(dabArea, {cmpoPatternDrawing, cmpoTileMappingPreview});
}

// --- Continuous ----------------------------------------------------------------------------------

TPaintContinuousTool::TPaintContinuousTool(TDrawingFramework& drawingFramework, bool selectionDrawMode)
    : TPaintFreehandTool(drawingFramework), FSelectionDrawMode(selectionDrawMode)
{
    // Drawing a selection changes selection bits and not layer pixels, so the layer lock and alpha
    // do not apply, and the brush animation is left where it stands.
    if (selectionDrawMode) {
        FRespectLayerLock = false;
        FSupportsAlpha = false;
        FRewindAnimBrushAfterUse = false;
    }
}

TPaintContinuousTool::~TPaintContinuousTool() = default;

TToolIdentifier TPaintContinuousTool::getId() const
{
    return FSelectionDrawMode ? tlTemporarySelectionDrawing : tlPaintContinuous;
}

int32_t TPaintContinuousTool::getCursor() const
{
    const int32_t cursor = TPaintFreehandTool::getCursor();
    if (cursor != crDefault)
        return cursor;
    return FSelectionDrawMode ? SelectionDrawingCursor : PaintCursor;
}

QString TPaintContinuousTool::getHint() const
{
    if (FSelectionDrawMode)
        return GetText(QStringLiteral("STRING_CONST.tool.temporarySelectionDrawing.usage.hint"));
    return GetText(QStringLiteral("STRING_CONST.tool.paintContinuous.usage.hint")) + freehandHintSuffix();
}

bool TPaintContinuousTool::isShortCutUsed(TShortCut shortCut) const
{
    return isFreehandShortCutUsed(shortCut, FAllowAnimPainting);
}

TPaintMode TPaintContinuousTool::effectivePaintMode() const
{
    // Selection drawing overrides the paint mode the user has set, without changing that setting.
    return FSelectionDrawMode ? PMSelection : drawingFramework().paintMode();
}

bool TPaintContinuousTool::modifiesPixelSelection() const
{
    return FSelectionDrawMode || effectivePaintMode() == PMSelection;
}

void TPaintContinuousTool::reset()
{
    TPaintFreehandTool::reset();
    // This also clears the marker that processKeyToggle() reads, which is why endStroke() sets it
    // only after calling reset().
    FSelectionDrawingWasUsed = false;
    FLastStrokePos = TFloatPoint::asEmpty();
    resetMovementLock();
    FRefreshRequired = false;
}

void TPaintContinuousTool::refreshOperation()
{
    // Lets drawSegment() pass its same-pixel test once, so a refresh redraws although the mouse
    // has not moved.
    FRefreshRequired = true;
    TPaintFreehandTool::refreshOperation();
}

void TPaintContinuousTool::finish()
{
    FSkipMoveLockReset = true;
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    if (isDrawing())
        postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
    reset();
    TPaintFreehandTool::finish();
}

void TPaintContinuousTool::postProcessAndStoreChanges()
{
    storeModification(true);
    FModifiedArea = TRectangle::emptyRectangle();
}

bool TPaintContinuousTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    if (!FSelectionDrawMode)
        return TPaintFreehandTool::processKeyToggle(key, extraKeys, down);
    if (!down) {
        // Releasing the key that called selection drawing in ends it.
        if (TToolManager* manager = ToolManager()) {
            // If the last stroke changed the selection, the user returns to the previous tool; a
            // key press without such a stroke leads to the stencil definition tool instead.
            if (FSelectionDrawingWasUsed)
                manager->gotoPreviousTool();
            else
                manager->setActiveTool(tlStencilDefinition);
        }
    }
    return true;
}

void TPaintContinuousTool::cursorLeave()
{
    TPaintFreehandTool::cursorLeave();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
}

void TPaintContinuousTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (!FSelectionDrawMode && placeMultiFrameStampIfRequested(projectPos))
        return;
    // Must come before the filters are built, because FAnimPaintingActive decides whether they are
    // needed.
    startAnimPaintingIfRequested(!FSelectionDrawMode && FAllowAnimPainting);
    if (!FAnimPaintingActive) {
        // One filter per symmetric copy: each remembers its own last pixels.
        const TSymmetry& symmetry = *project->symmetry();
        // The extra one is for the original line: 3 symmetric points give 4 filters. drawSegment()
        // matches filters to lines by index.
        const int32_t count = symmetry.enabled() ? symmetry.getTargetResultPointCount() + 1 : 1;
        FPixelPerfectDrawProcessors.clear();
        for (int32_t i = 0; i < count; ++i)
            FPixelPerfectDrawProcessors.push_back(
                std::make_unique<TBitmapPixelPerfectDrawProcessor>(project->modificationMap()));
    }
    if (modifiesPixelSelection()) {
        ensurePixelSelection(FActiveDrawAction == cdaBackground);
        if (!project->isPixelSelectionEnabled()) {
            reset();
            return;
        }
    }
    hideBrushPreview();
    FLastStrokePos = TFloatPoint::asEmpty();
    preparePaintModeDrawHandler(getBrushUsed()->getOrigin(projectPos, true), FActiveDrawAction == cdaBackground, true,
                                effectivePaintMode());
    // The first segment starts and ends at the clicked position, so a click without movement still
    // paints.
    drawSegment(projectPos, true, false);
    drawingFramework().processPendingViewUpdates();
}

void TPaintContinuousTool::continueStroke(const TFloatPoint& projectPos)
{
    const TRectangle area = getBrushArea(projectPos);
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    // A brush of one pixel has no extent worth reporting, so only its position is sent.
    if (area.width * area.height != 1)
        SendEvent(std::make_unique<TObjectStartEndInfoEvent>(area));
    if (isDrawing())
        drawSegment(projectPos, false, true);
    if (isDrawing() && !modifiesPixelSelection())
        hideBrushPreview();
    else if (!projectPos.isEmpty())
        showBrushPreview(projectPos);
    drawingFramework().processPendingViewUpdates();
}

void TPaintContinuousTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    bool selectionChanged = false;
    if (isDrawing()) {
        // Has to be read before postProcessAndStoreChanges() empties FModifiedArea.
        selectionChanged = FSelectionDrawMode && !FModifiedArea.isEmpty();
        postProcessAndStoreChanges();
        if (!FSelectionDrawMode) {
            applyColorCycleStep(true);
            // The brush animation advances here once per stroke, unlike the dotted tool, which
            // advances it for each dab.
            advanceAnimBrush();
            storeAnimPaintingStep();
        }
    }
    FSkipMoveLockReset = true;
    reset();
    FSelectionDrawingWasUsed = selectionChanged;
    drawingFramework().processPendingViewUpdates();
}

// Draws from the last position to this one, together with the symmetric lines, and remembers the
// new position. An empty position returns early and leaves the last one untouched.
void TPaintContinuousTool::drawSegment(const TFloatPoint& projectPos, bool firstSegment, bool samePixelTest)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = getBrushUsed();
    if (project == nullptr || brush == nullptr || projectPos.isEmpty())
        return;
    makeAreaVisible(getBrushArea(projectPos));
    // Moves within one pixel add nothing: going from x = 10.2 to 10.9 is skipped, while 11.0
    // starts a new segment. FLastStrokePos stays at 10.2 meanwhile.
    if (samePixelTest && !FLastStrokePos.isEmpty() && Floored(FLastStrokePos) == Floored(projectPos) &&
        !FRefreshRequired)
        return;
    FRefreshRequired = false;
    // Finalizes the previous segment before drawing over its end. Selection drawing skips this, so
    // its stroke stays one unbroken operation in the handler.
    if (!firstSegment && !FSelectionDrawMode) {
        FPaintModeDrawHandler->finalizeStroke();
        applyColorCycleStep(true);
        storeAnimPaintingStep();
    }

    TMovementLockProcessor gridLock(drawingFramework());
    gridLock.setAlignBrush(true);
    const TFloatPoint start = firstSegment || FLastStrokePos.isEmpty() ? projectPos : FLastStrokePos;
    const TLinePointsArray lines =
        TSymmetryUtils::getSymmetryLines(*brush, *project->symmetry(), &gridLock, start, projectPos);
    TGradientCollection* gradients = project->gradients(project->layerStack()->mainEditPlane());
    // Animated painting must be excluded explicitly, because beginStroke() builds no filters for
    // it and leaves the list as it was, possibly filled for an earlier stroke.
    const bool pixelPerfect = ToolSettings().pixelPerfectDrawingEnabled && !FAnimPaintingActive;
    for (size_t i = 0; i < lines.size(); ++i) {
        TStraightBrushLine line;
        line.processingMode = TAbstractBrushLine::pmIndividual;
        line.gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
        line.paintModeDrawHandler = FPaintModeDrawHandler.get();
        line.snapGrid = DotSnapGridOf(*project);
        // Line i keeps filter i through the whole stroke, so each filter sees one continuous path.
        // A line beyond the list is drawn unfiltered.
        if (pixelPerfect && i < FPixelPerfectDrawProcessors.size())
            line.pixelPerfectDrawingProcessor = FPixelPerfectDrawProcessors[i].get();
        line.prepare();
        line.draw(lines[i].startPosition, lines[i].endPosition);
        line.finish();
    }
    TRectangle segmentArea;
    for (const TLinePoints& points : lines) {
        // The rectangle around both end positions covers the straight line between them: brush
        // areas 3 wide at x = 10 and x = 20 give a range from 10 to 22.
        TRectangle ends = getBrushAreaAt(points.startPosition);
        ends.include(getBrushAreaAt(points.endPosition));
        segmentArea.include(processCanvasChanges(ends, {cmpoRestorByPixelSelection, cmpoSimpleStereoDrawing}));
    }
    FModifiedArea.include(segmentArea);
    // The earlier segments are repeated already: only this one's pixels are new.
    processCanvasChangesAndShow(segmentArea, {cmpoPatternDrawing, cmpoTileMappingPreview});
    // Updated only after drawing, since the start of this segment was read from it.
    FLastStrokePos = projectPos;
    drawingFramework().processPendingViewUpdates();
}
