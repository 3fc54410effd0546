/*
 * Draws one frame of a project's layers into a bitmap, bottom layer first, over the stack's
 * background. render clips the area, prepares the shared effect bitmap and cuts the area into
 * horizontal stripes; each runs renderArea with a TStripe of its own. renderArea gathers plain
 * layers as passes and composes them together, but flushes them before a layer that needs light
 * table, effects or overlays goes through renderLayer, which keeps the stacking order. The
 * background has to be down before the first layer blends. Stripes cover separate rows, so they
 * can share the destination and the effect bitmap.
 */
#include "model/render/layer_renderer.h"

#include "base/cpu_dispatch.h"

#include <algorithm>
#include <functional>

#include "core/preferences.h"
#include "base/memory.h"
#include "core/shared_drawing_state.h"
#include "model/color/color_blend.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_overlay.h"
#include "model/project/time_line.h"
#include "model/render/bitmap_view.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_row_source.h"
#include "model/render/multi_threading_utils.h"

namespace
{

// Length of a stripe's pixel buffer; longer runs are cut into pieces of this size.
constexpr int32_t ChunkPixels = 2048;
// The destination rows of one band of the row-by-row pass, in bytes: well
// inside the second-level cache.
constexpr int32_t BandBytes = 128 * 1024;
const QString BrushPreviewId = QStringLiteral("brushPreview");
// White with zero alpha: the background when no colour is set, and the start value of the effect
// bitmap before each layer.
constexpr uint32_t TransparentWhite = 0x00FFFFFFu;

// Null stands for normal blending, and callers pass it on as it is.
const TColorBlend* BlendModeOf(const TProjectLayer& layer)
{
    const TColorBlendManager* manager = GetColorBlendManager();
    if (manager == nullptr || layer.blendModeId().isEmpty())
        return nullptr;
    return manager->getTrueColorBlendMode(layer.blendModeId());
}

// The alpha byte stays zero, so a caller that wants an opaque pixel has to add it: red 1, green 2,
// blue 3 give 0x00010203.
uint32_t PaletteEntryAsPixel(const TRGBTableEntry& entry)
{
    return uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
}

// The onion-skin colouring of a table: every entry in the colour, or with
// tint the entry's gray level times the colour.
TRGBTable8 ColorizedTable(const TRGBTable8& table, uint32_t color, bool tint)
{
    // The colour is 0x00BBGGRR (red in the low byte), as the light-table settings keep it.
    const uint32_t red = color & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = (color >> 16) & 0xFF;
    TRGBTable8 result = table;
    for (TRGBTableEntry& entry : result) {
        if (tint) {
            // An entry of 90, 120, 150 has gray 120; with a colour channel of 255 it becomes 120 *
            // 255 / 256 = 119. Dividing by 256 keeps the result within a byte.
            const uint32_t gray = (uint32_t(entry.red) + entry.green + entry.blue) / 3;
            entry.red = uint8_t(gray * red / 256);
            entry.green = uint8_t(gray * green / 256);
            entry.blue = uint8_t(gray * blue / 256);
        } else {
            // All entries take one colour, which turns the frame into a silhouette. The pixel
            // indices do not change, so the transparent index still marks the same pixels.
            entry.red = uint8_t(red);
            entry.green = uint8_t(green);
            entry.blue = uint8_t(blue);
            entry.padder = 0;
        }
    }
    return result;
}

} // namespace

// What one stripe draws with: its own views of the shared bitmaps (each with
// its own blend mode), its own scratch bitmap and row buffer.
struct TLayerRenderer::TStripe
{
    TStripe(TBaseBitmap& destination, TBaseBitmap* layerRenderBitmap)
        : destinationView(destination),
          layerRenderView(layerRenderBitmap != nullptr ? std::make_unique<TBlendView>(*layerRenderBitmap) : nullptr)
    {
    }

