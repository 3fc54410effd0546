/*
 * Reduces palette colours to fewer bits per channel, first as a reversible trial and then as one
 * undoable step. Construction stores the palettes and channel depths that a trial may alter. Both
 * preview and commit begin with restore, so each reduction starts from the original colours and
 * not from an earlier trial. Preview touches the active frame of each layer, while commit covers
 * the remaining frames and records the old state in the history.
 */
#include "model/commands/channel_bit_depth_change.h"

#include <QString>

#include <algorithm>

#include "model/color/color_processing.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/history/palette_operation.h"
#include "model/history/setting_operations.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"

namespace {

TProjectLayerList LayersWithFrames(const TProject& project)
{
    TProjectLayerList result;
    for (TProjectLayer* layer : project.layerStack()->layers())
        if (layer->hasFrames())
            result.push_back(layer);
    return result;
}

// Captures the palette as it is at the time of the call, so it has to run before that palette is
// replaced.
std::unique_ptr<TPaletteOperation> StoredPaletteStep(TOperationHistory* history, const TProjectLayer& layer,
                                                     int32_t frameNumber)
{
    auto step = std::make_unique<TPaletteOperation>(history, QString(), frameNumber, layer.id());
    step->store(false);
    return step;
}

// Works on a copy; the frame keeps its colours until the caller sets the result.
TRGBTable8 Reduced(const TFrame& frame, const TChannelBitDepthSettings& bits)
{
    TRGBTable8 table = *frame.getRgbTablePtr();
    TColorProcessing::rebitTableChannels(table, bits);
    return table;
}

} // namespace

TChannelBitDepthChange::TChannelBitDepthChange(TProject& project)
    : FProject(project), FOriginal(project.projectSettings()->channels())
{
    TOperationHistory* history = TOperationHistory::of(project);
    const bool oneProjectPalette = project.layerStack()->isLayerColorPalettesEqual();
    for (TProjectLayer* layer : LayersWithFrames(project)) {
        if (layer->isIndexedColorTablesEqual()) {
            // With equal tables throughout the layer, frame 1 stands for all its frames.
            FPaletteBackup.push_back(StoredPaletteStep(history, *layer, 1));
            if (oneProjectPalette)
                break;
        } else {
            // Only the frame active now is backed up here, so previews rely on the active frame
            // staying the same.
            FPaletteBackup.push_back(StoredPaletteStep(history, *layer, project.getActiveFrameIndex()));
        }
    }
}

TChannelBitDepthChange::~TChannelBitDepthChange() = default;

TChannelBitDepthSettings TChannelBitDepthChange::clamped(const TChannelBitDepthSettings& bits)
{
    // Out-of-range depths are pulled to the nearest limit: 0 becomes 1 and 12 becomes 8.
    auto depth = [](int32_t value) { return std::clamp(value, 1, 8); };
    return {depth(bits.redBits), depth(bits.greenBits), depth(bits.blueBits), depth(bits.alphaBits)};
}

void TChannelBitDepthChange::restore()
{
    for (const std::unique_ptr<TPaletteOperation>& step : FPaletteBackup)
        step->undo();
    FProject.projectSettings()->setChannels(FOriginal);
    FProject.setAlphaBitDepth(FOriginal.alphaBits);
}

void TChannelBitDepthChange::preview(const TChannelBitDepthSettings& bits)
{
    // Without this, trying 3 bits and then 6 would reduce colours that had already lost detail at
    // 3.
    restore();
    const TChannelBitDepthSettings depths = clamped(bits);
    for (TProjectLayer* layer : LayersWithFrames(FProject))
        if (TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, FProject.getActiveFrameIndex()))
            frame->setPalette(Reduced(*frame, depths), fpsOverrideBackup);
    if (FProject.isAlphaEnabled())
        FProject.setAlphaBitDepth(depths.alphaBits);
}

void TChannelBitDepthChange::commit(const TChannelBitDepthSettings& bits)
{
    // The undo steps stored below must hold the original palettes and depths, not those of a
    // preview.
    restore();
    const TChannelBitDepthSettings depths = clamped(bits);
    TOperationHistory* history = TOperationHistory::of(FProject);
    auto step = std::make_unique<TCombinedOperation>(history, QString());
    auto depthStep = std::make_unique<TChannelBitDepthOperation>(history, QString());
    // Stored before setChannels below, while the settings still hold the old depths.
    depthStep->store();
    step->addOperation(std::move(depthStep));
    const bool oneProjectPalette = FProject.layerStack()->isLayerColorPalettesEqual();
    for (TProjectLayer* layer : LayersWithFrames(FProject)) {
        TFramePlanes& planes = *layer->framePlanes();
        if (layer->isIndexedColorTablesEqual()) {
            step->addOperation(StoredPaletteStep(history, *layer, 1));
            if (const TFrame* first = planes.getFrame(fctIndexedColor, 1))
                FProject.setColorPalette(layer->id(), 1, Reduced(*first, depths), fpsOverrideBackup);
            if (oneProjectPalette)
                break;
            continue;
        }
        // Frame numbers start at 1, so the count itself is the last valid index.
        for (int32_t index = 1; index <= planes.frameCount(); ++index) {
            TFrame* frame = planes.getFrame(fctIndexedColor, index);
            if (frame == nullptr)
                continue;
            step->addOperation(StoredPaletteStep(history, *layer, index));
            frame->setPalette(Reduced(*frame, depths), fpsOverrideBackup);
        }
    }
    // Without a history the change still takes effect, but no undo step is kept.
    if (history != nullptr)
        history->append(std::move(step));
    FProject.projectSettings()->setChannels(depths);
    FProject.setAlphaBitDepth(depths.alphaBits);
    FProject.setUnsavedChanges(true);
}
