/*
 * Draws small layers through the stroke, index-add, drop shadow, layer mask and external project
 * effects and compares the resulting pixels by value. The usual path is to make a project, fill a
 * layer's indexes or alphas, attach an effect with addEffect and call applyEffect on a new bitmap;
 * the self-nesting test goes through TLayerRenderer instead. With the DistinctColors palette a
 * drawn pixel reveals its index, so results can be expected as index arithmetic. Pixels hold alpha
 * in the top byte, and the colour bytes are not multiplied by it. Layers and effects are used
 * through references into their project, so they must not be touched once it is gone.
 */
#include <gtest/gtest.h>

#include "model/image/frame_allocation.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/external_project_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/layer_renderer.h"
#include "model/render/stroke_effect_renderer.h"
#include "render_test_support.h"

namespace
{

using EffectTest = RenderTestBase;

// --- Stroke --------------------------------------------------------------------------------------

class StrokeTest : public RenderTestBase
{
protected:
    // One opaque pixel (index 1) at (5, 5) of a transparent (index 0) 12 x 12 layer.
    void SetUp() override
    {
        RenderTestBase::SetUp();
        project = &makeProject(12, 12, 1);
        layer = &layerOf(*project, 0);
        layer->setTransparentColor(0);
        setPalette(*layer, DistinctColors());
        colors(*layer).setPixel(5, 5, 1);
        stroke = &addEffect<TStrokeEffectRenderer>(*project, *layer, TLayerEffectStack::StrokeEffectId);
        // Index 9 occurs nowhere in the layer, so a pixel of that colour can only come from the
        // stroke.
        stroke->setColor(9);
    }
    // Which pixels the stroke colour covers after one apply over the whole layer.
    std::vector<std::pair<int32_t, int32_t>> strokedPixels()
    {
        auto bitmap = NewBitmap(12, 12);
        // The bitmap is new on each call, so calls within one test do not see each other's
        // strokes.
        stroke->applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 12, 12), 1, false);
        std::vector<std::pair<int32_t, int32_t>> result;
        // Rows are the outer loop, so the result is sorted by y and then x; expected lists must
        // use that order because they are compared as a whole.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                if (pixelAt(*bitmap, x, y) == DistinctPixel(9))
                    result.emplace_back(x, y);
        return result;
    }

    TProject* project = nullptr;
    TProjectLayer* layer = nullptr;
    TStrokeEffectRenderer* stroke = nullptr;
};

TEST_F(StrokeTest, OutlineStampsTheFourNeighboursOfAnEdgePixel)
{
    // The outline is the mode a new stroke starts with. It marks the transparent neighbours above,
    // left, right and below, not the diagonal ones, which would give 8 pixels.
    EXPECT_EQ(strokedPixels(), (std::vector<std::pair<int32_t, int32_t>>{{5, 4}, {4, 5}, {6, 5}, {5, 6}}));
    auto bitmap = NewBitmap(12, 12);
    stroke->applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 12, 12), 1, false);
    EXPECT_EQ(pixelAt(*bitmap, 5, 5), DistinctPixel(1)); // the layer's pixels come along
}

TEST_F(StrokeTest, BorderStampsTheOpaqueEdgePixelButNotTheFrameEdge)
{
    stroke->setMode(TStrokeEffectRenderer::smBorder);
    EXPECT_EQ(strokedPixels(), (std::vector<std::pair<int32_t, int32_t>>{{5, 5}}));
    // With every pixel opaque there is no transparent neighbour left. The result stays empty only
    // if the outside of the frame does not count as transparent.
    fill(colors(*layer), [](int32_t, int32_t) { return uint8_t(1); });
    EXPECT_TRUE(strokedPixels().empty());
}

TEST_F(StrokeTest, StampsAreCirclesPlacedByTheOffset)
{
    stroke->setSize(3);
    stroke->setOffsetX(2);
    // Border mode leaves a single stamp, made for the opaque pixel itself. Outline mode would add
    // up the stamps of four neighbours, and the bounds below would not hold.
    stroke->setMode(TStrokeEffectRenderer::smBorder);
    // A 3 x 3 circle whose top-left is one pixel up and left of (5 + 2, 5).
    const auto stroked = strokedPixels();
    EXPECT_NE(std::find(stroked.begin(), stroked.end(), std::make_pair(7, 5)), stroked.end());
    EXPECT_NE(std::find(stroked.begin(), stroked.end(), std::make_pair(6, 5)), stroked.end());
    EXPECT_NE(std::find(stroked.begin(), stroked.end(), std::make_pair(7, 4)), stroked.end());
    // The stamp is centred on (7, 5), so it spans columns 6 to 8 and rows 4 to 6. The corners are
    // not checked, which leaves the exact shape of the circle open.
    for (const auto& [x, y] : stroked) {
        EXPECT_GE(x, 6);
        EXPECT_LE(x, 8);
        EXPECT_GE(y, 4);
        EXPECT_LE(y, 6);
    }
}

