/*
 * Places, compares, clears and recolours frame pixels and turns the changes into history steps.
 * Ordinary frames follow one order: the backup planes take the old pixels, the frame is changed,
 * the step stores the change, and a step that holds something joins the history. Finally the
 * backup of the active frame is renewed. Tile-map projects take other routes: placing leaves the
 * recording to the modification processing, clearing in synchronisation mode clears map cells, and
 * recolouring edits the library tiles and redraws the maps.
 */
#include "model/tilemap/frame_utils.h"

#include <algorithm>
#include <vector>

#include "base/boolean_map.h"
#include "model/color/color_table.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes.h"
#include "model/project/i_frame_modification_processing.h"
#include "model/project/item_selection.h"
#include "model/project/project.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"

namespace {

// Copies the pixels of sourceArea of the source frame, plane by plane, to
// (targetLeft, targetTop) of the target frame, but those whose colour is the
// transparent one (-1: none); `changes`, of the area's size and cleared, gets
// every pixel marked that changed in any plane.
void CopyOpaquePixels(const TFramePlanes& source, int32_t sourceIndex, const TRectangle& sourceArea,
                      TFramePlanes& target, int32_t targetIndex, const TPoint& targetTopLeft,
                      int32_t transparentColor, TBooleanMap& changes)
{
    // The colour plane decides which pixels are opaque, so without it nothing is copied in any
    // plane.
    const TFrame* sourceColors = source.getFrame(fctIndexedColor, sourceIndex);
    if (sourceColors == nullptr)
        return;
    const auto width = static_cast<size_t>(sourceArea.width);
    std::vector<uint8_t> colors(width), pixels(width), current(width), opaque(width), marks(width);
    for (int32_t r = 0; r < sourceArea.height; ++r) {
        sourceColors->getPixels(sourceArea.left, sourceArea.top + r, colors.data(), sourceArea.width);
        // With transparent colour 0, a source row 0 5 7 over a target row 1 5 2 gives the flags 0
        // 1 1. The target becomes 1 5 7 and only the third pixel is marked, as the second already
        // had its value.
        for (size_t i = 0; i < width; ++i)
            opaque[i] = transparentColor == -1 || colors[i] != transparentColor ? 1 : 0;
        // The marks are reset per row but not per plane, so a pixel that differs only in a later
        // plane is still marked.
        std::fill(marks.begin(), marks.end(), uint8_t{0});
        for (TFrameContainerType plane : AllFrameContainerTypes) {
            const TFrame* from = source.getFrame(plane, sourceIndex);
            TFrame* to = target.getFrame(plane, targetIndex);
            if (from == nullptr || to == nullptr)
                continue;
            from->getPixels(sourceArea.left, sourceArea.top + r, pixels.data(), sourceArea.width);
            to->getPixels(targetTopLeft.x, targetTopLeft.y + r, current.data(), sourceArea.width);
            // The comparison needs the old target pixels, so it runs before setPixels overwrites
            // them. The opaque flags serve as the write mask in every plane, which keeps the
            // planes of one pixel together.
            for (size_t i = 0; i < width; ++i)
                if (opaque[i] != 0 && current[i] != pixels[i])
                    marks[i] = 1;
            to->setPixels(targetTopLeft.x, targetTopLeft.y + r, pixels.data(), sourceArea.width, opaque.data());
        }
        // The row is counted from the top of the area, not of the target frame; the caller shifts
        // the map to its place.
        changes.setAsBytes(0, r, sourceArea.width, marks.data());
    }
}

// Puts back what the backup planes hold of the frame: the area, or the whole
// frame while pattern drawing is on (which backs up whole frames).
void RestoreFromBackup(TProject& project, TFramePlanes& planes, int32_t frameIndex, const TRectangle& area)
{
    const TRectangle restored = project.isPatternDrawingEnabled() ? planes.getSizeAsRectangle() : area;
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        // A plane is restored only from a backup of the same size, since the area is given in the
        // coordinates of both frames.
        TFrame* frame = planes.getFrame(plane, frameIndex);
        const TFrame* backup = project.getPlaneBackupFrame(plane);
        if (frame != nullptr && backup != nullptr && backup->width() == frame->width()
            && backup->height() == frame->height())
            backup->copyTo(frame, restored);
    }
}

} // namespace