    // Grows the scratch bitmap to at least that size; false when it cannot be had.
    bool ensureTemporary(int32_t width, int32_t height)
    {
        // Neither side ever shrinks: holding 100 x 50 and asked for 80 x 60, the bitmap becomes
        // 100 x 60. Layers of one stripe can thus reuse it.
        if (temporary.getWidth() >= width && temporary.getHeight() >= height)
            return true;
        return temporary.resize(std::max(width, temporary.getWidth()), std::max(height, temporary.getHeight()), true);
    }

    TBlendView destinationView;
    // Null when the renderer has no effect bitmap; renderLayer then draws effects straight into
    // the destination.
    std::unique_ptr<TBlendView> layerRenderView;
    TBaseBitmap temporary;
    TPixel buffer[ChunkPixels];
};

// A layer that needs nothing but its pixels, ready for the row-by-row pass.
struct TLayerRenderer::TLayerPass
{
    TLayerRowSource source;
    // On a scale of 0 to 255, converted from the layer's percentage when the pass is made.
    int32_t opacity = 255;
    const TColorBlend* blendMode = nullptr;
};

TLayerRenderer::TLayerRenderer(TProject* project) : FProject(project)
{
}

TLayerRenderer::~TLayerRenderer() = default;

// The caller's bitmap is only pointed to and has to outlive the rendering. Null also drops the own
// bitmap, and ensureLayerRenderBitmap makes a new one when an effect needs it.
void TLayerRenderer::setLayerRenderBitmap(TBaseBitmap* bitmap)
{
    FOwnLayerRenderBitmap.reset();
    FLayerRenderBitmap = bitmap;
}

int32_t TLayerRenderer::coreCount() const
{
    // A positive override wins even when multi-threading is switched off in the preferences.
    if (FCoreCountOverride > 0)
        return std::min(FCoreCountOverride, MaxStripes);
    if (!Preferences.enableMultiThreading)
        return 1;
    return TMultiThreadingUtils::getNumCpuCores();
}

std::vector<TRectangle> TLayerRenderer::splitIntoStripes(const TRectangle& area, int32_t coreCount)
{
    // Small or low areas stay whole, as starting tasks would cost more than it gains. The product
    // is taken in 64 bits so that large areas cannot overflow.
    if (coreCount <= 1 || int64_t(area.width) * area.height <= MinPixelsForStripes || area.height < MinRowsForStripes)
        return {area};
    // The lower bound of 2 matters when there are more cores than rows, where the division gives 0
    // and the stripes would be empty. The division truncates, so a remainder makes an extra
    // stripe: 103 rows on 4 cores give four stripes of 25 and one of 3, if MaxStripes permits
    // five.
    const int32_t rows = std::max(area.height / coreCount, 2);
    std::vector<TRectangle> stripes;
    for (int32_t top = 0; top < area.height; top += rows) {
        // The last stripe takes what remains, and never more than MaxStripes are made.
        const bool last = top + rows >= area.height || int32_t(stripes.size()) == MaxStripes - 1;
        const int32_t height = last ? area.height - top : rows;
        stripes.push_back(TRectangle::fromValues(area.left, area.top + top, area.width, height));
        if (last)
            break;
    }
    return stripes;
}

void TLayerRenderer::render(TBaseBitmap& destinationBitmap, const TRectangle& inProjectArea, int32_t destX,
                            int32_t destY)
{
    TRectangle area = inProjectArea;
    area.clip(FProject->getSizeAsRectangle(false));
    if (area.isEmpty() || frameIndex < 0)
        return;
    // Made before the stripes start, so that they only share it.
    if (renderElements.contains(lreEffects))
        ensureLayerRenderBitmap();

    // A render that already runs inside a task draws in one piece, so that the task does not wait
    // for further tasks.
    const std::vector<TRectangle> stripes = TMultiThreadingUtils::isInsideTask()
                                                ? std::vector<TRectangle>{area}
                                                : splitIntoStripes(area, coreCount());
    if (stripes.size() == 1) {
        TStripe stripe(destinationBitmap, FLayerRenderBitmap);
        renderArea(stripe, area, destX, destY);
        return;
    }
    std::vector<std::function<void()>> tasks;
    // Part and target row are captured by value because the loop variable is gone when a task
    // runs; the bitmap reference holds because the tasks are waited for below. With area top 100,
    // destY 10 and a part starting at 150, the stripe is drawn from row 60.
    for (const TRectangle& part : stripes)
        tasks.emplace_back([this, &destinationBitmap, part, destX, stripeY = destY + (part.top - area.top)] {
            TStripe stripe(destinationBitmap, FLayerRenderBitmap);
            renderArea(stripe, part, destX, stripeY);
        });
    TMultiThreadingUtils::runAndWait(tasks);
}

