/*
 * The tests render small projects through TLayerRenderer and compare the result pixel by pixel
 * with literals, with a second render or with a picture combined layer by layer. Most go through
 * the helper Render, which fixes the frame, the parts to draw and the number of cores. Together
 * they pin down the order of work: background first, then the layers from bottom to top, each with
 * its effects composed in its own blend mode. Large areas are split into stripes and plain layers
 * are drawn row by row, and neither shortcut may change a single byte. The brush overlay reads its
 * state from an object registered by address, so that object has to outlive the renders.
 */
#include "model/render/layer_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "core/preferences.h"
#include "model/image/indexed_bitmap.h"
#include "model/render/brush_overlay.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/multi_threading_utils.h"
#include "model/render/stroke_effect_renderer.h"
#include "render_test_support.h"

namespace
{

using RendererTest = RenderTestBase;

// Renders the whole project into a bitmap prefilled with a conspicuous value, so a pixel the
// renderer never touched can be recognised. The result runs row by row: pixel x, y is at y * width
// + x, and in a project one row high the index is x.
std::vector<uint32_t> Render(TProject& project, int32_t frame, TLayerRenderElements elements, int32_t cores,
                             uint32_t initial = 0xDEADBEEF)
{
    auto bitmap = NewBitmap(project.getWidth(), project.getHeight(), initial);
    TLayerRenderer renderer(&project);
    renderer.frameIndex = frame;
    renderer.renderElements = elements;
    renderer.setCoreCountOverride(cores);
    renderer.render(*bitmap, project.getSizeAsRectangle(), 0, 0);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < bitmap->getHeight(); ++y)
        for (int32_t x = 0; x < bitmap->getWidth(); ++x) {
            TPixel p{};
            bitmap->getPixel(x, y, p);
            pixels.push_back(p.data);
        }
    return pixels;
}

TEST(LayerRendererStripes, SplitsLargeAreasIntoAtMostSixteenStripes)
{
    // 1000 rows over 16 cores give 62 rows a stripe and 8 left over. With sixteen stripes reached,
    // the rest joins the last one: 62 + 8 = 70 rows, starting at 10 + 15 * 62.
    const auto stripes = TLayerRenderer::splitIntoStripes(TRectangle::fromValues(5, 10, 100, 1000), 16);
    ASSERT_EQ(stripes.size(), 16u);
    for (size_t k = 0; k < 15; ++k)
        EXPECT_EQ(stripes[k], TRectangle::fromValues(5, 10 + int32_t(k) * 62, 100, 62)) << k;
    EXPECT_EQ(stripes[15], TRectangle::fromValues(5, 10 + 930, 100, 70));

    struct Case
    {
        TRectangle area;
        int32_t cores;
        size_t stripes;
    };
    // An area has to exceed 32000 pixels to be split. In the fourth case 20 rows over 16 cores
    // would be one row each, so the minimum of two gives 20 / 2 = 10 stripes. In the last, 81 / 4
    // = 20 rows a stripe leaves one row, which forms a fifth stripe as the limit of sixteen is far
    // away.
    const Case cases[] = {{TRectangle::fromValues(0, 0, 200, 19), 16, 1},  // too few rows
                          {TRectangle::fromValues(0, 0, 1600, 20), 1, 1},  // one core
                          {TRectangle::fromValues(0, 0, 160, 200), 4, 1},  // 32000 pixels exactly
                          {TRectangle::fromValues(0, 0, 2000, 20), 16, 10}, // at least two rows each
                          {TRectangle::fromValues(0, 0, 401, 81), 4, 5}}; // 20 rows each, one left
    for (const Case& c : cases) {
        const auto parts = TLayerRenderer::splitIntoStripes(c.area, c.cores);
        EXPECT_EQ(parts.size(), c.stripes) << c.area.width << " x " << c.area.height;
        // Following the expected top row finds gaps, overlaps and a wrong order alike, and the sum
        // after the loop finds missing rows at the end.
        int32_t next = c.area.top; // every row exactly once, in order
        for (const TRectangle& part : parts) {
            EXPECT_EQ(part.top, next);
            next += part.height;
        }
        EXPECT_EQ(next, c.area.top + c.area.height);
    }
    EXPECT_GE(TMultiThreadingUtils::getNumCpuCores(), 1);
    EXPECT_LE(TMultiThreadingUtils::getNumCpuCores(), 16);
}

