/*
 * Fills the area around a clicked pixel, in the active frame or in the selected frames. The press
 * notes the start point and the release either fills at once or, for fill modes with a direction,
 * hands the detected area to the prepared fill tool, whose callbacks come back here. Both ways end
 * in postProcessAndStoreChanges(), which runs detection, filling, copies and storing for one frame
 * after another inside one combined operation. The project's modification map carries the area
 * between these steps, so their order matters. The start point and the initial draw action must
 * last until the fill is stored, as every frame is detected anew from them.
 */
#include "tools/set/flood_fill_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/boolean_map.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/framework/stereo_halftone_offset.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/framework/tool_utils.h"

namespace {

// Without an event queue the event is simply dropped.
void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Rounds down and does not cut towards zero: -0.5 becomes pixel -1, where a plain cast would give
// 0 and so a pixel inside the canvas.
TPoint Floored(const TFloatPoint& position)
{
    return TPoint{static_cast<int32_t>(std::floor(position.Fx)), static_cast<int32_t>(std::floor(position.Fy))};
}

TFloatPoint AsFloatPoint(const TPoint& point)
{
    return TFloatPoint::from(static_cast<double>(point.x), static_cast<double>(point.y));
}

// Missing settings count as the paint mode, so the tool then fills without asking for a direction.
TShapeFillMode FillModeSetting()
{
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return settings != nullptr ? settings->fillMode : ftPaintMode;
}

TOperationHistory* HistoryOf(const TProject* project)
{
    return project != nullptr ? TOperationHistory::of(*project) : nullptr;
}

} // namespace

TFloodFillTool::TFloodFillTool(TDrawingFramework& drawingFramework) : TDrawTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = false;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    FSupportsSmartCopy = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

TFloodFillTool::~TFloodFillTool() = default;

// --- Properties --------------------------------------------------------------------------------

bool TFloodFillTool::getRespectLayerLock() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return false;
    return !(TToolUtils::getProposedShapeFillType(*project) == ftPaintMode &&
             drawingFramework().paintMode() == PMSelection);
}

// The brush is reported only for fill modes that paint with it; for the others the result is null
// even though a brush is loaded.
TBitmapBrush* TFloodFillTool::getBrushUsed() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr || !TFloodFillHandler::isBrushFillMode(TToolUtils::getProposedShapeFillType(*project)))
        return nullptr;
    return CurrentBitmapBrush;
}

bool TFloodFillTool::usesPaintMode() const
{
    return FillModeSetting() == ftPaintMode;
}

bool TFloodFillTool::modifiesPixelSelection() const
{
    return FillModeSetting() == ftPaintMode && drawingFramework().paintMode() == PMSelection;
}

QString TFloodFillTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.floodFill.usage.hint"));
}

int32_t TFloodFillTool::getCursor() const
{
    const int32_t cursor = TDrawTool::getCursor();
    return cursor == crDefault ? FillCursor : cursor;
}

bool TFloodFillTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

// --- Life cycle --------------------------------------------------------------------------------

void TFloodFillTool::reset()
{
    TDrawTool::reset();
    FFillStart = TFloatPoint::asEmpty();
    FFillOrientationStart = TFloatPoint::asEmpty();
    FFillOrientationEnd = TFloatPoint::asEmpty();
}

bool TFloodFillTool::prepare()
{
    TDrawTool::prepare();
    reset();
    return true;
}

