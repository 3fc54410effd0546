/*
 * Turns an area of the project into the current brush and, for a cut, empties that area
 * afterwards. grab() asks framesToGrab() for the frames, reads the pixels into the brush and only
 * then calls cutOut(), which works through layers and frames inside one combined undo operation. A
 * frame is emptied either through its tile map or by filling pixels, and the touched pixels gather
 * in FModifiedArea. postProcessAndStoreChanges() stores that area and resets the tool, so it has
 * to follow the cut.
 */
#include "tools/framework/brush_pickup_tool.h"

#include <algorithm>
#include <memory>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_map_operation.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "tools/framework/brush_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/modification_processing.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/tool_manager.h"

namespace {

void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

const TProjectLayer::TLayerTypes FrameLayerTypes{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame};

// The engine whose cells a cut empties: tiles are being placed and the
// canvas follows the maps. Otherwise the pixels are cut and the tile
// post-processing takes them.
TTileMapEngine* TilePlacingEngine(const TProject& project)
{
    // Null unless tile mapping is on and an engine exists that is placing tiles with its sync mode
    // on; cutOut() takes null as the order to fill pixels.
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    return engine != nullptr && engine->updateMode() == tmumPlaceTiles && engine->syncModeEnabled() ? engine
                                                                                                      : nullptr;
}

// The cells of the layer's map under the area become tile 0, recorded for
// undo in the open combined step, and the canvas shows them. The pixels
// rendered anew; empty when nothing changed.
TRectangle EmptyTileCells(TTileMapEngine& engine, const TProjectLayer& layer, int32_t frame, const TRectangle& area)
{
    TProject& project = engine.project();
    TTileMap* map = engine.getTileMap(layer.id(), frame);
    TOperationHistory* history = TOperationHistory::of(project);
    if (map == nullptr || history == nullptr)
        return TRectangle::emptyRectangle();
    // The step stores the old cells before fill() overwrites them; stored afterwards, undo would
    // bring back tile 0.
    auto step = std::make_unique<TTileMapOperation>(history, QString(), layer.id(), frame);
    // Cells that cannot be stored for undo stay as they are (the store has told the user).
    if (!step->store(area) || step->cellArea().isEmpty())
        return TRectangle::emptyRectangle();
    // Copied out here because the step is moved into the history below and can't be asked
    // afterwards.
    TRectangle cells = step->cellArea();
    cells.clip(map->getSizeAsRectangle());
    history->append(std::move(step));
    map->fill(cells, 0);
    engine.renderMap(area, layer.id(), frame);
    // Measured from whole cells, so the result can be larger than the area asked for, less
    // whatever lies outside the canvas.
    TRectangle pixels = engine.getPixelArea(cells);
    pixels.clip(project.getSizeAsRectangle());
    return pixels;
}

} // namespace

TBrushPickupTool::TBrushPickupTool(TDrawingFramework& drawingFramework) : TDrawTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FRespectLayerLock = false;
    FSupportsDoubleClick = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
}

void TBrushPickupTool::reset()
{
    TDrawTool::reset();
    FAnimBrushMode = false;
}

bool TBrushPickupTool::canApplyOperation() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return false;
    const TProjectLayer* active = project->layerStack()->activeLayer();
    if (requiresLayerWithFrames() && (active == nullptr || !active->hasFrames()))
        return false;
    return project->layerStack()->getLayerCount(
               flsSelected, FrameLayerTypes,
               {TProjectLayerStack::foVisible, TProjectLayerStack::foIncludeLayersOfSelectedGroups}) > 0;
}

bool TBrushPickupTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    if (key == AltKey) {
        // Releasing Alt clears the mode, and pressing it sets the mode only if the setting allows
        // it; the key counts as handled either way.
        FAnimBrushMode = down && ToolSettings().brushPickup.pickAnimBrush;
        return true;
    }
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

bool TBrushPickupTool::isAnimBrushShortCut(TShortCut shortCut) const
{
    return ToolSettings().brushPickup.pickAnimBrush && shortCut == ShortCut(AltKey, TShiftState{ssAlt});
}

TPoint TBrushPickupTool::framesToGrab() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return TPoint{1, 1};
    TPoint frames{project->getActiveFrameIndex(), 1};
    if (!FAnimBrushMode || project->getFrameCount() <= 1)
        return frames;
    const TItemSelection& selection = project->timeLine()->selection();
    if (selection.isRange() && selection.getNumSelected() > 1) {
        frames.x = selection.getFirstSelected();
        // Both ends belong to the range: frames 4 to 7 give 7 - 4 + 1 = 4.
        frames.y = selection.getLastSelected() - frames.x + 1;
    } else {
        // A preset of 0 or less still takes one frame. The count is not held to the end of the
        // project here; cutOut() does that for its own loop.
        frames.y = std::max(ToolSettings().brushPickup.animBrushFramesToGrab, 1);
    }
    return frames;
}

