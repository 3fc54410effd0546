#pragma once

// TSingleLayerDataProvider: presents one frame provider (above all the
// brush's frames) as a layer data provider with a single layer. Following
// the active layer labels that layer with the id of the project's active
// layer, so that the transformed brush is placed into the active layer.

#include <QString>
#include <QStringList>

#include "model/image/frame_provider.h"
#include "model/selection/layer_data_provider.h"

class TProjectLayerStack;

class TSingleLayerDataProvider : public ILayerDataProvider
{
public:
    explicit TSingleLayerDataProvider(TFrameProviderRef frameProvider);

    // Label the layer with layerStack's active layer (none: stop following).
    // The stack must outlive the provider or be unset first.
    void followActiveLayer(TProjectLayerStack* layerStack);
    bool usesActiveLayer() const { return FUseActiveLayer; }

    // The frame provider, except that while following the active layer, an
    // id other than the active layer's gives none.
    TFrameProviderRef getFrames(const QString& layerId) const override;
    // Exactly one id: the active layer's while following it, else "".
    QStringList getLayerIds() const override;
    TPlaneTypeSet getEnabledFramePlanes() const override;
    // The frame provider's (processed) frame size.
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    // Passed on to the frame provider; takes effect with refresh.
    void setFrameProcessor(const TFrameProcessorRef& processor) override;
    // The frame provider rebuilds its frames.
    void refresh() override;

    const TFrameProviderRef& frameProvider() const { return FFrameProvider; }

private:
    // The active layer's id; empty when there is none.
    QString activeLayerId() const;

    TFrameProviderRef FFrameProvider;
    bool FUseActiveLayer = false;
    TProjectLayerStack* FLayerStack = nullptr;
};
