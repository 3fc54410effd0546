/*
 * Builds picture brushes from project pixels and moves brush colours along the palette gradients.
 * getFromRectangleArea chooses the layers, reads a single one directly or merges the others into a
 * temporary layer, settles the transparent colour, copies the pixels frame by frame into a scratch
 * brush and assigns that to the caller's brush. grabSelectedFramesAsBrush calls it with the time
 * line's range and then sets the transparent colour itself. Frames count from 1, and a colour not
 * yet decided is an empty optional, because 0 is a valid index.
 */
#include "tools/framework/brush_utils.h"

#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/commands/project_layer_processing.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"

namespace
{

using TTransparent = std::optional<uint8_t>;

int32_t BackgroundDrawingColor()
{
    // Index 0 stands in while the shared UI values do not exist.
    return SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundDrawingColor() : 0;
}

// The highest index the frame does not use; none when all are used.
TTransparent HighestUnusedColor(const TFrame& frame)
{
    // One pass marks the indices in use, then the search runs down from 255: a frame using 0 to 10
    // and 255 yields 254.
    std::array<bool, 256> used{};
    std::vector<uint8_t> row(static_cast<size_t>(frame.width()));
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, row.data(), frame.width());
        for (uint8_t pixel : row)
            used[pixel] = true;
    }
    // The counter is signed and wider than a byte so that it can drop below 0 and end the loop
    // when all 256 indices are used.
    for (int32_t index = 255; index >= 0; --index)
        if (!used[static_cast<size_t>(index)])
            return static_cast<uint8_t>(index);
    return std::nullopt;
}

