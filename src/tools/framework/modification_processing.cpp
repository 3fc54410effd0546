/*
 * Runs the passes that follow a drawing change: clip to the project, put back pixels outside the
 * selection, anti-alias, repeat the change, and store undo data for the total area. The frame
 * class works directly on the layer's frames, with the project's backup planes as the state before
 * the change and its modification map as the mark of the touched pixels. A refused tile change or
 * a failed undo store sets one flag, which the caller reads afterwards along with the recorded
 * step. The selection class only clips and records. The installer at the end offers the frame
 * class and the anti-aliasing as services.
 */
#include "tools/framework/modification_processing.h"

#include <vector>

#include "base/boolean_map.h"
#include "core/preferences.h"
#include "model/history/combined_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "tools/framework/anti_aliasing.h"

TFrame* EditedFrameOf(const TProjectLayer& layer, int32_t frameNumber, TFrameContainerType plane,
                      TPlaneTypeSet planesToEdit)
{
    const TFramePlanes* planes = layer.framePlanes();
    if (planes == nullptr)
        return nullptr;
    if (plane == fctAlpha)
        return planes->getFrame(fctAlpha, frameNumber);
    if (planesToEdit.contains(fctIndexedColor))
        return planes->getFrame(fctIndexedColor, frameNumber);
    // Asked for the colour plane while only alpha is edited, this gives the alpha frame, so the
    // colour and alpha lookups then yield the same pointer. restoreOutsidePixelSelection relies on
    // that equality.
    if (planesToEdit.contains(fctAlpha))
        return planes->getFrame(fctAlpha, frameNumber);
    return nullptr;
}

// --- Frames ----------------------------------------------------------------------------------

namespace {

// A list of 256 copies is still passed on; a 257th makes repeatChange drop the list in favour of
// one rectangle.
constexpr size_t MaxListedPatternCopies = 256;

} // namespace

TFrameModificationProcessing::TFrameModificationProcessing(TProject& project, bool recordUndoData,
                                                           TPlaneTypeSet planesToEdit)
    : FProject(project), FPlanesToEdit(planesToEdit), FRecordUndoData(recordUndoData)
{
    // Without undo data FOperation stays null, and every later use of it tests for that or passes
    // the null on.
    if (recordUndoData)
        FOperation = std::make_unique<TCombinedOperation>(TOperationHistory::of(project), QString());
}

TFrameModificationProcessing::~TFrameModificationProcessing() = default;

bool TFrameModificationProcessing::hasRecordedOperation() const
{
    return FOperation != nullptr && !FOperation->isEmpty();
}

std::unique_ptr<TProcessedOperation> TFrameModificationProcessing::consumeRecordedOperation()
{
    // Ownership goes to the caller and FOperation becomes null, so hasRecordedOperation is false
    // from here on and a further recordUndoData stores nothing.
    return std::move(FOperation);
}

TRectangle TFrameModificationProcessing::processModification(const QString& layerId, int32_t frameNumber,
                                                              const TRectangle& area,
                                                              TCanvasModificationProcessingOptions options)
{
    // Cleared before the early return, so an area off the canvas leaves no rectangles from an
    // earlier call.
    FChangedAreas.clear();
    TRectangle clipped = area;
    clipped.clip(FProject.getSizeAsRectangle());
    if (clipped.isEmpty())
        return TRectangle::emptyRectangle();
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(layerId);
    TFrame* colorFrame = layer != nullptr ? EditedFrameOf(*layer, frameNumber, fctIndexedColor, FPlanesToEdit) : nullptr;
    TFrame* alphaFrame = layer != nullptr ? EditedFrameOf(*layer, frameNumber, fctAlpha, FPlanesToEdit) : nullptr;

    // This pass comes before anti-aliasing and repeating, so pixels that the selection excludes
    // are already back and are not carried into the copies.
    if (options.contains(cmpoRestorByPixelSelection) && FProject.isPixelSelectionEnabled())
        restoreOutsidePixelSelection(colorFrame, alphaFrame, clipped);

    TRectangle total = clipped;
    const AntiAliasModifiedPixelsFunction& antiAlias = FrameModificationServices().antiAliasModifiedPixels;
    if (AppPresets.antiAlias && options.contains(fmpoAntiAliasing) && antiAlias && colorFrame != nullptr) {
        const TBooleanMap* selection =
            FProject.isPixelSelectionEnabled() ? FProject.pixelSelection()->map() : nullptr;
        antiAlias(colorFrame, alphaFrame, FProject.getPlaneBackupFrame(fctIndexedColor),
                  alphaFrame != nullptr ? FProject.getPlaneBackupFrame(fctAlpha) : nullptr, FProject.modificationMap(),
                  selection, clipped);
    }

    // The repeat works on the frames after restoring and smoothing, so copies match the finished
    // source. Its area widens the total, which is what undo must cover and what the caller gets
    // back.
    total.include(repeatChange(layerId, frameNumber, colorFrame, alphaFrame, clipped, options));
    // An empty list, as after a stereo copy or a dropped pattern list, is replaced by the one
    // total rectangle. Otherwise the source area joins the listed copies, since total is then the
    // whole project.
    if (FChangedAreas.empty())
        FChangedAreas.push_back(total);
    else
        FChangedAreas.push_back(clipped);
    // Undo data comes last because only now is the full area known. The failure flag is never
    // reset, so once it is set this object stores no more frame data, even in a later call.
    if (FRecordUndoData && !FRecordingFailed)
        recordUndoData(layerId, frameNumber, total);
    return total;
}

