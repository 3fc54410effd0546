#pragma once

// TStrokeEffectRenderer ("strokeEffectRenderer"): a line of one palette colour
// along the edge of the layer's opaque pixels, around them (outline) or on
// their outermost pixels (border). Every edge pixel gets one stamp of a round
// brush of the stroke's size, shifted by the offset; the stamps go into a
// scratch copy of the layer's pixels, which is then blended into the
// destination (so the layer's own pixels are blended again with the stroke).
//
// Each call works on its own scratch copy, so stripes may call it at once.
// When the copy cannot be had the call draws nothing; the next call tries
// again. Layers above MaxPixelCount pixels and layers without a transparent
// colour get no stroke.

#include <memory>
#include <mutex>
#include <vector>

#include "model/render/layer_effect_renderer.h"

class TStrokeEffectRenderer : public TLayerEffectRenderer
{
public:
    enum TMode : int32_t { smOutline, smBorder };
    static constexpr int64_t MaxPixelCount = 4194304;

    TStrokeEffectRenderer(TProjectLayer* layer, TProject* project);
    ~TStrokeEffectRenderer() override;

    QString getTypeIdentifier() const override;
    QString getCaption() const override;
    void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const override;
    // Reads nothing at all unless the map holds baseKey + "size".
    void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey) override;
    void assignSettings(const TLayerEffectRenderer* other) override;
    bool mayExceedBaseArea() const override { return true; }
    // baseArea grown by 2 * size + 2 * |offset| on every side, clipped to the layer.
    TRectangle getRequiredArea(const TRectangle& baseArea) const override;
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                     int32_t frameIndex, bool useLayerOpacity) override;

    // The layer's frames hold more than MaxPixelCount pixels.
    bool frameSizeExceedsLimit() const;

    int32_t size() const { return FSize; }
    void setSize(int32_t value) { FSize = value; }
    int32_t color() const { return FColor; }
    void setColor(int32_t value) { FColor = value; }
    int32_t alphaTreshold() const { return FAlphaTreshold; }
    void setAlphaTreshold(int32_t value) { FAlphaTreshold = value; }
    int32_t offsetX() const { return FOffsetX; }
    void setOffsetX(int32_t value) { FOffsetX = value; }
    int32_t offsetY() const { return FOffsetY; }
    void setOffsetY(int32_t value) { FOffsetY = value; }
    TMode mode() const { return FMode; }
    void setMode(TMode value) { FMode = value; }

private:
    // Painted pixels of the round brush, row by row, one byte each.
    struct TStamp
    {
        int32_t size = 0;
        std::vector<uint8_t> painted;
    };
    // The stamp of the current size, made once per size; null when the
    // brush cannot be made.
    std::shared_ptr<const TStamp> currentStamp() const;

    int32_t FSize = 1;
    int32_t FColor = 1;
    int32_t FAlphaTreshold = 255;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    TMode FMode = smOutline;
    mutable std::mutex FStampLock;
    mutable std::shared_ptr<const TStamp> FStamp;
};