void TLayerRenderer::ensureLayerRenderBitmap()
{
    if (FLayerRenderBitmap != nullptr)
        return;
    // The whole stack is searched, including layers that the selection will leave out, so a hidden
    // layer with an enabled effect also causes the bitmap to be made.
    const std::vector<TProjectLayer*> layers = FProject->layerStack()->layers();
    const bool anyEffects = std::any_of(layers.begin(), layers.end(), [](const TProjectLayer* layer) {
        const TLayerEffectStack* effects = TLayerEffectStack::of(*layer);
        return effects != nullptr && effects->isAnyEffectEnabled();
    });
    if (!anyEffects)
        return;
    auto bitmap = std::make_unique<TBaseBitmap>();
    // On failure the pointer stays null and rendering goes on without a separate bitmap. Once
    // made, the bitmap is kept for later renders.
    if (!bitmap->resize(FProject->getWidth(), FProject->getHeight(), true))
        return;
    FOwnLayerRenderBitmap = std::move(bitmap);
    FLayerRenderBitmap = FOwnLayerRenderBitmap.get();
}

std::vector<TProjectLayer*> TLayerRenderer::getLayersToRender() const
{
    // The preselected layer is drawn whether or not it is visible. If the mode is flsPredefined
    // but no layer is set, neither selection filter below applies and the whole stack is taken.
    if (preselectedLayer != nullptr && layerSelection == flsPredefined)
        return {preselectedLayer};
    const TProjectLayerStack& stack = *FProject->layerStack();
    const TPlaneTypeSet visible = stack.visiblePlanes();
    // When a project with alpha shows just its colour plane or just its alpha plane, only the
    // active layer is a candidate.
    const bool singlePlaneView = FProject->isAlphaEnabled()
                                 && (visible == TPlaneTypeSet{fctIndexedColor} || visible == TPlaneTypeSet{fctAlpha});
    std::vector<TProjectLayer*> result;
    // Stack order, top first, is preserved; renderArea counts down through the list and treats
    // index 0 as the top layer.
    for (TProjectLayer* layer : stack.layers()) {
        if (singlePlaneView && layer != stack.activeLayer())
            continue;
        if (layerSelection == flsCurrent && !layer->isActive())
            continue;
        if (layerSelection == flsVisible && !layer->isEffectivelyVisible())
            continue;
        result.push_back(layer);
    }
    return result;
}