void TFloodFillTool::stop(bool toolSwitch)
{
    // The detected area waits in the modification map for the prepared tool.
    if (toolSwitch && ToolManager() != nullptr && ToolManager()->toolToActivate() == tlPreparedShapeFill)
        return;
    // A non-empty area means that a detected fill may still be waiting. The changes are reverted
    // before reset() clears the tool's state.
    if (!FModifiedArea.isEmpty()) {
        revertAllModified();
        if (TOperationHistory* history = HistoryOf(getActiveProject()))
            history->rollbackCombinedOperation();
        SendEvent(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
        drawingFramework().processPendingViewUpdates();
    }
    reset();
}

// With no action begun there is nothing to store and only the state is cleared.
void TFloodFillTool::finish()
{
    if (FInitialDrawAction != cdaNone) {
        postProcessAndStoreChanges();
        applyColorCycleStep(false);
    }
    reset();
}

// --- One click ---------------------------------------------------------------------------------

void TFloodFillTool::beginStroke(const TFloatPoint& projectPos)
{
    FFillStart = projectPos;
    drawingFramework().resetStereoDrawingShiftValues();
    continueStroke(projectPos);
}

void TFloodFillTool::continueStroke(const TFloatPoint& projectPos)
{
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

// Chooses between filling now and asking for a direction first.
void TFloodFillTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    if (!TFloodFillHandler::isDirectionFillMode(FillModeSetting())) {
        // Without a direction both ends lie on the clicked point, which still gives the symmetric
        // and stereo copies a point to derive theirs from.
        FFillOrientationStart = FFillStart;
        FFillOrientationEnd = FFillStart;
        finish();
        return;
    }
    // This detection serves the prepared tool; the frames are detected again when the fill is
    // stored.
    FModifiedArea = detectFillArea(FFillStart);
    auto* prepared =
        ToolManager() != nullptr ? dynamic_cast<TPreparedShapeFillTool*>(ToolManager()->findTool(tlPreparedShapeFill))
                                 : nullptr;
    // Stays false when the prepared tool is missing or refuses the area. The callbacks refer to
    // this tool, so it must outlive their use.
    const bool started =
        prepared != nullptr &&
        prepared->start(
            FModifiedArea, Floored(FFillStart), FActiveDrawAction == cdaBackground, getActiveDrawingArea(), true,
            tlfloodfill,
            [this](const TPoint& orientationStart, const TPoint& orientationEnd) {
                onPreparedFillFinished(orientationStart, orientationEnd);
            },
            [this] { onPreparedFillReset(); });
    if (started) {
        // Activated only after a successful start. stop() recognises this switch and returns
        // early, which keeps the start point and the area for the callbacks.
        ToolManager()->setActiveTool(tlPreparedShapeFill);
    } else {
        // Nothing to fill in a direction (e.g. a click beside the canvas).
        if (TProject* project = getActiveProject())
            project->clearModificationMap();
        reset();
    }
    drawingFramework().processPendingViewUpdates();
}

// The direction comes back in whole pixels. Flooring it later returns the same pixels, so the
// conversion loses nothing.
void TFloodFillTool::onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd)
{
    FFillOrientationStart = AsFloatPoint(orientationStart);
    FFillOrientationEnd = AsFloatPoint(orientationEnd);
    postProcessAndStoreChanges();
}

// Nothing is done when the flood fill itself is about to become active. Otherwise false is passed
// on, so that stop() does not take its early return and a waiting area is reverted.
void TFloodFillTool::onPreparedFillReset()
{
    if (ToolManager() != nullptr && ToolManager()->toolToActivate() == tlfloodfill)
        return;
    stop(false);
}

// --- Storing -----------------------------------------------------------------------------------

void TFloodFillTool::postProcessAndStoreChanges()
{
    TProject* project = getActiveProject();
    if (project == nullptr) {
        reset();
        return;
    }
    TOperationHistory* history = HistoryOf(project);
    if (history != nullptr)
        history->openCombinedOperation();
    TBitmapBrush* brush = CurrentBitmapBrush;
    // An animated brush may move on after each frame that is filled, so its frame and direction
    // are noted before the filling starts.
    const int32_t brushFrame = brush != nullptr ? brush->currentFrameIndex() : 0;
    const int32_t brushDirection = brush != nullptr ? brush->playbackDirection() : 0;

    fillSelectedFrames();
    if (brush != nullptr && AppPresets.rewindAnimbrush) {
        // The event is needed only if the frame has really changed; the direction is put back in
        // either case, as it can differ on the same frame.
        if (brush->currentFrameIndex() != brushFrame) {
            brush->setCurrentFrameIndex(brushFrame);
            SendEvent(std::make_unique<TBrushActiveFrameChangedEvent>(brush));
        }
        brush->setPlaybackDirection(brushDirection);
    }

    if (history != nullptr)
        history->closeCombinedOperation();
    reset();
    SendEvent(std::make_unique<TObjectStartEndInfoEvent>());
    SendEvent(std::make_unique<TObjectSizeInfoEvent>());
    drawingFramework().resetStereoDrawingShiftValues();
}