TEST_F(StrokeTest, RequiredAreaGrowsBySizeAndOffsetWithinTheLayer)
{
    auto& big = makeProject(100, 100, 1);
    auto& bigStroke = addEffect<TStrokeEffectRenderer>(big, layerOf(big, 0), TLayerEffectStack::StrokeEffectId);
    bigStroke.setSize(3);
    bigStroke.setOffsetX(5);
    // Size 3 adds 6 pixels above and below, and with the offset of 5 it is 16 on the left and
    // right: 40 - 16 = 24 and 10 + 2 * 16 = 42. The offset widens both sides although it points
    // only to the right.
    EXPECT_EQ(bigStroke.getRequiredArea(TRectangle::fromValues(40, 40, 10, 10)),
              TRectangle::fromValues(24, 34, 42, 22));
    // The same growth clipped to the 100 x 100 layer: the left edge stops at 0 and the right one
    // reaches 5 + 16 = 21; the top is 95 - 6 = 89 and the bottom stops at 100, which leaves 11
    // rows.
    EXPECT_EQ(bigStroke.getRequiredArea(TRectangle::fromValues(0, 95, 5, 5)), TRectangle::fromValues(0, 89, 21, 11));
}

TEST_F(StrokeTest, LayersAboveTheSizeLimitAreNotStroked)
{
    struct Case
    {
        int32_t width, height;
        bool stroked;
    };
    // The limit includes 2048 x 2048; one more column is already too much. The painted area is 12
    // x 12 in both cases, so it is the size of the layer that decides, not the size of the
    // drawing.
    for (const Case c : {Case{2048, 2048, true}, Case{2049, 2048, false}}) {
        auto& big = makeProject(c.width, c.height, 1);
        TProjectLayer& bigLayer = layerOf(big, 0);
        bigLayer.setTransparentColor(0);
        colors(bigLayer).setPixel(5, 5, 1);
        auto& bigStroke = addEffect<TStrokeEffectRenderer>(big, bigLayer, TLayerEffectStack::StrokeEffectId);
        bigStroke.setColor(9);
        EXPECT_EQ(bigStroke.frameSizeExceedsLimit(), !c.stroked);
        auto bitmap = NewBitmap(12, 12);
        bigStroke.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 12, 12), 1, false);
        // Pixel (5, 4) is the outline position above the opaque pixel. No palette is set here, so
        // only the alpha is compared.
        EXPECT_EQ(pixelAt(*bitmap, 5, 4) >> 24 != 0, c.stroked) << c.width;
        // Removes the large project before the next case makes another one. The references big,
        // bigLayer and bigStroke are dead from here on, so this has to stay the last statement of
        // the loop.
        projects.pop_back();
    }
}

TEST_F(StrokeTest, AlphaLayersCompareWithTheThreshold)
{
    auto& alphaProject = makeProject(8, 8, 1, 1, true);
    TProjectLayer& alphaLayer = layerOf(alphaProject, 0);
    alphaLayer.setTransparentColor(0);
    alphas(alphaLayer).fill(0);
    // The two pixels are three columns and rows apart, so their outlines share no pixel and each
    // threshold result can be read on its own.
    alphas(alphaLayer).setPixel(2, 2, 127);
    alphas(alphaLayer).setPixel(5, 5, 128);
    auto& alphaStroke = addEffect<TStrokeEffectRenderer>(alphaProject, alphaLayer, TLayerEffectStack::StrokeEffectId);
    alphaStroke.setAlphaTreshold(128);
    auto bitmap = NewBitmap(8, 8);
    alphaStroke.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 8, 8), 1, false);
    EXPECT_EQ(pixelAt(*bitmap, 2, 1) >> 24, 0u);   // 127 counts as transparent
    EXPECT_EQ(pixelAt(*bitmap, 5, 4) >> 24, 255u); // 128 as opaque, stamped fully opaque
}