void TLayerRenderer::renderArea(TStripe& stripe, TRectangle area, int32_t destX, int32_t destY)
{
    ClearUpperVectorHalves();
    if (frameIndex < 0)
        return;
    area.clip(FProject->getSizeAsRectangle(false));
    if (area.isEmpty())
        return;
    const TRectangle destRect = TRectangle::fromValues(destX, destY, area.width, area.height);

    const TProjectLayerStack& stack = *FProject->layerStack();
    const TProjectLayer* active = stack.activeLayer();
    // Lets the brush preview appear on the topmost drawn layer when the active layer may be drawn
    // on while hidden.
    const bool throughInvisible = active != nullptr && active->allowDrawingThoughInvisible();
    const std::vector<TProjectLayer*> layers = getLayersToRender();

    // Plain layers gather here, bottom first, and are composed together row by row.
    std::vector<TLayerPass> passes;
    // Destinations that keep their pixels in one block are combined into
    // straight, each row one pass per layer.
    const TBaseBitmap& destination = stripe.destinationView.target();
    const TMemory* destinationMemory = destination.getMemory();
    // Row addresses are computed without bounds checks below, so direct access needs real memory,
    // at least four bytes per pixel in each row, and a destination rectangle wholly inside the
    // bitmap.
    const bool directRows = destinationMemory != nullptr && destinationMemory->getPointer() != nullptr
                            && destination.getScanlineByteSize() >= int64_t(destination.getWidth()) * 4
                            && destination.getSizeAsRectangle().isCovering(destRect);
    // Under a first row-by-row pass the background is laid row by row just
    // before the layers, while the row is in the cache, instead of in a pass of its own.
    bool backgroundPending = !additive;
    // Fills at most once per stripe, so it may be called before every layer. In additive mode the
    // flag starts false and the destination keeps what it held.
    auto settleBackground = [&] {
        if (backgroundPending)
            stripe.destinationView.fill(destRect, TPixel::fromDword(backgroundColor()));
        backgroundPending = false;
    };
    // Has to run before anything else draws, or the gathered layers would land above a layer that
    // belongs over them. With nothing gathered it returns without laying the background, which is
    // why callers settle that themselves.
    auto flushPasses = [&] {
        if (passes.empty())
            return;
        const uint32_t background = backgroundPending ? backgroundColor() : 0;
        // Rows are taken in bands that stay in the cache, each layer over a
        // whole band at a time, so that every layer is read in long runs
        // however many layers there are.
        const int32_t bandRows = std::max(1, BandBytes / std::max(1, area.width * 4));
        for (int32_t band = 0; band < area.height && directRows; band += bandRows) {
            const int32_t bandEnd = std::min(area.height, band + bandRows);
            auto rowPixels = [&](int32_t row) {
                return reinterpret_cast<TPixel*>(destinationMemory->getPointer(
                    int64_t(destY + row) * destination.getScanlineByteSize() + int64_t(destX) * 4));
            };
            if (backgroundPending)
                for (int32_t row = band; row < bandEnd; ++row)
                    std::fill_n(&rowPixels(row)[0].data, area.width, background);
            for (const TLayerPass& pass : passes)
                for (int32_t row = band; row < bandEnd; ++row)
                    pass.source.combineRow(area.left, area.top + row, area.width, rowPixels(row), pass.opacity,
                                           pass.blendMode);
        }
        // Cleared only after the last band, because each band lays its own share of the
        // background. Without direct rows the flag stays set and the next call fills the whole
        // rectangle before the slower loop starts.
        if (directRows)
            backgroundPending = false;
        settleBackground();
        for (int32_t row = 0; row < area.height && !directRows; ++row)
            for (const TLayerPass& pass : passes) {
                // The passes share one view, so the mode is set anew for each; the reset after the
                // loop keeps the last one from leaking into the next layer.
                stripe.destinationView.setBlendMode(pass.blendMode);
                pass.source.forEachVisibleRun(area.left, area.top + row, area.width, [&](int32_t offset, int32_t length) {
                    // A visible run of 5000 pixels goes through the buffer as 2048, 2048 and 904.
                    for (int32_t done = 0; done < length; done += ChunkPixels) {
                        const int32_t count = std::min(ChunkPixels, length - done);
                        pass.source.read(area.left + offset + done, area.top + row, count, stripe.buffer);
                        stripe.destinationView.combinePixels(destX + offset + done, destY + row, count, stripe.buffer,
                                                             pass.opacity);
                    }
                });
            }
        passes.clear();
        stripe.destinationView.setBlendMode(nullptr);
    };

    const bool alphaEnabled = FProject->isAlphaEnabled();
    for (int32_t i = int32_t(layers.size()) - 1; i >= 0; --i) {
        TProjectLayer& layer = *layers[size_t(i)];
        const int32_t opacity = layer.calculateEffectiveOpacity();
        if (isPlainLayer(layer, throughInvisible, i == 0)) {
            // Frames and tables of a plain layer are read as they are; its
            // sizes match the project, so the area lies inside its frames.
            TFramePlanes* planes = layer.framePlanes();
            const TFrame* colors = planes->getFrame(fctIndexedColor, frameIndex);
            const TFrame* alpha = planes->getFrame(fctAlpha, frameIndex);
            // Nothing to draw in this frame, and no flush is needed since the order of the other
            // passes is not affected.
            if (colors == nullptr)
                continue;
            TLayerPass pass;
            pass.source = TLayerRowSource::forLayerFrame(colors, alpha, *colors->getRgbTablePtr(), alphaEnabled,
                                                         stack.visiblePlanes(), layer.transparentColor());
            // The row-by-row pass does no clipping, so a source must reach the far edges of the
            // area and the target rectangle must lie inside the destination before the layer may
            // join.
            const bool coversArea = pass.source.isValid() && pass.source.width() >= area.left + area.width
                                    && pass.source.height() >= area.top + area.height
                                    && destX >= 0 && destY >= 0
                                    && destX + area.width <= stripe.destinationView.getWidth()
                                    && destY + area.height <= stripe.destinationView.getHeight();
            // Percent to 0..255, truncated: 50 percent becomes 127.
            pass.opacity = opacity * 255 / 100;
            pass.blendMode = BlendModeOf(layer);
            if (coversArea) {
                passes.push_back(std::move(pass));
                continue;
            }
            // An odd size: composed on its own, clipped.
            flushPasses();
            settleBackground();
            stripe.destinationView.setBlendMode(pass.blendMode);
            pass.source.combineInto(stripe.destinationView, area, destX, destY, pass.opacity);
            stripe.destinationView.setBlendMode(nullptr);
            continue;
        }
        // Everything below must already be in the destination, since this layer blends with it and
        // may save and restore it.
        flushPasses();
        settleBackground();
        renderLayer(stripe, area, destX, destY, layer, opacity, throughInvisible, i == 0);
    }
    // Composes the plain layers above the last special one. The background call after it matters
    // when the layer list is empty or no layer drew anything: the area is still filled.
    flushPasses();
    settleBackground();
    stripe.destinationView.setBlendMode(nullptr);
}

