/*
 * Merges a list of layers into one picture by one of two routes. The colour route draws the layers
 * with their opacity, blend modes and effects into a bitmap, which can then be mapped back to a
 * given palette or have its colours counted. The index route copies palette indexes straight into
 * a destination layer and mixes no colours, so it suits only layers that pass a check of palettes,
 * opacity, blend modes and effects. Both walk the list from the last layer to the first, so the
 * first one ends up on top.
 */
#include "model/render/layer_flattener.h"

#include <algorithm>
#include <cstdlib>

#include "base/memory.h"
#include "core/progress.h"
#include "model/color/color_blend.h"
#include "model/color/color_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"

namespace
{

int32_t FlattenerProgressId()
{
    // The id is requested once, on first use, and then shared by every flattener; the language
    // makes this initialisation safe between threads.
    static const int32_t id = CreateProgressId();
    return id;
}

// Packs the colour with a zero alpha byte: red 255, green 128, blue 0 gives 0x00FF8000. Callers
// that need an opaque pixel add the alpha themselves.
uint32_t EntryAsPixel(const TRGBTableEntry& entry)
{
    return uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
}

const TColorBlend* BlendModeOf(const TProjectLayer& layer)
{
    const TColorBlendManager* manager = GetColorBlendManager();
    // Null stands for normal blending, so a layer without a mode and a program without a manager
    // are both drawn normally.
    return manager != nullptr && layer.hasBlendMode() ? manager->getTrueColorBlendMode(layer.blendModeId()) : nullptr;
}

// Puts the caller's blend mode back however the merge ends.
class TBlendModeKeeper
{
public:
    explicit TBlendModeKeeper(TBaseBitmap& bitmap) : FBitmap(bitmap), FSaved(bitmap.blendMode()) {}
    ~TBlendModeKeeper() { FBitmap.setBlendMode(FSaved); }
    TBlendModeKeeper(const TBlendModeKeeper&) = delete;
    TBlendModeKeeper& operator=(const TBlendModeKeeper&) = delete;

private:
    TBaseBitmap& FBitmap;
    const TColorBlend* FSaved;
};

} // namespace

TLayerFlattener::TLayerFlattener(TProject* project, std::vector<TProjectLayer*> layers)
    : areaLimit(project->getSizeAsRectangle(false)), FProject(project), FLayers(std::move(layers))
{
}

bool TLayerFlattener::isListed(const TProjectLayer* layer) const
{
    return std::find(FLayers.begin(), FLayers.end(), layer) != FLayers.end();
}

int32_t TLayerFlattener::calculateEffectiveLayerOpacity(const TProjectLayer& layer, int32_t maxValue) const
{
    // Opacities are percentages and multiply up the tree: a layer at 50 in a listed group at 50,
    // with maxValue 255, gives 0.25 * 255 = 63.75, cut to 63. The climb ends at the first group
    // that is not listed, even if one above it is.
    double value = layer.opacity / 100.0;
    // Only ancestors that are merged too take part; every one is met once.
    std::vector<const TProjectLayer*> met{&layer};
    for (const TProjectLayer* parent = layer.getParent(); parent != nullptr && isListed(parent);
         parent = parent->getParent()) {
        // Ends the climb if the parent links ever form a loop.
        if (std::find(met.begin(), met.end(), parent) != met.end())
            break;
        met.push_back(parent);
        value *= parent->opacity / 100.0;
    }
    return int32_t(value * maxValue);
}

TProjectLayer* TLayerFlattener::getFirstLayerWithFrames() const
{
    const auto found = std::find_if(FLayers.begin(), FLayers.end(), [](const TProjectLayer* layer) {
        return layer->hasFrames();
    });
    return found == FLayers.end() ? nullptr : *found;
}

// Copying indexes reproduces the picture only if an index means the same colour in every layer and
// no pixel has to be mixed. Each test below rules out one reason for mixing or for differing
// colours.
bool TLayerFlattener::canFlattenWithCurrentLayerPalettes() const
{
    const TProjectLayerStack& stack = *FProject->layerStack();
    if (FProject->isAlphaEnabled() || !stack.isLayerColorPalettesEqual())
        return false;
    if (!ignoreOpacity && !TProjectLayerStack::haveAllLayersFullOpacity(FLayers))
        return false;
    if (TProjectLayerStack::haveBlendModesToFlatten(FLayers))
        return false;
    if (flattenEffects)
        for (const TProjectLayer* layer : FLayers)
            if (const TLayerEffectStack* effects = TLayerEffectStack::of(*layer);
                effects != nullptr && effects->effectsEnabledForFlattening())
                return false;
    return true;
}