TEST_F(StrokeTest, FailedScratchSkipsOneCallOnly)
{
    auto bitmap = NewBitmap(12, 12);
    // The target bitmap is made before the failure is switched on, so it is applyEffect that runs
    // into it. The switch is shared by all allocations and has to be turned off again before the
    // following strokedPixels call, which must succeed.
    FrameAllocation::failAfter(0);
    stroke->applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 12, 12), 1, false);
    FrameAllocation::failAfter(-1);
    EXPECT_EQ(pixelAt(*bitmap, 5, 4), 0u);
    EXPECT_EQ(strokedPixels().size(), 4u);
}

TEST_F(StrokeTest, EachCallTakesTheLayersCurrentPalette)
{
    // This first drawing gives the effect a chance to keep colours from the old palette; without
    // it the check below would also pass with a stale copy.
    EXPECT_EQ(strokedPixels().size(), 4u);
    TRGBTable8 changed = DistinctColors();
    changed[9] = TRGBTableEntry{1, 2, 3, 0};
    setPalette(*layer, changed);
    auto bitmap = NewBitmap(12, 12);
    stroke->applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 12, 12), 1, false);
    // The first palette field lands in bits 16 to 23. The fourth field is 0, yet the pixel is
    // opaque, so it is not taken as alpha.
    EXPECT_EQ(pixelAt(*bitmap, 5, 4), 0xFF010203u);
}

TEST_F(StrokeTest, NoTransparentColourNoStroke)
{
    // A value of -1 means that no index is transparent. The zeros around (5, 5) then no longer
    // form an empty area for the stroke to follow.
    layer->setTransparentColor(-1);
    EXPECT_TRUE(strokedPixels().empty());
}

// --- Index-add -----------------------------------------------------------------------------------

TEST_F(EffectTest, IndexAddCombinesIndexes)
{
    TProject& project = makeProject(4, 1, 2);
    auto& effect = addEffect<TIndexAddEffectRenderer>(project, layerOf(project, 0), TLayerEffectStack::IndexAddEffectId);
    struct Case
    {
        bool add, grouping;
        int32_t size, start, lower, own, expected;
    };
    // Without adding, the lower index stays. Plain adding wraps at 256: 200 + 100 = 300 gives 44.
    // Grouping takes the group of the own index and the place of the lower one: with size 4 and
    // start 1, own 10 is in the group from 9 and lower 6 is one past 5, so the result is 10. A
    // lower index before the start counts as place 0, giving 9. Size 0 leaves the lower index
    // alone. For 255 and 0 the place is 254 % 4 = 2 in the first group, giving 3.
    const Case cases[] = {
        {false, false, 4, 1, 200, 100, 200}, {true, false, 4, 1, 200, 100, 44}, {true, true, 4, 1, 6, 10, 10},
        {true, true, 4, 1, 0, 10, 9},        {true, true, 0, 5, 7, 200, 7},     {true, true, 4, 1, 255, 0, 3},
    };
    for (const Case& c : cases) {
        effect.setAddIndices(c.add);
        effect.setGrouping(c.grouping);
        effect.setGroupSize(c.size);
        effect.setGroupStart(c.start);
        EXPECT_EQ(effect.combineIndexes(c.lower, c.own), c.expected) << c.lower << " + " << c.own;
    }
}

TEST_F(EffectTest, IndexAddRecoloursTheLowerLayerWhereBothAreVisible)
{
    TProject& project = makeProject(4, 1, 3);
    TProjectLayer& top = layerOf(project, 0);
    TProjectLayer& lower = layerOf(project, 1);
    // Hiding the third layer makes the second one the lowest visible layer, which the last check
    // needs.
    layerOf(project, 2).setVisible(false);
    top.setTransparentColor(0);
    lower.setTransparentColor(0);
    setPalette(lower, DistinctColors());
    fill(colors(top), [](int32_t x, int32_t) { return uint8_t(x == 0 ? 0 : 100); });
    fill(colors(lower), [](int32_t x, int32_t) { return uint8_t(x == 1 ? 0 : 200); });
    auto& effect = addEffect<TIndexAddEffectRenderer>(project, top, TLayerEffectStack::IndexAddEffectId);
    effect.setAddIndices(true);
    EXPECT_EQ(effect.getLayerBelow(), &lower);
    // The fill is neither zero nor a palette colour, so a pixel that the effect skips can be told
    // from one it writes as empty.
    auto bitmap = NewBitmap(4, 1, 0x00123456);
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 4, 1), 1, true);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), 0x00123456u); // own pixel transparent
    EXPECT_EQ(pixelAt(*bitmap, 1, 0), 0x00123456u); // lower pixel transparent
    // Here 200 + 100 wraps to 44, and the colour is looked up in the lower layer's palette, as
    // replacing the palette is not switched on.
    EXPECT_EQ(pixelAt(*bitmap, 2, 0), DistinctPixel(44));
    // The bottom visible layer has nothing below it.
    auto& bottom = addEffect<TIndexAddEffectRenderer>(project, lower, TLayerEffectStack::IndexAddEffectId);
    EXPECT_EQ(bottom.getLayerBelow(), nullptr);
}