TEST_F(RendererTest, NoFrameDrawsNothingNotEvenTheBackground)
{
    TProject& project = makeProject(8, 8, 1);
    project.layerStack()->backGroundMode = lbmColor;
    EXPECT_EQ(Render(project, -1, {lrePixels}, 1), std::vector<uint32_t>(64, 0xDEADBEEF));
    // The same project does draw with a valid frame, which shows that the frame number, not the
    // setup, kept the bitmap untouched above.
    EXPECT_NE(Render(project, 1, {lrePixels}, 1), std::vector<uint32_t>(64, 0xDEADBEEF));
}

TEST_F(RendererTest, BackgroundModes)
{
    TProject& project = makeProject(2, 1, 1);
    TProjectLayer& layer = layerOf(project, 0);
    // The layer is unpainted and index 0 is transparent, so each check sees the background alone.
    layer.setTransparentColor(0);
    setPalette(layer, DistinctColors());
    TProjectLayerStack& stack = *project.layerStack();
    // Without a chosen background the bitmap gets white with alpha 0, not the prefilled value.
    EXPECT_EQ(Render(project, 1, {lrePixels}, 1)[0], 0x00FFFFFFu);
    stack.backGroundMode = lbmColor;
    // The 0x7F in the top byte has no effect: a background colour is laid down opaque, as
    // 0xFF123456.
    stack.backgroundColor = 0x7F123456;
    EXPECT_EQ(Render(project, 1, {lrePixels}, 1)[0], 0xFF123456u);
    stack.backGroundMode = lbmPaletteIndex;
    stack.backgroundColorIndex = 3;
    EXPECT_EQ(Render(project, 1, {lrePixels}, 1)[0], DistinctPixel(3));
}

// Records the order in which effects and pixels reach the bitmap.
class TRecordingEffect : public TLayerEffectRenderer
{
public:
    // The effect keeps a reference to the log, so the log has to exist for as long as a project
    // with this effect is rendered.
    TRecordingEffect(TProjectLayer* layer, TProject* project, QString name, bool topLevel,
                     std::vector<QString>& log)
        : TLayerEffectRenderer(layer, project), FName(std::move(name)), FLog(log)
    {
        // This flag decides whether the effect runs before or after the layer's own pixels.
        FTopLevel = topLevel;
        setEnabled(true);
    }
    QString getTypeIdentifier() const override { return FName; }
    QString getCaption() const override { return FName; }
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle&, int32_t,
                     bool) override
    {
        // The effect draws nothing and just looks at the corner it was asked to draw to. Alpha 255
        // there means that the layer's pixels have arrived, which works as long as the layer is
        // opaque at that spot and the background is not.
        TPixel pixel{};
        destBitmap.getPixel(destX, destY, pixel);
        FLog.push_back(FName + (pixel.alpha == 255 ? QStringLiteral(" after pixels") : QString()));
    }

private:
    QString FName;
    std::vector<QString>& FLog;
};

