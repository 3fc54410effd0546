/*
 * Merges layers into one destination layer, either on the project's stack with undo or into a
 * layer outside it. The merge commands choose the layers and pass them to mergeOnStack, which
 * settles the palette option, asking the user if needed, and brackets the work as one history
 * step. mergeLayers does the merge itself: it fixes the frame range and palette, stores the undo
 * data, flattens frame by frame, removes the merged layers and finally renews the transparent
 * index and palette flags. That order matters, since each stage reads what the next one changes.
 * The commands send their events only after a merge has succeeded.
 */
#include "model/commands/project_layer_processing.h"

#include <algorithm>

#include "base/hash_map.h"
#include "core/app_event_queue.h"
#include "core/progress.h"
#include "model/commands/command_messages.h"
#include "model/commands/layer_modification_event.h"
#include "model/history/layer_operation.h"
#include "model/history/layer_steps_common.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "model/imaging/color_quantization.h"
#include "model/project/layer_list_utils.h"
#include "model/project/project.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_flattener.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

// The progress job of merging, drawn once.
int32_t MergeProgressId()
{
    // A function static is set up on the first call, so every later merge reports under the same
    // id.
    static const int32_t id = CreateProgressId();
    return id;
}

// Reports 1 when a merge starts and -1 (finished) however it ends.
class TMergeProgress
{
public:
    TMergeProgress() { ReportProgress(MergeProgressId(), 1); }
    // The destructor covers the early returns of mergeLayers too, so no refusal leaves the job
    // open.
    ~TMergeProgress() { ReportProgress(MergeProgressId(), -1); }
    TMergeProgress(const TMergeProgress&) = delete;
    TMergeProgress& operator=(const TMergeProgress&) = delete;

    void report(int64_t done, int64_t total) const
    {
        // Whole percent, rounded down: 3 of 8 gives 37. The check for a positive total avoids a
        // division by zero.
        if (total > 0)
            ReportProgress(MergeProgressId(), static_cast<int32_t>(done * 100 / total));
    }
};

// Without an event queue nothing is sent, and the merge itself is not affected.
void SendUiUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(elements));
}

void SendLayerRemoved(TProject& project, TProjectLayer* layer)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TLayerModificationEvent>(&project, layer, lmRemoved));
}

// The colour is packed as 0xRRGGBB and must match an entry exactly; a near colour does not count.
bool PaletteContains(const TRGBTable8& palette, uint32_t color)
{
    return std::any_of(palette.begin(), palette.end(), [color](const TRGBTableEntry& entry) {
        return ((uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue) == color;
    });
}

// The reverse of the packing above: 0x12AB34 gives red 0x12, green 0xAB and blue 0x34. The casts
// cut off the higher bits.
TRGBTableEntry EntryOf(uint32_t color)
{
    TRGBTableEntry entry{};
    entry.red = static_cast<uint8_t>(color >> 16);
    entry.green = static_cast<uint8_t>(color >> 8);
    entry.blue = static_cast<uint8_t>(color);
    return entry;
}

} // namespace

// Also shows the message when it refuses, so a command calls it once, at its start. The overload
// with a destination layer does not call it, because its callers here have done so.
bool TProjectLayerProcessing::isRefusedBySyncMode()
{
    // The cast gives null both for no engine and for an engine of another type; neither refuses
    // the merge.
    const auto* engine = dynamic_cast<const TTileMapEngine*>(FProject.tileMapEngine());
    if (!FProject.isTileMappingEnabled() || engine == nullptr || !engine->syncModeEnabled())
        return false;
    CommandMessages::show(QStringLiteral("STRING_CONST.tileMapping.error.syncModeNeedsToBeOff"), mtInformation,
                          TMsgDlgButtons{mbOK});
    return true;
}

void TProjectLayerProcessing::mergeDown(TProjectLayer* layer)
{
    if (isRefusedBySyncMode() || layer == nullptr || !layer->hasFrames())
        return;
    TProjectLayerStack& stack = *FProject.layerStack();
    // Higher positions lie further down, so the neighbour below is at position + 1. For the bottom
    // layer there is none.
    TProjectLayer* below = stack.layer(stack.getLayerPosition(layer) + 1);
    if (below == nullptr || !below->hasFrames())
        return;
    // A cancelled or refused merge changed nothing, so nothing is announced.
    if (!mergeOnStack({layer, below}, below))
        return;
    SendLayerRemoved(FProject, layer);
    SendUiUpdate(LayerChangeUiElementsWithoutLayers);
}