// Answers no as soon as anything besides the frame's pixels could take part, which sends the layer
// through renderLayer. A wrong yes would lose that part, while a wrong no only costs speed.
bool TLayerRenderer::isPlainLayer(const TProjectLayer& layer, bool throughInvisible, bool isTopLayer) const
{
    if (!layer.hasFrames())
        return false;
    if (layer.enableOnionSkin && renderElements.contains(lreLightTable))
        return false;
    // Enabled effects rule the layer out even without lreEffects, because renderLayer then still
    // applies them, directly into the destination.
    if (const TLayerEffectStack* effects = TLayerEffectStack::of(layer);
        effects != nullptr && effects->isAnyEffectEnabled())
        return false;
    for (const auto& overlay : FProject->layerStack()->overlays().items()) {
        if (!overlay->visible())
            continue;
        // The brush preview concerns just the layer it is shown on, or one whose pixels it
        // replaces; other layers can stay plain while the user paints.
        if (overlay->id() == BrushPreviewId) {
            if (renderElements.contains(lreBrushPreview) && (layer.isActive() || (throughInvisible && isTopLayer)))
                return false;
            if (renderElements.contains(lreFloatingPixels) && overlay->replacesLayerPixels(&layer))
                return false;
        } else if (renderElements.contains(lreFloatingPixels)) {
            // Any other visible overlay is handed each layer by renderOverlays, so no layer is
            // plain while one is shown.
            return false;
        }
    }
    return true;
}