TEST_F(RendererTest, EffectsUnderThePixelsFirstThenTheTopLevelOnesFromTheLast)
{
    TProject& project = makeProject(4, 4, 1);
    TProjectLayer& layer = layerOf(project, 0);
    TLayerEffectStack& stack = effectsOf(layer);
    std::vector<QString> log;
    stack.getEffectRenderers().push_back(std::make_unique<TRecordingEffect>(&layer, &project, "A", true, log));
    stack.getEffectRenderers().push_back(std::make_unique<TRecordingEffect>(&layer, &project, "B", false, log));
    stack.getEffectRenderers().push_back(std::make_unique<TRecordingEffect>(&layer, &project, "C", true, log));
    // The effects are enabled one by one and asked for in the call, yet the switch of the stack
    // overrules both.
    Render(project, 1, {lrePixels, lreEffects}, 1);
    EXPECT_TRUE(log.empty()); // the stack's switch is off
    stack.setEnableEffects(true);
    Render(project, 1, {lrePixels, lreEffects}, 1);
    // B is not a top-level effect and comes before the pixels. The other two follow the pixels
    // from the end of the list, so the first entry, A, ends up uppermost.
    EXPECT_EQ(log, (std::vector<QString>{"B", "C after pixels", "A after pixels"}));
}

TEST_F(RendererTest, EachLayerComposesItsEffectsInItsOwnMode)
{
    // Top: normal, with a shadow; middle: "multiply" with a shadow; bottom: gray.
    TProject& project = makeProject(6, 1, 3);
    TProjectLayer& top = layerOf(project, 0);
    TProjectLayer& multiply = layerOf(project, 1);
    TProjectLayer& bottom = layerOf(project, 2);
    // The bottom layer has no transparent index and shows its gray entry 0 everywhere.
    bottom.setTransparentColor(-1);
    setPalette(bottom, TRGBTable8{TRGBTableEntry{0x80, 0x80, 0x80, 0}});
    TRGBTable8 white{};
    white.fill(TRGBTableEntry{255, 255, 255, 0});
    for (TProjectLayer* layer : {&top, &multiply}) {
        layer->setTransparentColor(0);
        setPalette(*layer, white);
        auto& shadow = addEffect<TDropShadowEffectRenderer>(project, *layer, TLayerEffectStack::DropShadowEffectId);
        shadow.setDisplayOffset(TPoint{1, 0});
        shadow.setColor(0x204060);
    }
    multiply.setBlendModeId(QStringLiteral("multiply"));
    // The two layers do not overlap: the top one has its pixel at 0 and its shadow at 1, the
    // multiply layer has them at 3 and 4.
    colors(top).setPixel(0, 0, 1);
    colors(multiply).setPixel(3, 0, 1);
    // The core count must not matter, although so small an area is not split.
    for (int32_t cores : {1, 3}) {
        const auto pixels = Render(project, 1, {lrePixels, lreEffects}, cores);
        // The top layer's shadow lies over gray as it is: the mode of the layer below stays there.
        EXPECT_EQ(pixels[1], 0xFF204060u);
        // The multiply layer is composed with its shadow first, then multiplied as a whole.
        EXPECT_EQ(pixels[3], 0xFF808080u);
        // The shadow 0x204060 times the gray 0x80 over 0xFF gives 0x10, 0x20 and 0x30. White at x
        // = 3 leaves the gray as it was.
        EXPECT_EQ(pixels[4], 0xFF102030u);
    }
}