// The colour under all layers: opaque when a background is asked for and set, otherwise with alpha
// 0. The second case still carries a colour, because countColors ignores alpha and counts
// uncovered pixels under it.
uint32_t TLayerFlattener::fillColor(int32_t frameIndex) const
{
    const TProjectLayerStack& stack = *FProject->layerStack();
    if (flattenToBackgroundColor && stack.backGroundMode == lbmColor)
        return (stack.backgroundColor & 0x00FFFFFFu) | 0xFF000000u;
    if (flattenToBackgroundColor && stack.backGroundMode == lbmPaletteIndex) {
        const TProjectLayer* first = stack.getFirstAnimationLayer();
        const TRGBTable8* table = first != nullptr ? first->framePlanes()->getRootRGBTablePtr() : nullptr;
        // Without an animation layer there is no palette to look in, and the background becomes
        // opaque black. The mask keeps the index inside the 256 entries.
        return 0xFF000000u | (table != nullptr ? EntryAsPixel((*table)[size_t(stack.backgroundColorIndex & 255)]) : 0);
    }
    const TProjectLayer* first = getFirstLayerWithFrames();
    if (first != nullptr && first->transparentColor() >= 0 && first->transparentColor() <= 255)
        if (const TFrame* frame = first->framePlanes()->getFrame(fctIndexedColor, frameIndex))
            return EntryAsPixel(frame->getRgbTableEntry(first->transparentColor()));
    return 0x00FFFFFFu;
}

void TLayerFlattener::flattenToBitmap(int32_t frameIndex, TBaseBitmap& destBitmap) const
{
    // Must come before the mode is reset on the next line, or the keeper would save null instead
    // of the caller's mode.
    TBlendModeKeeper keeper(destBitmap);
    destBitmap.setBlendMode(nullptr);
    destBitmap.fill(TPixel::fromDword(fillColor(frameIndex)));
    // The test comes before the decrement, so an empty list ends at once and the unsigned counter
    // is not used after passing zero.
    for (size_t i = FLayers.size(); i-- > 0;) {
        TProjectLayer& layer = *FLayers[i];
        if (!layer.hasFrames())
            continue;
        // The last listed layer is drawn without its effects unless it is alone or all effects are
        // requested. Of three layers, number 2 goes without and numbers 1 and 0 get theirs. With
        // flattenEffects off, no layer gets any.
        const bool withEffects =
            flattenEffects && (i + 1 != FLayers.size() || FLayers.size() == 1 || renderEffectsOfAllLayers);
        drawLayer(layer, frameIndex, destBitmap, withEffects);
    }
}

void TLayerFlattener::drawLayer(TProjectLayer& layer, int32_t frameIndex, TBaseBitmap& bitmap, bool withEffects) const
{
    // Every layer starts in normal mode: effects under a layer blend normally,
    // as they do in the views, whatever the layer below was drawn with.
    bitmap.setBlendMode(nullptr);
    // The pass before the pixels looks at top-level effects too, without drawing them, so an
    // effect that draws later can already hide the layer's own pixels.
    bool skip = false;
    if (withEffects)
        applyFlattenEffects(layer, frameIndex, bitmap, false, skip);
    if (!skip) {
        const TFrame* colors = layer.framePlanes()->getFrame(fctIndexedColor, frameIndex);
        const TFrame* alpha = layer.framePlanes()->getFrame(fctAlpha, frameIndex);
        if (colors != nullptr) {
            std::unique_ptr<TBaseBitmap> source;
            // With an alpha frame the transparent colour is not consulted; it decides visibility
            // only for layers without one.
            if (alpha != nullptr)
                source = std::make_unique<TIndexedBitmapAlphaTransparency>(*colors, *alpha);
            else
                source = std::make_unique<TIndexedBitmapSimpleTransparency>(*colors, layer.transparentColor());
            bitmap.setBlendMode(BlendModeOf(layer));
            const int32_t opacity = ignoreOpacity ? 255 : calculateEffectiveLayerOpacity(layer, 255);
            bitmap.combinePixels(areaLimit.left, areaLimit.top, areaLimit.width, areaLimit.height, *source,
                                 areaLimit.left, areaLimit.top, opacity);
        }
    }
    // If the layer's pixels were drawn, its blend mode is still set on the bitmap when these
    // effects start.
    if (withEffects)
        applyFlattenEffects(layer, frameIndex, bitmap, true, skip);
}

