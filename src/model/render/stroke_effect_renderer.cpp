/*
 * Finds where a layer's opaque pixels meet its see-through ones, puts a round stamp at each such
 * edge pixel and blends the result into a destination bitmap. applyEffect asks getRequiredArea
 * which part of the layer can influence the wanted area, copies that part, looks for edges in the
 * untouched source frames and stamps into the copy. currentStamp supplies the brush shape and
 * keeps it for later calls, guarded by a lock. The settings are read without that lock, so they
 * must not change while an effect is being drawn.
 */
#include "model/render/stroke_effect_renderer.h"

#include <algorithm>
#include <cstdlib>

#include "base/boolean_map.h"
#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_row_source.h"

using namespace EffectOptions;

TStrokeEffectRenderer::TStrokeEffectRenderer(TProjectLayer* layer, TProject* project)
    : TLayerEffectRenderer(layer, project)
{
    FTopLevel = true;
    FRenderOnFlatten = true;
    FSkipLayerRendering = false;
}

TStrokeEffectRenderer::~TStrokeEffectRenderer() = default;

QString TStrokeEffectRenderer::getTypeIdentifier() const
{
    return TLayerEffectStack::StrokeEffectId;
}

QString TStrokeEffectRenderer::getCaption() const
{
    return GetText(QStringLiteral("STRING_CONST.layers.effectRenderer.caption.strokeEffectRenderer"));
}

void TStrokeEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    TLayerEffectRenderer::writeSerializedOptions(optionList, baseKey);
    // readSerializedOptions looks up exactly these names, odd spelling included, and a key it
    // cannot find reads as its default. The "size" key must stay among them, as its presence is
    // what makes the reader accept the rest.
    optionList.putValue(baseKey + QStringLiteral("size"), integerText(FSize));
    optionList.putValue(baseKey + QStringLiteral("color"), integerText(FColor));
    optionList.putValue(baseKey + QStringLiteral("alphaTreshold"), integerText(FAlphaTreshold));
    optionList.putValue(baseKey + QStringLiteral("offsetX"), integerText(FOffsetX));
    optionList.putValue(baseKey + QStringLiteral("offsetY"), integerText(FOffsetY));
    optionList.putValue(baseKey + QStringLiteral("mode"), integerText(FMode));
}

void TStrokeEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    if (!optionList.contains(baseKey + QStringLiteral("size")))
        return;
    TLayerEffectRenderer::readSerializedOptions(optionList, baseKey);
    // Sizes, colours and offsets outside what the settings offer read as the defaults.
    auto readRange = [&](const char* name, int32_t defaultValue, int32_t low, int32_t high) {
        const int32_t value = readInteger(optionList, baseKey + QLatin1String(name), defaultValue);
        // A value out of range is replaced, not clamped: a stored offset of 40000 reads as 0, not
        // as 32000, and a size of 0 reads as 1.
        return value >= low && value <= high ? value : defaultValue;
    };
    FSize = readRange("size", 1, 1, TBitmapBrush::MaxBrushSize);
    FColor = readRange("color", 0, 0, 255);
    FAlphaTreshold = readRange("alphaTreshold", 255, 0, 255);
    FOffsetX = readRange("offsetX", 0, -32000, 32000);
    FOffsetY = readRange("offsetY", 0, -32000, 32000);
    FMode = readRange("mode", 0, 0, 1) == 1 ? smBorder : smOutline;
}

void TStrokeEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    TLayerEffectRenderer::assignSettings(other);
    // A renderer of another type hands over only the base settings. The stamp is not copied;
    // currentStamp notices a changed size by itself.
    if (const auto* stroke = dynamic_cast<const TStrokeEffectRenderer*>(other)) {
        FSize = stroke->FSize;
        FColor = stroke->FColor;
        FAlphaTreshold = stroke->FAlphaTreshold;
        FOffsetX = stroke->FOffsetX;
        FOffsetY = stroke->FOffsetY;
        FMode = stroke->FMode;
    }
}

bool TStrokeEffectRenderer::frameSizeExceedsLimit() const
{
    if (FLayer == nullptr || !FLayer->hasFrames())
        return false;
    // The product is taken in 64 bits because two large 32-bit sides could overflow. A layer of
    // 2048 x 2048 pixels is exactly at the limit and still gets its stroke.
    return int64_t(FLayer->framePlanes()->width()) * FLayer->framePlanes()->height() > MaxPixelCount;
}

