/*
 * Each test builds a tiny project or a pair of frame providers, flattens it and compares single
 * pixels or palette indices with values worked out by hand, except one that takes its expected
 * picture from ImageMagick. The layer tests go through TLayerFlattener, whose list names the
 * layers from top to bottom and whose result lands in a bitmap, in a layer's indices or in colour
 * counts. The provider tests go through TFrameFlattener, which merges indices where the colour
 * tables agree and otherwise has to match colours. Flags such as flattenEffects and ignoreOpacity
 * are set before the call they are meant for.
 */
#include "model/render/layer_flattener.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

#include "model/image/frame_provider.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/frame_flattener.h"
#include "render_test_support.h"

namespace
{

using FlattenerTest = RenderTestBase;

// The rows are copied one at a time because QImage decides where each scan line starts. The cast
// needs TPixel to be 32 bits in the layout of Format_ARGB32, which holds colours not multiplied by
// alpha.
QImage ImageOf(const TBaseBitmap& bitmap)
{
    QImage image(bitmap.getWidth(), bitmap.getHeight(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        bitmap.getPixels(0, y, bitmap.getWidth(), reinterpret_cast<TPixel*>(image.scanLine(y)));
    return image;
}

// One layer drawn alone into a transparent bitmap, as ImageMagick's input.
QImage LayerImage(TProject& project, TProjectLayer& layer)
{
    auto bitmap = NewBitmap(project.getWidth(), project.getHeight());
    TLayerFlattener(&project, {&layer}).flattenToBitmap(1, *bitmap);
    return ImageOf(*bitmap);
}

TEST_F(FlattenerTest, TwoLayersAgreeWithImageMagickOver)
{
#ifdef __SANITIZE_THREAD__
    // Qt starts programs with a clone ThreadSanitizer does not see, and its
    // bookkeeping of later threads goes wrong; the other builds run this.
    GTEST_SKIP() << "starts another program";
#endif
    TProject& project = makeProject(32, 16, 2, 1, true);
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(32);
    for (int32_t l = 0; l < 2; ++l) {
        TProjectLayer& layer = layerOf(project, l);
        setPalette(layer, DistinctColors());
        fill(colors(layer), [&](int32_t, int32_t) { return uint8_t(random() % 256); });
        // The bottom layer opaque, the top one of every coverage.
        fill(alphas(layer), [&](int32_t x, int32_t) { return uint8_t(l == 1 ? 255 : (x * 8 + random() % 8) % 256); });
    }
    // The folder and the pictures in it go away with this object, so merged.png has to be read
    // before the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString top = folder.filePath("top.png"), bottom = folder.filePath("bottom.png"),
                  merged = folder.filePath("merged.png");
    ASSERT_TRUE(LayerImage(project, layerOf(project, 0)).save(top));
    ASSERT_TRUE(LayerImage(project, layerOf(project, 1)).save(bottom));
    QProcess convert;
    // convert takes the destination first and the source second, so the bottom picture precedes
    // the top one; swapped, the opaque layer would cover the other.
    convert.start("convert", {bottom, top, "-compose", "over", "-composite", merged});
    // waitForFinished also returns false when the program could not be started, and then the exit
    // code is not looked at.
    ASSERT_TRUE(convert.waitForFinished(30000) && convert.exitCode() == 0)
        << "ImageMagick's convert failed (scripts/deps installs it): " << convert.readAllStandardError().toStdString();

    auto flattened = NewBitmap(32, 16);
    TLayerFlattener(&project, {&layerOf(project, 0), &layerOf(project, 1)}).flattenToBitmap(1, *flattened);
    const QImage expected = QImage(merged).convertToFormat(QImage::Format_ARGB32);
    // A picture that could not be loaded has size 0 x 0, so this stops the test before pixel()
    // reads outside it.
    ASSERT_EQ(expected.size(), QSize(32, 16));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const QRgb want = expected.pixel(x, y);
            const uint32_t got = pixelAt(*flattened, x, y);
            // Colours may differ by one because the two programs may round differently. Alpha gets
            // no such slack: over an opaque layer it is a + (255 - a) = 255 for every coverage a.
            EXPECT_LE(std::abs(qRed(want) - int32_t((got >> 16) & 255)), 1) << x << "," << y;
            EXPECT_LE(std::abs(qGreen(want) - int32_t((got >> 8) & 255)), 1) << x << "," << y;
            EXPECT_LE(std::abs(qBlue(want) - int32_t(got & 255)), 1) << x << "," << y;
            EXPECT_EQ(qAlpha(want), int32_t(got >> 24)) << x << "," << y;
        }
}

TEST_F(FlattenerTest, EveryLayerStartsInNormalModeAndTheCallersModeReturns)
{
    TProject& project = makeProject(4, 1, 3);
    TProjectLayer& top = layerOf(project, 0);
    TProjectLayer& multiply = layerOf(project, 1);
    TProjectLayer& bottom = layerOf(project, 2);
    // With -1 no index is transparent, so the unpainted bottom layer shows its entry 0, the gray,
    // everywhere.
    bottom.setTransparentColor(-1);
    setPalette(bottom, TRGBTable8{TRGBTableEntry{0x80, 0x80, 0x80, 0}});
    multiply.setBlendModeId(QStringLiteral("multiply"));
    // Index 0 is transparent and nothing is painted on this layer, so it can affect the result by
    // its blend mode alone.
    multiply.setTransparentColor(0);
    top.setTransparentColor(0);
    TRGBTable8 white{};
    white.fill(TRGBTableEntry{255, 255, 255, 0});
    setPalette(top, white);
    // The one visible pixel lies at x = 0, and the offset of 1 puts its shadow at x = 1, where
    // nothing else covers the gray.
    colors(top).setPixel(0, 0, 1);
    auto& shadow = addEffect<TDropShadowEffectRenderer>(project, top, TLayerEffectStack::DropShadowEffectId);
    shadow.setDisplayOffset(TPoint{1, 0});
    shadow.setColor(0x204060);

    auto bitmap = NewBitmap(4, 1);
    const TColorBlend* callers = GetColorBlendManager()->getTrueColorBlendMode("screen");
    // The caller's mode is neither normal nor the one of a layer, so both a bottom layer drawn
    // with it and a failure to put it back would be noticed.
    bitmap->setBlendMode(callers);
    TLayerFlattener flattener(&project, {&top, &multiply, &bottom});
    flattener.flattenEffects = true;
    flattener.flattenToBitmap(1, *bitmap);
    // Multiplied with the gray 0x80 the shadow would be 0x102030, for example 0x40 * 0x80 / 0xFF =
    // 0x20.
    EXPECT_EQ(pixelAt(*bitmap, 1, 0), 0xFF204060u); // the shadow over gray, not multiplied
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap->blendMode(), callers);
}

TEST_F(FlattenerTest, OpacityBackgroundAndPaletteQuestions)
{
    TProject& project = makeProject(2, 1, 3);
    TProjectLayer& group = *project.layerStack()->insertLayer(&layerOf(project, 0), TProjectLayer::ltGroup, false);
    // The member is looked up after the insertion because the new group shifts the indices of the
    // layers.
    TProjectLayer& member = layerOf(project, 1);
    // A group without an id gets one first; the comma expression creates it and then reads it, as
    // a member finds its parent by id.
    member.setParentId(group.id().isEmpty() ? (group.createId(), group.id()) : group.id());
    group.opacity = 50;
    member.opacity = 80;
    // 255 * 80 / 100 = 204. The group is not in the flattener's list, so its opacity does not
    // count here; in the next check it does, and 204 * 50 / 100 = 102.
    EXPECT_EQ(TLayerFlattener(&project, {&member}).calculateEffectiveLayerOpacity(member, 255), 204);
    EXPECT_EQ(TLayerFlattener(&project, {&group, &member}).calculateEffectiveLayerOpacity(member, 255), 102);

    TLayerFlattener plain(&project, {&member, &layerOf(project, 2)});
    EXPECT_TRUE(plain.canFlattenWithCurrentLayerPalettes() == false); // opacity below 100
    // Ignoring opacity removes the one obstacle, the member's 80 percent. A blend mode still rules
    // out keeping the palettes, since blended colours need not be in any table.
    plain.ignoreOpacity = true;
    EXPECT_TRUE(plain.canFlattenWithCurrentLayerPalettes());
    layerOf(project, 2).setBlendModeId(QStringLiteral("add"));
    EXPECT_FALSE(plain.canFlattenWithCurrentLayerPalettes());

    // Uncovered pixels take the bottom layer's transparent colour, with alpha 0.
    TProjectLayer& bottom = layerOf(project, 2);
    bottom.setBlendModeId(QString());
    TRGBTable8 red{};
    red[0] = TRGBTableEntry{255, 0, 0, 0};
    setPalette(bottom, red);
    // The pixels were never painted and hold index 0, so from here on the layer covers nothing.
    bottom.setTransparentColor(0);
    auto bitmap = NewBitmap(2, 1);
    TLayerFlattener(&project, {&bottom}).flattenToBitmap(1, *bitmap);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), 0x00FF0000u);
}

