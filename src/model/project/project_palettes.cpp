// The project's palettes, gradients and colour counts.

#include <QSet>

#include "core/text_table.h"
#include "model/color/gray_ramp.h"
#include "model/image/frame_container.h"
#include "model/paint/gradient.h"
#include "model/project/project.h"

// When the layers share equal colour palettes the given layerId is ignored and the palette goes to
// all layers, since writing to one alone would break that equality. The gradients are refreshed
// last, because updateGradients reads the table back from the active frame and would otherwise
// pick up the old colours.
void TProject::setColorPalette(const QString& layerId, int32_t frameIndex, const TRGBTable8& palette,
                               TFramePaletteStorageMode storageMode)
{
    const QString target = FLayerStack->isLayerColorPalettesEqual() ? TProjectLayerStack::AllLayersId : layerId;
    FLayerStack->setColorPalette(target, frameIndex, fctIndexedColor, palette, storageMode);
    updateGradients(fctIndexedColor);
}

void TProject::setAlphaPalette(const TRGBTable8& palette)
{
    FLayerStack->setColorPalette(TProjectLayerStack::AllLayersId, 1, fctAlpha, palette, fpsOverrideBackup);
    // Takes the new table directly instead of going through updateGradients, so the alpha
    // gradients follow even when no active layer has frames.
    gradients(fctAlpha)->updateGradients(palette);
}

void TProject::setAlphaBitDepth(int32_t alphaBitDepth)
{
    // The channel settings are changed as a copy and stored whole, because setChannels is what
    // announces the change. The depth is remembered in the settings even while alpha is off; the
    // layers take it just when alpha is enabled.
    TChannelBitDepthSettings channels = FProjectSettings->channels();
    channels.alphaBits = alphaBitDepth;
    FProjectSettings->setChannels(channels);
    if (isAlphaEnabled())
        FLayerStack->setAlphaBitDepth(alphaBitDepth);
    updateGradients(fctAlpha);
}

void TProject::updateGradients(TFrameContainerType planeType)
{
    TProjectLayer* layer = FLayerStack->activeLayerWithFrames();
    if (layer == nullptr || !layer->hasFrames())
        return;
    // The inner max keeps the upper bound at 1 or more: std::clamp is undefined when the upper
    // bound lies below the lower one. An active frame index of 7 on a layer with 3 frames reads
    // frame 3.
    const int32_t frame = std::clamp(FActiveFrameIndex, 1, std::max(1, layer->framePlanes()->frameCount()));
    if (const TFrame* source = layer->framePlanes()->getFrame(planeType, frame))
        gradients(planeType)->updateGradients(*source->getRgbTablePtr());
}

void TProject::initColorGradients()
{
    TGradientCollection& collection = *gradients(fctIndexedColor);
    TGradient* gradient = collection.addGradient();
    gradient->setRange(0, 255);
    gradient->speed = 25;
    gradient->title = QStringLiteral("0-255");
    collection.setSelectedGradient(gradient);
}

void TProject::initAlphaGradients()
{
    TGradientCollection& collection = *gradients(fctAlpha);
    collection.clear();
    // Clamping to at least 1 bit gives at least 2 levels, so the division by levels - 1 below
    // never divides by zero.
    const int32_t bits = std::clamp(FProjectSettings->channels().alphaBits, 1, 8);
    const TRGBTable8 grayRamp = CreateGrayRampTable(bits);
    const int32_t levels = 1 << bits;
    const QString title = GetText(QStringLiteral("STRING_CONST.gradient.alphaTitle"));
    const auto addGradient = [&](int32_t number, bool byBits, bool flipped) {
        TGradient* gradient = collection.addGradient();
        std::vector<int32_t> keys;
        if (byBits)
            for (int32_t k = 0; k < levels; ++k)
                keys.push_back(k * 255 / (levels - 1));
        else {
            // Independent of the bit depth: 0, 16 and so on up to 240, then 255 added by hand
            // because steps of 16 do not reach it.
            for (int32_t k = 0; k < 16; ++k)
                keys.push_back(k * 16);
            keys.push_back(255);
        }
        gradient->appendKeySlots(keys);
        if (flipped)
            gradient->flip();
        gradient->title = title + QStringLiteral(" #") + QString::number(number);
        return gradient;
    };
    TGradient* first = addGradient(1, true, true);
    addGradient(2, false, true);
    addGradient(3, true, false);
    addGradient(4, false, false);
    collection.setSelectedGradient(first);
    // Runs after the four gradients exist, so that one call gives them all the gray ramp.
    collection.updateGradients(grayRamp);
}

int32_t TProject::countColors(TFrameLayerSelection layerSelection, int32_t firstFrame, int32_t lastFrame) const
{
    QSet<uint32_t> colors;
    for (TProjectLayer* layer :
         FLayerStack->getLayers(layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
                                {TProjectLayerStack::foIncludeLayersOfSelectedGroups})) {
        if (!layer->hasFrames())
            continue;
        // Frames are numbered from 1, so a smaller firstFrame starts at 1; indexes past a layer's
        // own frame count are skipped, as layers may differ in length.
        for (int32_t index = std::max(1, firstFrame); index <= lastFrame; ++index) {
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, index);
            if (frame == nullptr || index > layer->framePlanes()->frameCount())
                continue;
            // First notes which palette indexes the pixels use, then looks up at most 256 entries,
            // so the set is not touched for every pixel.
            bool used[256] = {};
            for (int32_t y = 0; y < frame->height(); ++y)
                for (int32_t x = 0; x < frame->width(); ++x)
                    used[frame->getPixel(x, y)] = true;
            for (int32_t i = 0; i < 256; ++i)
                if (used[i]) {
                    const TRGBTableEntry entry = frame->getRgbTableEntry(i);
                    // Keyed by colour and not by index, so the same colour in two palette slots,
                    // frames or layers counts once. Red 255, green 128, blue 0 becomes 0xFF8000.
                    colors.insert((uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue);
                }
        }
    }
    return static_cast<int32_t>(colors.size());
}

bool TProject::isIndexTransparent(uint8_t index) const
{
    // With alpha enabled the edited plane decides: index 0 on the alpha plane, the project's
    // transparent index otherwise. Without alpha the active layer's own transparent colour counts,
    // and with no active layer nothing is transparent.
    if (isAlphaEnabled()) {
        if (FLayerStack->mainEditPlane() == fctAlpha)
            return index == 0;
        return index == transparentColorIndex();
    }
    const TProjectLayer* active = FLayerStack->activeLayer();
    return active != nullptr && index == active->transparentColor();
}