void TLayerFlattener::applyFlattenEffects(TProjectLayer& layer, int32_t frameIndex, TBaseBitmap& bitmap,
                                          bool topLevel, bool& skip) const
{
    const TLayerEffectStack* effects = TLayerEffectStack::of(layer);
    if (effects == nullptr || !layer.supportsEffects() || !effects->enableEffects())
        return;
    const std::vector<TLayerEffectRenderer*> enabled = effects->getEnabledEffectRenderers();
    // Backwards, so that the first effect of the stack is drawn last and lies on top.
    for (auto it = enabled.rbegin(); it != enabled.rend(); ++it) {
        // An effect passed over here must not set skip either, or the layer would vanish with
        // nothing drawn in its place.
        if (!renderEffectsOfAllLayers && !(*it)->renderOnFlatten())
            continue;
        if ((*it)->topLevel() == topLevel)
            (*it)->applyEffect(bitmap, 0, 0, areaLimit, frameIndex, !ignoreOpacity);
        skip = skip || (*it)->skipLayerRendering();
    }
}

// Merges by copying indexes. The destination layer is never a source; what its frame already holds
// lies beneath the others unless clearFrame wipes it first. A missing colour frame in the
// destination ends the call with nothing changed.
void TLayerFlattener::flattenToLayerPalette(int32_t sourceFrameIndex, int32_t destFrameIdx,
                                            TProjectLayer& destinationLayer, bool useDestinationLayerPalette,
                                            bool clearFrame) const
{
    if (!destinationLayer.hasFrames())
        return;
    TFrame* dest = destinationLayer.framePlanes()->getFrame(fctIndexedColor, destFrameIdx);
    if (dest == nullptr)
        return;
    // Comes before the clearing, which looks up the nearest background index in the palette the
    // frame has by then.
    const TProjectLayer* first = getFirstLayerWithFrames();
    if (!useDestinationLayerPalette && first != nullptr)
        if (const TFrame* firstFrame = first->framePlanes()->getFrame(fctIndexedColor, sourceFrameIndex))
            dest->setPalette(*firstFrame->getRgbTablePtr(), fpsOverrideBackup);
    if (clearFrame) {
        const TProjectLayerStack& stack = *FProject->layerStack();
        // Index 0 remains when neither a background nor a transparent index is available.
        int32_t index = 0;
        if (flattenToBackgroundColor) {
            if (stack.backGroundMode == lbmColor) {
                TColorTable table;
                table.setPalette(*dest->getRgbTablePtr());
                index = table.getNearestColor(stack.backgroundColor & 0x00FFFFFFu, -1);
            } else {
                index = stack.backgroundColorIndex & 255;
            }
        } else if (FProject->transparentColorIndex() != -1) {
            index = FProject->transparentColorIndex() & 255;
        }
        dest->fill(uint8_t(index));
    }
    const bool alphaEnabled = FProject->isAlphaEnabled();
    // Sized for the destination. Each copy below uses the smaller of the two widths, so a wider
    // source cannot overrun the rows.
    std::vector<uint8_t> sourceRow(size_t(dest->width()));
    std::vector<uint8_t> maskRow(size_t(dest->width()));
    for (size_t i = FLayers.size(); i-- > 0;) {
        const TProjectLayer& layer = *FLayers[i];
        if (&layer == &destinationLayer || !layer.hasFrames())
            continue;
        const TFrame* source = layer.framePlanes()->getFrame(fctIndexedColor, sourceFrameIndex);
        if (source == nullptr)
            continue;
        dest->setPalette(*source->getRgbTablePtr(), fpsOverrideBackup);
        const TFrame* alpha = alphaEnabled ? layer.framePlanes()->getFrame(fctAlpha, sourceFrameIndex) : nullptr;
        const int32_t width = std::min(source->width(), dest->width());
        const int32_t height = std::min(source->height(), dest->height());
        for (int32_t y = 0; y < height; ++y) {
            source->getPixels(0, y, sourceRow.data(), width);
            if (alpha != nullptr)
                alpha->getPixels(0, y, maskRow.data(), width);
            else if (layer.transparentColor() >= 0) {
                // The mask is made in a copy because the row itself is still needed for the
                // pixels. With transparent colour 5, the row 5 9 5 gives the mask 0 1 0, and only
                // the middle pixel is written.
                std::copy(sourceRow.begin(), sourceRow.begin() + width, maskRow.begin());
                TMemory::replace(maskRow.data(), width, uint8_t(layer.transparentColor()), 0, 1);
            }
            else
                std::fill(maskRow.begin(), maskRow.begin() + width, uint8_t{1});
            dest->setPixels(0, y, sourceRow.data(), width, maskRow.data());
        }
    }
    if (alphaEnabled)
        mergeAlphaPlanes(sourceFrameIndex, destFrameIdx, destinationLayer);
}