TEST_F(RendererTest, LightTableDrawsOnionFramesOfOnionLayersOnly)
{
    TProject& project = makeProject(1, 1, 2, 3);
    for (int32_t l = 0; l < 2; ++l) {
        TProjectLayer& layer = layerOf(project, l);
        layer.setTransparentColor(0);
        setPalette(layer, DistinctColors());
        // The index tells frame and layer apart: frame 1 of layer 0 holds 10, frame 2 holds 20,
        // and layer 1 holds 11 and 21.
        for (int32_t f = 1; f <= 3; ++f)
            colors(layer, f).setPixel(0, 0, uint8_t(10 * f + l));
    }
    layerOf(project, 1).setVisible(false);
    layerOf(project, 0).enableOnionSkin = true;
    // Entry 0 is the frame directly before the current one, so rendering frame 2 shows frame 1 at
    // 50 percent.
    project.lightTableSettings.backwardFrames[0] = TLightTableLayerSettingsEntry{true, 50};
    project.lightTableSettings.forwardFrames[0].show = false;
    // The current frame is switched off too; otherwise index 20 would lie in the same pixel.
    project.lightTableSettings.activeFrame.show = false;
    project.lightTableSettings.backwardLayerColorEnabled = false;
    // Only frame 1, at half opacity, over transparent white.
    EXPECT_EQ(Render(project, 2, {lrePixels, lreLightTable}, 1)[0],
              0x7F000000u | (DistinctPixel(10) & 0x00FFFFFFu));
    // Coloured: every entry the colour (kept with red in the low byte).
    project.lightTableSettings.backwardLayerColorEnabled = true;
    // The low byte is red here, while a pixel has red in its third byte, so 0x0000C0 turns up as
    // 0xC00000.
    project.lightTableSettings.backwardLayerColor = 0x0000C0;
    project.lightTableSettings.tint = false;
    EXPECT_EQ(Render(project, 2, {lrePixels, lreLightTable}, 1)[0], 0x7FC00000u);
    // Without onion skin the layer ignores the light table, even though it is asked for, and shows
    // its current frame with full opacity.
    layerOf(project, 0).enableOnionSkin = false;
    EXPECT_EQ(Render(project, 2, {lrePixels, lreLightTable}, 1)[0], DistinctPixel(20));
}


class BusyRendererTest : public RenderTestBase
{
protected:
    // Large enough to be split into stripes, so that every stripe count is
    // really tried, with effects reaching across stripe borders.
    static constexpr int32_t Width = 61;
    // 61 * 530 = 32330 pixels, just above the limit of 32000 that an area must exceed to be split.
    static constexpr int32_t Height = 530;
    static_assert(Width * Height > TLayerRenderer::MinPixelsForStripes);

    void SetUp() override
    {
        RenderTestBase::SetUp();
        project = &makeProject(Width, Height, 8, 3, true);
        std::mt19937 random(73);
        for (int32_t l = 0; l < 8; ++l) {
            TProjectLayer& layer = layerOf(*project, l);
            layer.setTransparentColor(0);
            // The opacities run from 40 to 96, so none of the layers is drawn at full strength.
            layer.opacity = 40 + 8 * l;
            setPalette(layer, DistinctColors());
            // The odd layers blend, with "screen" for layer 3 and "multiply" for the others, so
            // modes change from each layer to the next.
            if (l % 2 == 1)
                layer.setBlendModeId(l == 3 ? QStringLiteral("screen") : QStringLiteral("multiply"));
            for (int32_t f = 1; f <= 3; ++f) {
                fill(colors(layer, f), [&](int32_t, int32_t) { return uint8_t(random() % 256); });
                // Runs of transparent, opaque and partly covering pixels.
                fill(alphas(layer, f), [&](int32_t x, int32_t y) {
                    // The blocks are 9 columns by 5 rows and shifted by one kind per layer, so the
                    // three kinds meet in many combinations over one another.
                    const int32_t kind = ((x / 9) + (y / 5) + l) % 3;
                    return uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254);
                });
            }
        }
        // The stroke and the shadow's vertical offset both need rows beyond the one being drawn. A
        // stripe that looked no further than its own rows would show a seam.
        TProjectLayer& stroked = layerOf(*project, 1);
        addEffect<TStrokeEffectRenderer>(*project, stroked, TLayerEffectStack::StrokeEffectId).setSize(3);
        auto& shadow = addEffect<TDropShadowEffectRenderer>(*project, layerOf(*project, 2),
                                                            TLayerEffectStack::DropShadowEffectId);
        shadow.setDisplayOffset(TPoint{3, -2});
        auto& mask = addEffect<TLayerMaskEffectRenderer>(*project, layerOf(*project, 4),
                                                         TLayerEffectStack::LayerMaskEffectId);
        // The mask comes from layer 5, which is also drawn itself, so one layer's planes are read
        // for two purposes in a render.
        mask.setMaskLayerId(layerOf(*project, 5).id());
        layerOf(*project, 6).enableOnionSkin = true;
        project->lightTableSettings.backwardFrames[0] = TLightTableLayerSettingsEntry{true, 60};
        project->lightTableSettings.forwardFrames[1] = TLightTableLayerSettingsEntry{true, 30};
        project->lightTableSettings.activeFrame = TLightTableLayerSettingsEntry{true, 80};
        // The replace paint mode acts on the active layer, so one has to be chosen for the second
        // half of the stripe test.
        project->layerStack()->setActiveLayer(&layerOf(*project, 3), false);