TEST_F(EffectTest, IndexAddPaletteFileFallsBackToTheOwnPalette)
{
    struct TFiles : IPaletteFiles
    {
        bool loadPalette(const QString& fileName, TRGBTable8& palette, QString& error) const override
        {
            ++loads;
            if (fileName != QStringLiteral("good.pal")) {
                error = QStringLiteral("unreadable");
                return false;
            }
            palette.fill(TRGBTableEntry{1, 2, 3, 0});
            return true;
        }
        // Counts the attempts, failed ones included. It is mutable because loadPalette is const.
        mutable int32_t loads = 0;
    } files;
    // Registers the address of a local object, so it has to be taken back before the test ends.
    // The checks in between use EXPECT, which does not leave the function, so that line is reached
    // even after a failed check.
    SetPaletteFiles(&files);
    TProject& project = makeProject(1, 1, 2);
    TProjectLayer& top = layerOf(project, 0);
    setPalette(top, DistinctColors());
    colors(top).setPixel(0, 0, 1);
    colors(layerOf(project, 1)).setPixel(0, 0, 5);
    auto& effect = addEffect<TIndexAddEffectRenderer>(project, top, TLayerEffectStack::IndexAddEffectId);
    effect.setReplacePalette(true);
    effect.setUsePaletteFile(true);
    effect.setPaletteFileName(QStringLiteral("bad.pal"));
    auto bitmap = NewBitmap(1, 1);
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 1, 1), 1, true);
    // Index adding is off, so the lower index 5 is kept, but it is coloured with the top layer's
    // palette since the file could not be read.
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), DistinctPixel(5));
    EXPECT_EQ(effect.error(), QStringLiteral("unreadable"));
    effect.setPaletteFileName(QStringLiteral("good.pal"));
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 1, 1), 1, true);
    // The failed attempt counts as the one read: a new file name alone does not start another, so
    // loadPaletteFile(true) is needed to pick up the good file.
    EXPECT_EQ(files.loads, 1); // read once until forced
    effect.loadPaletteFile(true);
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 1, 1), 1, true);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), 0xFF010203u);
    SetPaletteFiles(nullptr);
}

// --- Drop shadow ---------------------------------------------------------------------------------

TEST_F(EffectTest, DropShadowDrawsTheShiftedSilhouette)
{
    TProject& project = makeProject(16, 16, 1);
    TProjectLayer& layer = layerOf(project, 0);
    layer.setTransparentColor(0);
    colors(layer).setPixel(10, 10, 3);
    auto& shadow = addEffect<TDropShadowEffectRenderer>(project, layer, TLayerEffectStack::DropShadowEffectId);
    auto bitmap = NewBitmap(16, 16);
    shadow.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 16, 16), 1, true);
    // A new shadow is opaque grey and shifted by 2 pixels in both directions, so the pixel at (10,
    // 10) lands on (12, 12).
    EXPECT_EQ(pixelAt(*bitmap, 12, 12), 0xFF808080u);
    const std::vector<uint32_t> drawn = pixelsOf(*bitmap);
    // The single drawn pixel is the shadow; the layer's own pixel at (10, 10) is not drawn with
    // it.
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](uint32_t p) { return p != 0; }), 1);
    // The rectangle moves by the same 2 pixels and keeps its size.
    EXPECT_EQ(shadow.getRequiredArea(TRectangle::fromValues(1, 1, 3, 3)), TRectangle::fromValues(3, 3, 3, 3));

    shadow.setOpacity(50);
    auto half = NewBitmap(16, 16);
    shadow.applyEffect(*half, 0, 0, TRectangle::fromValues(8, 8, 8, 8), 1, true);
    // The drawn area starts at (8, 8) and goes to the bitmap's origin, so shadow pixel (12, 12)
    // appears at (4, 4). Half of 255 is cut down to 127, which is 0x7F.
    EXPECT_EQ(pixelAt(*half, 4, 4), 0x7F808080u);

    shadow.setDisplayOffset(TPoint{-3, 0});
    auto left = NewBitmap(16, 16);
    // With the whole layer filled, columns 3 to 15 move to 0 to 12. Columns 13 to 15 have no
    // source pixel and stay empty, so the shadow does not wrap around.
    colors(layer).fill(3);
    shadow.applyEffect(*left, 0, 0, TRectangle::fromValues(0, 0, 16, 16), 1, true);
    EXPECT_NE(pixelAt(*left, 12, 0), 0u);
    EXPECT_EQ(pixelAt(*left, 13, 0), 0u);
}