void TLayerRenderer::renderLayer(TStripe& stripe, const TRectangle& area, int32_t destX, int32_t destY,
                                 TProjectLayer& layer, int32_t opacity, bool throughInvisible, bool isTopLayer)
{
    TBlendView& destination = stripe.destinationView;
    const TRectangle destRect = TRectangle::fromValues(destX, destY, area.width, area.height);
    destination.setBlendMode(nullptr);

    // Onion skins go beneath the layer. If the active frame is switched off in the light table,
    // the layer's pixels, effects and overlays are all left out. The call may also lower opacity,
    // which is passed by reference.
    if (renderLightTable(stripe, area, destX, destY, layer, opacity)
        && !FProject->lightTableSettings.activeFrame.show)
        return;

    bool skipPixels = false;
    TLayerEffectStack* effects = TLayerEffectStack::of(layer);
    TBaseBitmap* target = &destination;
    // In a separate bitmap the effects see this layer alone and not what lies below. It is
    // addressed with destination coordinates, so it has to cover destRect; otherwise the layer is
    // drawn directly.
    const bool separate = effects != nullptr && effects->isAnyEffectEnabled() && renderElements.contains(lreEffects)
                          && stripe.layerRenderView != nullptr
                          && stripe.layerRenderView->getSizeAsRectangle().isCovering(destRect);
    if (separate) {
        target = stripe.layerRenderView.get();
        target->setBlendMode(nullptr);
        // The bitmap is shared by all layers with effects, so the previous layer's pixels must be
        // wiped first.
        target->fill(destRect, TPixel::fromDword(TransparentWhite));
    }
    // Effects that are not top-level come under the pixels, the top-level ones after them. This
    // first call also finds out whether an effect wants the pixels skipped.
    if (effects != nullptr)
        applyLayerEffects(*target, area, destX, destY, layer, false, skipPixels);

    // Set only now so that the lower effects do not use the layer's mode when they draw directly.
    // With a separate bitmap the mode takes effect once, when the finished layer is combined into
    // the destination.
    destination.setBlendMode(BlendModeOf(layer));

    if (!skipPixels)
        renderLayerPixels(stripe, *target, area, destX, destY, layer, opacity);
    if (effects != nullptr)
        applyLayerEffects(*target, area, destX, destY, layer, true, skipPixels);
    renderOverlays(*target, area, destX, destY, layer);
    renderBrushPreview(*target, area, destX, destY, layer, throughInvisible && isTopLayer);
    // Full opacity here, because the layer's own went in with its pixels; applied twice, 50
    // percent would come out as about 25.
    if (separate)
        destination.combinePixels(destX, destY, area.width, area.height, stripe.layerRenderView->target(), destX,
                                  destY, 255);
    destination.setBlendMode(nullptr);
}

void TLayerRenderer::renderLayerPixels(TStripe& stripe, TBaseBitmap& target, const TRectangle& area, int32_t destX,
                                       int32_t destY, const TProjectLayer& layer, int32_t opacity) const
{
    if (!layer.hasFrames())
        return;
    TFramePlanes* planes = layer.framePlanes();
    const TFrame* colors = planes->getFrame(fctIndexedColor, frameIndex);
    if (colors == nullptr)
        return;
    const TLayerRowSource source = TLayerRowSource::forLayerFrame(
        colors, planes->getFrame(fctAlpha, frameIndex), *colors->getRgbTablePtr(), FProject->isAlphaEnabled(),
        FProject->layerStack()->visiblePlanes(), layer.transparentColor());
    // The usual case needs no copy of what lies below.
    if (!isLayerPixelsReplaced(&layer)) {
        source.combineInto(target, area, destX, destY, opacity * 255 / 100);
        return;
    }
    // Hidden under the overlays that replace them: what lay under the layer
    // is kept aside and put back there. Without the scratch copy nothing is drawn.
    if (!stripe.ensureTemporary(area.width, area.height))
        return;
    // The copy has to be taken before the layer is drawn. It starts at 0, 0 of the scratch bitmap
    // wherever the stripe lies, and restoreReplacedPixels counts on that.
    stripe.temporary.setPixels(0, 0, area.width, area.height, target, destX, destY);
    source.combineInto(target, area, destX, destY, opacity * 255 / 100);
    restoreReplacedPixels(stripe, target, area, destX, destY, layer);
}