TRectangle TStrokeEffectRenderer::getRequiredArea(const TRectangle& baseArea) const
{
    if (baseArea.isEmpty() || FLayer == nullptr || !FLayer->hasFrames())
        return baseArea;
    const int64_t size = std::max(FSize, 1);
    // An edge pixel outside the base area still counts when its stamp reaches into it, so the area
    // grows on both sides whatever the sign of the offset. With size 3 and offset 5 the growth is
    // 6 + 10 = 16: columns 10 to 29 of a layer 100 wide become columns 0 to 45.
    const int64_t growX = 2 * size + 2 * std::abs(int64_t(FOffsetX));
    const int64_t growY = 2 * size + 2 * std::abs(int64_t(FOffsetY));
    const TRectangle layerArea = FLayer->framePlanes()->getSizeAsRectangle();
    const int64_t left = std::max<int64_t>(baseArea.left - growX, layerArea.left);
    const int64_t top = std::max<int64_t>(baseArea.top - growY, layerArea.top);
    const int64_t right = std::min<int64_t>(int64_t(baseArea.left) + baseArea.width + growX, layerArea.width);
    const int64_t bottom = std::min<int64_t>(int64_t(baseArea.top) + baseArea.height + growY, layerArea.height);
    if (right <= left || bottom <= top)
        return TRectangle::fromValues(0, 0, 0, 0);
    return TRectangle::fromValues(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

// Callers get a shared pointer, so a stamp in use stays alive when another call replaces the kept
// one for a new size. A failure is not remembered, and the next call builds the brush again.
std::shared_ptr<const TStrokeEffectRenderer::TStamp> TStrokeEffectRenderer::currentStamp() const
{
    const int32_t size = std::clamp(FSize, 1, TBitmapBrush::MaxBrushSize);
    // The lock is held while the brush is built, so stripes that start together wait for one stamp
    // instead of each making their own.
    std::lock_guard lock(FStampLock);
    if (FStamp != nullptr && FStamp->size == size)
        return FStamp;
    // The round brush of that size, in one colour: only its shape is used.
    TBitmapBrush brush;
    if (!brush.createCircle(size, size))
        return nullptr;
    TBooleanMap painted;
    brush.getFrameTransparency(painted, 1);
    if (painted.getWidth() != size || painted.getHeight() != size)
        return nullptr;
    auto stamp = std::make_shared<TStamp>();
    stamp->size = size;
    // The pixel in column x of row y lies at y * size + x, without padding; stampAt relies on
    // this.
    stamp->painted.resize(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y)
        painted.getAsBytes(0, y, size, stamp->painted.data() + size_t(y) * size_t(size));
    FStamp = std::move(stamp);
    return FStamp;
}

void TStrokeEffectRenderer::applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                        const TRectangle& areaInProject, int32_t frameIndex, bool useLayerOpacity)
{
    if (FLayer == nullptr || !FLayer->hasFrames() || frameSizeExceedsLimit() || FLayer->transparentColor() == -1
        || areaInProject.isEmpty())
        return;
    TFramePlanes& planes = *FLayer->framePlanes();
    const TFrame* colors = planes.getFrame(fctIndexedColor, frameIndex);
    const TFrame* alpha = planes.getFrame(fctAlpha, frameIndex);
    const std::shared_ptr<const TStamp> stamp = currentStamp();
    if (colors == nullptr || stamp == nullptr)
        return;
    const TRectangle required = getRequiredArea(areaInProject);
    if (required.isEmpty())
        return;

    // This call's own scratch copy of the required area; when it cannot be
    // had, nothing is drawn and the next call tries again.
    TFrame scratchColors;
    TFrame scratchAlpha;
    if (!scratchColors.resize(required.width, required.height)
        || (alpha != nullptr && !scratchAlpha.resize(required.width, required.height)))
        return;
    // From here on a layer pixel (x, y) lies at (x - required.left, y - required.top) in the
    // scratch frames.
    colors->copyTo(&scratchColors, required, 0, 0);
    scratchColors.setPalette(*colors->getRgbTablePtr(), fpsOverrideBackup);
    TByteArray8 levels{};
    uint8_t opaqueAlpha = 255;
    if (alpha != nullptr) {
        alpha->copyTo(&scratchAlpha, required, 0, 0);
        scratchAlpha.setPalette(*alpha->getRgbTablePtr(), fpsOverrideBackup);
        levels = AlphaLevelsOf(*alpha);
        // Alpha frames hold indices into a table of levels, so full opacity is the index with the
        // highest level, not necessarily 255. Among equal levels the lowest index wins.
        opaqueAlpha = uint8_t(std::max_element(levels.begin(), levels.end()) - levels.begin());
    }

    // The transparency test of a pixel value and the candidates of the mode.
    const TFrame& tested = alpha != nullptr ? *alpha : *colors;
    const int32_t transparentColor = FLayer->transparentColor();
    auto transparent = [&](uint8_t value) {
        // With alpha, a pixel is see-through when its level is below the threshold: at 255
        // everything short of full opacity is, at 0 nothing is and no edge is found. Without
        // alpha, only the transparent colour index counts.
        return alpha != nullptr ? int32_t(levels[value]) < FAlphaTreshold : int32_t(value) == transparentColor;
    };
    const bool border = FMode == smBorder;
    const int32_t frameWidth = tested.width();
    const int32_t frameHeight = tested.height();
    const int32_t size = stamp->size;
    const uint8_t strokeColor = uint8_t(std::clamp(FColor, 0, 255));

    auto stampAt = [&](int32_t left, int32_t top) {
        for (int32_t sy = 0; sy < size; ++sy) {
            // Rows and columns that fall outside the scratch copy are skipped, since a stamp near
            // its rim may stick out on any side.
            const int32_t y = top + sy - required.top;
            if (y < 0 || y >= required.height)
                continue;
            const uint8_t* painted = stamp->painted.data() + size_t(sy) * size_t(size);
            for (int32_t sx = 0; sx < size; ++sx) {
                const int32_t x = left + sx - required.left;
                if (painted[sx] == 0 || x < 0 || x >= required.width)
                    continue;
                scratchColors.setPixel(x, y, strokeColor);
                if (alpha != nullptr)
                    scratchAlpha.setPixel(x, y, opaqueAlpha);
            }
        }
    };

    const size_t rowBytes = static_cast<size_t>(frameWidth);
    // A window of three whole source rows. They are read from the layer and not from the scratch
    // copy, otherwise stamps already drawn would count as opaque pixels and grow edges of their
    // own.
    std::vector<uint8_t> previous(rowBytes), current(rowBytes), next(rowBytes);
    // The first row is tested without the row above it. Either that is the layer's top row, or the
    // growth keeps its stamps away from the wanted area: with size 3 and offset 5 it lies 16 rows
    // above, and its stamp ends 10 rows above.
    bool hasPrevious = false;
    const int32_t lastRow = std::min(required.top + required.height, frameHeight) - 1;
    for (int32_t y = required.top; y <= lastRow; ++y) {
        if (y == required.top)
            tested.getPixels(0, y, current.data(), frameWidth);
        const bool hasNext = y < frameHeight - 1;
        if (hasNext)
            tested.getPixels(0, y + 1, next.data(), frameWidth);
        const int32_t lastColumn = std::min(required.left + required.width, frameWidth) - 1;
        for (int32_t x = required.left; x <= lastColumn; ++x) {
            // Outline mode looks at see-through pixels with an opaque neighbour, border mode at
            // opaque pixels with a see-through one. Comparing with the mode flag serves both: the
            // pixel itself must differ from it and a neighbour must equal it.
            if (transparent(current[size_t(x)]) == border)
                continue;
            auto counts = [&](uint8_t neighbour) { return transparent(neighbour) == border; };
            // Only the four direct neighbours count, not the diagonal ones. Beyond the layer's rim
            // there is no neighbour, so an opaque pixel in column 0 is not an edge for that reason
            // alone.
            const bool edge = (x > 0 && counts(current[size_t(x - 1)]))
                              || (x < frameWidth - 1 && counts(current[size_t(x + 1)]))
                              || (hasPrevious && counts(previous[size_t(x)])) || (hasNext && counts(next[size_t(x)]));
            // Half the size is subtracted to centre the stamp: size 3 covers x - 1 to x + 1, size
            // 4 covers x - 2 to x + 1, before the offset is added.
            if (edge)
                stampAt(x - size / 2 + FOffsetX, y - size / 2 + FOffsetY);
        }
        // The order of the swaps matters: the current row becomes the previous one, then the row
        // read ahead becomes the current one. The buffer left in next is overwritten in the next
        // round.
        previous.swap(current);
        current.swap(next);
        hasPrevious = true;
    }

    // The layer's pixels with the stamps, blended as one.
    const TLayerRowSource source = alpha != nullptr
                                       ? TLayerRowSource::withAlpha(scratchColors, scratchAlpha, *colors->getRgbTablePtr())
                                       : TLayerRowSource::simple(scratchColors, *colors->getRgbTablePtr(), transparentColor);
    // Layer opacity is a percentage, while the blending takes 0 to 255: 50 gives 127.
    const int32_t opacity = useLayerOpacity ? FLayer->opacity * 255 / 100 : 255;
    TRectangle inScratch = areaInProject;
    inScratch.move(-required.left, -required.top);
    source.combineInto(destBitmap, inScratch, destX, destY, opacity);
}
