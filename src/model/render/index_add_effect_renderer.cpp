/*
 * Recolours the layer below by combining its palette indexes with those of the own layer and
 * writing the resulting palette colours into the destination. For each area applyEffect finds the
 * lower layer with getLayerBelow, settles one palette with choosePalette and then runs
 * combineIndexes for every pixel visible in both layers. The palette from a file is loaded on
 * first need and shared, with its error text, under FPaletteLock.
 */
#include "model/render/index_add_effect_renderer.h"

#include <algorithm>
#include <vector>

#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/render_services.h"

using namespace EffectOptions;

TIndexAddEffectRenderer::TIndexAddEffectRenderer(TProjectLayer* layer, TProject* project)
    : TLayerEffectRenderer(layer, project)
{
    FTopLevel = true;
    FSkipLayerRendering = true;
    FRenderOnFlatten = true;
}

QString TIndexAddEffectRenderer::getTypeIdentifier() const
{
    return TLayerEffectStack::IndexAddEffectId;
}

QString TIndexAddEffectRenderer::getCaption() const
{
    return GetText(QStringLiteral("STRING_CONST.layers.effectRenderer.caption.indexAddEffectRenderer"));
}

void TIndexAddEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    TLayerEffectRenderer::writeSerializedOptions(optionList, baseKey);
    optionList.putValue(baseKey + QStringLiteral("grouping"), booleanText(FGrouping));
    optionList.putValue(baseKey + QStringLiteral("groupSize"), integerText(FGroupSize));
    optionList.putValue(baseKey + QStringLiteral("groupStart"), integerText(FGroupStart));
    optionList.putValue(baseKey + QStringLiteral("replacePalette"), booleanText(FReplacePalette));
    optionList.putValue(baseKey + QStringLiteral("addIndices"), booleanText(FAddIndices));
    optionList.putValue(baseKey + QStringLiteral("paletteFileName"), FPaletteFileName);
    optionList.putValue(baseKey + QStringLiteral("usePaletteFile"), booleanText(FUsePaletteFile));
}

void TIndexAddEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    TLayerEffectRenderer::readSerializedOptions(optionList, baseKey);
    // Missing keys keep the current setting, except for the palette file name, which becomes
    // empty.
    FGrouping = readBoolean(optionList, baseKey + QStringLiteral("grouping"), FGrouping);
    // Group size and start index a palette: values outside 0..255 keep the current ones.
    const int32_t groupSize = readInteger(optionList, baseKey + QStringLiteral("groupSize"), FGroupSize);
    // 0 to 256 are accepted, and both ends mean the same, since combineIndexes treats 0 as 256. A
    // value such as 300 leaves the size unchanged.
    FGroupSize = groupSize >= 0 && groupSize <= 256 ? groupSize : FGroupSize;
    const int32_t groupStart = readInteger(optionList, baseKey + QStringLiteral("groupStart"), FGroupStart);
    FGroupStart = groupStart >= 0 && groupStart <= 255 ? groupStart : FGroupStart;
    FReplacePalette = readBoolean(optionList, baseKey + QStringLiteral("replacePalette"), FReplacePalette);
    FAddIndices = readBoolean(optionList, baseKey + QStringLiteral("addIndices"), FAddIndices);
    FPaletteFileName = readString(optionList, baseKey + QStringLiteral("paletteFileName"));
    FUsePaletteFile = readBoolean(optionList, baseKey + QStringLiteral("usePaletteFile"), FUsePaletteFile);
}

void TIndexAddEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    TLayerEffectRenderer::assignSettings(other);
    // An effect of another type gives null here and hands over only the base settings.
    if (const auto* indexAdd = dynamic_cast<const TIndexAddEffectRenderer*>(other)) {
        FGrouping = indexAdd->FGrouping;
        FGroupSize = indexAdd->FGroupSize;
        FGroupStart = indexAdd->FGroupStart;
        FReplacePalette = indexAdd->FReplacePalette;
        FAddIndices = indexAdd->FAddIndices;
        FPaletteFileName = indexAdd->FPaletteFileName;
        FUsePaletteFile = indexAdd->FUsePaletteFile;
    }
}

