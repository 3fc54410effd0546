#pragma once

// ILayerDataProvider: pixels kept outside the layer frames, per layer id (the
// floating selection's lifted layers, a transformation's source). Overlays
// and transformation tools read them through it and share it by reference.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "model/image/frame_provider.h"
#include "model/image/plane_types.h"

class ILayerDataProvider
{
public:
    virtual ~ILayerDataProvider() = default;

    // The frames of the first layer with that id; null when none has it.
    virtual TFrameProviderRef getFrames(const QString& layerId) const = 0;
    virtual QStringList getLayerIds() const = 0;
    virtual TPlaneTypeSet getEnabledFramePlanes() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    virtual void setFrameProcessor(const TFrameProcessorRef& processor) = 0;
    virtual void refresh() = 0;
};

using TLayerDataProviderRef = std::shared_ptr<ILayerDataProvider>;
