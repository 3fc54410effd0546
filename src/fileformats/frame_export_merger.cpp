#include "fileformats/frame_export_merger.h"


#include "model/commands/project_layer_processing.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/render/layer_flattener.h"

namespace {

// Renders through the layer flattener; merges into an indexed layer with the
// project's layer merge, which keeps the layers' shared palette when the
// result fits it and otherwise quantises the merged colours onto a new one.
class TProjectFrameExportMerger : public IFrameExportMerger
{
public:
    bool renderFrame(const TProject& project, const TProjectLayerList& layers, int32_t frameIndex,
                     TBaseBitmap& target, const TExportMergeOptions& options) override
    {
        if (layers.empty() || frameIndex < 1 || frameIndex > project.getFrameCount())
            return false;
        TLayerFlattener flattener(const_cast<TProject*>(&project), layers);
        flattener.flattenEffects = options.flattenEffects;
        flattener.renderEffectsOfAllLayers = options.useEffectsOfAllLayers;
        flattener.flattenToBackgroundColor = options.flattenToBackgroundColor;
        flattener.areaLimit = project.getSizeAsRectangle();
        flattener.flattenToBitmap(frameIndex, target);
        return true;
    }

    std::unique_ptr<TProjectLayer> mergeToTemporaryLayer(TProject& project, const TProjectLayerList& layers,
                                                         int32_t firstFrame, int32_t lastFrame,
                                                         const TExportMergeOptions& options) override
    {
        // The merge itself does not check the range against the project.
        if (layers.empty() || firstFrame < 1 || lastFrame < firstFrame || lastFrame > project.getFrameCount())
            return nullptr;
        TProjectLayerProcessing processing(project);
        std::unique_ptr<TProjectLayer> layer = processing.createTemporaryLayer(lastFrame - firstFrame + 1);
        if (!layer)
            return nullptr;
        TLayerFlatteningOptions flattening;
        if (options.flattenEffects)
            flattening.include(lfoFlattenEffects);
        if (options.useEffectsOfAllLayers)
            flattening.include(lfoUseEffectsOfAllLayers);
        if (options.flattenToBackgroundColor)
            flattening.include(lfoFlattenToBackgroundColor);
        if (!processing.mergeLayers(layers, *layer, firstFrame, lastFrame, 1, flattening))
            return nullptr;
        return layer;
    }
};

} // namespace

IFrameExportMerger& DefaultFrameExportMerger()
{
    static TProjectFrameExportMerger merger;
    return merger;
}