void TFrameModificationProcessing::restoreOutsidePixelSelection(TFrame* colorFrame, TFrame* alphaFrame,
                                                                const TRectangle& area)
{
    const TBooleanMap* selection = FProject.pixelSelection()->map();
    if (selection == nullptr)
        return;
    const std::pair<TFrame*, TFrameContainerType> planes[] = {{colorFrame, fctIndexedColor}, {alphaFrame, fctAlpha}};
    std::vector<uint8_t> outside(static_cast<size_t>(area.width));
    std::vector<uint8_t> backupRow(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y <= area.getBottom(); ++y) {
        selection->getAsBytes(area.left, y, area.width, outside.data());
        // The mask is inverted: selection bytes 0, 1, 1, 0 become 1, 0, 0, 1, so in such a row
        // only the first and last pixels are taken from the backup and the two selected ones keep
        // the new drawing.
        for (uint8_t& value : outside)
            value = value == 0 ? 1 : 0;
        for (const auto& [frame, plane] : planes) {
            // The colour entry may stand for the alpha frame when only alpha is edited.
            const TFrameContainerType backupPlane =
                plane == fctIndexedColor && !FPlanesToEdit.contains(fctIndexedColor) ? fctAlpha : plane;
            const TFrame* backup = FProject.getPlaneBackupFrame(backupPlane);
            // The last test skips the alpha entry when both entries name the same frame, since the
            // colour entry has then restored it already from the alpha backup.
            if (frame == nullptr || backup == nullptr || (plane == fctAlpha && frame == colorFrame))
                continue;
            backup->getPixels(area.left, y, backupRow.data(), area.width);
            frame->setPixels(area.left, y, backupRow.data(), area.width, outside.data());
        }
    }
}

