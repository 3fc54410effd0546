/*
 * Passes size, planes, processor and refresh on to one frame provider and adds the id of its
 * single layer. While following, that id is looked up in the layer stack at each call, so a change
 * of the active layer shows without a refresh.
 */
#include "model/selection/single_layer_data_provider.h"

#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

TSingleLayerDataProvider::TSingleLayerDataProvider(TFrameProviderRef frameProvider)
    : FFrameProvider(std::move(frameProvider))
{
}

void TSingleLayerDataProvider::followActiveLayer(TProjectLayerStack* layerStack)
{
    FLayerStack = layerStack;
    FUseActiveLayer = layerStack != nullptr;
}

QString TSingleLayerDataProvider::activeLayerId() const
{
    // FLayerStack is used unchecked here: both callers test it first.
    const TProjectLayer* layer = FLayerStack->activeLayer();
    return layer != nullptr ? layer->id() : QString();
}

TFrameProviderRef TSingleLayerDataProvider::getFrames(const QString& layerId) const
{
    // Without following, layerId is ignored. While following with no active layer, the expected id
    // is empty, so an empty layerId still gets the frames.
    if (FUseActiveLayer && FLayerStack != nullptr && layerId != activeLayerId())
        return nullptr;
    return FFrameProvider;
}

QStringList TSingleLayerDataProvider::getLayerIds() const
{
    if (FUseActiveLayer && FLayerStack != nullptr)
        return {activeLayerId()};
    return {QString()};
}

TPlaneTypeSet TSingleLayerDataProvider::getEnabledFramePlanes() const
{
    return FFrameProvider->getEnabledFramePlanes();
}

int32_t TSingleLayerDataProvider::getWidth() const
{
    return FFrameProvider->getFrameWidth();
}

int32_t TSingleLayerDataProvider::getHeight() const
{
    return FFrameProvider->getFrameHeight();
}

void TSingleLayerDataProvider::setFrameProcessor(const TFrameProcessorRef& processor)
{
    FFrameProvider->setFrameProcessor(processor);
}

void TSingleLayerDataProvider::refresh()
{
    FFrameProvider->refresh();
}