TEST_F(FlattenerTest, NewPaletteKeepsTheTransparentIndexForTransparentPixelsOnly)
{
    TProject& project = makeProject(3, 1, 1);
    TProjectLayer& layer = layerOf(project, 0);
    layer.setTransparentColor(5);
    TRGBTable8 table{};
    table[1] = TRGBTableEntry{10, 10, 10, 0};
    // Entries 5 and 0 are both black in the layer's table, so just the index tells a transparent
    // pixel from a black one.
    table[5] = TRGBTableEntry{0, 0, 0, 0};
    setPalette(layer, table);
    const uint8_t pixels[] = {5, 1, 0};
    for (int32_t x = 0; x < 3; ++x)
        colors(layer).setPixel(x, 0, pixels[x]);
    TRGBTable8 target{};
    // White fills the unused entries to keep them far from the dark colours searched for.
    target.fill(TRGBTableEntry{255, 255, 255, 0});
    target[0] = TRGBTableEntry{0, 0, 0, 0};
    // For the gray 10 this entry is 2 away in each channel, while the entries with 1 and 0 are 9
    // and 10 away, so pixel 1 has to become index 1.
    target[1] = TRGBTableEntry{12, 12, 12, 0};
    target[2] = TRGBTableEntry{1, 1, 1, 0};
    TLayerFlattener flattener(&project, {&layer});
    // The layer is both the source and the place for the result, so the indices read below are the
    // rewritten ones. The last argument is the transparent index in the new table.
    flattener.flattenToNewPalette(1, 1, layer, target, 0);
    // Transparent -> 0; black is not allowed to take index 0, so it goes to the near-black 2.
    EXPECT_EQ(colors(layer).getPixel(0, 0), 0);
    EXPECT_EQ(colors(layer).getPixel(1, 0), 1);
    EXPECT_EQ(colors(layer).getPixel(2, 0), 2);
}