bool TBrushPickupTool::grab(bool cut, const TRectangle& area, const TBooleanMap* mask,
                            TBrushPickupTransparencyMode transparencyMode)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (project == nullptr || brush == nullptr)
        return false;
    // Read once, so the brush and the cut work on the same frames.
    const TPoint frames = framesToGrab();
    const TFrameLayerSelection layerSelection = TBrushUtils::getBrushPickupLayerSelection(*brush, *project);
    const bool includeAlpha = project->layerStack()->planeEditMode() == pemColorAndAlpha;
    if (!TBrushUtils::getFromRectangleArea(*brush, *project, area, frames.x, frames.y, includeAlpha, mask,
                                           transparencyMode, layerSelection)) {
        Send(std::make_unique<TNotificationDisplayEvent>(nkError, GetText(QStringLiteral("STRING_CONST.0016")),
                                                         NotEnoughMemoryCloseTime));
        return false;
    }
    if (project->isTileMappingEnabled() && frames.y == 1) {
        if (TTileMapOperationBroker* broker = TileMapOperationBroker())
            broker->updateBrushSingleTileNumber(*project, frames.x, brush, area);
        Send(std::make_unique<TTileMapEngineEvent>(TTileMapEngineEventElementsSet{tmBrushTileChanged}, project));
    }
    // Cutting comes last because it wipes the pixels the brush is made from.
    if (cut)
        cutOut(frames.x, frames.y, area, mask, layerSelection, brush->transparentColor());
    drawingFramework().latestBrushPickPlacePosition = area.getTopLeft();
    return true;
}

// The checks and the mask preparation come first, so each early return happens before the combined
// operation is opened and before a pixel or tile changes.
void TBrushPickupTool::cutOut(int32_t firstFrame, int32_t frameCount, const TRectangle& area, const TBooleanMap* mask,
                              TFrameLayerSelection layerSelection, uint8_t brushTransparentColor)
{
    // Cleared ahead of the early returns, so a cut that gives up leaves no old area for
    // postProcessAndStoreChanges() to store.
    clearModifiedArea();
    TProject* project = getActiveProject();
    TBooleanMap* modificationMap = project != nullptr ? project->modificationMap() : nullptr;
    TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (modificationMap == nullptr || history == nullptr)
        return;
    const TPlaneTypeSet planes = editablePlanes();
    const TProjectLayerList layers = project->layerStack()->getLayers(
        layerSelection, FrameLayerTypes, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});

    // A copy, because the stencil works on the mask while the caller's is const. It stays null for
    // a plain rectangle, and fillArea() then gets no mask.
    std::unique_ptr<TBooleanMap> cutMask;
    if (mask != nullptr) {
        cutMask = mask->createCopy();
        if (!cutMask || !modificationMap->assign(*mask))
            return;
    } else {
        modificationMap->clear();
        modificationMap->fill(area, true);
    }
    // The stencil acts on the mask copy, so a cut without a mask does not use it.
    const bool applyStencil = cutMask && project->stencil()->isEnabled(true) && AppPresets.autoUpdateStencilOnSwitch;
    // The last frame is included in the loop: 5 frames from frame 8 in a project of 10 give
    // min(12, 10) = 10.
    const int32_t lastFrame = std::min(firstFrame + frameCount - 1, project->getFrameCount());
    const TBrushPickupTransparencyMode mode = ToolSettings().brushPickup.transparencyMode;

    TTileMapEngine* tiles = TilePlacingEngine(*project);
    // Whole cells change on a tile map: the active frame's backup must cover them.
    TRectangle changed = area;
    TFrameModificationProcessing processing(*project, true, planes);
    // Tile steps and the recorded pixel operation are both appended between open and close, which
    // makes them one undo step; a return added in between would leave the operation open.
    history->openCombinedOperation();
    for (TProjectLayer* layer : layers) {
        // Locks are checked layer by layer, so one locked layer does not stop the cut on the
        // others.
        if (layer->isEffectivelyLocked())
            continue;
        const uint8_t cutColor = TBrushUtils::getColorToUseOnCutOutArea(*project, mode, layer, brushTransparentColor);
        for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
            // Emptying cells replaces the pixel path below: no backup, fill or post-processing
            // runs for this frame.
            if (tiles != nullptr) {
                const TRectangle cells = EmptyTileCells(*tiles, *layer, frame, area);
                changed.include(cells);
                FModifiedArea.include(cells);
                continue;
            }
            // Taken before the fills, while the frame still holds its old pixels.
            project->backupFrameData(layer, frame, area);
            if (planes.contains(fctIndexedColor)) {
                if (TFrame* colorFrame = EditedFrameOf(*layer, frame, fctIndexedColor, planes)) {
                    if (applyStencil)
                        project->stencil()->applyToMask(*cutMask, *colorFrame, area);
                    colorFrame->fillArea(cutColor, area, cutMask.get());
                }
            }
            if (planes.contains(fctAlpha))
                if (TFrame* alphaFrame = EditedFrameOf(*layer, frame, fctAlpha, planes))
                    alphaFrame->fillArea(0, area, cutMask.get());
            FModifiedArea.include(processing.processModification(
                layer->id(), frame, area, {cmpoPatternDrawing, cmpoTileMapping, fmpoAntiAliasing}));
        }
    }
    // Appended before the close so that the pixel changes join the combined step.
    if (processing.hasRecordedOperation() && !processing.recordingFailed())
        history->append(processing.consumeRecordedOperation());
    history->closeCombinedOperation();
    // Brings the active frame's backup up to date with the cut. With 8-pixel cells an area over x
    // 10 to 13 changes x 8 to 15, which is why the grown rectangle is passed and not the area.
    project->backupFrameData(project->layerStack()->activeLayer(), project->getActiveFrameIndex(), changed);
}

void TBrushPickupTool::postProcessAndStoreChanges()
{
    // An empty area means there is nothing to store. The reset runs either way and turns the
    // animated-brush mode off.
    if (!FModifiedArea.isEmpty())
        storeModification(true);
    reset();
}

void TBrushPickupTool::returnToDrawing()
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return;
    if (Preferences.SingleDot)
        manager->setActiveTool(tlPaintDotted);
    else
        manager->gotoLastBrushDrawTool(false);
}