TEST_F(EffectTest, DropShadowKeepsTheAlphaOfHalfCoveredPixels)
{
    TProject& project = makeProject(4, 4, 1, 1, true);
    TProjectLayer& layer = layerOf(project, 0);
    alphas(layer).fill(0);
    alphas(layer).setPixel(0, 0, 128);
    auto& shadow = addEffect<TDropShadowEffectRenderer>(project, layer, TLayerEffectStack::DropShadowEffectId);
    auto bitmap = NewBitmap(4, 4);
    shadow.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 4, 4), 1, true);
    // The source alpha 128 is 0x80 and passes through unchanged at full opacity; the grey itself
    // is not darkened by it.
    EXPECT_EQ(pixelAt(*bitmap, 2, 2), 0x80808080u);
}

// --- Layer mask ----------------------------------------------------------------------------------

TEST_F(EffectTest, LayerMaskKeepsTheSmallerAlpha)
{
    TProject& project = makeProject(4, 1, 2, 1, true);
    TProjectLayer& layer = layerOf(project, 0);
    TProjectLayer& mask = layerOf(project, 1);
    // The mask has to work although its layer is hidden; choosing it below marks the layer as
    // usable while invisible.
    mask.setVisible(false);
    const uint8_t levels[] = {0, 64, 200, 255};
    for (int32_t x = 0; x < 4; ++x)
        alphas(mask).setPixel(x, 0, levels[x]);
    auto& effect = addEffect<TLayerMaskEffectRenderer>(project, layer, TLayerEffectStack::LayerMaskEffectId);
    auto bitmap = NewBitmap(4, 1, 0x96112233); // alpha 150
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 4, 1), 1, true);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), 0x96112233u); // no mask chosen yet

    effect.setMaskLayerId(mask.id());
    EXPECT_TRUE(mask.allowDrawingThoughInvisible());
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 4, 1), 1, true);
    // Each alpha is the smaller of 150 and the mask level: 0, 64, 150, 150. The colour bytes stay,
    // even where the alpha drops to 0.
    const uint32_t expected[] = {0x00112233, 0x40112233, 0x96112233, 0x96112233};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pixelAt(*bitmap, x, 0), expected[x]) << x;
}

TEST_F(EffectTest, LayerMaskOnColourLayersUsesTransparencyOrBrightness)
{
    TProject& project = makeProject(3, 1, 2);
    TProjectLayer& layer = layerOf(project, 0);
    TProjectLayer& mask = layerOf(project, 1);
    mask.setTransparentColor(0);
    TRGBTable8 table{};
    table[1] = TRGBTableEntry{255, 255, 255, 0};
    table[2] = TRGBTableEntry{0, 0, 0, 0};
    // The transparent index is white, so in the brightness run its pixel can be hidden only by its
    // transparency, not by its colour.
    table[0] = TRGBTableEntry{255, 255, 255, 0};
    setPalette(mask, table);
    const uint8_t pixels[] = {0, 1, 2};
    for (int32_t x = 0; x < 3; ++x)
        colors(mask).setPixel(x, 0, pixels[x]);
    auto& effect = addEffect<TLayerMaskEffectRenderer>(project, layer, TLayerEffectStack::LayerMaskEffectId);
    effect.setMaskLayerId(mask.id());
    auto bitmap = NewBitmap(3, 1, 0xFF445566);
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 3, 1), 1, true);
    // Without brightness a colour layer masks all or nothing: transparent index 0 gives alpha 0,
    // and the white and the black index both give 255.
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint32_t>{0x00445566, 0xFF445566, 0xFF445566}));
    effect.setUseBrightnessAsOpacity(true);
    // The first run set the alpha of one pixel to 0, and taking the smaller value can never raise
    // it again, so the second run needs a fresh fill.
    bitmap->fill(TPixel::fromDword(0xFF445566));
    effect.applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 3, 1), 1, true);
    // White lets the pixel through and black hides it, while the transparent white pixel stays
    // hidden.
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint32_t>{0x00445566, 0xFF445566, 0x00445566}));
}

