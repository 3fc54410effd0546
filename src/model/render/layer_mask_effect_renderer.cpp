/*
 * Lowers the alpha of pixels already drawn for a layer to limits taken from another layer of the
 * project. The mask layer is kept by id and looked up at each use, so an id that matches no layer
 * simply switches the effect off. applyEffect first builds a 256-entry table from mask pixel value
 * to alpha limit, then reads, limits and writes back the area row by row. Saving, loading and
 * copying settings let the base class do its part first and then add the two own options.
 */
#include "model/render/layer_mask_effect_renderer.h"

#include <algorithm>
#include <vector>

#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"

using namespace EffectOptions;

TLayerMaskEffectRenderer::TLayerMaskEffectRenderer(TProjectLayer* layer, TProject* project)
    : TLayerEffectRenderer(layer, project)
{
    // Top-level effects are applied after the layer's pixels; run before them, this one would find
    // no drawn alpha to limit.
    FTopLevel = true;
    FRenderOnFlatten = true;
    // The layer must still draw its own pixels, because the mask can only reduce what is in the
    // bitmap.
    FSkipLayerRendering = false;
}

QString TLayerMaskEffectRenderer::getTypeIdentifier() const
{
    return TLayerEffectStack::LayerMaskEffectId;
}

QString TLayerMaskEffectRenderer::getCaption() const
{
    return GetText(QStringLiteral("STRING_CONST.layers.effectRenderer.caption.layerMaskEffectRenderer"));
}

void TLayerMaskEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    TLayerEffectRenderer::writeSerializedOptions(optionList, baseKey);
    optionList.putValue(baseKey + QStringLiteral("maskLayerId"), FMaskLayerId);
    optionList.putValue(baseKey + QStringLiteral("useBrightnessAsOpacity"), booleanText(FUseBrightnessAsOpacity));
}

void TLayerMaskEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    TLayerEffectRenderer::readSerializedOptions(optionList, baseKey);
    FMaskLayerId = readString(optionList, baseKey + QStringLiteral("maskLayerId"));
    FUseBrightnessAsOpacity = readBoolean(optionList, baseKey + QStringLiteral("useBrightnessAsOpacity"), false);
}

void TLayerMaskEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    TLayerEffectRenderer::assignSettings(other);
    // From an effect of another type only the base settings are taken; mask id and brightness flag
    // keep their values.
    if (const auto* mask = dynamic_cast<const TLayerMaskEffectRenderer*>(other)) {
        FMaskLayerId = mask->FMaskLayerId;
        FUseBrightnessAsOpacity = mask->FUseBrightnessAsOpacity;
    }
}

TProjectLayer* TLayerMaskEffectRenderer::getMaskLayer() const
{
    if (FLayerProject == nullptr || FMaskLayerId.isEmpty())
        return nullptr;
    return FLayerProject->layerStack()->getLayerById(FMaskLayerId);
}

std::vector<const TProjectLayer*> TLayerMaskEffectRenderer::getConnectedLayersUsableThoughInvisible() const
{
    if (const TProjectLayer* mask = getMaskLayer())
        return {mask};
    return {};
}

void TLayerMaskEffectRenderer::applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                           const TRectangle& areaInProject, int32_t frameIndex, bool)
{
    const TProjectLayer* maskLayer = getMaskLayer();
    // Without a usable mask the bitmap stays as drawn, so the layer appears unmasked rather than
    // hidden.
    if (destX >= destBitmap.getWidth() || destY >= destBitmap.getHeight() || maskLayer == nullptr
        || !maskLayer->hasFrames() || FLayer == nullptr || !FLayer->hasFrames() || areaInProject.isEmpty())
        return;
    TByteArray8 maskValues{};
    const TFrame* maskFrame = nullptr;
    // The effect's own layer decides which plane of the mask layer is read. If it has an alpha
    // plane but the mask layer yields no alpha frame, nothing is masked, even when the mask layer
    // has colours.
    if (FLayer->framePlanes()->contains(fctAlpha)) {
        maskFrame = maskLayer->framePlanes()->getFrame(fctAlpha, frameIndex);
        if (maskFrame != nullptr)
            maskValues = AlphaLevelsOf(*maskFrame);
    } else {
        maskFrame = maskLayer->framePlanes()->getFrame(fctIndexedColor, frameIndex);
        if (maskFrame != nullptr) {
            if (FUseBrightnessAsOpacity) {
                TColorTable table;
                table.setPalette(*maskFrame->getRgbTablePtr());
                maskValues = table.getBrightnessValues();
            } else {
                // Every index passes full alpha here, so the transparent colour zeroed below
                // becomes the only one that hides.
                maskValues.fill(255);
            }
            // The range check protects the 256-entry table; with a value such as -1 no index is
            // zeroed.
            const int32_t transparent = maskLayer->transparentColor();
            if (transparent >= 0 && transparent <= 255)
                maskValues[size_t(transparent)] = 0;
        }
    }
    if (maskFrame == nullptr)
        return;
    std::vector<TPixel> row(size_t(areaInProject.width));
    std::vector<uint8_t> maskRow(size_t(areaInProject.width));
    for (int32_t r = 0; r < areaInProject.height; ++r) {
        const int32_t y = areaInProject.top + r;
        // Outside the mask frame the mask reads as index 0.
        std::fill(maskRow.begin(), maskRow.end(), uint8_t{0});
        // Rows off the mask frame get the limit of index 0. With transparent colour 0 they vanish;
        // with transparent colour 5 and brightness off they keep their alpha.
        if (y >= 0 && y < maskFrame->height())
            for (int32_t x = 0; x < areaInProject.width; ++x)
                maskRow[size_t(x)] = maskFrame->getPixel(areaInProject.left + x, y);
        std::fill(row.begin(), row.end(), TPixel::fromDword(0));
        destBitmap.getPixels(destX, destY + r, areaInProject.width, row.data());
        for (int32_t x = 0; x < areaInProject.width; ++x) {
            const uint8_t limit = maskValues[maskRow[size_t(x)]];
            // The smaller value wins and nothing is multiplied: under a limit of 128, alpha 200
            // becomes 128 and alpha 90 stays 90. Applying the same mask twice therefore changes
            // nothing more. The colour channels are left alone.
            if (row[size_t(x)].alpha > limit)
                row[size_t(x)].alpha = limit;
        }
        destBitmap.setPixels(destX, destY + r, areaInProject.width, row.data());
    }
}
