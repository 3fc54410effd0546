/*
 * Changes the colours of many frames at once, with undo. The commands share one course: collect
 * the image layers that have frames, store a complete backup of each, change the frames one by
 * one, and append the backups to the history as a single step. The step is appended last, so a
 * refused backup leaves neither a changed frame nor a history entry. Without a history the frames
 * are still changed, and the step is dropped.
 */
#include "model/commands/project_color_operations.h"

#include <memory>
#include <vector>

#include "model/history/combined_operation.h"
#include "model/history/layer_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "model/imaging/color_quantization.h"
#include "model/paint/gradient.h"
#include "model/project/project.h"

namespace {

// Layers without frames are left out, so the callers can use framePlanes() of each result without
// a check.
TProjectLayerList ImageLayersWithFrames(const TProject& project, TFrameLayerSelection layerSelection)
{
    TProjectLayerList result;
    for (TProjectLayer* layer : project.layerStack()->getLayers(
             layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
             {TProjectLayerStack::foIncludeLayersOfSelectedGroups}))
        if (layer->hasFrames())
            result.push_back(layer);
    return result;
}

// One complete backup per layer, all stored before anything changes; null
// when a layer's data cannot be kept (the error has been shown).
std::unique_ptr<TCombinedOperation> BackupLayers(TOperationHistory* history, const TProjectLayerList& layers)
{
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    for (TProjectLayer* layer : layers) {
        auto backup = std::make_unique<TLayerOperation>(history, QString(), layer, lotCompleteBackup);
        // Leaving here also destroys the backups already collected, as nothing has been appended
        // to the history yet.
        if (!backup->store())
            return nullptr;
        combined->addOperation(std::move(backup));
    }
    return combined;
}

// Compares position by position, so the same colours in another order count as different. That
// matters because pixels are indexes into the table.
bool SameColors(const TRGBTable8& a, const TRGBTable8& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue)
            return false;
    return true;
}

} // namespace

bool TProjectColorOperations::remapColors(TProject& project, int32_t firstFrame, int32_t lastFrame,
                                          TFrameLayerSelection layerSelection, const TGradient* gradient,
                                          bool dither)
{
    TOperationHistory* history = TOperationHistory::of(project);
    const TProjectLayerList layers = ImageLayersWithFrames(project, layerSelection);
    std::unique_ptr<TCombinedOperation> step = BackupLayers(history, layers);
    if (step == nullptr)
        return false;
    // Only the gradient branch uses the mask; it is null when no pixels are selected.
    const TBooleanMap* mask = project.isPixelSelectionEnabled() ? project.pixelSelection()->map() : nullptr;
    // The range is cut to what each layer has: frames 0 to 50 asked of a layer with 10 frames
    // become 1 to 10.
    for (TProjectLayer* layer : layers)
        for (int32_t index = std::max(1, firstFrame); index <= std::min(lastFrame, layer->framePlanes()->frameCount());
             ++index) {
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, index);
            if (frame == nullptr)
                continue;
            // Dithering goes first, so a gradient passed together with it has no effect.
            if (dither)
                frame->resampleColors();
            else if (gradient != nullptr)
                frame->remapColors(*gradient, mask, layer->transparentColor());
            else
                frame->remapColors(layer->transparentColor());
        }
    if (history != nullptr)
        history->append(std::move(step));
    project.backupActiveFrameData();
    return true;
}

