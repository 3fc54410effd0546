// The layer stack's planes, palettes, transparency, background and effect questions.

#include <algorithm>

#include "model/image/frame_container.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project_layer_stack.h"

// Gives the layers their alpha plane and takes it away, writes and compares palettes, carries
// transparency between a palette index and the alpha plane, and asks the layers' effects what
// rendering needs. FEnabledPlanes says for the whole stack whether alpha exists; addAlphaPlane and
// removeAlphaPlane change it after their layer loop, and later edit mode and background choices
// depend on it. Plane work runs over layersWithFrames, while setTransparentColor and the effect
// questions visit each entry of FLayers. A transparent colour of -1 means the layer has none.
bool TProjectLayerStack::addAlphaPlane(int32_t alphaBitDepth)
{
    const TProjectLayerList targets = layersWithFrames();
    for (size_t i = 0; i < targets.size(); ++i) {
        TProjectLayer* layer = targets[i];
        // The new plane needs a real palette index, so a layer at -1 uses index 0 and reports 0
        // from then on; a layer at 7 keeps 7.
        const int32_t color = layer->transparentColor() == -1 ? 0 : layer->transparentColor();
        if (!TFramePlanesCompositing(*layer->framePlanes())
                 .addAlphaLayerSmart(static_cast<uint8_t>(alphaBitDepth), static_cast<uint8_t>(color))) {
            // A failure at i = 2 takes the plane away again from targets 0 and 1, since no layer
            // may have alpha while another lacks it.
            for (size_t done = 0; done < i; ++done)
                targets[done]->framePlanes()->removePlane(fctAlpha);
            return false;
        }
        layer->setTransparentColor(color);
    }
    // Reached only when each target took the plane, so the stack never announces alpha after a
    // failed attempt.
    FPlaneEditMode = pemColorAndAlpha;
    FEnabledPlanes.include(fctAlpha);
    return true;
}

void TProjectLayerStack::removeAlphaPlane()
{
    for (TProjectLayer* layer : layersWithFrames()) {
        TFramePlanesCompositing compositing(*layer->framePlanes());
        // Both compositing steps work from zero alpha, so they must run before removePlane. A
        // negative result means no index was found: the pixels are then left as they are and the
        // layer gets that negative value as its transparent colour.
        const int32_t color = compositing.findTransparentColorByZeroAlpha();
        if (color >= 0)
            compositing.setColorForZeroAlpha(static_cast<uint8_t>(color));
        layer->framePlanes()->removePlane(fctAlpha);
        layer->setTransparentColor(color);
    }
    // With the plane gone, any other mode would let editablePlanes name fctAlpha.
    FPlaneEditMode = pemColorOnly;
    FEnabledPlanes.exclude(fctAlpha);
}

void TProjectLayerStack::setAlphaBitDepth(int32_t alphaBitDepth)
{
    for (TProjectLayer* layer : layersWithFrames())
        TFramePlanesCompositing(*layer->framePlanes()).setAlphaBitDepth(alphaBitDepth);
}

void TProjectLayerStack::setPlaneEditMode(TPlaneEditMode mode)
{
    // Without an alpha plane pemAlphaOnly becomes pemColorAndAlpha, so mainEditPlane answers the
    // colour plane.
    FPlaneEditMode = mode == pemAlphaOnly && !FEnabledPlanes.contains(fctAlpha) ? pemColorAndAlpha : mode;
}

TFrameContainerType TProjectLayerStack::mainEditPlane() const
{
    return FPlaneEditMode == pemAlphaOnly ? fctAlpha : fctIndexedColor;
}

TPlaneTypeSet TProjectLayerStack::editablePlanes() const
{
    switch (FPlaneEditMode) {
    case pemColorAndAlpha: return {fctIndexedColor, fctAlpha};
    case pemAlphaOnly: return {fctAlpha};
    default: return {fctIndexedColor};
    }
}

TProjectLayer* TProjectLayerStack::activeLayerWithFrames() const
{
    if (FActiveLayer == nullptr || FActiveLayer->hasFrames())
        return FActiveLayer;
    // Layers below are tried before those above, whatever the distance: with the active layer at 2
    // and frames at 1 and 4, layer 4 is chosen.
    const int32_t position = getLayerPosition(FActiveLayer);
    for (int32_t i = position + 1; i < count(); ++i)
        if (layer(i)->hasFrames())
            return layer(i);
    for (int32_t i = position - 1; i >= 0; --i)
        if (layer(i)->hasFrames())
            return layer(i);
    // No layer has frames, so the answer is a layer without them; callers must still test
    // hasFrames.
    return FActiveLayer;
}

void TProjectLayerStack::setColorPalette(const QString& layerId, int32_t frameIndex, TFrameContainerType planeType,
                                         const TRGBTable8& palette, TFramePaletteStorageMode storageMode)
{
    TProjectLayerList targets;
    if (planeType == fctAlpha || layerId == AllLayersId) {
        targets = layersWithFrames();
    } else {
        TProjectLayer* layer = layerId.isEmpty() ? FActiveLayer : getLayerById(layerId);
        // An unknown id or a group leaves the targets empty, and nothing is written.
        if (layer != nullptr && layer->hasFrames())
            targets.push_back(layer);
    }
    for (TProjectLayer* layer : targets)
        if (TFrameContainer* plane = layer->framePlanes()->getPlane(planeType))
            plane->setPalette(frameIndex, palette, storageMode);
}