// --- External project ----------------------------------------------------------------------------

class ExternalTest : public RenderTestBase
{
protected:
    // The other project: width 10, 4 frames; frame f shows index 10 * f + column.
    void SetUp() override
    {
        RenderTestBase::SetUp();
        other = &makeProject(10, 1, 1, 4);
        other->setFileName(QStringLiteral("/work/other.tsr"));
        setPalette(layerOf(*other, 0), DistinctColors());
        // The values run from 10 to 49, so each one names its frame by the tens and its column by
        // the ones: 23 is column 3 of frame 2.
        for (int32_t f = 1; f <= 4; ++f)
            fill(colors(layerOf(*other, 0), f), [f](int32_t x, int32_t) { return uint8_t(10 * f + x); });
        // The effect finds the other project through this list by its file name, so the name set
        // above and the one given to the effect have to match.
        openProjects.projects.push_back(other);
        own = &makeProject(20, 1, 1, 4);
        effect = &addEffect<TExternalProjectEffectRenderer>(*own, layerOf(*own, 0),
                                                           TLayerEffectStack::ExternalProjectEffectId);
        effect->setProjectFile(other->fileName());
    }
    // The index shown at each column, -1 where nothing was drawn.
    std::vector<int32_t> shownIndexes(int32_t frame)
    {
        auto bitmap = NewBitmap(20, 1);
        effect->applyEffect(*bitmap, 0, 0, TRectangle::fromValues(0, 0, 20, 1), frame, true);
        std::vector<int32_t> result;
        for (int32_t x = 0; x < 20; ++x) {
            const uint32_t p = pixelAt(*bitmap, x, 0);
            // The palette holds the index in bits 16 to 23, which is how a pixel is turned back
            // into an index.
            result.push_back(p == 0 ? -1 : int32_t((p >> 16) & 0xFF));
        }
        return result;
    }

    TProject* other = nullptr;
    TProject* own = nullptr;
    TExternalProjectEffectRenderer* effect = nullptr;
};

TEST_F(ExternalTest, FrameSelection)
{
    // A new effect counts from the current frame. Over 4 frames, 1 - 1 = 0 wraps to 4 and 2 - 1
    // gives 1.
    effect->setFrameSelectionValue(-1);
    EXPECT_EQ(effect->getExternalFrameIndex(1), 4);
    EXPECT_EQ(effect->getExternalFrameIndex(2), 1);
    effect->setFrameSelection(epfsSingleFrame);
    // A single frame ignores the current one. Values above the count wrap, so 6 becomes 2, but
    // values below 1 give frame 1: 0 does not wrap around to 4.
    for (const auto& [value, expected] : {std::pair{0, 1}, {6, 2}, {-3, 1}, {4, 4}}) {
        effect->setFrameSelectionValue(value);
        EXPECT_EQ(effect->getExternalFrameIndex(3), expected) << value;
    }
    effect->setFrameSelection(epfsOffset);
    effect->setFrameSelectionValue(-1);
    // Confirms that drawing uses the same selection: frame 4, column 0 holds 10 * 4 + 0.
    EXPECT_EQ(shownIndexes(1)[0], 40);
}

TEST_F(ExternalTest, FrameMultipliedOffsetRoundsHalfAwayFromZero)
{
    effect->setFrameSelection(epfsSingleFrame);
    effect->setFrameMultipliedOffset(TFloatPoint::from(0.5, 0));
    // The offset is multiplied by the frames since the first: 0, 0.5, 1 and 1.5 round to 0, 1, 1
    // and 2. Frame 2 tells this from rounding half to even, which would give 0.
    const int32_t expectedShift[] = {0, 1, 1, 2};
    for (int32_t frame = 1; frame <= 4; ++frame) {
        const std::vector<int32_t> shown = shownIndexes(frame);
        // The first column that is drawn equals the shift. If nothing is drawn it is 20, which no
        // expected value matches.
        const int32_t first = int32_t(std::find_if(shown.begin(), shown.end(), [](int32_t i) { return i >= 0; })
                                      - shown.begin());
        EXPECT_EQ(first, expectedShift[frame - 1]) << frame;
    }
}