bool TProjectColorOperations::reduceColors(TProject& project, TFrameLayerSelection layerSelection,
                                           int32_t firstFrame, int32_t lastFrame, TColorPaletteSelectionMode mode,
                                           bool dither, int32_t colorCount)
{
    // With tile mapping on, the caller's choice of layers is replaced by all layers.
    if (project.isTileMappingEnabled())
        layerSelection = flsAll;
    TOperationHistory* history = TOperationHistory::of(project);
    const TProjectLayerList layers = ImageLayersWithFrames(project, layerSelection);
    std::vector<TFrameContainer*> planes;
    for (TProjectLayer* layer : layers)
        planes.push_back(layer->framePlanes()->getPlane(fctIndexedColor));
    const int32_t targetCount = colorCount <= 0 ? 256 : colorCount;
    // For the current and the single optimized mode this table is filled once and serves every
    // frame; in the individual mode it is made anew for each frame.
    TRGBTable8 palette{};
    if (mode == cpsCurrent) {
        if (const TFrame* active = project.getFramePlane(project.getActiveFrameIndex(), fctIndexedColor))
            palette = *active->getRgbTablePtr();
    } else if (mode == cpsSingleOptimized) {
        CreateCommonPalette(planes, firstFrame, lastFrame, targetCount, palette);
    }
    // Working out the palette only reads frames, so the backup can wait until here and still hold
    // the old state.
    std::unique_ptr<TCombinedOperation> step = BackupLayers(history, layers);
    if (step == nullptr)
        return false;
    for (TProjectLayer* layer : layers) {
        TFrameContainer* plane = layer->framePlanes()->getPlane(fctIndexedColor);
        for (int32_t index = std::max(1, firstFrame); index <= std::min(lastFrame, layer->framePlanes()->frameCount());
             ++index) {
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, index);
            if (frame == nullptr)
                continue;
            if (mode == cpsIndividualOptimized) {
                // Cleared first so that no entry of the previous frame's palette is left over. The
                // range index to index on one plane limits the count to this frame.
                palette = TRGBTable8{};
                CreateCommonPalette({plane}, index, index, targetCount, palette);
            }
            // Skips frames whose pixels already fit the target, which also spares them a needless
            // dither.
            if (SameColors(palette, *frame->getRgbTablePtr()))
                continue;
            if (dither) {
                DitherToPalette(*frame, palette);
            } else {
                // The new table must be in place before the pixels are remapped onto it. The -1
                // exempts no index as transparent, since the old index may now stand for another
                // colour.
                frame->setPalette(palette, fpsBackupCurrent);
                frame->remapColors(-1);
            }
        }
        // The new palette may hold the transparent colour at another index, so it is looked for
        // again once all frames of the layer are done.
        layer->guessTransparentColor(true);
        // The frames may have gained a common table or lost it, so the flag is taken from a fresh
        // scan.
        layer->setIndexedColorTablesEqual(layer->scanIfIndexedColorTablesEqual());
    }
    if (history != nullptr)
        history->append(std::move(step));
    // This flag covers all layers, so it can only be settled after the last one has changed.
    project.layerStack()->setLayerColorPalettesEqual(project.layerStack()->scanIfLayerColorPalettesEqual());
    project.backupActiveFrameData();
    project.setUnsavedChanges(true);
    return true;
}

bool TProjectColorOperations::applyTransparentColorForZeroAlpha(TProject& project, bool storeUndo)
{
    // Without alpha there is nothing to do, which is a success and not a failure.
    if (!project.isAlphaEnabled())
        return true;
    // A null history stands for both cases, undo not wanted and no history present; the backup and
    // the append below then drop out together.
    TOperationHistory* history = storeUndo ? TOperationHistory::of(project) : nullptr;
    const TProjectLayerList layers = ImageLayersWithFrames(project, flsAll);
    std::unique_ptr<TCombinedOperation> step;
    if (history != nullptr) {
        step = BackupLayers(history, layers);
        if (step == nullptr)
            return false;
    }
    for (TProjectLayer* layer : layers)
        for (int32_t index = 1; index <= layer->framePlanes()->frameCount(); ++index) {
            TFrame* color = layer->framePlanes()->getFrame(fctIndexedColor, index);
            const TFrame* alpha = layer->framePlanes()->getFrame(fctAlpha, index);
            // A layer without a transparent colour has -1, whose low byte is 255.
            if (color != nullptr && alpha != nullptr)
                color->setColorForZeroAlpha(*alpha, static_cast<uint8_t>(layer->transparentColor() & 0xFF));
        }
    if (history != nullptr)
        history->append(std::move(step));
    project.backupActiveFrameData();
    return true;
}
