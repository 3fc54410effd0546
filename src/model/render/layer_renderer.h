#pragma once

// TLayerRenderer: composes the layers of one frame of a project into a 32-bit
// bitmap: background, onion-skin frames of the light table, layer effects
// under and over each layer's pixels, the pixels in the layer's blend mode
// and effective opacity, the project overlays that draw inside a layer and
// the brush preview. Callers create one for a project, set its properties,
// render one or more areas and free it.
//
// Large areas (more than 32,000 pixels and at least 20 rows) are split into
// horizontal stripes rendered at once on the render workers when the
// preference enableMultiThreading is on and the system has more than one
// core. render returns only when every stripe has finished. Each stripe
// keeps its own scratch bitmap and its own blend-mode state; they share the
// destination and the layer render bitmap, writing disjoint rows.
//
// Layers that need nothing but their pixels are composed together, row by
// row, in one pass over each destination row, skipping their fully
// transparent runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "core/ui_events.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;

enum TLayerRenderElement : uint8_t {
    lrePixels,         // always drawn
    lreEffects,        // layers with effects are composed in the layer render bitmap first
    lreLightTable,     // onion-skin frames
    lreBrushPreview,   // the overlay "brushPreview"
    lreFloatingPixels  // the other project overlays
};
using TLayerRenderElements = TEnumSet<TLayerRenderElement, 5>;

class TLayerRenderer
{
public:
    explicit TLayerRenderer(TProject* project);
    ~TLayerRenderer();
    TLayerRenderer(const TLayerRenderer&) = delete;
    TLayerRenderer& operator=(const TLayerRenderer&) = delete;

    static constexpr int32_t MinPixelsForStripes = 32000;
    static constexpr int32_t MinRowsForStripes = 20;
    static constexpr int32_t MaxStripes = 16;

    TLayerRenderElements renderElements{lrePixels, lreEffects, lreLightTable};
    // No background; layers are composed over what the destination holds.
    bool additive = false;
    TFrameLayerSelection layerSelection = flsVisible;
    // The one layer rendered with flsPredefined.
    TProjectLayer* preselectedLayer = nullptr;
    // The frame to render; -1 renders nothing.
    int32_t frameIndex = -1;

    // A bitmap of the project's size in which layers with effects are composed
    // (not owned); without one the renderer makes its own when needed.
    void setLayerRenderBitmap(TBaseBitmap* bitmap);
    // Splits as if the system had that many cores, whatever the preference
    // says; 1 never splits; 0 (the default) follows the preference and the system.
    void setCoreCountOverride(int32_t cores) { FCoreCountOverride = cores; }

    // Composes the area of the project, clipped to the project, so that the
    // clipped area's top-left pixel lands at (destX, destY).
    void render(TBaseBitmap& destinationBitmap, const TRectangle& inProjectArea, int32_t destX, int32_t destY);

    // The stripes an area is split into for a number of cores (one stripe
    // when it is not split).
    static std::vector<TRectangle> splitIntoStripes(const TRectangle& area, int32_t coreCount);

private:
    struct TStripe;
    struct TLayerPass;

    int32_t coreCount() const;
    void renderArea(TStripe& stripe, TRectangle area, int32_t destX, int32_t destY);
    std::vector<TProjectLayer*> getLayersToRender() const;
    // The pixel the background mode lays under the layers.
    uint32_t backgroundColor() const;
    bool renderLightTable(TStripe& stripe, const TRectangle& area, int32_t destX, int32_t destY,
                          TProjectLayer& layer, int32_t& opacity) const;
    void renderLayer(TStripe& stripe, const TRectangle& area, int32_t destX, int32_t destY, TProjectLayer& layer,
                     int32_t opacity, bool throughInvisible, bool isTopLayer);
    void renderLayerPixels(TStripe& stripe, TBaseBitmap& target, const TRectangle& area, int32_t destX,
                           int32_t destY, const TProjectLayer& layer, int32_t opacity) const;
    void applyLayerEffects(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                           TProjectLayer& layer, bool topLevel, bool& skipPixels) const;
    void renderOverlays(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                        const TProjectLayer& layer) const;
    void renderBrushPreview(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                            const TProjectLayer& layer, bool force) const;
    bool isLayerPixelsReplaced(const TProjectLayer* layer) const;
    void restoreReplacedPixels(TStripe& stripe, TBaseBitmap& target, const TRectangle& area, int32_t destX,
                               int32_t destY, const TProjectLayer& layer) const;
    // The layer needs nothing but its pixels, so it may join a row-by-row pass.
    bool isPlainLayer(const TProjectLayer& layer, bool throughInvisible, bool isTopLayer) const;
    void ensureLayerRenderBitmap();

    TProject* FProject;
    TBaseBitmap* FLayerRenderBitmap = nullptr;
    std::unique_ptr<TBaseBitmap> FOwnLayerRenderBitmap;
    int32_t FCoreCountOverride = 0;
};
