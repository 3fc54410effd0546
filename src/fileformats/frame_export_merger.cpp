#include "fileformats/frame_export_merger.h"

#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/render/layer_flattener.h"

namespace {

// Merges through the layer flattener. The indexed merge stands in for the
// project's layer merge (which the export should call once the project
// library offers it): layers that share their palettes are merged index by
// index; otherwise the merged true-colour frames are mapped onto one palette
// of the colours they use (the first 256 of them), the transparent index kept
// free.
class TProjectFrameExportMerger : public IFrameExportMerger
{
public:
    bool renderFrame(const TProject& project, const TProjectLayerList& layers, int32_t frameIndex,
                     TBaseBitmap& target, const TExportMergeOptions& options) override
    {
        if (layers.empty() || frameIndex < 1 || frameIndex > project.getFrameCount())
            return false;
        TLayerFlattener flattener(const_cast<TProject*>(&project), layers);
        configure(flattener, project, options);
        flattener.flattenToBitmap(frameIndex, target);
        return true;
    }

    std::unique_ptr<TProjectLayer> mergeToTemporaryLayer(TProject& project, const TProjectLayerList& layers,
                                                         int32_t firstFrame, int32_t lastFrame,
                                                         const TExportMergeOptions& options) override
    {
        if (layers.empty() || firstFrame < 1 || lastFrame < firstFrame || lastFrame > project.getFrameCount())
            return nullptr;
        TLayerFlattener flattener(&project, layers);
        configure(flattener, project, options);
        if (flattener.getFirstLayerWithFrames() == nullptr)
            return nullptr;
        auto layer = std::make_unique<TProjectLayer>(project.layerStack(), TProjectLayer::ltMultiFrame);
        if (!layer->framePlanes()->setDimensions(project.layerStack()->enabledPlanes(), project.getWidth(),
                                                 project.getHeight(), lastFrame - firstFrame + 1))
            return nullptr;
        const int32_t transparent = options.flattenToBackgroundColor ? -1 : project.transparentColorIndex();
        layer->setTransparentColor(transparent);

        if (flattener.canFlattenWithCurrentLayerPalettes() && !(options.flattenEffects && hasEffects(layers))) {
            for (int32_t frame = firstFrame; frame <= lastFrame; ++frame)
                flattener.flattenToLayerPalette(frame, frame - firstFrame + 1, *layer, false, true);
            return layer;
        }
        const std::unique_ptr<TColorCountMap> colors = flattener.countColors(firstFrame, lastFrame);
        if (!colors)
            return nullptr;
        const TRGBTable8 palette = TLayerFlattener::buildRGBTable(*colors);
        for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
            layer->framePlanes()->getFrame(fctIndexedColor, frame - firstFrame + 1)->setPalette(palette,
                                                                                             fpsOverrideBackup);
            flattener.flattenToNewPalette(frame, frame - firstFrame + 1, *layer, palette, transparent);
        }
        return layer;
    }

private:
    static void configure(TLayerFlattener& flattener, const TProject& project, const TExportMergeOptions& options)
    {
        flattener.flattenEffects = options.flattenEffects;
        flattener.renderEffectsOfAllLayers = options.useEffectsOfAllLayers;
        flattener.flattenToBackgroundColor = options.flattenToBackgroundColor;
        flattener.areaLimit = project.getSizeAsRectangle();
    }

    static bool hasEffects(const TProjectLayerList& layers)
    {
        for (const TProjectLayer* layer : layers)
            if (layer->effectStack() != nullptr && layer->effectStack()->isAnyEffectEnabled())
                return true;
        return false;
    }
};

} // namespace

IFrameExportMerger& DefaultFrameExportMerger()
{
    static TProjectFrameExportMerger merger;
    return merger;
}
