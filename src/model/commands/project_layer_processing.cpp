#include "model/commands/project_layer_processing.h"

#include <algorithm>

#include "base/hash_map.h"
#include "core/app_event_queue.h"
#include "model/commands/command_messages.h"
#include "model/commands/layer_modification_event.h"
#include "model/history/layer_operation.h"
#include "model/history/layer_steps_common.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes.h"
#include "model/imaging/color_quantization.h"
#include "model/project/layer_list_utils.h"
#include "model/project/project.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_flattener.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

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

bool PaletteContains(const TRGBTable8& palette, uint32_t color)
{
    return std::any_of(palette.begin(), palette.end(), [color](const TRGBTableEntry& entry) {
        return ((uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue) == color;
    });
}

TRGBTableEntry EntryOf(uint32_t color)
{
    TRGBTableEntry entry{};
    entry.red = static_cast<uint8_t>(color >> 16);
    entry.green = static_cast<uint8_t>(color >> 8);
    entry.blue = static_cast<uint8_t>(color);
    return entry;
}

} // namespace

bool TProjectLayerProcessing::isRefusedBySyncMode()
{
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
    TProjectLayer* below = stack.layer(stack.getLayerPosition(layer) + 1);
    if (below == nullptr || !below->hasFrames())
        return;
    // The layer (the caller's active layer) is merged into the one below it.
    if (stack.activeLayer() != layer)
        stack.setActiveLayer(layer, true);
    mergeLayersOnStackInteractive(flsCurrent, below);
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
    if (layers.size() < 2)
        return;
    mergeLayersOnStackInteractive(flsSelected, layers.back());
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
    mergeLayersOnStackInteractive(layerSelection, layers.back());
    SendUiUpdate(LayerChangeUiElements);
}