        brush.createCircle(7, 7);
        preview.currentBrush = &brush;
        preview.mirrorAroundX = 30;
        preview.stereo = 4;
        // The state is registered by address. It and the brush it points to are members, so they
        // live through each render of the test.
        SetBrushPreviewState(&preview);
        auto overlay = std::make_unique<TBrushOverlay>(project);
        overlay->setVisible(true);
        // With 13 cores a stripe is 530 / 13 = 40 rows high, so row 40, where the handle stands,
        // begins a new stripe.
        overlay->setHandlePosition(TFloatPoint::from(12, 40));
        // The stack takes over the overlay, which renders it whenever the brush preview is among
        // the elements asked for.
        project->layerStack()->overlays().add(std::move(overlay));
    }

    TProject* project = nullptr;
    TBitmapBrush brush;
    TFakeBrushPreviewState preview;
};

TEST_F(BusyRendererTest, EveryStripeCountGivesTheSameBytes)
{
    const TLayerRenderElements all{lrePixels, lreEffects, lreLightTable, lreBrushPreview, lreFloatingPixels};
    // Makes sure that the area is large enough for the comparison below to mean anything; unsplit,
    // all core counts would agree trivially.
    ASSERT_EQ(TLayerRenderer::splitIntoStripes(project->getSizeAsRectangle(), 16).size(), 16u);
    Preferences.enableMultiThreading = false;
    // The reference is rendered with multi-threading off and 0 in place of a core count.
    const auto expected = Render(*project, 2, all, 0);
    for (int32_t cores = 1; cores <= 16; ++cores)
        EXPECT_EQ(Render(*project, 2, all, cores), expected) << cores << " cores";
    // The replace paint mode hides the active layer's pixels under the brush.
    preview.mode = PMReplace;
    const auto replaced = Render(*project, 2, all, 1);
    // The change must be visible; otherwise the comparison with 7 cores would repeat what the loop
    // has shown.
    EXPECT_NE(replaced, expected);
    EXPECT_EQ(Render(*project, 2, all, 7), replaced);
}

TEST_F(BusyRendererTest, PlainLayersMatchTheAdaptersCombinedOneByOne)
{
    // Without effects, onion skin and overlays every layer goes the row-by-row
    // way; the reference combines each layer's adapter in turn.
    for (int32_t l = 0; l < 8; ++l) {
        effectsOf(layerOf(*project, l)).removeAllEffects();
        layerOf(*project, l).enableOnionSkin = false;
    }
    const auto pixels = Render(*project, 3, {lrePixels, lreEffects}, 1);
    // The reference starts with transparent white because that is what the renderer lays down when
    // no background is chosen.
    auto reference = NewBitmap(Width, Height, 0x00FFFFFF);
    // Layer 0 is the top one, so combining begins with the highest index.
    for (int32_t l = 7; l >= 0; --l) {
        TProjectLayer& layer = layerOf(*project, l);
        TIndexedBitmapAlphaTransparency source(colors(layer, 3), alphas(layer, 3));
        // A null mode stands for normal. It has to be set for each layer, or the mode of the layer
        // below would stay in force.
        reference->setBlendMode(layer.hasBlendMode()
                                    ? GetColorBlendManager()->getTrueColorBlendMode(layer.blendModeId())
                                    : nullptr);
        // Percent becomes 0 to 255 by multiplying first: 40 * 255 / 100 = 102 for layer 0.
        // Dividing first would give 0, and another rounding would break the exact comparison.
        reference->combinePixels(0, 0, Width, Height, source, 0, 0, layer.calculateEffectiveOpacity() * 255 / 100);
    }
    EXPECT_EQ(pixels, pixelsOf(*reference));
}