// Makes each chosen frame active in turn, because detection, filling and storing work on the
// active frame, and returns to the original frame at the end.
void TFloodFillTool::fillSelectedFrames()
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // Takes back what is still marked as modified, so that detection starts from the stored image.
    revertAllModified();
    const int32_t activeFrame = project->getActiveFrameIndex();
    TIntegerArray frames = project->timeLine()->selection().getSelectionIndexes(false);
    // A selection without the active frame is ignored: with frames 2 to 4 selected and frame 7
    // active, only frame 7 is filled.
    if (std::find(frames.begin(), frames.end(), activeFrame) == frames.end())
        frames = {activeFrame};
    const bool inverse = inverseFromInitialAction();
    for (int32_t frame : frames) {
        project->setActiveFrameIndex(frame);
        if (project->getActiveFrameIndex() != frame)
            continue; // not a frame of the project
        // The frames differ in content, so the same start point can give a different area in each
        // of them.
        FModifiedArea = detectFillArea(FFillStart);
        fillDetectedArea(Floored(FFillOrientationStart), Floored(FFillOrientationEnd), inverse, FModifiedArea);
        completeFrameFill();
        if (fillsPixelSelection())
            break; // the selection is one for all frames
    }
    project->setActiveFrameIndex(activeFrame);
    // Clears the last frame's area so that it is not taken for a new modification.
    project->clearModificationMap();
}

// Writes the area connected to the point into the modification map and returns its bounds. An
// empty position gives an empty rectangle and leaves the map as it is.
TRectangle TFloodFillTool::detectFillArea(const TFloatPoint& position)
{
    TProject* project = getActiveProject();
    if (project == nullptr || project->modificationMap() == nullptr || position.isEmpty())
        return TRectangle::emptyRectangle();
    const TPoint start = Floored(position);
    TRectangle clip = TRectangle::emptyRectangle();
    // With pattern drawing the fill is limited to the pattern area that contains the point.
    if (project->isPatternDrawingEnabled())
        if (const TPatternDrawProcessor* pattern = project->getPatternDrawProcessor())
            clip = pattern->getPatternArea(static_cast<int32_t>(position.Fx), static_cast<int32_t>(position.Fy));
    // The current selection is passed as a mask when pixels are filled. When the fill changes the
    // selection itself the mask stays null, so the old selection does not limit the new one.
    const TBooleanMap* mask = nullptr;
    if (fillsPixelSelection())
        ensurePixelSelection(false);
    else if (project->isPixelSelectionEnabled())
        mask = project->pixelSelection()->map();
    // Without settings the tolerance is 0 and both options are off.
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return TFloodFillHandler::detectAreaToFill(*project->modificationMap(), mask, clip, start,
                                               *project->layerStack(), project->getActiveFrameIndex(),
                                               settings != nullptr ? settings->tolerance : 0,
                                               settings != nullptr && settings->isolated,
                                               settings != nullptr && settings->stopOnVisibleLayers);
}

// Paints what the modification map marks inside the area, so the map must still hold the detection
// that belongs to it.
void TFloodFillTool::fillDetectedArea(const TPoint& start, const TPoint& end, bool inverseOperation,
                                      const TRectangle& area)
{
    TProject* project = getActiveProject();
    if (area.isEmpty() || project == nullptr || project->modificationMap() == nullptr)
        return;
    TToolUtils::applyShapeFill(*project, *project->modificationMap(), area, start, end,
                               drawingFramework().paintMode(), TToolUtils::getProposedShapeFillType(*project),
                               inverseOperation, true);
}

