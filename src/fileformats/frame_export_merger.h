#pragma once

// What a merged export needs of the layer compositing: one frame of the
// chosen layers rendered into 32 bits, or a range of frames merged into a
// temporary indexed layer. The accessors reach the compositing only through
// this, so that tests can watch what reaches a writer.

#include <cstdint>
#include <memory>

#include "model/project/project_layer_stack.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;

struct TExportMergeOptions
{
    bool flattenEffects = false;
    bool useEffectsOfAllLayers = false;
    bool flattenToBackgroundColor = false;
};

class IFrameExportMerger
{
public:
    virtual ~IFrameExportMerger() = default;

    // Renders frame frameIndex of the layers into the bitmap (project size).
    // False when it cannot.
    virtual bool renderFrame(const TProject& project, const TProjectLayerList& layers, int32_t frameIndex,
                             TBaseBitmap& target, const TExportMergeOptions& options) = 0;

    // A temporary layer of lastFrame - firstFrame + 1 frames holding frames
    // firstFrame..lastFrame of the layers merged, from its frame 1 on: the
    // layers' shared palette when the result fits it, else the merged colours
    // reduced onto one new palette for the whole range. Its transparent index
    // is the merge's, or -1 when a listed layer without transparency covers
    // the frame. Null when it cannot be made.
    virtual std::unique_ptr<TProjectLayer> mergeToTemporaryLayer(TProject& project, const TProjectLayerList& layers,
                                                                 int32_t firstFrame, int32_t lastFrame,
                                                                 const TExportMergeOptions& options) = 0;
};

// The merger the accessors use unless one is set on them.
IFrameExportMerger& DefaultFrameExportMerger();