QString TIndexAddEffectRenderer::error() const
{
    // loadPaletteFile may rewrite the text during a rendering, so the copy to return is made while
    // the lock is held.
    std::lock_guard lock(FPaletteLock);
    return FError;
}

// Reads the palette at most once unless forced. The result is told through FError: choosePalette
// uses FPalette only while that text is empty.
void TIndexAddEffectRenderer::loadPaletteFile(bool force)
{
    std::lock_guard lock(FPaletteLock);
    if (!FUsePaletteFile || (FPaletteLoaded && !force))
        return;
    // Set before the attempt, so that a file that cannot be read is not tried again for every
    // rendered area.
    FPaletteLoaded = true;
    FError.clear();
    if (FPaletteFileName.isEmpty())
        return;
    const IPaletteFiles* files = PaletteFiles();
    if (files == nullptr) {
        FError = QStringLiteral("No palette file formats");
        return;
    }
    // Loaded into a local table first, so a failed attempt leaves FPalette as it was.
    TRGBTable8 palette{};
    if (files->loadPalette(FPaletteFileName, palette, FError))
        FPalette = palette;
    else if (FError.isEmpty())
        FError = FPaletteFileName;
}

// Hidden layers are not in the list, so the layer below is the next visible one. The lowest layer
// has none and gives null.
TProjectLayer* TIndexAddEffectRenderer::getLayerBelow() const
{
    if (FLayerProject == nullptr)
        return nullptr;
    const TProjectLayerList layers = FLayerProject->layerStack()->getLayers(
        flsVisible, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    const auto own = std::find(layers.begin(), layers.end(), FLayer);
    // An own layer that is not in the list, for instance because it is hidden, works on the first
    // layer of the list instead.
    if (own == layers.end())
        return layers.empty() ? nullptr : layers.front();
    const auto below = std::next(own);
    return below == layers.end() ? nullptr : *below;
}

// Without grouping the indexes are added and wrapped: 200 and 100 give 300 % 256 = 44. With
// grouping the lower pixel gives the place within a group and the own pixel chooses the group. For
// size 16, start 16, lower 20 and own 50, a is 4 and c is 34, so the result is 16 + 4 + 32 = 52.
int32_t TIndexAddEffectRenderer::combineIndexes(int32_t lowerIndex, int32_t ownIndex) const
{
    if (!FAddIndices)
        return lowerIndex;
    if (!FGrouping)
        return (lowerIndex + ownIndex) % 256;
    const int32_t size = FGroupSize == 0 ? 256 : FGroupSize;
    const int32_t start = FGroupStart;
    // Lower indexes before the start count as the first place of a group.
    const int32_t a = std::max(lowerIndex - start, 0);
    const int32_t c = ownIndex - start;
    // c - c rem size: the own pixel's group, the remainder truncated toward zero.
    const int32_t index = start + a % size + (c - c % size);
    // The sum can pass the end of the table: size 100, start 0, lower 99 and own 255 give 99 + 200
    // = 299, which wraps to 43.
    return ((index % 256) + 256) % 256;
}

TRGBTable8 TIndexAddEffectRenderer::choosePalette(const TRGBTable8& ownPalette, const TRGBTable8& lowerPalette)
{
    if (!FReplacePalette)
        return lowerPalette;
    if (FUsePaletteFile && !FPaletteFileName.isEmpty()) {
        // loadPaletteFile takes FPaletteLock itself, so the lock below is taken only after it has
        // returned.
        loadPaletteFile(false);
        std::lock_guard lock(FPaletteLock);
        if (FError.isEmpty())
            return FPalette;
    }
    // Also the fallback when the palette file could not be loaded, so a wrong file name does not
    // stop the effect.
    return ownPalette;
}

void TIndexAddEffectRenderer::applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                          const TRectangle& areaInProject, int32_t frameIndex, bool)
{
    if (destX >= destBitmap.getWidth() || destY >= destBitmap.getHeight() || areaInProject.isEmpty())
        return;
    const TProjectLayer* lower = getLayerBelow();
    // Both layers need frames of their own, as pixels are read from the frame planes and not from
    // a rendered picture.
    if (lower == nullptr || FLayer == nullptr || !FLayer->hasFrames() || !lower->hasFrames())
        return;
    const TFrame* own = FLayer->framePlanes()->getFrame(fctIndexedColor, frameIndex);
    const TFrame* below = lower->framePlanes()->getFrame(fctIndexedColor, frameIndex);
    if (own == nullptr || below == nullptr)
        return;
    // Chosen once per call and held as a copy, so the pixel loop needs no lock.
    const TRGBTable8 palette = choosePalette(*own->getRgbTablePtr(), *below->getRgbTablePtr());

    // Which pixels are visible: alpha levels on an alpha layer, else the transparent colours.
    const bool alpha = FLayer->framePlanes()->contains(fctAlpha);
    const TFrame* ownTest = alpha ? FLayer->framePlanes()->getFrame(fctAlpha, frameIndex) : own;
    // The own layer decides the kind of test for both. If it has an alpha plane and the lower
    // layer has no alpha frame here, nothing is drawn.
    const TFrame* belowTest = alpha ? lower->framePlanes()->getFrame(fctAlpha, frameIndex) : below;
    if (ownTest == nullptr || belowTest == nullptr)
        return;
    const int32_t ownTransparent = alpha ? 0 : FLayer->transparentColor();
    const int32_t belowTransparent = alpha ? 0 : lower->transparentColor();
    const TByteArray8 ownLevels = alpha ? AlphaLevelsOf(*ownTest) : TByteArray8{};
    const TByteArray8 belowLevels = alpha ? AlphaLevelsOf(*belowTest) : TByteArray8{};
    // An alpha pixel is an index into the levels and is visible when its level is not 0. Without
    // alpha a pixel is visible unless it has the layer's transparent colour index.
    auto visible = [alpha](const TByteArray8& levels, uint8_t value, int32_t transparent) {
        return alpha ? levels[value] != 0 : int32_t(value) != transparent;
    };

    const int32_t width = areaInProject.width;
    std::vector<TPixel> row(static_cast<size_t>(width));
    for (int32_t r = 0; r < areaInProject.height; ++r) {
        const int32_t y = areaInProject.top + r;
        // The row is read first because setPixels writes it back whole; pixels skipped below keep
        // their old colour that way.
        destBitmap.getPixels(destX, destY + r, width, row.data());
        bool changed = false;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t px = areaInProject.left + x;
            // The area may reach outside either frame. Such pixels are skipped, since both frames
            // are read at the same position.
            if (px < 0 || y < 0 || px >= own->width() || y >= own->height() || px >= below->width()
                || y >= below->height())
                continue;
            if (!visible(ownLevels, ownTest->getPixel(px, y), ownTransparent)
                || !visible(belowLevels, belowTest->getPixel(px, y), belowTransparent))
                continue;
            const int32_t index = combineIndexes(below->getPixel(px, y), own->getPixel(px, y));
            const TRGBTableEntry& entry = palette[size_t(index)];
            // The lower pixel's opacity, read through the own layer's alpha levels.
            const uint32_t opacity = alpha ? ownLevels[belowTest->getPixel(px, y)] : 255u;
            // The pixel is replaced, not blended. Opacity 255 with red 16, green 32 and blue 48
            // packs to 0xFF102030.
            row[size_t(x)].data = opacity << 24 | uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
            changed = true;
        }
        // A row without a single visible pair is not written back.
        if (changed)
            destBitmap.setPixels(destX, destY + r, width, row.data());
    }
}