bool TProjectLayerStack::scanIfLayerColorPalettesEqual() const
{
    // Works out the answer afresh and leaves FLayerColorPalettesEqual as it is; storing the result
    // is up to the caller.
    const TProjectLayer* first = getFirstAnimationLayer();
    if (first == nullptr || !first->hasFrames() || first->framePlanes()->getRootRGBTablePtr() == nullptr)
        return true;
    const TRGBTable8 reference = *first->framePlanes()->getRootRGBTablePtr();
    for (TProjectLayer* layer : layersWithFrames()) {
        const TFrameContainer* colors = layer->framePlanes()->getPlane(fctIndexedColor);
        if (colors == nullptr || colors->frameCount() < 1)
            continue;
        // The frames within a layer are compared first. Only when they agree can frame 1 stand for
        // the whole layer in the comparison with the reference.
        if (!colors->scanIfPalettesEqual())
            return false;
        const TRGBTable8& table = *colors->getFrame(1)->getRgbTablePtr();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].red != reference[i].red || table[i].green != reference[i].green
                || table[i].blue != reference[i].blue)
                return false;
    }
    return true;
}

void TProjectLayerStack::setTransparentColor(int32_t index)
{
    for (const auto& layer : FLayers)
        layer->setTransparentColor(index);
}

void TProjectLayerStack::autoConfigureBackgroundAndTransparency()
{
    if (!FEnabledPlanes.contains(fctAlpha))
        return;
    for (TProjectLayer* layer : layersWithFrames()) {
        const int32_t color = TFramePlanesCompositing(*layer->framePlanes()).findTransparentColorByZeroAlpha();
        // Here a missing colour becomes index 0, whereas removeAlphaPlane hands the negative
        // result on.
        layer->setTransparentColor(color == -1 ? 0 : color);
    }
    // Has to follow the loop, which may just have changed the active layer's transparent colour.
    if (FActiveLayer != nullptr)
        backgroundColorIndex = FActiveLayer->transparentColor();
    backGroundMode = lbmTransparencyPattern;
}

bool TProjectLayerStack::isColorIndexWhiteOnActiveLayer(int32_t index) const
{
    if (FActiveLayer == nullptr || !FActiveLayer->hasFrames())
        return true;
    const TFrameContainer* colors = FActiveLayer->framePlanes()->getPlane(fctIndexedColor);
    // An index outside 0 .. 255 counts as white, like a missing layer or plane.
    if (colors == nullptr || index < 0 || index > 255)
        return true;
    // Equal tables need only frame 1. The minimum gives 0 for a plane without frames, so the loop
    // is skipped and the answer is true.
    const int32_t last = FActiveLayer->isIndexedColorTablesEqual() ? std::min(1, colors->frameCount())
                                                                   : colors->frameCount();
    for (int32_t frame = 1; frame <= last; ++frame) {
        const TRGBTableEntry entry = colors->getFrame(frame)->getRgbTableEntry(index);
        if (entry.red != 255 || entry.green != 255 || entry.blue != 255)
            return false;
    }
    return true;
}

// --- Effects ------------------------------------------------------------------------------------

bool TProjectLayerStack::hasEffectsToBeRendered() const
{
    return std::any_of(FLayers.begin(), FLayers.end(), [](const auto& layer) {
        const ILayerEffectStack* effects = layer->effectStack();
        return effects != nullptr && layer->isVisible() && effects->isEffectsEnabled()
            && effects->isAnyEffectEnabled();
    });
}

TRectangle TProjectLayerStack::getEnlargedEffectRenderArea(const TRectangle& areaOfProjectToRender) const
{
    TRectangle result = areaOfProjectToRender;
    for (const auto& layer : FLayers) {
        const ILayerEffectStack* effects = layer->effectStack();
        // Each effect is asked about the original area, not the grown result, so one layer's
        // enlargement does not feed the next.
        if (effects != nullptr && layer->isVisible() && effects->isAnyEffectEnabled()
            && effects->enabledEffectsMayExceedBaseArea())
            result.include(effects->getMaximumRequiredArea(areaOfProjectToRender));
    }
    return result;
}

bool TProjectLayerStack::updateLoadedLayerProjects()
{
    for (const auto& layer : FLayers)
        if (ILayerEffectStack* effects = layer->effectStack())
            effects->updateDependencies();
    return true;
}

bool TProjectLayerStack::isAllLayerProjectsLoaded() const
{
    // A layer without an effect stack needs nothing loaded and never makes the answer false.
    return std::none_of(FLayers.begin(), FLayers.end(), [](const auto& layer) {
        return layer->effectStack() != nullptr && layer->effectStack()->isExternalProjectRequiredToLoad();
    });
}