// Rows wide enough that the row-by-row pass takes several bands of rows, over
// each background, with a layer that is not plain (an effect that draws
// nothing) at the bottom, in the middle or nowhere: the same bytes as the
// background filled first and each layer's adapter combined in turn.
TEST_F(RendererTest, PlainLayersLieOnTheBackgroundBandByBand)
{
    constexpr int32_t Width = 2048;
    constexpr int32_t Height = 40;
    TProject& project = makeProject(Width, Height, 3, 1, true);
    std::mt19937 random(5);
    for (int32_t l = 0; l < 3; ++l) {
        TProjectLayer& layer = layerOf(project, l);
        setPalette(layer, DistinctColors());
        fill(colors(layer), [&](int32_t, int32_t) { return uint8_t(random()); });
        fill(alphas(layer), [&](int32_t x, int32_t y) {
            const int32_t kind = (x / 40 + y / 3 + l) % 3;
            return uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254);
        });
    }
    // One layer blends and another is partly opaque, so the row-by-row pass cannot get by with
    // copying pixels.
    layerOf(project, 0).setBlendModeId(QStringLiteral("multiply"));
    layerOf(project, 1).opacity = 60;
    std::vector<QString> log;
    // Each mode is paired with the pixel it should leave on an empty bitmap.
    const struct {
        TLayerBackgroundMode mode;
        uint32_t pixel;
    } backgrounds[] = {{lbmTransparencyPattern, 0x00FFFFFFu}, {lbmColor, 0xFF204060u}};
    // At -1 no layer matches and all three are plain. Index 2 is the bottom layer, so plain ones
    // follow on it, and with 1 they lie on both sides of the effect.
    for (int32_t withEffect : {-1, 2, 1})
        for (const auto& [mode, pixel] : backgrounds) {
            for (int32_t l = 0; l < 3; ++l) {
                TLayerEffectStack& effects = effectsOf(layerOf(project, l));
                // The layers are reused in each round, so effects from the round before have to go
                // first.
                effects.getEffectRenderers().clear();
                effects.setEnableEffects(l == withEffect);
                // The recording effect changes no pixel, so the expected picture stays the same
                // while the layer no longer counts as plain.
                if (l == withEffect)
                    effects.getEffectRenderers().push_back(
                        std::make_unique<TRecordingEffect>(&layerOf(project, l), &project, "none", false, log));
            }
            project.layerStack()->backGroundMode = mode;
            // The colour is given with alpha 0 and still has to arrive as the opaque 0xFF204060 in
            // the table above.
            project.layerStack()->backgroundColor = 0x00204060u;
            auto reference = NewBitmap(Width, Height, pixel);
            for (int32_t l = 2; l >= 0; --l) {
                TProjectLayer& layer = layerOf(project, l);
                TIndexedBitmapAlphaTransparency source(colors(layer), alphas(layer));
                reference->setBlendMode(layer.hasBlendMode()
                                            ? GetColorBlendManager()->getTrueColorBlendMode(layer.blendModeId())
                                            : nullptr);
                reference->combinePixels(0, 0, Width, Height, source, 0, 0,
                                         layer.calculateEffectiveOpacity() * 255 / 100);
            }
            EXPECT_EQ(Render(project, 1, {lrePixels, lreEffects}, 1), pixelsOf(*reference))
                << "effect on layer " << withEffect << ", background " << pixel;
        }
    // An empty log would mean that the effect never ran and that the rounds with it tested nothing
    // more than the plain one.
    EXPECT_FALSE(log.empty());
}