uint32_t TLayerRenderer::backgroundColor() const
{
    const TProjectLayerStack& stack = *FProject->layerStack();
    uint32_t color = TransparentWhite;
    switch (stack.backGroundMode) {
    // The pattern itself is not drawn here; the area is left transparent.
    case lbmTransparencyPattern:
        break;
    case lbmColor:
        // Whatever the stored top byte holds is replaced by full alpha: 0x12345678 becomes
        // 0xFF345678.
        color = (stack.backgroundColor & 0x00FFFFFFu) | 0xFF000000u;
        break;
    case lbmPaletteIndex: {
        const TProjectLayer* layer = stack.activeLayerWithFrames();
        const TRGBTable8* table =
            layer != nullptr && layer->hasFrames() ? layer->framePlanes()->getRootRGBTablePtr() : nullptr;
        // Stays opaque black when no layer with frames can supply a palette.
        color = 0xFF000000u;
        // The mask keeps the index inside the 256 entries: 256 reads entry 0 and -1 reads entry
        // 255.
        if (table != nullptr)
            color |= PaletteEntryAsPixel((*table)[size_t(stack.backgroundColorIndex & 255)]);
        break;
    }
    }
    return color;
}

// True means that the light table applies to this layer, even if no neighbouring frame was drawn;
// the caller then checks whether the active frame is shown.
bool TLayerRenderer::renderLightTable(TStripe& stripe, const TRectangle& area, int32_t destX, int32_t destY,
                                      TProjectLayer& layer, int32_t& opacity) const
{
    if (!layer.hasFrames() || !layer.enableOnionSkin || !renderElements.contains(lreLightTable))
        return false;
    const TLightTableSettings& settings = FProject->lightTableSettings;
    TTimeLine& timeLine = *FProject->timeLine();
    TBlendView& destination = stripe.destinationView;
    destination.setBlendMode(nullptr);
    const bool alphaEnabled = FProject->isAlphaEnabled();
    const TPlaneTypeSet visible = FProject->layerStack()->visiblePlanes();
    TFramePlanes* planes = layer.framePlanes();

    auto drawOnion = [&](int32_t delta, const TLightTableLayerSettingsEntry& entry, bool colorize, uint32_t color) {
        const int32_t frame = FProject->calculateDeltaFrameIndex(frameIndex, delta);
        // A delta can lead back to the current frame, which must not appear as its own onion skin.
        if (frame == frameIndex)
            return;
        if (settings.keyFramesOnly && timeLine.getKeyFrame(frame, false) == nullptr)
            return;
        const TFrame* colors = planes->getFrame(fctIndexedColor, frame);
        if (colors == nullptr)
            return;
        const TRGBTable8 table =
            colorize ? ColorizedTable(*colors->getRgbTablePtr(), color, settings.tint) : *colors->getRgbTablePtr();
        const TLayerRowSource source = TLayerRowSource::forLayerFrame(
            colors, planes->getFrame(fctAlpha, frame), table, alphaEnabled, visible, layer.transparentColor());
        // The skin uses the opacity of its light-table entry alone; the layer's opacity plays no
        // part.
        source.combineInto(destination, area, destX, destY, entry.opacity * 255 / 100);
    };

    // Farthest frames first, so that nearer ones end up on top. Entry i stands for i + 1 frames
    // away, from 10 down to 1, and at equal distance the forward frame covers the backward one.
    for (int32_t i = 9; i >= 0; --i) {
        const TLightTableLayerSettingsEntry& backward = settings.backwardFrames[size_t(i)];
        // With the limit on, skins stay within the selected range: at frame 5, entry 2 is frame 2
        // and is dropped when the range starts at 3.
        if (backward.show && !(settings.limit && frameIndex - i - 1 < timeLine.getSelectedRangeStart()))
            drawOnion(-(i + 1), backward, settings.backwardLayerColorEnabled, settings.backwardLayerColor);
        const TLightTableLayerSettingsEntry& forward = settings.forwardFrames[size_t(i)];
        if (forward.show && !(settings.limit && frameIndex + i + 1 > timeLine.getSelectedRangeEnd()))
            drawOnion(i + 1, forward, settings.forwardLayerColorEnabled, settings.forwardLayerColor);
    }
    if (settings.activeFrame.show)
        opacity = opacity * settings.activeFrame.opacity / 100;
    return true;
}