TEST_F(FlattenerTest, CountColorsOverFrames)
{
    TProject& project = makeProject(2, 2, 1, 3);
    TProjectLayer& layer = layerOf(project, 0);
    setPalette(layer, DistinctColors());
    for (int32_t f = 1; f <= 3; ++f)
        fill(colors(layer, f), [](int32_t x, int32_t) { return uint8_t(x == 0 ? 4 : 9); });
    const auto counts = TLayerFlattener(&project, {&layer}).countColors(1, 3);
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts->size(), 2u);
    // Two colours with 2 rows in each of 3 frames make 6 + 6 = 12 pixels.
    EXPECT_EQ(counts->begin()->second + std::next(counts->begin())->second, 12);
    // The colours fill the table from entry 0 on; with two of them, entry 2 is the first to stay
    // zero.
    const TRGBTable8 table = TLayerFlattener::buildRGBTable(*counts);
    EXPECT_EQ(table[0], DistinctColors()[4]);
    EXPECT_EQ(table[2], (TRGBTableEntry{0, 0, 0, 0}));
}

// --- Frame flattener ---------------------------------------------------------------------------

class FrameFlattenerTest : public RenderTestBase
{
protected:
    // Planes of 3 x 1 pixels and two frames with one table; frame f holds f in column 0.
    std::shared_ptr<TStandardFrameProvider> provider(const TRGBTable8& table, uint8_t value, int32_t transparent)
    {
        auto planes = std::make_unique<TFramePlanes>(false);
        planes->setDimensions(TPlaneTypeSet{fctIndexedColor}, 3, 1, 2);
        // Frame 1 gets the value in column 0 and frame 2 in column 1; the other pixels hold the
        // transparent index, and column 2 is transparent in both.
        for (int32_t f = 1; f <= 2; ++f) {
            TFrame& frame = *planes->getFrame(fctIndexedColor, f);
            frame.setPalette(table, fpsOverrideBackup);
            frame.fill(uint8_t(transparent));
            frame.setPixel(f - 1, 0, value);
        }
        auto result = std::make_shared<TStandardFrameProvider>();
        // release() gives up the planes here, so from now on the provider has to be the one that
        // deletes them.
        result->setSourceFramePlanes(planes.release(), true);
        result->setTransparentColorIndex(transparent);
        result->setActiveFrameIndex(2);
        result->refresh();
        return result;
    }
};

