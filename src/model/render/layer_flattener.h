#pragma once

// TLayerFlattener: merges a list of layers of one project, frame by frame,
// into one image: a true-colour bitmap (export, printing), a frame of a
// destination layer in the layers' common palette, or a frame of a
// destination layer with a new palette by nearest colours (layer merging).
// Unlike the compositor it draws whole frames, bottom layer first, with no
// background pattern, light table or overlays.
//
// Every layer is drawn in its own blend mode and effects under a layer blend
// normally, as in the views; the caller's bitmap gets its blend mode back.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/pixel_types.h"
#include "base/rectangle.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;

// Colour (0x00RRGGBB) to pixel count, in ascending colour order.
using TColorCountMap = std::map<uint32_t, int64_t>;

class TLayerFlattener
{
public:
    // The layers in stack order (top first); not owned. At least one must have frames.
    TLayerFlattener(TProject* project, std::vector<TProjectLayer*> layers);

    // Apply layer effects while merging.
    bool flattenEffects = false;
    // Every enabled effect of every listed layer, not only those marked for
    // flattening, and the bottom listed layer's effects too.
    bool renderEffectsOfAllLayers = false;
    // Every layer at full opacity; effects ignore the layer opacity.
    bool ignoreOpacity = false;
    // Over the stack's background colour instead of transparency.
    bool flattenToBackgroundColor = false;
    // The project rectangle.
    TRectangle areaLimit;

    // The layer's opacity times that of every listed ancestor, times maxValue, truncated.
    int32_t calculateEffectiveLayerOpacity(const TProjectLayer& layer, int32_t maxValue) const;
    // The first listed layer with frames, or null.
    TProjectLayer* getFirstLayerWithFrames() const;
    // The layers can be merged index by index without leaving their palette.
    bool canFlattenWithCurrentLayerPalettes() const;
    // The colours of the merged frames firstFrame..lastFrame; null when the
    // work bitmap cannot be had.
    std::unique_ptr<TColorCountMap> countColors(int32_t firstFrame, int32_t lastFrame) const;
    // The first 256 colours of the map as a palette; the other entries black.
    static TRGBTable8 buildRGBTable(const TColorCountMap& colors);

    // Merges frame frameIndex into destBitmap, which has the project's size.
    void flattenToBitmap(int32_t frameIndex, TBaseBitmap& destBitmap) const;
    // Copies the opaque pixels of every listed layer (but the destination)
    // into frame destFrameIdx of the destination layer, index by index.
    void flattenToLayerPalette(int32_t sourceFrameIndex, int32_t destFrameIdx, TProjectLayer& destinationLayer,
                               bool useDestinationLayerPalette, bool clearFrame) const;
    // Merges in true colour and maps every pixel to the nearest palette entry;
    // fully transparent pixels take transparentColorIndex (unless it is -1).
    void flattenToNewPalette(int32_t sourceFrameIndex, int32_t destFrameIdx, TProjectLayer& destinationLayer,
                             const TRGBTable8& palette, int32_t transparentColorIndex) const;

private:
    void drawLayer(TProjectLayer& layer, int32_t frameIndex, TBaseBitmap& bitmap, bool withEffects) const;
    void applyFlattenEffects(TProjectLayer& layer, int32_t frameIndex, TBaseBitmap& bitmap, bool topLevel,
                             bool& skip) const;
    uint32_t fillColor(int32_t frameIndex) const;
    void mergeAlphaPlanes(int32_t sourceFrameIndex, int32_t destFrameIdx, TProjectLayer& destinationLayer) const;
    bool isListed(const TProjectLayer* layer) const;

    TProject* FProject;
    std::vector<TProjectLayer*> FLayers;
};
