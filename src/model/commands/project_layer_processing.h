#pragma once

// TProjectLayerProcessing: merging layers of a project. Merge the active layer
// down, merge the selected layers, flatten the layers of a selection into the
// lowest of them, render a layer's effects into its pixels, and flatten any
// list of layers over a frame range into a destination that is not on the
// stack (export, brush pick-up, resizing use createTemporaryLayer for it).
// The pixels are composed by TLayerFlattener; this class chooses the palette,
// the transparent colour, the frames and records the undo steps.
//
// An on-stack merge records everything it changes before it changes
// anything: when a step cannot keep its data, nothing is merged.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/enumerations.h"
#include "core/ui_events.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_flattening_question.h"

class TProject;
class TProjectLayer;

class TProjectLayerProcessing
{
public:
    // The flattening-options question ("Layer Coloring Options"): the chosen
    // lfoUseDestinationLayerPalette or lfoUseOptimizedPalette, or nothing on Cancel.
    using TFlatteningOptionQuestion = std::function<std::optional<TLayerFlatteningOption>()>;

    explicit TProjectLayerProcessing(TProject& project) : FProject(project) {}

    // Without one, the installed question asks (AskLayerFlatteningOption).
    TFlatteningOptionQuestion askFlatteningOption;

    // Merges the layer into the layer below it.
    void mergeDown(TProjectLayer* layer);
    void mergeSelected();
    void mergeEffects(TProjectLayer* layer);
    void mergeLayersOnStackInteractive(TFrameLayerSelection layerSelection);
    // True when merged; false when cancelled or refused (nothing changed).
    bool mergeLayersOnStackInteractive(TFrameLayerSelection layerSelection, TProjectLayer* destinationLayer);
    // The worker; false when the destination cannot be sized or (on the
    // stack) the undo data cannot be kept. Frame numbers below 1 mean all frames.
    bool mergeLayers(const TProjectLayerList& layers, TProjectLayer& destinationLayer, int32_t firstFrameIdx,
                     int32_t lastFrameIdx, int32_t firstDestFrameIdx, TLayerFlatteningOptions flatteningOptions);
    // A multi-frame layer of the project's size and planes, not in the stack;
    // null when the planes cannot be sized. The caller owns it.
    std::unique_ptr<TProjectLayer> createTemporaryLayer(int32_t numFrames);

private:
    bool isRefusedBySyncMode();
    // Asks for the colouring option where needed and merges the listed layers
    // into the destination as one undo step; false when nothing was merged.
    bool mergeOnStack(const TProjectLayerList& layers, TProjectLayer* destinationLayer);

    TProject& FProject;
};