// Unites the alpha planes in terms of levels. The planes store indexes, so each value is
// translated to its level, combined, and translated back to the closest index the destination
// offers.
void TLayerFlattener::mergeAlphaPlanes(int32_t sourceFrameIndex, int32_t destFrameIdx,
                                       TProjectLayer& destinationLayer) const
{
    TFrame* destAlpha = destinationLayer.framePlanes()->getFrame(fctAlpha, destFrameIdx);
    if (destAlpha == nullptr)
        return;
    const TByteArray8 destLevels = AlphaLevelsOf(*destAlpha);
    // The destination index that shows each level best.
    std::array<uint8_t, 256> indexOfLevel{};
    // Worked out once so that each pixel needs only a lookup. If index 1 has level 255 and all
    // others level 0, level 100 maps to index 0 and level 200 to index 1. On a tie the lower index
    // wins.
    for (int32_t level = 0; level < 256; ++level) {
        int32_t best = 0;
        for (int32_t i = 1; i < 256; ++i)
            if (std::abs(destLevels[size_t(i)] - level) < std::abs(destLevels[size_t(best)] - level))
                best = i;
        indexOfLevel[size_t(level)] = uint8_t(best);
    }
    std::vector<uint8_t> baseRow(size_t(destAlpha->width()));
    std::vector<uint8_t> addRow(size_t(destAlpha->width()));
    for (size_t i = FLayers.size(); i-- > 0;) {
        const TProjectLayer& layer = *FLayers[i];
        if (&layer == &destinationLayer || !layer.hasFrames())
            continue;
        const TFrame* sourceAlpha = layer.framePlanes()->getFrame(fctAlpha, sourceFrameIndex);
        if (sourceAlpha == nullptr)
            continue;
        const TByteArray8 sourceLevels = AlphaLevelsOf(*sourceAlpha);
        const uint32_t opacity = ignoreOpacity ? 255u : uint32_t(calculateEffectiveLayerOpacity(layer, 255));
        const int32_t width = std::min(sourceAlpha->width(), destAlpha->width());
        const int32_t height = std::min(sourceAlpha->height(), destAlpha->height());
        for (int32_t y = 0; y < height; ++y) {
            destAlpha->getPixels(0, y, baseRow.data(), width);
            sourceAlpha->getPixels(0, y, addRow.data(), width);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t a = destLevels[baseRow[size_t(x)]];
                // Adding 127 rounds the division by 255 to nearest. A source level of 128 at
                // opacity 127 gives b = 64; with a = 128 the union is 128 + 64 - 32 = 160. A fully
                // opaque a stays at 255 whatever b is.
                const uint32_t b = (uint32_t(sourceLevels[addRow[size_t(x)]]) * opacity + 127) / 255;
                const uint32_t united = a + b - (a * b + 127) / 255;
                baseRow[size_t(x)] = indexOfLevel[std::min<uint32_t>(united, 255)];
            }
            // Written back for each layer, so the next one combines with the result so far,
            // already rounded to the levels the destination has.
            destAlpha->setPixels(0, y, baseRow.data(), width);
        }
    }
}