// Copies a run of source frames into the target layer and returns the union of the changed areas,
// empty when nothing was placed or storing failed. Source frames are taken one after the other
// from firstSourceFrameIndex, while sourceFrameIndices only sets the distance of each target frame
// from the start.
TRectangle TFrameUtils::placePixels(TProjectLayer& targetLayer, int32_t targetStartFrameIndex, const TPoint& targetPos,
                                    const TFramePlanes& sourceFrames, const TIntegerArray& sourceFrameIndices,
                                    int32_t firstSourceFrameIndex, int32_t numFramesToPlace, TRectangle sourceArea,
                                    int32_t sourceTransparentColor, TProject& hostProject)
{
    TRectangle result = TRectangle::emptyRectangle();
    if (!targetLayer.hasFrames())
        return result;
    TFramePlanes& target = *targetLayer.framePlanes();
    TOperationHistory* history = TOperationHistory::of(hostProject);
    auto pixels = history != nullptr ? std::make_unique<TMultiBitmapOperation>(history, QString()) : nullptr;
    if (pixels)
        pixels->beginStorage();

    // The source area and its place in the target shrink together.
    sourceArea.clip(sourceFrames.getSizeAsRectangle());
    TRectangle targetArea = TRectangle::fromValues(targetPos, sourceArea.width, sourceArea.height);
    targetArea.clipAndDelta(sourceArea, target.getSizeAsRectangle());
    TBooleanMap changes;
    if (targetArea.isEmpty() || !changes.resize(targetArea.width, targetArea.height, false))
        return result;

    std::unique_ptr<IFrameModificationProcessing> processing =
        CreateFrameModificationProcessing(hostProject, true, hostProject.layerStack()->enabledPlanes());
    const bool mapsTiles = hostProject.isTileMappingEnabled();
    // The count is limited by the index list too, so that the loop cannot read past its end.
    const auto count =
        static_cast<int32_t>(std::min<int64_t>(numFramesToPlace, static_cast<int64_t>(sourceFrameIndices.size())));
    bool failed = false;
    for (int32_t i = 0; i < count && !failed; ++i) {
        // The indices count from 1: start 5 with indices 1, 2, 4 writes frames 5, 6 and 8. The sum
        // is made in 64 bits so that it cannot overflow. The first number past the last frame ends
        // the loop, while one below 1 is skipped with its source frame.
        const int64_t n = int64_t{targetStartFrameIndex} + sourceFrameIndices[static_cast<size_t>(i)] - 1;
        if (n > target.frameCount())
            break;
        if (n < 1)
            continue;
        const auto frameIndex = static_cast<int32_t>(n);
        // The old pixels are set aside before the copy, because RestoreFromBackup takes them from
        // there if storing fails.
        hostProject.backupFrameData(&targetLayer, frameIndex, targetArea);
        changes.clear();
        CopyOpaquePixels(sourceFrames, firstSourceFrameIndex + i, sourceArea, target, frameIndex,
                         targetArea.getTopLeft(), sourceTransparentColor, changes);
        // The modification map must hold the changes of this frame alone when the processing reads
        // it, so the marks of the previous frame go first. The new ones are shifted from area to
        // target coordinates.
        hostProject.clearModificationMap();
        if (TBooleanMap* modifications = hostProject.modificationMap())
            modifications->setValues(targetArea.left, targetArea.top, changes);
        TRectangle changed = targetArea;
        // The processing may report another area than the one written, and the returned area
        // collects what it reports.
        if (processing)
            changed = processing->processModification(targetLayer.id(), frameIndex, targetArea,
                                                       {cmpoPatternDrawing, cmpoSimpleStereoDrawing, cmpoTileMapping});
        result.include(changed);
        // With tile mapping the bitmap step stays empty; undo then rests on the operation that the
        // processing recorded.
        if (!mapsTiles && pixels
            && !pixels->store(targetLayer.id(), frameIndex, targetArea, target.enabledPlaneTypes(), true)) {
            // Nothing may stay changed without its undo data: this frame comes
            // back from the backup planes, the frames before from their steps.
            RestoreFromBackup(hostProject, target, frameIndex, targetArea);
            failed = true;
        }
    }
    if (pixels)
        pixels->endStorage();
    std::unique_ptr<TProcessedOperation> recorded =
        processing && processing->hasRecordedOperation() ? processing->consumeRecordedOperation() : nullptr;
    if (failed) {
        // A failure can only arise where the bitmap step exists, so the pointer needs no test
        // here.
        pixels->revert();
        if (recorded)
            recorded->undo();
        result = TRectangle::emptyRectangle();
    } else if (history != nullptr) {
        if (pixels && !pixels->isEmpty())
            history->append(std::move(pixels));
        if (recorded)
            history->append(std::move(recorded));
    }
    hostProject.clearModificationMap();
    // After a failure the result is empty and says nothing about what was touched, so the whole
    // active frame is backed up again.
    if (failed)
        hostProject.backupActiveFrameData();
    else
        hostProject.backupActiveFrameData(result);
    return result;
}

