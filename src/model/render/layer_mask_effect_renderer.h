#pragma once

// TLayerMaskEffectRenderer ("LayerMaskEffectRenderer"): limits the opacity of
// what was drawn for the layer by another layer of the project: the result's
// alpha is the smaller of the drawn alpha and the mask value (the mask's alpha
// levels, or its colours' brightness, or simply its non-transparent pixels).
// The mask layer may be hidden and can still be drawn on.

#include <QString>

#include "model/render/layer_effect_renderer.h"

class TLayerMaskEffectRenderer : public TLayerEffectRenderer
{
public:
    TLayerMaskEffectRenderer(TProjectLayer* layer, TProject* project);

    QString getTypeIdentifier() const override;
    QString getCaption() const override;
    void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const override;
    void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey) override;
    void assignSettings(const TLayerEffectRenderer* other) override;
    std::vector<const TProjectLayer*> getConnectedLayersUsableThoughInvisible() const override;
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                     int32_t frameIndex, bool useLayerOpacity) override;

    // The mask layer in the effect's project; null when none has the id.
    TProjectLayer* getMaskLayer() const;

    const QString& maskLayerId() const { return FMaskLayerId; }
    void setMaskLayerId(const QString& value) { FMaskLayerId = value; }
    bool useBrightnessAsOpacity() const { return FUseBrightnessAsOpacity; }
    void setUseBrightnessAsOpacity(bool value) { FUseBrightnessAsOpacity = value; }

private:
    QString FMaskLayerId;
    bool FUseBrightnessAsOpacity = false;
};
