#pragma once

// TDropShadowEffectRenderer ("DropShadowEffectRenderer"): the silhouette of
// the layer's visible pixels in one colour, shifted by an offset and blended
// with its own opacity; by default drawn before the layer's pixels.

#include "base/types.h"
#include "model/render/layer_effect_renderer.h"

class TDropShadowEffectRenderer : public TLayerEffectRenderer
{
public:
    TDropShadowEffectRenderer(TProjectLayer* layer, TProject* project);

    QString getTypeIdentifier() const override;
    QString getCaption() const override;
    void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const override;
    void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey) override;
    void assignSettings(const TLayerEffectRenderer* other) override;
    bool mayExceedBaseArea() const override { return true; }
    // The base area moved by the offset.
    TRectangle getRequiredArea(const TRectangle& baseArea) const override;
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                     int32_t frameIndex, bool useLayerOpacity) override;

    TPoint displayOffset() const { return FDisplayOffset; }
    void setDisplayOffset(const TPoint& value) { FDisplayOffset = value; }
    int32_t opacity() const { return FOpacity; }
    void setOpacity(int32_t value) { FOpacity = value; }
    // 0x00RRGGBB.
    uint32_t color() const { return FColor; }
    void setColor(uint32_t value) { FColor = value; }

private:
    TPoint FDisplayOffset{2, 2};
    int32_t FOpacity = 100;
    uint32_t FColor = 0x808080;
};