// Adds to the map every pixel of the area that differs between the two frames. Marks already in
// the map stay, so several calls can collect into one map.
void TFrameUtils::recordDifferences(const TFrame& frame1, const TFrame& frame2, TBooleanMap& map, TRectangle area)
{
    area.clip(frame1.getRectangle());
    area.clip(frame2.getRectangle());
    if (area.isEmpty())
        return;
    std::vector<uint8_t> first(static_cast<size_t>(area.width));
    std::vector<uint8_t> second(static_cast<size_t>(area.width));
    std::vector<uint8_t> marks(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y <= area.getBottom(); ++y) {
        frame1.getPixels(area.left, y, first.data(), area.width);
        frame2.getPixels(area.left, y, second.data(), area.width);
        // The existing marks are read first because setAsBytes writes the full row back.
        map.getAsBytes(area.left, y, area.width, marks.data());
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i] != second[i])
                marks[i] = 1;
        map.setAsBytes(area.left, y, area.width, marks.data());
    }
}

void TFrameUtils::clearFrames(TProject& project, int32_t firstFrame, int32_t lastFrame,
                              TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo)
{
    // Frame numbers are used directly as positions, so the selection needs one place more than the
    // highest number: frames 3 to 5 need size 6.
    TItemSelection selection(std::max(firstFrame, lastFrame) + 1);
    selection.select(firstFrame, lastFrame, true);
    clearFrames(project, selection, layerSelection, fillColor, storeUndo);
}

