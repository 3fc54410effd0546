// Switching pattern drawing on and off, and repeating cell content.

#include <memory>
#include <vector>

#include "model/image/frame_planes.h"
#include "model/project/project.h"

namespace {

// New planes of the layer's kind at the new size, cleared to the fill colour,
// with the old pixels (and tables) at the top left; null without memory.
std::unique_ptr<TFramePlanes> EnlargedPlanes(const TFramePlanes& planes, int32_t width, int32_t height,
                                             int32_t fillColor)
{
    auto enlarged = std::make_unique<TFramePlanes>(planes.singleFrameInstance());
    // The original frame count is passed on even for a single-frame instance, so the new planes
    // report the same length as the old ones; just the copying below is limited to one frame.
    if (!enlarged->setDimensions(planes.enabledPlaneTypes(), width, height, planes.frameCount()))
        return nullptr;
    const int32_t frames = planes.singleFrameInstance() ? 1 : planes.frameCount();
    for (int32_t frame = 1; frame <= frames; ++frame)
        for (TFrameContainerType plane : AllFrameContainerTypes) {
            const TFrame* source = planes.getFrame(plane, frame);
            TFrame* target = enlarged->getFrame(plane, frame);
            if (source == nullptr || target == nullptr)
                continue;
            // The fill has to come before the copy, or it would wipe the copied pixels. Alpha is
            // filled with 0 whatever fillColor says, as that value is an index of the colour
            // plane.
            target->setPalettes(*source);
            target->fill(static_cast<uint8_t>(plane == fctAlpha ? 0 : fillColor));
            source->copyTo(target, 0, 0);
        }
    return enlarged;
}

} // namespace

// Created on first use and kept from then on, so the repeat settings outlast switching the mode
// off and on again.
TPatternDrawProcessor* TProject::getPatternDrawProcessor()
{
    if (FPatternDrawProcessor == nullptr)
        FPatternDrawProcessor = std::make_unique<TPatternDrawProcessor>();
    return FPatternDrawProcessor.get();
}

// Returns true when the requested state holds at the end, also when it held already. Switching on
// enlarges every layer to the repeated size and tiles the first cell over it; switching off crops
// the project back to that first cell, so content outside it is dropped.
bool TProject::enablePatternDrawing(bool enable)
{
    if (enable == FPatternDrawingEnabled)
        return true;
    TPatternDrawProcessor& processor = *getPatternDrawProcessor();
    if (!enable) {
        const TPatternRepeatSettings& settings = processor.getSettings();
        crop(TRectangle::fromValues(0, 0, settings.patternWidth, settings.patternHeight));
        FPatternDrawingEnabled = false;
        return true;
    }
    const int32_t oldWidth = getWidth();
    const int32_t oldHeight = getHeight();
    processor.updateSettings(processor.getSettings(), *this);
    const TPatternRepeatSettings settings = processor.getSettings();
    // Multiplied in 64 bits so the limit is tested on the true size: 3 repeats of 12000 pixels
    // give 36000, which is refused before anything is allocated.
    const int64_t width = int64_t{settings.patternRepeatX} * oldWidth;
    const int64_t height = int64_t{settings.patternRepeatY} * oldHeight;
    if (width > 32000 || height > 32000)
        return false;

    // Every enlarged plane is made before any layer takes one: a failure
    // leaves every layer as it was.
    std::vector<std::pair<TProjectLayer*, std::unique_ptr<TFramePlanes>>> enlarged;
    for (TProjectLayer* layer : FLayerStack->layers()) {
        if (!layer->hasFrames())
            continue;
        // A transparent colour of -1 means the layer has none; index 0 then fills the new space,
        // since -1 cast to a byte would become 255.
        const int32_t fill = layer->transparentColor() == -1 ? 0 : layer->transparentColor();
        auto planes = EnlargedPlanes(*layer->framePlanes(), static_cast<int32_t>(width),
                                     static_cast<int32_t>(height), fill);
        if (planes == nullptr) {
            backupActiveFrameData();
            return false;
        }
        enlarged.emplace_back(layer, std::move(planes));
    }
    std::unique_ptr<TFramePlanes> spare;
    if (FSpareFrame != nullptr) {
        spare = EnlargedPlanes(*FSpareFrame, static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
        if (spare == nullptr) {
            backupActiveFrameData();
            return false;
        }
    }
    // The last step that can fail, so it stands after all the allocations and before the first
    // layer is changed. From here on the code just swaps in what is ready.
    if (FModificationMap != nullptr
        && !FModificationMap->resize(static_cast<int32_t>(width), static_cast<int32_t>(height), false)) {
        backupActiveFrameData();
        return false;
    }
    FPixelSelection->resize(TPoint{static_cast<int32_t>(width), static_cast<int32_t>(height)});
    for (auto& [layer, planes] : enlarged)
        layer->replaceFramePlanes(std::move(planes));
    // The stack's recorded size follows once the layers have their new planes, and before the
    // tiling works on them.
    FLayerStack->updateSizeInfo(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (spare != nullptr)
        FSpareFrame = std::move(spare);
    FPatternDrawingEnabled = true;
    // -1 stands for all frames. The original image lies at the top left of the enlarged planes and
    // is the source cell that gets repeated.
    applyTiling(-1, TRectangle::fromValues(0, 0, settings.patternWidth, settings.patternHeight));
    // The tiling is part of switching the mode on, so the map is cleared and the backup taken
    // after it; a backup taken earlier would lack the repeated cells.
    clearModificationMap();
    backupActiveFrameData();
    return true;
}

void TProject::applyTiling(int32_t frameIdx, const TRectangle& modifiedArea)
{
    TPatternDrawProcessor& processor = *getPatternDrawProcessor();
    const TFrameContainerType mainPlane = FLayerStack->mainEditPlane();
    const bool withAlpha = FLayerStack->planeEditMode() == pemColorAndAlpha;
    for (TProjectLayer* layer :
         FLayerStack->getLayers(flsAll, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {})) {
        if (!layer->hasFrames())
            continue;
        TFramePlanes& planes = *layer->framePlanes();
        // A frameIdx of -1 covers frames 1 to the layer's own frame count, so layers of different
        // length are each tiled completely; another value tiles that one frame.
        const int32_t first = frameIdx == -1 ? 1 : frameIdx;
        const int32_t last = frameIdx == -1 ? planes.frameCount() : frameIdx;
        for (int32_t frame = first; frame <= last; ++frame) {
            TFrame* main = planes.getFrame(mainPlane, frame);
            // The alpha plane is tiled along with the main one just when colour and alpha are
            // edited together; otherwise null leaves it out.
            TFrame* alpha = withAlpha ? planes.getFrame(fctAlpha, frame) : nullptr;
            if (main != nullptr)
                processor.applyPatternRepeat(main, alpha, nullptr, modifiedArea);
        }
    }
}
