/*
 * Draws a layer's silhouette in a single colour at an offset, and saves, loads and copies the
 * settings for it. applyEffect works backwards: for each destination row it finds the source row
 * that casts the shadow, keeps just the alpha of its pixels and combines the coloured result with
 * the destination. getRequiredArea moves its area by the same offset, so the two must change
 * together.
 */
#include "model/render/drop_shadow_effect_renderer.h"

#include <algorithm>
#include <vector>

#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/render/layer_effect_stack.h"

using namespace EffectOptions;

TDropShadowEffectRenderer::TDropShadowEffectRenderer(TProjectLayer* layer, TProject* project)
    : TLayerEffectRenderer(layer, project)
{
    // Inherited fields can't be named in this constructor's initialiser list, so their values are
    // set once the base is built.
    FTopLevel = false;
    FRenderOnFlatten = true;
    FSkipLayerRendering = false;
}

QString TDropShadowEffectRenderer::getTypeIdentifier() const
{
    return TLayerEffectStack::DropShadowEffectId;
}

QString TDropShadowEffectRenderer::getCaption() const
{
    return GetText(QStringLiteral("STRING_CONST.layers.effectRenderer.caption.dropShadowEffectRenderer"));
}

void TDropShadowEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    TLayerEffectRenderer::writeSerializedOptions(optionList, baseKey);
    // The name is appended directly, so baseKey must bring its own separator.
    // readSerializedOptions has to use the same keys.
    optionList.putValue(baseKey + QStringLiteral("displayOffset.x"), integerText(FDisplayOffset.x));
    optionList.putValue(baseKey + QStringLiteral("displayOffset.y"), integerText(FDisplayOffset.y));
    optionList.putValue(baseKey + QStringLiteral("opacity"), integerText(FOpacity));
    optionList.putValue(baseKey + QStringLiteral("color"), colorText(FColor));
}

void TDropShadowEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    TLayerEffectRenderer::readSerializedOptions(optionList, baseKey);
    // Text that is no 32-bit number gives 0 here, not the 2 a new renderer starts with.
    FDisplayOffset.x = readInteger(optionList, baseKey + QStringLiteral("displayOffset.x"), 0);
    FDisplayOffset.y = readInteger(optionList, baseKey + QStringLiteral("displayOffset.y"), 0);
    // Opacity is a percentage; anything outside 0..100 reads as the default.
    const int32_t opacity = readInteger(optionList, baseKey + QStringLiteral("opacity"), 100);
    FOpacity = opacity >= 0 && opacity <= 100 ? opacity : 100;
    FColor = readColor(optionList, baseKey + QStringLiteral("color"), 0) & 0x00FFFFFFu;
}

void TDropShadowEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    TLayerEffectRenderer::assignSettings(other);
    // A renderer of another type passes on no shadow settings; just the base class's part is
    // copied.
    if (const auto* shadow = dynamic_cast<const TDropShadowEffectRenderer*>(other)) {
        FDisplayOffset = shadow->FDisplayOffset;
        FOpacity = shadow->FOpacity;
        FColor = shadow->FColor;
    }
}

TRectangle TDropShadowEffectRenderer::getRequiredArea(const TRectangle& baseArea) const
{
    TRectangle area = baseArea;
    area.move(FDisplayOffset.x, FDisplayOffset.y);
    return area;
}

void TDropShadowEffectRenderer::applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                            const TRectangle& areaInProject, int32_t frameIndex, bool)
{
    if (destX >= destBitmap.getWidth() || destY >= destBitmap.getHeight() || FLayer == nullptr
        || !FLayer->hasFrames() || areaInProject.isEmpty())
        return;
    TFramePlanes& planes = *FLayer->framePlanes();
    // Both planes are requested because the silhouette is taken from the alpha of the composed
    // pixels.
    const std::unique_ptr<TBaseBitmap> source = TFramePlanesCompositing(planes).createBitmapAdapter(
        frameIndex, FLayer->transparentColor(), TPlaneTypeSet{fctIndexedColor, fctAlpha}, nullptr, nullptr);
    if (source == nullptr)
        return;
    // Source pixels are read within the project's size, or within the planes' size when there is
    // no project.
    const int32_t width = FLayerProject != nullptr ? FLayerProject->getWidth() : planes.width();
    const int32_t height = FLayerProject != nullptr ? FLayerProject->getHeight() : planes.height();
    // From percent to 0..255, rounded down: 50 becomes 127.
    const int32_t opacity = FOpacity * 255 / 100;
    const uint32_t color = FColor & 0x00FFFFFFu;
    std::vector<TPixel> sourceRow(size_t(areaInProject.width));
    std::vector<TPixel> shadowRow(size_t(areaInProject.width));
    for (int32_t r = 0; r < areaInProject.height; ++r) {
        // The offset is subtracted because this goes from shadow to source: with an offset of 2,
        // shadow row 10 comes from layer row 8. The offset can be any 32-bit value, so 64 bits
        // avoid an overflow.
        const int64_t sy = int64_t(areaInProject.top) + r - FDisplayOffset.y;
        if (sy < 0 || sy >= height)
            continue;
        const int64_t sx = int64_t(areaInProject.left) - FDisplayOffset.x;
        if (sx >= width)
            continue;
        // Source columns sx .. sx + width - 1 of the area, those inside the project.
        const int64_t first = std::max<int64_t>(sx, 0);
        // For an area at left 0, 10 wide, with an offset of 2, sx is -2, first is 0 and end is 8
        // in a wide enough project. Source column 0 then lands in shadowRow[2].
        const int64_t end = std::min<int64_t>(sx + areaInProject.width, width);
        // The buffer is reused and transparent columns are skipped below, so the previous row's
        // shadow would show through without this.
        std::fill(shadowRow.begin(), shadowRow.end(), TPixel::fromDword(0));
        if (end > first) {
            source->getPixels(int32_t(first), int32_t(sy), int32_t(end - first), sourceRow.data());
            for (int64_t column = first; column < end; ++column) {
                const uint32_t alpha = sourceRow[size_t(column - first)].alpha;
                // The source alpha is kept, so soft edges stay soft. Alpha 0x80 with colour
                // 0x808080 gives 0x80808080.
                if (alpha != 0)
                    shadowRow[size_t(column - sx)].data = alpha << 24 | color;
            }
        }
        destBitmap.combinePixels(destX, destY + r, areaInProject.width, shadowRow.data(), opacity);
    }
}