void TLayerFlattener::flattenToNewPalette(int32_t sourceFrameIndex, int32_t destFrameIdx,
                                          TProjectLayer& destinationLayer, const TRGBTable8& palette,
                                          int32_t transparentColorIndex) const
{
    if (!destinationLayer.hasFrames())
        return;
    TFrame* dest = destinationLayer.framePlanes()->getFrame(fctIndexedColor, destFrameIdx);
    if (dest == nullptr)
        return;
    TBaseBitmap work;
    // If the bitmap cannot be made, the destination keeps its pixels and palette.
    if (!work.resize(FProject->getWidth(), FProject->getHeight(), true))
        return;
    TColorTable table;
    table.setPalette(palette);
    flattenToBitmap(sourceFrameIndex, work);
    // Without a background, the transparent index is excluded from the colour search, so that a
    // visible pixel cannot turn transparent through a close match. With one, the index may serve
    // as an ordinary colour.
    const int32_t skip = flattenToBackgroundColor ? -1 : transparentColorIndex;
    TFrame* destAlpha =
        FProject->isAlphaEnabled() ? destinationLayer.framePlanes()->getFrame(fctAlpha, destFrameIdx) : nullptr;
    const int32_t width = std::min(work.getWidth(), dest->width());
    const int32_t height = std::min(work.getHeight(), dest->height());
    std::vector<TPixel> row(size_t(work.getWidth()));
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    std::vector<uint8_t> alphas(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        work.getPixels(0, y, work.getWidth(), row.data());
        for (int32_t x = 0; x < width; ++x) {
            const TPixel p = row[size_t(x)];
            alphas[size_t(x)] = p.alpha;
            // Only alpha 0 becomes the transparent index; a pixel with alpha 1 already gets the
            // nearest palette colour.
            indexes[size_t(x)] = transparentColorIndex != -1 && p.alpha == 0
                                     ? uint8_t(transparentColorIndex)
                                     : table.getNearestColor(p.red, p.green, p.blue, 0, 255, skip);
        }
        dest->setPixels(0, y, indexes.data(), width);
        // An alpha frame narrower than the row is left untouched, and a shorter one receives only
        // the rows it has.
        if (destAlpha != nullptr && destAlpha->width() >= width && destAlpha->height() > y)
            destAlpha->setPixels(0, y, alphas.data(), width);
    }
    // The indexes just written refer to this palette, so the frame has to take it over as well.
    dest->setPalette(palette, fpsOverrideBackup);
}

std::unique_ptr<TColorCountMap> TLayerFlattener::countColors(int32_t firstFrame, int32_t lastFrame) const
{
    TBaseBitmap work;
    // Leaves before the first progress report, so a failure starts no progress display. Callers
    // must expect null.
    if (!work.resize(FProject->getWidth(), FProject->getHeight(), true))
        return nullptr;
    auto colors = std::make_unique<TColorCountMap>();
    ReportProgress(FlattenerProgressId(), 1);
    // At least 1, because the progress calculation divides by it.
    const int32_t frameCount = std::max(FProject->getFrameCount(), 1);
    std::vector<TPixel> row(size_t(work.getWidth()));
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
        flattenToBitmap(frame, work);
        for (int32_t y = 0; y < work.getHeight(); ++y) {
            work.getPixels(0, y, work.getWidth(), row.data());
            // Alpha is masked off, so pixels that differ only in transparency count as one colour.
            for (const TPixel& pixel : row)
                ++(*colors)[pixel.data & 0x00FFFFFFu];
        }
        // Frame 3 of 12 reports 300 / 12 = 25. The product is taken in 64 bits so that large frame
        // numbers do not overflow.
        ReportProgress(FlattenerProgressId(), int32_t(int64_t(frame) * 100 / frameCount));
    }
    ReportProgress(FlattenerProgressId(), -1);
    return colors;
}

// Takes colours in the map's own order and ignores how often they occur. Colours that no longer
// fit are dropped and unused entries stay black, so a complete palette needs a map no larger than
// the table.
TRGBTable8 TLayerFlattener::buildRGBTable(const TColorCountMap& colors)
{
    TRGBTable8 table{};
    size_t index = 0;
    for (const auto& [color, count] : colors) {
        if (index == table.size())
            break;
        table[index++] = TRGBTableEntry{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 0};
    }
    return table;
}