// The stereo copy comes first, so that the symmetric step takes it over along with the original
// fill. Storing follows once the map holds all the copies, and the colour cycle and the brush move
// on only after that.
void TFloodFillTool::completeFrameFill()
{
    applyStereoFill(FFillOrientationStart, FFillOrientationEnd);
    applySymmetricFills();
    if (fillsPixelSelection())
        storePixelSelectionModification();
    else
        storeFrameModification();
    applyColorCycleStep(false);
    if (TFloodFillHandler::isBrushFillMode(FillModeSetting()) && CurrentBitmapBrush != nullptr)
        CurrentBitmapBrush->playAnimBrush();
}

// Repeats the fill from each mirrored start point with its own detection, since the image around
// that point need not be symmetric itself.
void TFloodFillTool::applySymmetricFills()
{
    TProject* project = getActiveProject();
    if (project == nullptr || !project->symmetry()->enabled() || project->modificationMap() == nullptr)
        return;
    TBooleanMap& map = *project->modificationMap();
    // Gathers the fills, because the map is used again for each copy. It starts with the fill that
    // is already there.
    TBooleanMap allFills;
    if (!allFills.resize(project->getWidth(), project->getHeight(), false) || !allFills.assign(map))
        return; // without room for the copies they are left out
    const std::unique_ptr<TSymmetry> starts = createSymmetryFor(FFillOrientationStart);
    const std::unique_ptr<TSymmetry> ends = createSymmetryFor(FFillOrientationEnd);
    const int32_t count = std::min(starts->getResultPointCount(), ends->getResultPointCount());
    const bool inverse = inverseFromInitialAction();
    // Point 0 is the original, which is already filled: with four points three more fills follow.
    for (int32_t i = 1; i < count; ++i) {
        const TFloatPoint start = starts->getPoint(i);
        const TFloatPoint end = ends->getPoint(i);
        // Emptied so that only this copy is added to the gathered fills below.
        map.clear();
        const TRectangle area = detectFillArea(start);
        fillDetectedArea(Floored(start), Floored(end), inverse, area);
        FModifiedArea.include(area);
        // Leaves the mirrored fill and its stereo copy together in the map, so the merge below
        // takes over both.
        applyStereoFill(start, end);
        allFills.logicOr(0, 0, map);
    }
    // Storing reads the map, so it gets the union back and not just the last copy.
    map.assign(allFills);
}

// Fills again at a point shifted sideways, with a detection of its own. Fills of the pixel
// selection get no copy, as there is one selection for both views.
void TFloodFillTool::applyStereoFill(const TFloatPoint& start, const TFloatPoint& end)
{
    TProject* project = getActiveProject();
    if (project == nullptr || !isStereoDrawingEnabled({tdmSmartCopy}) || fillsPixelSelection() ||
        project->modificationMap() == nullptr || start.isEmpty())
        return;
    TBooleanMap& map = *project->modificationMap();
    // The detection clears the map; the fill it holds must stay in it for
    // the post-processing (pattern repeat, anti-aliasing) of this frame.
    std::unique_ptr<TBooleanMap> kept = map.createCopy();
    const TStereoDrawProcessor& stereo = *project->stereoDrawProcessor();
    // Only x is shifted: a start at (10.5, 7.2) with a shift of 4 gives (14.5, 7.2), so detection
    // begins at pixel (14, 7).
    const double shift = stereo.getXShift();
    const TFloatPoint shiftedStart = TFloatPoint::from(start.Fx + shift, start.Fy);
    const TFloatPoint shiftedEnd = end.isEmpty() ? shiftedStart : TFloatPoint::from(end.Fx + shift, end.Fy);
    {
        // Kept in its own block so that the offset object lives just as long as the shifted fill
        // and is gone before the maps are merged.
        const TStereoHalftoneOffset halftoneOffset(stereo.settings(), drawingFramework().stereoDrawingShiftValues());
        const TRectangle area = detectFillArea(shiftedStart);
        fillDetectedArea(Floored(shiftedStart), Floored(shiftedEnd), inverseFromInitialAction(), area);
        // The bounds must cover both fills, or the later steps would miss the shifted part.
        FModifiedArea.include(area);
    }
    if (kept != nullptr)
        map.logicOr(0, 0, *kept);
}