void TProjectLayerProcessing::mergeSelected()
{
    if (isRefusedBySyncMode())
        return;
    const TProjectLayerList layers = FProject.layerStack()->getLayers(
        flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    // A single layer has nothing to be merged with.
    if (layers.size() < 2)
        return;
    // The last layer of the list is the destination; the others are merged into it and leave the
    // stack.
    if (!mergeLayersOnStackInteractive(flsSelected, layers.back()))
        return;
    SendLayerRemoved(FProject, layers.back());
    SendUiUpdate(LayerChangeUiElements);
}

void TProjectLayerProcessing::mergeLayersOnStackInteractive(TFrameLayerSelection layerSelection)
{
    if (isRefusedBySyncMode())
        return;
    const TProjectLayerList layers = FProject.layerStack()->getLayers(
        layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    if (layers.size() < 2)
        return;
    if (mergeLayersOnStackInteractive(layerSelection, layers.back()))
        SendUiUpdate(LayerChangeUiElements);
}

bool TProjectLayerProcessing::mergeLayersOnStackInteractive(TFrameLayerSelection layerSelection,
                                                            TProjectLayer* destinationLayer)
{
    if (destinationLayer == nullptr)
        return false;
    TProjectLayerList layers =
        FProject.layerStack()->getLayers(layerSelection, {}, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    // With flsCurrent the destination may be missing from the list. It is added at the end so that
    // its own pixels become part of the result and are not just overwritten.
    if (layerSelection == flsCurrent && std::find(layers.begin(), layers.end(), destinationLayer) == layers.end())
        layers.push_back(destinationLayer);
    return mergeOnStack(layers, destinationLayer);
}

bool TProjectLayerProcessing::mergeOnStack(const TProjectLayerList& layers, TProjectLayer* destinationLayer)
{
    TOperationHistory* history = TOperationHistory::of(FProject);
    // A merge on the stack needs a history, so without one it is refused before the user is asked
    // anything.
    if (history == nullptr || destinationLayer == nullptr || layers.empty())
        return false;
    TProjectLayerStack& stack = *FProject.layerStack();
    TLayerFlatteningOptions options{lfoUseDestinationLayerPalette, lfoFlattenOnStack, lfoFlattenEffects};
    // This flattener only answers whether the current palettes will do; mergeLayers sets up its
    // own for the work.
    TLayerFlattener flattener(&FProject, layers);
    flattener.flattenEffects = true;
    if (flattener.getFirstLayerWithFrames() != nullptr && !flattener.canFlattenWithCurrentLayerPalettes()) {
        std::optional<TLayerFlatteningOption> choice =
            askFlatteningOption ? askFlatteningOption() : AskLayerFlatteningOption();
        // Cancelling leaves before the combined operation is opened, so the history stays as it
        // was.
        if (!choice.has_value())
            return false;
        options = TLayerFlatteningOptions{*choice, lfoFlattenOnStack, lfoFlattenEffects};
    }
    // What reaches the history from here to the close becomes one step. There must be no return in
    // between, and the close runs for a failed merge as well.
    history->openCombinedOperation();
    // Read and copied before the merge, which may take the first layer off the stack.
    const QString parentId = layers.front()->parentId();
    // The -1 frame numbers are placeholders: lfoFlattenOnStack is in the options on both paths, so
    // mergeLayers takes all frames of the project.
    const bool merged = mergeLayers(layers, *destinationLayer, -1, -1, -1, options);
    if (merged) {
        destinationLayer->setParentId(parentId);
        stack.setActiveLayer(destinationLayer, true);
    }
    history->closeCombinedOperation();
    return merged;
}

// Merges a layer with itself: the list holds only the destination, so no layer is removed and the
// layer keeps its opacity setting, while its effects are drawn into its pixels.
void TProjectLayerProcessing::mergeEffects(TProjectLayer* layer)
{
    if (layer == nullptr || !layer->hasFrames())
        return;
    std::optional<TLayerFlatteningOption> choice =
        askFlatteningOption ? askFlatteningOption() : AskLayerFlatteningOption();
    if (!choice.has_value())
        return;
    mergeLayers({layer}, *layer, 1, FProject.getFrameCount(), 1,
                {*choice, lfoFlattenOnStack, lfoFlattenEffects, lfoUseEffectsOfAllLayers});
}

// The layer is handed to the caller and not put on the stack here. mergeLayers recognises such a
// destination by its missing position and then records no undo and removes no layers.
std::unique_ptr<TProjectLayer> TProjectLayerProcessing::createTemporaryLayer(int32_t numFrames)
{
    TProjectLayerStack& stack = *FProject.layerStack();
    auto layer = std::make_unique<TProjectLayer>(&stack, TProjectLayer::ltMultiFrame);
    // At least one frame is made, even for a count of 0 or less. Null tells the caller that the
    // planes could not be set up.
    if (!layer->framePlanes()->setDimensions(stack.enabledPlanes(), FProject.getWidth(), FProject.getHeight(),
                                             std::max(1, numFrames)))
        return nullptr;
    // Set before the clearing, which fills the frames with this index.
    layer->setTransparentColor(FProject.transparentColorIndex());
    layer->framePlanes()->clearFrames(layer->transparentColor());
    return layer;
}

// Draws the listed layers into the destination, frame by frame. False means that there was nothing
// to draw or draw into, that frames could not be added, that colours could not be counted, or that
// undo data could not be stored. For a destination on the stack the other listed layers are
// removed afterwards, their remaining effects passing to the destination. For one outside it, the
// listed layers stay where they are.
bool TProjectLayerProcessing::mergeLayers(const TProjectLayerList& layers, TProjectLayer& destinationLayer,
                                          int32_t firstFrameIdx, int32_t lastFrameIdx, int32_t firstDestFrameIdx,
                                          TLayerFlatteningOptions flatteningOptions)
{
    TProjectLayerStack& stack = *FProject.layerStack();
    const TMergeProgress progress;
    // A merge on the stack covers the whole project whatever range was passed, as the source
    // layers disappear afterwards.
    if (flatteningOptions.contains(lfoFlattenOnStack) || firstFrameIdx < 1) {
        firstFrameIdx = 1;
        lastFrameIdx = FProject.getFrameCount();
    }
    firstDestFrameIdx = std::max(1, firstDestFrameIdx);
    // Source frames 5 to 8 with destination 2 give a last destination frame of 2 + 8 - 5 = 5 and
    // an offset of -3, so frame 5 goes to 2 and frame 8 to 5.
    const int32_t lastDestFrameIdx = firstDestFrameIdx + lastFrameIdx - firstFrameIdx;
    const int32_t offset = firstDestFrameIdx - firstFrameIdx;

    TLayerFlattener flattener(&FProject, layers);
    flattener.flattenEffects = flatteningOptions.contains(lfoFlattenEffects);
    // A single layer merged into itself keeps its opacity as a setting. Drawing that opacity into
    // the pixels as well would apply it twice.
    flattener.ignoreOpacity = flatteningOptions.contains(lfoFlattenEffects) && layers.size() == 1;
    flattener.renderEffectsOfAllLayers = flatteningOptions.contains(lfoUseEffectsOfAllLayers);
    flattener.flattenToBackgroundColor = flatteningOptions.contains(lfoFlattenToBackgroundColor);
    TProjectLayer* firstWithFrames = flattener.getFirstLayerWithFrames();
    if (firstWithFrames == nullptr || !destinationLayer.hasFrames())
        return false;

    // Decides on everything that concerns the project: undo, the removal of layers and the palette
    // flag of the stack.
    const bool onStack = stack.getLayerPosition(&destinationLayer) >= 0;
    int32_t transparentIndex = destinationLayer.transparentColor();
    // The colour for the transparent entry of a new palette: white with alpha, mid-grey without.
    // If the first layer with frames has a transparent index, the colour of that entry in its
    // frame 1 is used instead.
    uint32_t fallbackColor = FProject.isAlphaEnabled() ? 0xFFFFFF : 0x808080;
    if (firstWithFrames->transparentColor() >= 0)
        if (const TFrame* frame = firstWithFrames->framePlanes()->getFrame(fctIndexedColor, 1)) {
            const TRGBTableEntry entry = frame->getRgbTableEntry(firstWithFrames->transparentColor());
            fallbackColor = (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
        }

    // Only a merge of a chosen range may lengthen the destination. Going from 4 frames to 6 clears
    // frames 5 and 6 with the transparent index, or with index 0 when there is none.
    if (!flatteningOptions.contains(lfoFlattenOnStack) && destinationLayer.framePlanes()->frameCount() < lastDestFrameIdx) {
        const int32_t oldCount = destinationLayer.framePlanes()->frameCount();
        if (!destinationLayer.framePlanes()->setDimensions(stack.enabledPlanes(), FProject.getWidth(),
                                                           FProject.getHeight(), lastDestFrameIdx))
            return false;
        destinationLayer.framePlanes()->clearFrames(oldCount + 1, lastDestFrameIdx,
                                                    std::max(0, destinationLayer.transparentColor()));
    }
    // Worked out while all layers are still in place; the transparent index is settled from it at
    // the end. Layers without frames have no pixels and do not count against it.
    const bool allUseTransparency = std::all_of(layers.begin(), layers.end(), [](const TProjectLayer* layer) {
        return !layer->hasFrames() || layer->isUsingTransparency();
    });

    // Existing indexes can be kept only if the flattener agrees; the option or a common palette
    // alone is not enough.
    const bool useCurrentPalettes =
        (flatteningOptions.contains(lfoUseDestinationLayerPalette) || stack.isLayerColorPalettesEqual())
        && flattener.canFlattenWithCurrentLayerPalettes();
    // Tells the end of the method that the destination's old transparent index may no longer fit.
    const bool newPaletteMade = !useCurrentPalettes || flatteningOptions.contains(lfoUseOptimizedPalette);
    TRGBTable8 palette{};
    if (!useCurrentPalettes) {
        // Here the destination's own table is kept, and its transparent index with it; the merged
        // pixels have to fit into that table.
        if (flatteningOptions.contains(lfoUseDestinationLayerPalette)) {
            if (const TFrame* frame = destinationLayer.framePlanes()->getFrame(fctIndexedColor, firstFrameIdx))
                palette = *frame->getRgbTablePtr();
        } else {
            std::unique_ptr<TColorCountMap> colors = flattener.countColors(firstFrameIdx, lastFrameIdx);
            if (colors == nullptr)
                return false;
            if (colors->size() > 254) {
                // Every colour enters with the weight 1, so a rare colour counts as much as a
                // frequent one. The reduction aims at 255 because one of the 256 entries goes to
                // the transparent colour.
                THashMap<int32_t, int32_t> set;
                for (const auto& [color, count] : *colors)
                    set.putValue(static_cast<int32_t>(color), 1);
                ReduceColorSet(set, 255);
                TColorCountMap reduced;
                for (const auto& [color, count] : set)
                    reduced[static_cast<uint32_t>(color)] = count;
                *colors = std::move(reduced);
            }
            palette = TLayerFlattener::buildRGBTable(*colors);
            // Marks the index as not chosen yet; the destination's old index means nothing in the
            // new table.
            transparentIndex = -1;
            // If the layers share a palette that already holds every merged colour, that palette
            // is used again, so the merge does not break the sharing. Its transparent index comes
            // from the first layer with frames; if that is -1, an entry is still inserted below.
            if (colors->size() <= 254 && stack.isLayerColorPalettesEqual()) {
                const TFrame* shared = FProject.getFramePlane(1, fctIndexedColor);
                if (shared != nullptr
                    && std::all_of(colors->begin(), colors->end(), [&](const auto& entry) {
                           return PaletteContains(*shared->getRgbTablePtr(), entry.first);
                       })) {
                    palette = *shared->getRgbTablePtr();
                    transparentIndex = firstWithFrames->transparentColor();
                }
            }
            // The ranges overlap, so the copy runs from the end: entry 254 goes to 255, and so on
            // down to entry 0, which goes to 1. The old entry 255 drops out.
            if (transparentIndex == -1) {
                // Entry 0 takes the transparent colour; the merged colours follow.
                std::copy_backward(palette.begin(), palette.end() - 1, palette.end());
                palette[0] = EntryOf(fallbackColor);
                transparentIndex = 0;
            }
        }
    } else if (transparentIndex == -1) {
        // With the current palettes kept, a destination without a transparent index borrows one
        // from the layer whose palette is followed.
        transparentIndex = flatteningOptions.contains(lfoUseDestinationLayerPalette)
                               ? layers.back()->transparentColor()
                               : firstWithFrames->transparentColor();
    }

    TOperationHistory* history = onStack ? TOperationHistory::of(FProject) : nullptr;
    // The destination is in the list as a source but must survive, so it is taken out of the
    // layers to remove.
    const TProjectLayerList toRemove = TLayerListUtils::getDifference(layers, {&destinationLayer});
    std::unique_ptr<TCombinedOperation> combined;
    if (onStack && history != nullptr) {
        // Everything is kept before anything changes: a refusal leaves the project as it was.
        combined = std::make_unique<TCombinedOperation>(history, QString());
        // A single-image destination has room for one picture only. If a layer to be removed is
        // animated, the destination becomes an animation layer first, or its other frames would be
        // lost.
        const bool toAnimation =
            destinationLayer.layerType() == TProjectLayer::ltSingleFrame
            && std::any_of(toRemove.begin(), toRemove.end(),
                           [](const TProjectLayer* l) { return l->layerType() == TProjectLayer::ltMultiFrame; });
        if (toAnimation) {
            auto turn = std::make_unique<TLayerOperation>(history, QString(), &destinationLayer,
                                                          lotTurnToAnimationLayer);
            // Unlike the two records below, which only store data, this one changes the layer at
            // once. That is why a later refusal has to call undo on the combined step.
            if (!turn->executeTurnToAnimationLayer())
                return false;
            combined->addOperation(std::move(turn));
        }
        // Taken after the change of type, so the backup matches the layer as the flattening will
        // find it.
        auto backup = std::make_unique<TLayerOperation>(history, QString(), &destinationLayer, lotCompleteBackup);
        if (!backup->store()) {
            combined->undo();
            return false;
        }
        combined->addOperation(std::move(backup));
        if (!toRemove.empty()) {
            // One record holds all layers to remove, stored while they are still on the stack.
            auto removal = std::make_unique<TLayerOperation>(history, QString(), toRemove, lotRemoveLayer);
            if (!removal->store()) {
                combined->undo();
                return false;
            }
            combined->addOperation(std::move(removal));
        }
    }

    // Read after the possible change of type. For a layer that is still a single image, each frame
    // would overwrite the one before, so of frames 1 to 10 only frame 10 is drawn.
    const bool lastFrameOnly = destinationLayer.layerType() == TProjectLayer::ltSingleFrame;
    for (int32_t i = lastFrameOnly ? lastFrameIdx : firstFrameIdx; i <= lastFrameIdx; ++i) {
        if (useCurrentPalettes)
            flattener.flattenToLayerPalette(i, i + offset, destinationLayer,
                                            flatteningOptions.contains(lfoUseDestinationLayerPalette),
                                            !flatteningOptions.contains(lfoFlattenOnStack));
        else
            flattener.flattenToNewPalette(i, i + offset, destinationLayer, palette, transparentIndex);
        // Counted from frame 1 and not from the start of the range: a range of 5 to 8 begins at 62
        // percent.
        progress.report(i, lastFrameIdx);
    }

    if (onStack) {
        // The opacity is now part of the merged pixels and would otherwise be applied a second
        // time.
        if (!toRemove.empty())
            destinationLayer.opacity = 100;
        auto* destinationEffects = dynamic_cast<TLayerEffectStack*>(destinationLayer.effectStack());
        for (size_t removed = 0; removed < toRemove.size(); ++removed) {
            TProjectLayer* layer = toRemove[removed];
            const auto* effects = dynamic_cast<const TLayerEffectStack*>(layer->effectStack());
            // Has to come before the removal, while the layer's effects are at hand. When effects
            // were flattened, a narrower choice is passed on, so that those already drawn into the
            // pixels are not applied again.
            if (destinationEffects != nullptr && effects != nullptr)
                destinationEffects->prependEffectRenderers(
                    *effects, flatteningOptions.contains(lfoFlattenEffects) ? esmFlatteningNotEnabled : esmAll);
            stack.removeLayer(layer);
            // Repeated after each removal, because the selection must no longer refer to the layer
            // just taken out.
            stack.readSelectionStatesFromLayers();
            progress.report(static_cast<int64_t>(removed) + 1, static_cast<int64_t>(toRemove.size()));
        }
        // Appended only now, when the change is complete. With a history the combined step is
        // never null here.
        if (history != nullptr)
            history->append(std::move(combined));
    }
    // The flattening may have given the frames new tables, so the flag is scanned again.
    destinationLayer.setIndexedColorTablesEqual(destinationLayer.scanIfIndexedColorTablesEqual());
    // An index the destination already had is kept as long as its palette was not replaced.
    if (allUseTransparency && (destinationLayer.transparentColor() == -1 || newPaletteMade)) {
        // With alpha the merged pixels say which index is transparent: the first one of zero alpha.
        int32_t transparent = -1;
        if (destinationLayer.framePlanes()->enabledPlaneTypes().contains(fctAlpha))
            transparent = TFramePlanesCompositing(*destinationLayer.framePlanes()).findTransparentColorByZeroAlpha();
        // Without a pixel of zero alpha the index chosen with the palette is used, and failing
        // that the one of the last listed layer.
        if (transparent == -1)
            transparent = transparentIndex != -1 ? transparentIndex : layers.back()->transparentColor();
        destinationLayer.setTransparentColor(transparent);
    } else if (!allUseTransparency && newPaletteMade) {
        // A listed layer without transparency covers every pixel, so nothing
        // of the merge is transparent; the index the destination had may by
        // now name a merged colour, which would then be shown as a hole.
        destinationLayer.setTransparentColor(-1);
    }
    // A layer outside the stack has no part in the common palette, so only a merge on the stack
    // needs this scan. It comes after the removals, so the removed layers no longer count.
    if (onStack)
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    return true;
}