void TFrameUtils::clearFrames(TProject& project, const TItemSelection& frameSelection,
                              TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo)
{
    const TProjectLayerList layers =
        project.layerStack()->getLayers(layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    if (layers.empty())
        return;
    std::vector<int32_t> frames;
    // An empty selection stands for the active frame. The loop finds it only within the
    // selection's size; with size 4 and active frame 7 it finds nothing, and the test below adds
    // 7.
    for (int32_t i = 0; i < frameSelection.getSize(); ++i)
        if (frameSelection.isSelected(i) || (frameSelection.isEmpty() && i == project.getActiveFrameIndex()))
            frames.push_back(i);
    if (frameSelection.isEmpty() && frames.empty())
        frames.push_back(project.getActiveFrameIndex());
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    // In synchronisation mode the map cells are cleared and the pixels follow from them, so
    // fillColor plays no part here.
    if (engine != nullptr && engine->syncModeEnabled()) {
        if (!storeUndo) {
            engine->clearMapContents();
            engine->renderMaps(false);
        } else if (TTileMapOperationBroker* broker = TileMapOperationBroker()) {
            // One call per frame keeps gaps in the selection untouched: frames 2 and 5 make two
            // calls, and 3 and 4 keep their cells.
            for (int32_t frame : frames)
                broker->clearMaps(project, layerSelection, frame, frame);
        }
        project.backupActiveFrameData();
        return;
    }
    TOperationHistory* history = TOperationHistory::of(project);
    // With a fixed background a cleared frame takes the background's tables too.
    std::unique_ptr<TMultiFrameOperation> step;
    if (storeUndo && history != nullptr) {
        step = std::make_unique<TMultiFrameOperation>(history, QString(), mfotModification, true);
        step->beginStorage();
    }
    bool failed = false;
    for (TProjectLayer* layer : layers) {
        if (layer->isEffectivelyLocked())
            continue;
        // The layer's own transparent colour goes before fillColor, and -1 means none for both.
        // Transparent 3 with fill 7 clears to 3, transparent -1 with fill 7 to 7, and -1 for both
        // to 0.
        const int32_t color = layer->transparentColor() != -1 ? layer->transparentColor()
                              : fillColor != -1              ? fillColor
                                                             : 0;
        for (int32_t frame : frames) {
            if (frame < 1 || frame > project.getFrameCount())
                continue;
            // The backup serves the restoring after a failed store, so it is taken only when a
            // step is recorded.
            if (step)
                project.backupFrameData(layer, frame);
            project.clearFrame(layer, frame, color, 0);
            if (step
                && !step->store(layer->id(), frame, project.getSizeAsRectangle(),
                                project.layerStack()->enabledPlanes())) {
                // Nothing may stay cleared without its undo data: this frame
                // comes back from the backup planes, the ones before from the step.
                RestoreFromBackup(project, *layer->framePlanes(), frame, project.getSizeAsRectangle());
                // RestoreFromBackup copies pixels, and clearing may have replaced the colour table
                // as well, so the palette is put back separately.
                if (TFrame* colors = layer->framePlanes()->getFrame(fctIndexedColor, frame))
                    if (const TFrame* backup = project.getPlaneBackupFrame(fctIndexedColor))
                        colors->setPalette(*backup->getRgbTablePtr(), fpsOnlyWriteCurrent);
                failed = true;
                break;
            }
        }
        if (failed)
            break;
    }
    if (step) {
        step->endStorage();
        if (failed) {
            // The step was never appended, so its parts are rolled back here by hand: the pixels
            // first, then the palettes if that part exists.
            step->multiBitmapOperation()->revert();
            if (TMultiPaletteOperation* palettes = step->multiPaletteOperation())
                palettes->undo();
        } else if (!step->multiBitmapOperation()->isEmpty()) {
            history->append(std::move(step));
        }
    }
    project.backupActiveFrameData();
}

// Swapping exchanges exactly the two given colours; replacing turns every colour within the
// tolerance of targetColor into sourceColor. The result tells whether a pixel changed. With a
// tile-map engine the whole library is processed, and the limits to frames and pixel selection do
// not apply.
bool TFrameUtils::swapReplaceColors(TProject& project, uint8_t targetColor, uint8_t sourceColor, int32_t tolerance,
                                    bool swap, bool limitToSelectedLayerFrames, bool limitToPixelSelection)
{
    bool changed = false;
    TColorTable colorTable;
    TOperationHistory* history = TOperationHistory::of(project);
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    if (engine != nullptr) {
        // The tiles are all measured against one palette, that of the active frame, so the target
        // colours are worked out once for the library.
        if (const TFrame* active = project.getSelectedFramePlane(fctIndexedColor))
            colorTable.setPalette(*active->getRgbTablePtr());
        const TByteArray8 targets =
            colorTable.getNearestColorsByTolerance(targetColor, tolerance, project.transparentColorIndex());
        auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
        ITileLibrary& library = *engine->tileLibrary();
        for (int32_t i = 0; i < library.getTileCount(); ++i) {
            TTile* tile = library.getTile(i);
            // The copy is both the yardstick for whether the tile changed and the old state in the
            // undo record.
            TTile before(*tile);
            if (swap)
                tile->colorFrame()->swapColors(targetColor, sourceColor);
            else
                tile->colorFrame()->replaceColors(targets, sourceColor);
            // The pixels were edited in place, so hashes made from the old ones must be dropped
            // before the tile is compared.
            tile->resetHashes();
            if (!tile->matches(before)) {
                changed = true;
                recorder->add(std::make_unique<TTileModification>(&project, i, before, *tile));
            }
        }
        if (!recorder->isEmpty() && history != nullptr)
            history->append(std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(recorder)));
        // The frames show pixels drawn from the tiles, so the maps are redrawn before the active
        // frame is backed up.
        engine->renderMaps(true);
        engine->setUnsavedChangesToAllProjects();
        project.backupActiveFrameData();
        return changed;
    }

    const TProjectLayerList layers = project.layerStack()->getLayers(
        limitToSelectedLayerFrames ? flsSelected : flsAll, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    const TBooleanMap* mask = limitToPixelSelection && project.isPixelSelectionEnabled()
                                  ? project.pixelSelection()->map()
                                  : nullptr;
    const TItemSelection& frameSelection = project.timeLine()->selection();
    auto step = history != nullptr ? std::make_unique<TMultiBitmapOperation>(history, QString()) : nullptr;
    for (TProjectLayer* layer : layers) {
        if (!layer->hasFrames())
            continue;
        // A single image answers every frame number with its one frame: it is
        // changed once, or an even number of swaps would cancel out.
        const bool singleImage = layer->layerType() == TProjectLayer::ltSingleFrame;
        for (int32_t j = 1; j <= project.getFrameCount(); ++j) {
            // Without the limit every frame is processed; with it the selected ones, or the active
            // one when none is selected. For a single image the first number that passes is the
            // one used: with 4 and 6 selected it is changed at 4 and the loop ends.
            const bool processed = !limitToSelectedLayerFrames || frameSelection.isSelected(j) ||
                                   (frameSelection.isEmpty() && j == project.getActiveFrameIndex());
            if (!processed)
                continue;
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, j);
            if (frame == nullptr)
                continue;
            // Each frame has its own palette, so the same tolerance can yield other colour indices
            // from frame to frame and the targets are worked out anew.
            colorTable.setPalette(*frame->getRgbTablePtr());
            const TByteArray8 targets =
                colorTable.getNearestColorsByTolerance(targetColor, tolerance, layer->transparentColor());
            // The old pixels have to be set aside before the change, as the step is stored only
            // after it.
            project.backupFrameData(layer, j);
            const bool frameChanged = swap ? frame->swapColors(targetColor, sourceColor, mask)
                                           : frame->replaceColors(targets, sourceColor, mask);
            changed = changed || frameChanged;
            // Only changed frames go into the step: "nothing changed" leaves no step behind.
            if (step && frameChanged)
                step->store(layer->id(), j, frame->getRectangle(), {fctIndexedColor}, true);
            if (singleImage)
                break;
        }
    }
    if (step && !step->isEmpty())
        history->append(std::move(step));
    project.backupActiveFrameData();
    return changed;
}