TEST_F(FrameFlattenerTest, SharedTablesMergeIndexByIndex)
{
    TFrameProviderList list;
    list.add(provider(DistinctColors(), 7, 0)); // top
    // The two providers differ in their transparent index, so a column where nothing shows reveals
    // whose index was taken: 0 from the top or 1 from this one.
    list.add(provider(DistinctColors(), 9, 1));
    TFramePlanes target(false);
    target.setDimensions(TPlaneTypeSet{fctIndexedColor}, 3, 1, 2);
    ASSERT_TRUE(TFrameFlattener::flatten(list, target, 1, 2));
    const TFrame& first = *target.getFrame(fctIndexedColor, 1);
    // Column 0: both layers, the top wins; columns 1, 2: transparent everywhere -> the first's index.
    EXPECT_EQ(first.getPixel(0, 0), 7);
    EXPECT_EQ(first.getPixel(1, 0), 0);
    EXPECT_EQ(*first.getRgbTablePtr(), DistinctColors());
    for (const TFrameProviderRef& p : list)
        EXPECT_EQ(p->getActiveFrameIndex(), 2);
}

TEST_F(FrameFlattenerTest, DifferentTablesGoThroughTrueColour)
{
    TFrameProviderList list;
    TRGBTable8 changed = DistinctColors();
    // One changed channel is enough to make the tables differ, and index 9 then no longer means
    // the same colour in both.
    changed[9].red = 200;
    list.add(provider(DistinctColors(), 7, 0));
    list.add(provider(changed, 9, 0));
    TFramePlanes target(false);
    target.setDimensions(TPlaneTypeSet{fctIndexedColor}, 3, 1, 2);
    ASSERT_TRUE(TFrameFlattener::flatten(list, target, 1, 2));
    const TFrame& second = *target.getFrame(fctIndexedColor, 2);
    // The colour is looked up through the target's own table, because the merged frame may number
    // its colours anew.
    const TRGBTableEntry shown = second.getRgbTableEntry(second.getPixel(1, 0));
    EXPECT_EQ(shown, DistinctColors()[7]);
    EXPECT_EQ(second.getPixel(0, 0), 0); // transparent everywhere: index 0

    // The bitmap starts with leftovers that are not transparent, so column 2 shows that flattening
    // clears it first. The empty list further down has to clear it as well.
    auto bitmap = NewBitmap(3, 1, 0x12345678);
    TFrameFlattener::flatten(list, *bitmap, 1);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0), DistinctPixel(7));
    EXPECT_EQ(pixelAt(*bitmap, 2, 0) >> 24, 0u);
    TFrameProviderList none;
    TFrameFlattener::flatten(none, *bitmap, 1);
    EXPECT_EQ(pixelsOf(*bitmap), std::vector<uint32_t>(3, 0u));
}

} // namespace