// The layers a grab reads: with "visible" and several selected layers, the
// visible ones among the selected.
TProjectLayerList ChosenLayers(const TProject& project, TFrameLayerSelection layerSelection)
{
    const TProjectLayerStack& stack = *project.layerStack();
    const TProjectLayer::TLayerTypes types{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame};
    // The count includes hidden layers, the list fetched next does not. Two selected layers of
    // which one is hidden therefore give just the visible one, and two hidden ones give an empty
    // list. With one selected layer or none, the grab takes the visible layers of the whole stack.
    if (layerSelection == flsVisible
        && stack.getLayerCount(flsSelected, types, {TProjectLayerStack::foIncludeLayersOfSelectedGroups}) > 1)
        return stack.getLayers(flsSelected, types,
                               {TProjectLayerStack::foVisible, TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    return stack.getLayers(layerSelection, types, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
}

// Merges the layers into `target`, numFrames frames from `start` on, in runs
// that wrap round after the project's last frame.
bool MergeWrapped(TProject& project, const TProjectLayerList& layers, TProjectLayer& target, int32_t start,
                  int32_t numFrames)
{
    if (layers.empty())
        return true; // the cleared temporary layer stays the source
    TProjectLayerProcessing processing(project);
    const int32_t frameCount = project.getFrameCount();
    int32_t source = std::min(start, frameCount);
    for (int32_t destination = 1; destination <= numFrames;) {
        // A run ends at the last project frame or when the target is full, whichever comes first.
        // With 5 project frames, start 4 and 7 wanted, the first run copies 4 to 5 to destination
        // 1 and the second 1 to 5 to destination 3.
        const int32_t run = std::min(numFrames - destination + 1, frameCount - source + 1);
        if (!processing.mergeLayers(layers, target, source, source + run - 1, destination, {}))
            return false;
        destination += run;
        source = 1;
    }
    return true;
}

// The candidate (by default the top-left pixel) when the other three corners
// of the area share it.
TTransparent SharedCornerColor(const TFrame& frame, const TRectangle& area, std::optional<uint8_t> candidate)
{
    const uint8_t value = candidate.value_or(frame.getPixel(area.left, area.top));
    // One differing corner is enough for no result: corners 7, 7, 7 and 3 give none.
    const bool shared = frame.getPixel(area.getRight(), area.top) == value
                        && frame.getPixel(area.getRight(), area.getBottom()) == value
                        && frame.getPixel(area.left, area.getBottom()) == value;
    return shared ? TTransparent(value) : std::nullopt;
}

} // namespace

bool TBrushUtils::getFromRectangleArea(TBitmapBrush& brush, TProject& project, const TRectangle& area,
                                       int32_t firstProjectFrame, int32_t numFrames, bool includeAlpha,
                                       const TBooleanMap* mask, TBrushPickupTransparencyMode transparencyMode,
                                       TFrameLayerSelection layerSelection)
{
    if (area.isEmpty())
        return true;
    // Both values are raised to at least 1, which keeps the left side of the modulo in sourceFrame
    // from going negative.
    firstProjectFrame = std::max(firstProjectFrame, 1);
    numFrames = std::max(numFrames, 1);
    includeAlpha = includeAlpha && project.isAlphaEnabled();
    const TFrameContainerType editPlane = project.layerStack()->mainEditPlane();

    // Everything is built here and handed over at the end.
    TBitmapBrush scratch;
    // The final assign carries settings over as well, so the scratch brush starts with those of
    // the target; otherwise a grab would replace them with defaults.
    scratch.assignSettings(brush);
    if (!scratch.resize(area.width, area.height, numFrames, TPlaneTypeSet{fctIndexedColor})
        || !scratch.enableAlpha(includeAlpha, project.projectSettings()->channels().alphaBits))
        return false;
    scratch.setBrushType(BtPicture);

    // The source planes: one layer's own, or the chosen layers merged.
    const TProjectLayerList layers = ChosenLayers(project, layerSelection);
    const TProjectLayer* firstLayer = layers.empty() ? nullptr : layers.front();
    std::unique_ptr<TProjectLayer> merged;
    const TFramePlanes* source = nullptr;
    int32_t start = firstProjectFrame;
    if (layers.size() == 1) {
        // A single layer is read in place, without a copy, and keeps its project frame numbers.
        source = layers.front()->framePlanes();
    } else {
        merged = TProjectLayerProcessing(project).createTemporaryLayer(numFrames);
        if (!merged || !MergeWrapped(project, layers, *merged, firstProjectFrame, numFrames))
            return false;
        source = merged->framePlanes();
        // The merged layer already holds the wanted frames from 1 on, with the wrap resolved by
        // MergeWrapped, so reading starts at its first frame.
        start = 1;
    }
    const int32_t sourceFrameCount = std::max(source->frameCount(), 1);
    // Maps a brush frame to a source frame, wrapping after the last. With start 4 and 5 source
    // frames, brush frames 1, 2 and 3 read 4, 5 and 1. A layer with one frame delivers that frame
    // for every brush frame, and the count is at least 1 so that the modulo never divides by zero.
    const auto sourceFrame = [&](TFrameContainerType plane, int32_t brushFrame) {
        return source->getFrame(plane, ((start + brushFrame - 2) % sourceFrameCount) + 1);
    };

    // May stay empty after the switch. A masked grab without alpha then picks a colour the frame
    // does not use, and if there is still none at the end, the scratch brush is asked for an
    // unused one.
    TTransparent transparent;
    switch (transparencyMode) {
    case bptSecondColor: transparent = static_cast<uint8_t>(BackgroundDrawingColor()); break;
    case bptLayer:
        if (editPlane == fctAlpha)
            transparent = 0;
        else if (firstLayer != nullptr && firstLayer->transparentColor() >= 0)
            transparent = static_cast<uint8_t>(firstLayer->transparentColor());
        break;
    case bptAuto:
        // Only the first brush frame is examined; the colour found there serves the whole brush.
        if (const TFrame* frame = sourceFrame(editPlane == fctAlpha ? fctAlpha : fctIndexedColor, 1))
            transparent = SharedCornerColor(*frame, area,
                                            editPlane == fctAlpha ? std::optional<uint8_t>(0) : std::nullopt);
        break;
    case bptNoTransparency: break;
    }
    // Without a layer (or without its transparent colour) the free pixels
    // take the temporary layer's colour, or 255.
    const int32_t layerTransparent = firstLayer != nullptr ? firstLayer->transparentColor()
                                                           : project.transparentColorIndex();
    const uint8_t fallbackFill = layerTransparent >= 0 ? static_cast<uint8_t>(layerTransparent) : 255;

    std::unique_ptr<TBooleanMap> maskCopy;
    // The stencil rewrites the mask for each frame, so the work is done on a copy and the caller's
    // mask stays as it was.
    if (mask != nullptr) {
        maskCopy = mask->createCopy();
        if (!maskCopy)
            return false;
    }
    const bool applyStencil = maskCopy && project.isPixelSelectionEnabled() && project.stencil()->isEnabled(true)
                              && AppPresets.autoUpdateStencilOnSwitch;

    std::vector<uint8_t> row(static_cast<size_t>(area.width));
    std::vector<uint8_t> maskRow(static_cast<size_t>(area.width));
    const auto copyRows = [&](const TFrame& from, TFrame& to) {
        for (int32_t y = 0; y < area.height; ++y) {
            // Source and mask are read at project coordinates, while the brush is written from 0,
            // 0. Pixels outside the mask keep what the target was filled with, so the fill must
            // come before this copy.
            from.getPixels(area.left, area.top + y, row.data(), area.width);
            if (maskCopy) {
                maskCopy->getAsBytes(area.left, area.top + y, area.width, maskRow.data());
                to.setPixels(0, y, row.data(), area.width, maskRow.data());
            } else {
                to.setPixels(0, y, row.data(), area.width);
            }
        }
    };

    for (int32_t i = 1; i <= numFrames; ++i) {
        const TFrame* from = sourceFrame(editPlane, i);
        TFrame* to = scratch.getFrame(fctIndexedColor, i);
        if (from == nullptr || to == nullptr)
            return false;
        to->setPalettes(*from);
        if (applyStencil) {
            // The stencil is worked out from the pixels of this frame. Combining the result with
            // the caller's mask keeps the grab inside the selection, whatever the stencil has set.
            project.stencil()->applyToMask(*maskCopy, *from, area);
            maskCopy->logicAnd(area, *mask);
        }
        // Once found, the colour stays for the remaining frames, since the brush has a single
        // transparent colour. A frame that uses all 256 indices leaves it empty and the next frame
        // is tried. With alpha this is not needed, as the alpha plane marks the free pixels.
        if (maskCopy && !includeAlpha && !transparent)
            transparent = HighestUnusedColor(*from);
        to->fill(transparent.value_or(fallbackFill));
        copyRows(*from, *to);

        if (includeAlpha) {
            const TFrame* alphaFrom = sourceFrame(fctAlpha, i);
            TFrame* alphaTo = scratch.getFrame(fctAlpha, i);
            if (alphaFrom == nullptr || alphaTo == nullptr)
                return false;
            alphaTo->setPalettes(*alphaFrom);
            // Alpha 0 remains wherever the mask leaves a pixel out; the copy uses the same mask as
            // the colour plane of this frame.
            alphaTo->fill(0);
            copyRows(*alphaFrom, *alphaTo);
        }
    }

    scratch.setCurrentFrameIndex(1);
    scratch.setTransparentColor(transparent ? *transparent : scratch.findUnusedColor());

    // assign changes the settings before it copies the frames: put them back
    // when the copy fails.
    TBitmapBrush previousSettings;
    previousSettings.assignSettings(brush);
    if (!brush.assign(scratch)) {
        brush.assignSettings(previousSettings);
        return false;
    }
    return true;
}

TFrameLayerSelection TBrushUtils::getBrushPickupLayerSelection(const TBitmapBrush&, const TProject&)
{
    return BrushPickupLayerSelection;
}

uint8_t TBrushUtils::getColorToUseOnCutOutArea(const TProject& project, TBrushPickupTransparencyMode transparencyMode,
                                               const TProjectLayer* layer, uint8_t transparentColor)
{
    // With alpha the transparency mode plays no part. A layer without a transparent colour reports
    // -1, which the mask turns into 255.
    if (project.isAlphaEnabled())
        return static_cast<uint8_t>((layer != nullptr ? layer->transparentColor() : project.transparentColorIndex())
                                    & 0xFF);
    if (transparencyMode == bptNoTransparency)
        return static_cast<uint8_t>(BackgroundDrawingColor());
    return transparentColor;
}

void TBrushUtils::grabSelectedFramesAsBrush(TBitmapBrush& brush, TProject& project)
{
    const TTimeLine& timeLine = *project.timeLine();
    const int32_t first = timeLine.getSelectedRangeStart();
    const int32_t last = timeLine.getSelectedRangeEnd();
    const bool withAlpha = project.layerStack()->planeEditMode() == pemColorAndAlpha;
    const TBooleanMap* mask = project.isPixelSelectionEnabled() ? project.pixelSelection()->map() : nullptr;
    TAppEventQueue* queue = AppEventQueue();
    // Both ends of the range belong to it: frames 3 to 5 make 5 - 3 + 1 = 3 brush frames.
    if (!getFromRectangleArea(brush, project, project.getSizeAsRectangle(false), first, last - first + 1, withAlpha,
                              mask, bptLayer, flsCurrent)) {
        if (queue != nullptr)
            queue->process(std::make_unique<TNotificationDisplayEvent>(
                nkError, GetText(QStringLiteral("STRING_CONST.0016")), 20000));
        return;
    }
    const TProjectLayer* active = project.layerStack()->activeLayer();
    // Replaces the transparent colour chosen during the grab: the background colour when there is
    // no active layer or the layer has no transparent colour, otherwise the project's.
    if (active == nullptr || active->transparentColor() == -1)
        brush.setTransparentColor(static_cast<uint8_t>(BackgroundDrawingColor()));
    else
        brush.setTransparentColor(static_cast<uint8_t>(project.transparentColorIndex()));
    if (queue != nullptr)
        queue->enqueue(std::make_unique<TBrushRedefinitionEvent>(&brush));
}

void TBrushUtils::shade(TProject& project, TBitmapBrush& brush, bool up)
{
    TGradientCollection* gradients = project.getGradients();
    if (gradients == nullptr)
        return;
    if (!brush.isCustom()) {
        TGradient* gradient = gradients->selectedGradient();
        if (gradient == nullptr || gradient->getLength() == 0)
            return;
        const int32_t color = up ? gradient->getCycledNextPaletteIndex(false)
                                 : gradient->getCycledPreviousPaletteIndex(false);
        // A negative index means there is no step to take, and the brush keeps its colour. The
        // transparent colour is passed back unchanged.
        if (color >= 0)
            brush.setColors(static_cast<uint8_t>(color), brush.transparentColor());
        return;
    }
    // The step depends on the colour alone: work it out once per colour.
    std::array<uint8_t, 256> shaded{};
    for (int32_t color = 0; color < 256; ++color) {
        const auto index = static_cast<uint8_t>(color);
        const TGradient* gradient = gradients->findFirstMultiShadeGradientWithColor(index);
        // A colour in no multi-shade gradient maps to itself, so its pixels stay as they are.
        shaded[index] = gradient != nullptr ? gradient->getNeighbourPaletteIndex(index, up ? 1 : -1) : index;
    }
    // Transparent pixels must keep their index, or shading would turn them into visible ones
    // whenever that index lies in a gradient.
    shaded[brush.transparentColor()] = brush.transparentColor();
    // Each pixel is read and written once, so it moves a single step: if the table holds 16 to 17
    // and 17 to 18, a pixel of 16 ends at 17. The alpha plane is not touched.
    for (int32_t i = 1; i <= brush.getFrameCount(); ++i)
        if (TFrame* frame = brush.getFrame(fctIndexedColor, i))
            for (int32_t y = 0; y < frame->height(); ++y)
                for (int32_t x = 0; x < frame->width(); ++x)
                    frame->setPixel(x, y, shaded[frame->getPixel(x, y)]);
}