TRectangle TFrameModificationProcessing::repeatChange(const QString& layerId, int32_t frameNumber,
                                                      TFrame* colorFrame, TFrame* alphaFrame,
                                                      const TRectangle& area,
                                                      TCanvasModificationProcessingOptions options)
{
    // Exactly one of pattern repeat, stereo copy and tile change, in this order.
    const bool patternCopy = options.contains(cmpoPatternCopy);
    // Enabled pattern drawing ends the method here, even when there is no processor, so the stereo
    // and tile branches are not reached. The whole project is reported because the copies may lie
    // far from the source area.
    if ((options.contains(cmpoPatternDrawing) || patternCopy) && FProject.isPatternDrawingEnabled()) {
        if (TPatternDrawProcessor* pattern = FProject.getPatternDrawProcessor()) {
            // For cmpoPatternCopy no modification map is passed, so that copy cannot be limited to
            // the marked pixels.
            pattern->applyPatternRepeat(colorFrame, alphaFrame, patternCopy ? nullptr : FProject.modificationMap(),
                                        area, &FChangedAreas);
            // Many copies: the views take the whole project rather than merge a long list.
            if (FChangedAreas.size() > MaxListedPatternCopies)
                FChangedAreas.clear();
        }
        return FProject.getSizeAsRectangle();
    }
    if (options.contains(cmpoSimpleStereoDrawing) && FProject.isStereoDrawingEnabled()) {
        const TStereoDrawProcessor& stereo = *FProject.stereoDrawProcessor();
        stereo.applyStereoDrawingAsCopy(colorFrame, alphaFrame, FProject.modificationMap(), area);
        // The processor works out the area, as the result has to take in what the copy wrote and
        // not just the source; undo data is stored for it too.
        return stereo.recalculateRequiredSize(area);
    }
    // Tile changes need tile mapping switched on, an engine, and its sync mode. If one is missing,
    // the change stays a plain one and adds no area.
    TTileMapEngine* engine = TTileMapEngine::of(FProject);
    if (!FProject.isTileMappingEnabled() || engine == nullptr || !engine->syncModeEnabled())
        return TRectangle::emptyRectangle();
    // The preview goes straight through the engine and gets no FOperation to record into. With
    // both tile options set in this update mode, the preview branch wins and the broker is not
    // called.
    if (options.contains(cmpoTileMappingPreview) && engine->updateMode() == tmumModifyTiles) {
        if (TBooleanMap* map = FProject.modificationMap()) {
            engine->propagateCanvasChanges(area, FProject.getSizeAsRectangle(), *map, layerId, frameNumber);
            return engine->getPropagatedArea();
        }
    } else if (options.contains(cmpoTileMapping)) {
        if (TTileMapOperationBroker* broker = TileMapOperationBroker()) {
            // The broker receives this rectangle preset to the source area, and whatever it holds
            // after the call is reported. The operation passed along is null when no undo data is
            // wanted.
            TRectangle changed = area;
            // A refused change is taken back already; the stroke must go with it.
            if (!broker->processCanvasChange(FProject, layerId, frameNumber, FBrushUsed, changed, FOperation.get()))
                FRecordingFailed = true;
            return changed;
        }
    }
    return TRectangle::emptyRectangle();
}

void TFrameModificationProcessing::recordUndoData(const QString& layerId, int32_t frameNumber,
                                                  const TRectangle& area)
{
    if (FOperation == nullptr)
        return;
    auto step = std::make_unique<TMultiFrameOperation>(TOperationHistory::of(FProject), QString(), mfotModification,
                                                       false);
    // The store call has to lie between beginStorage and endStorage, and endStorage runs even
    // after a failed store. Success is judged only then, from both the store's result and the
    // step's own failure state.
    step->beginStorage();
    const bool stored = step->store(layerId, frameNumber, area, FPlanesToEdit);
    step->endStorage();
    if (!stored || step->storageFailed()) {
        // The store has shown its error; the caller takes the change back.
        FRecordingFailed = true;
        return;
    }
    // The combined step takes ownership. A failed step does not get this far; it is freed on
    // return, so no half-stored data enters the combined step.
    FOperation->addOperation(std::move(step));
}

// --- Selection mask --------------------------------------------------------------------------

TPixelSelectionModificationProcessing::TPixelSelectionModificationProcessing(TProject& project, bool recordUndoData)
    : FProject(project), FRecordUndoData(recordUndoData)
{
}

TPixelSelectionModificationProcessing::~TPixelSelectionModificationProcessing() = default;

TRectangle TPixelSelectionModificationProcessing::processModification(
    const TRectangle& area, TCanvasModificationProcessingOptions /*options*/)
{
    TRectangle clipped = area;
    clipped.clip(FProject.getSizeAsRectangle());
    if (clipped.isEmpty())
        return TRectangle::emptyRectangle();
    // The operation is made only for a non-empty area, so hasRecordedOperation also tells that
    // part of the change lay on the canvas. A second call with such an area would replace the
    // earlier step.
    if (FRecordUndoData) {
        FPixelSelectionOperation =
            std::make_unique<TPixelSelectionOperation>(TOperationHistory::of(FProject), QString());
        FPixelSelectionOperation->storeModification(clipped, true);
    }
    return clipped;
}

std::unique_ptr<TProcessedOperation> TPixelSelectionModificationProcessing::consumeRecordedOperation()
{
    return std::move(FPixelSelectionOperation);
}

// --- Start-up --------------------------------------------------------------------------------

void InstallFrameModificationServices()
{
    TFrameModificationServices services;
    // The factory returns the interface type, so its callers can create and run the processing
    // without knowing this class.
    services.createProcessing = [](TProject& project, bool recordUndoData, TPlaneTypeSet planesToEdit) {
        return std::unique_ptr<IFrameModificationProcessing>(
            std::make_unique<TFrameModificationProcessing>(project, recordUndoData, planesToEdit));
    };
    services.antiAliasModifiedPixels = AntiAliasModifiedPixels;
    SetFrameModificationServices(std::move(services));
}