TEST_F(ExternalTest, OffsetAndRepetition)
{
    effect->setFrameSelection(epfsSingleFrame);
    effect->setFrameSelectionValue(1);
    effect->setDisplayOffset(TPoint{3, 0});
    effect->setRepeatX(true);
    std::vector<int32_t> expected;
    for (int32_t x = 0; x < 20; ++x)
        expected.push_back(10 + (x < 3 ? x + 7 : (x - 3) % 10));
    EXPECT_EQ(shownIndexes(1), expected);
    effect->setRepeatX(false);
    // Without repetition only the copy in columns 3 to 12 is left.
    for (int32_t x = 0; x < 20; ++x)
        expected[size_t(x)] = x >= 3 && x <= 12 ? expected[size_t(x)] : -1;
    EXPECT_EQ(shownIndexes(1), expected);
    // The offset lies beyond the 20 columns of the own project, so no part of the image is
    // visible.
    effect->setDisplayOffset(TPoint{25, 0});
    EXPECT_EQ(shownIndexes(1), std::vector<int32_t>(20, -1));
}

TEST_F(ExternalTest, MissingProjectDrawsNothingAndIsReported)
{
    // This only closes the project for the lookup; the object still exists, so it can be added
    // back below.
    openProjects.projects.clear();
    EXPECT_TRUE(effect->requiresOtherProjectToLoad());
    EXPECT_FALSE(own->layerStack()->isAllLayerProjectsLoaded());
    EXPECT_EQ(shownIndexes(1), std::vector<int32_t>(20, -1));
    // Opened again under the same name: found and its id cached.
    openProjects.projects.push_back(other);
    EXPECT_FALSE(effect->requiresOtherProjectToLoad());
    EXPECT_EQ(effect->projectId(), other->integerId());
    THashMap<QString, QString> renamed{{other->fileName(), QStringLiteral("/work/renamed.tsr")}};
    effect->updateDependentProjectFileName(renamed);
    EXPECT_EQ(effect->projectFile(), QStringLiteral("/work/renamed.tsr"));
    // The cached id is dropped with the old name, so the next lookup has to go by the new file.
    EXPECT_EQ(effect->projectId(), -1);
}

TEST_F(ExternalTest, ShowingItselfIsRefusedAtTheSameDepthEveryTime)
{
    // The own project, chosen by id, shown inside itself one pixel to the right.
    openProjects.projects.push_back(own);
    TProjectLayer& layer = layerOf(*own, 0);
    setPalette(layer, DistinctColors());
    layer.setTransparentColor(0);
    colors(layer).setPixel(0, 0, 7);
    // The own project was given no file name in this fixture, so it is chosen by its id.
    effect->chooseProject(*own);
    effect->setDisplayOffset(TPoint{1, 0});
    std::vector<std::vector<uint32_t>> renders;
    for (int32_t round = 0; round < 2; ++round) {
        // A refused nested rendering switches the effect off, so it has to be switched on again
        // for the second round to take the same path.
        effect->setEnabled(true);
        auto bitmap = NewBitmap(20, 1);
        TLayerRenderer renderer(own);
        renderer.frameIndex = 1;
        renderer.render(*bitmap, own->getSizeAsRectangle(), 0, 0);
        EXPECT_FALSE(effect->enabled()) << round;
        renders.push_back(pixelsOf(*bitmap));
    }
    // Equal results show that the first round left no count behind. A leftover one would make the
    // second round refuse earlier and lose the pixel in column 1.
    EXPECT_EQ(renders[0], renders[1]);
    EXPECT_EQ(renders[0][0], DistinctPixel(7));
    EXPECT_EQ(renders[0][1], DistinctPixel(7)); // the one nested level that was allowed

    // The guard counts exactly: after a refusal the next rendering is allowed again.
    ASSERT_TRUE(effect->enterRendering());
    EXPECT_FALSE(effect->enterRendering());
    // One call matches the one successful entry. The refused entry must not be paired with a
    // leave, or the count would go wrong.
    effect->leaveRendering();
    EXPECT_TRUE(effect->enterRendering());
    EXPECT_FALSE(effect->enterRendering());
    effect->leaveRendering();
}

} // namespace