void TLayerRenderer::applyLayerEffects(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                                       TProjectLayer& layer, bool topLevel, bool& skipPixels) const
{
    const TLayerEffectStack* effects = TLayerEffectStack::of(layer);
    const TProjectLayerStack& stack = *FProject->layerStack();
    // Effects are left out while some enabled plane is hidden. skipPixels then keeps its value, so
    // the layer still draws its pixels.
    if (effects == nullptr || !layer.supportsEffects() || !effects->enableEffects()
        || !(stack.visiblePlanes() == stack.enabledPlanes()))
        return;
    const std::vector<TLayerEffectRenderer*> enabled = effects->getEnabledEffectRenderers();
    // Runs from the end of the list to its start, so the first effect listed is applied last, over
    // the others.
    for (auto it = enabled.rbegin(); it != enabled.rend(); ++it) {
        if ((*it)->topLevel() == topLevel)
            (*it)->applyEffect(target, destX, destY, area, frameIndex, true);
        // Collected from every enabled effect, whichever phase is running. The caller decides on
        // the pixels after the first phase, so a top-level effect that replaces them must already
        // count by then.
        skipPixels = skipPixels || (*it)->skipLayerRendering();
    }
}

void TLayerRenderer::renderOverlays(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                                    const TProjectLayer& layer) const
{
    if (!renderElements.contains(lreFloatingPixels))
        return;
    // The brush preview is left out because it has its own render element and opacity, in
    // renderBrushPreview.
    for (const auto& overlay : FProject->layerStack()->overlays().items())
        if (overlay->visible() && overlay->id() != BrushPreviewId)
            overlay->render(target, destX, destY, 255, area, &layer, frameIndex);
}

void TLayerRenderer::renderBrushPreview(TBaseBitmap& target, const TRectangle& area, int32_t destX, int32_t destY,
                                        const TProjectLayer& layer, bool force) const
{
    // With force the preview is drawn on a layer that is not active, as long as that layer has
    // frames.
    if (!renderElements.contains(lreBrushPreview) || !(layer.isActive() || force) || !layer.hasFrames())
        return;
    TProjectOverlay* overlay = FProject->layerStack()->overlays().find(BrushPreviewId);
    if (overlay == nullptr)
        return;
    // The current drawing opacity counts only in projects with alpha; otherwise, or without the
    // shared values, the preview is opaque.
    const int32_t opacity = FProject->isAlphaEnabled() && SharedGlobalUIValues != nullptr
                                ? SharedGlobalUIValues->getOpacity255(true)
                                : 255;
    overlay->render(target, destX, destY, opacity, area, &layer, frameIndex);
}

bool TLayerRenderer::isLayerPixelsReplaced(const TProjectLayer* layer) const
{
    // Tied to the drawing of floating pixels: with those left out, hiding the layer's pixels would
    // leave a hole with nothing in it.
    if (!renderElements.contains(lreFloatingPixels) || layer == nullptr)
        return false;
    const auto& overlays = FProject->layerStack()->overlays().items();
    return std::any_of(overlays.begin(), overlays.end(), [layer](const auto& overlay) {
        return overlay->visible() && overlay->replacesLayerPixels(layer);
    });
}

void TLayerRenderer::restoreReplacedPixels(TStripe& stripe, TBaseBitmap& target, const TRectangle& area,
                                           int32_t destX, int32_t destY, const TProjectLayer& layer) const
{
    for (const auto& overlay : FProject->layerStack()->overlays().items()) {
        if (!overlay->visible() || !overlay->replacesLayerPixels(&layer))
            continue;
        // Each area is copied because clip changes it. Areas that overlap do no harm, as each is
        // restored from the same untouched copy.
        for (TRectangle part : overlay->getRenderAreas()) {
            part.clip(area);
            if (part.isEmpty())
                continue;
            // Offsets within the stripe serve both bitmaps: with area.left 100 and part.left 130,
            // column 30 of the scratch copy goes to destX + 30.
            const int32_t dx = part.left - area.left;
            const int32_t dy = part.top - area.top;
            target.setPixels(destX + dx, destY + dy, part.width, part.height, stripe.temporary, dx, dy);
        }
    }
}