void TProjectLayerProcessing::mergeLayersOnStackInteractive(TFrameLayerSelection layerSelection,
                                                            TProjectLayer* destinationLayer)
{
    TOperationHistory* history = TOperationHistory::of(FProject);
    if (history == nullptr || destinationLayer == nullptr)
        return;
    TProjectLayerStack& stack = *FProject.layerStack();
    TProjectLayerList layers =
        stack.getLayers(layerSelection, {}, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    if (layerSelection == flsCurrent && std::find(layers.begin(), layers.end(), destinationLayer) == layers.end())
        layers.push_back(destinationLayer);
    if (layers.empty())
        return;
    TLayerFlatteningOptions options{lfoUseDestinationLayerPalette, lfoFlattenOnStack, lfoFlattenEffects};
    TLayerFlattener flattener(&FProject, layers);
    flattener.flattenEffects = true;
    if (flattener.getFirstLayerWithFrames() != nullptr && !flattener.canFlattenWithCurrentLayerPalettes()) {
        std::optional<TLayerFlatteningOption> choice =
            askFlatteningOption ? askFlatteningOption() : std::optional{lfoUseDestinationLayerPalette};
        if (!choice.has_value())
            return;
        options = TLayerFlatteningOptions{*choice, lfoFlattenOnStack, lfoFlattenEffects};
    }
    history->openCombinedOperation();
    const QString parentId = layers.front()->parentId();
    if (mergeLayers(layers, *destinationLayer, -1, -1, -1, options)) {
        destinationLayer->setParentId(parentId);
        stack.setActiveLayer(destinationLayer, true);
    }
    history->closeCombinedOperation();
}

void TProjectLayerProcessing::mergeEffects(TProjectLayer* layer)
{
    if (layer == nullptr || !layer->hasFrames())
        return;
    std::optional<TLayerFlatteningOption> choice =
        askFlatteningOption ? askFlatteningOption() : std::optional{lfoUseDestinationLayerPalette};
    if (!choice.has_value())
        return;
    mergeLayers({layer}, *layer, 1, FProject.getFrameCount(), 1,
                {*choice, lfoFlattenOnStack, lfoFlattenEffects, lfoUseEffectsOfAllLayers});
}

std::unique_ptr<TProjectLayer> TProjectLayerProcessing::createTemporaryLayer(int32_t numFrames)
{
    TProjectLayerStack& stack = *FProject.layerStack();
    auto layer = std::make_unique<TProjectLayer>(&stack, TProjectLayer::ltMultiFrame);
    if (!layer->framePlanes()->setDimensions(stack.enabledPlanes(), FProject.getWidth(), FProject.getHeight(),
                                             std::max(1, numFrames)))
        return nullptr;
    layer->setTransparentColor(FProject.transparentColorIndex());
    layer->framePlanes()->clearFrames(layer->transparentColor());
    return layer;
}

bool TProjectLayerProcessing::mergeLayers(const TProjectLayerList& layers, TProjectLayer& destinationLayer,
                                          int32_t firstFrameIdx, int32_t lastFrameIdx, int32_t firstDestFrameIdx,
                                          TLayerFlatteningOptions flatteningOptions)
{
    TProjectLayerStack& stack = *FProject.layerStack();
    if (flatteningOptions.contains(lfoFlattenOnStack) || firstFrameIdx < 1) {
        firstFrameIdx = 1;
        lastFrameIdx = FProject.getFrameCount();
    }
    firstDestFrameIdx = std::max(1, firstDestFrameIdx);
    const int32_t lastDestFrameIdx = firstDestFrameIdx + lastFrameIdx - firstFrameIdx;
    const int32_t offset = firstDestFrameIdx - firstFrameIdx;

    TLayerFlattener flattener(&FProject, layers);
    flattener.flattenEffects = flatteningOptions.contains(lfoFlattenEffects);
    flattener.ignoreOpacity = flatteningOptions.contains(lfoFlattenEffects) && layers.size() == 1;
    flattener.renderEffectsOfAllLayers = flatteningOptions.contains(lfoUseEffectsOfAllLayers);
    flattener.flattenToBackgroundColor = flatteningOptions.contains(lfoFlattenToBackgroundColor);
    TProjectLayer* firstWithFrames = flattener.getFirstLayerWithFrames();
    if (firstWithFrames == nullptr || !destinationLayer.hasFrames())
        return false;

    const bool onStack = stack.getLayerPosition(&destinationLayer) >= 0;
    int32_t transparentIndex = destinationLayer.transparentColor();
    uint32_t fallbackColor = FProject.isAlphaEnabled() ? 0xFFFFFF : 0x808080;
    if (firstWithFrames->transparentColor() >= 0)
        if (const TFrame* frame = firstWithFrames->framePlanes()->getFrame(fctIndexedColor, 1)) {
            const TRGBTableEntry entry = frame->getRgbTableEntry(firstWithFrames->transparentColor());
            fallbackColor = (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
        }

    if (!flatteningOptions.contains(lfoFlattenOnStack) && destinationLayer.framePlanes()->frameCount() < lastDestFrameIdx) {
        const int32_t oldCount = destinationLayer.framePlanes()->frameCount();
        if (!destinationLayer.framePlanes()->setDimensions(stack.enabledPlanes(), FProject.getWidth(),
                                                           FProject.getHeight(), lastDestFrameIdx))
            return false;
        destinationLayer.framePlanes()->clearFrames(oldCount + 1, lastDestFrameIdx,
                                                    std::max(0, destinationLayer.transparentColor()));
    }
    const bool allUseTransparency = std::all_of(layers.begin(), layers.end(), [](const TProjectLayer* layer) {
        return !layer->hasFrames() || layer->isUsingTransparency();
    });

    const bool useCurrentPalettes =
        (flatteningOptions.contains(lfoUseDestinationLayerPalette) || stack.isLayerColorPalettesEqual())
        && flattener.canFlattenWithCurrentLayerPalettes();
    const bool newPaletteMade = !useCurrentPalettes || flatteningOptions.contains(lfoUseOptimizedPalette);
    TRGBTable8 palette{};
    if (!useCurrentPalettes) {
        if (flatteningOptions.contains(lfoUseDestinationLayerPalette)) {
            if (const TFrame* frame = destinationLayer.framePlanes()->getFrame(fctIndexedColor, firstFrameIdx))
                palette = *frame->getRgbTablePtr();
        } else {
            std::unique_ptr<TColorCountMap> colors = flattener.countColors(firstFrameIdx, lastFrameIdx);
            if (colors == nullptr)
                return false;
            if (colors->size() > 254) {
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
            transparentIndex = -1;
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
            if (transparentIndex == -1) {
                // Entry 0 takes the transparent colour; the merged colours follow.
                std::copy_backward(palette.begin(), palette.end() - 1, palette.end());
                palette[0] = EntryOf(fallbackColor);
                transparentIndex = 0;
            }
        }
    } else if (transparentIndex == -1) {
        transparentIndex = flatteningOptions.contains(lfoUseDestinationLayerPalette)
                               ? layers.back()->transparentColor()
                               : firstWithFrames->transparentColor();
    }

    TOperationHistory* history = onStack ? TOperationHistory::of(FProject) : nullptr;
    const TProjectLayerList toRemove = TLayerListUtils::getDifference(layers, {&destinationLayer});
    std::unique_ptr<TCombinedOperation> combined;
    if (onStack && history != nullptr) {
        // Everything is kept before anything changes: a refusal leaves the project as it was.
        combined = std::make_unique<TCombinedOperation>(history, QString());
        const bool toAnimation =
            destinationLayer.layerType() == TProjectLayer::ltSingleFrame
            && std::any_of(toRemove.begin(), toRemove.end(),
                           [](const TProjectLayer* l) { return l->layerType() == TProjectLayer::ltMultiFrame; });
        if (toAnimation) {
            auto turn = std::make_unique<TLayerOperation>(history, QString(), &destinationLayer,
                                                          lotTurnToAnimationLayer);
            if (!turn->executeTurnToAnimationLayer())
                return false;
            combined->addOperation(std::move(turn));
        }
        auto backup = std::make_unique<TLayerOperation>(history, QString(), &destinationLayer, lotCompleteBackup);
        if (!backup->store()) {
            combined->undo();
            return false;
        }
        combined->addOperation(std::move(backup));
        if (!toRemove.empty()) {
            auto removal = std::make_unique<TLayerOperation>(history, QString(), toRemove, lotRemoveLayer);
            if (!removal->store()) {
                combined->undo();
                return false;
            }
            combined->addOperation(std::move(removal));
        }
    }

    const bool lastFrameOnly = destinationLayer.layerType() == TProjectLayer::ltSingleFrame;
    for (int32_t i = lastFrameOnly ? lastFrameIdx : firstFrameIdx; i <= lastFrameIdx; ++i) {
        if (useCurrentPalettes)
            flattener.flattenToLayerPalette(i, i + offset, destinationLayer,
                                            flatteningOptions.contains(lfoUseDestinationLayerPalette),
                                            !flatteningOptions.contains(lfoFlattenOnStack));
        else
            flattener.flattenToNewPalette(i, i + offset, destinationLayer, palette, transparentIndex);
    }

    if (onStack) {
        if (!toRemove.empty())
            destinationLayer.opacity = 100;
        auto* destinationEffects = dynamic_cast<TLayerEffectStack*>(destinationLayer.effectStack());
        for (TProjectLayer* layer : toRemove) {
            const auto* effects = dynamic_cast<const TLayerEffectStack*>(layer->effectStack());
            if (destinationEffects != nullptr && effects != nullptr)
                destinationEffects->prependEffectRenderers(
                    *effects, flatteningOptions.contains(lfoFlattenEffects) ? esmFlatteningNotEnabled : esmAll);
            stack.removeLayer(layer);
        }
        stack.readSelectionStatesFromLayers();
        if (history != nullptr)
            history->append(std::move(combined));
    }
    destinationLayer.setIndexedColorTablesEqual(destinationLayer.scanIfIndexedColorTablesEqual());
    if (allUseTransparency && (destinationLayer.transparentColor() == -1 || newPaletteMade))
        destinationLayer.setTransparentColor(transparentIndex != -1 ? transparentIndex
                                                                    : layers.back()->transparentColor());
    if (onStack)
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    return true;
}