TEST_F(RendererTest, AdditiveKeepsTheDestinationWhereLayersAreTransparent)
{
    TProject& project = makeProject(3, 1, 1);
    TProjectLayer& layer = layerOf(project, 0);
    layer.setTransparentColor(0);
    setPalette(layer, DistinctColors());
    colors(layer).setPixel(1, 0, 5);
    // The bitmap is wider than the project and filled with an opaque colour, so a stray write on
    // either side is seen as well.
    auto bitmap = NewBitmap(5, 1, 0xFF010203);
    TLayerRenderer renderer(&project);
    renderer.frameIndex = 1;
    renderer.additive = true;
    // The area is drawn from x = 2 on, so the layer's pixel 1 lands at 3. Pixels 2 and 4 lie
    // inside the area but are transparent; a normal render would lay the background there, an
    // additive one leaves them alone.
    renderer.render(*bitmap, TRectangle::fromValues(0, 0, 3, 1), 2, 0);
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint32_t>{0xFF010203, 0xFF010203, 0xFF010203, DistinctPixel(5),
                                                         0xFF010203}));
}

TEST_F(RendererTest, SingleLayerRenderBitmapFollowsTheProjectSize)
{
    TProject& project = makeProject(8, 8, 1);
    TBaseBitmap* bitmap = project.layerStack()->getSingleLayerRenderBitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(project.setSize(20, 10, 1));
    // The pointer is fetched again because a change of size may replace the bitmap, and the old
    // pointer must not be used after that.
    bitmap = project.layerStack()->getSingleLayerRenderBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 20);
    EXPECT_EQ(bitmap->getHeight(), 10);
}

TEST_F(RendererTest, BrushOverlayAreasFollowSymmetryAndStereo)
{
    TProject& project = makeProject(40, 20, 1);
    TBitmapBrush brush;
    brush.createRectangle(3, 3);
    TFakeBrushPreviewState preview;
    preview.currentBrush = &brush;
    SetBrushPreviewState(&preview);
    TBrushOverlay overlay(&project);
    overlay.setVisible(true);
    auto bitmap = NewBitmap(40, 20);
    // Being visible is not enough: until a handle position is set the overlay draws nothing and
    // reports no areas. The 800 zeros are 40 * 20 pixels.
    overlay.render(*bitmap, 0, 0, 255, project.getSizeAsRectangle(), &layerOf(project, 0), 1);
    EXPECT_EQ(pixelsOf(*bitmap), std::vector<uint32_t>(800, 0u)); // no position yet
    EXPECT_TRUE(overlay.getRenderAreas().empty());

    overlay.setHandlePosition(TFloatPoint::from(5, 5));
    EXPECT_EQ(overlay.getRenderAreas().size(), 1u);
    preview.mirrorAroundX = 20;
    preview.stereo = 10;
    // The mirror doubles the one area and stereo doubles both: 1 * 2 * 2 = 4. The first two are
    // the brush and its mirror image, the last two the same pair moved right by the stereo
    // distance of 10.
    const auto areas = overlay.getRenderAreas();
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[2].left, areas[0].left + 10);
    EXPECT_EQ(areas[3].left, areas[1].left + 10);

    // This fails just when pixels are replaced in a mode other than PMReplace.
    EXPECT_FALSE(overlay.replacesLayerPixels(&layerOf(project, 0)) && preview.mode != PMReplace);
    preview.mode = PMReplace;
    EXPECT_TRUE(overlay.replacesLayerPixels(&layerOf(project, 0)));
    // Replacing is tied to the active layer; another layer keeps its pixels under the brush even
    // in replace mode.
    layerOf(project, 0).setActive(false);
    EXPECT_FALSE(overlay.replacesLayerPixels(&layerOf(project, 0)));
}

} // namespace
