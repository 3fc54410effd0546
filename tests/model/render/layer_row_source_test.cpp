/*
 * Checks that rows built from a layer's colour and alpha planes are right to the bit on the read
 * paths the processor can run. SetUp paints two layers from one fixed random pattern and draws a
 * random colour table, and the tests wrap those planes in row sources. The first test compares
 * read() with values worked out straight from the planes. The second then uses read() to build the
 * expected result for combineRow(), so it leans on the first. The read path is chosen through
 * static calls rather than per source, so a pass over one path selects it before its loops and
 * puts the previous one back after them.
 */
#include "model/render/layer_row_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "model/image/indexed_bitmap.h"
#include "render_test_support.h"

namespace
{

// 333 is 5 * 64 + 13 and also 10 * 32 + 13, so a full row ends in a remainder for either block
// size.
constexpr int32_t Width = 333;
constexpr int32_t Height = 3;
constexpr uint8_t TransparentIndex = 17;

class LayerRowSourceTest : public RenderTestBase
{
protected:
    // Both layers get the same colour and alpha planes: runs of transparent,
    // opaque and partly covering pixels, some a whole number of 32-pixel
    // blocks long, so that whole blocks of each kind occur at many offsets.
    void SetUp() override
    {
        // The base fixture must come first: it installs the services that makeProject() and the
        // layers work with.
        RenderTestBase::SetUp();
        // Two layers, one frame and alpha planes, without which alphas() would have no frame to
        // return.
        project = &makeProject(Width, Height, 2, 1, true);
        // A fixed seed gives the same planes and table on each run, so a failing pixel can be
        // found again.
        std::mt19937 random(2048);
        std::vector<uint8_t> colorBytes, alphaBytes;
        // The last run may go past Width * Height = 999 bytes. The surplus does no harm, as the
        // fills below read indexes 0 to 998 only.
        while (int32_t(colorBytes.size()) < Width * Height) {
            const int32_t kind = int32_t(random() % 3);
            // Half the runs are 32, 64 or 96 pixels long, the others 1 to 40. The odd lengths
            // shift the block-sized runs to offsets that are not multiples of 32.
            const int32_t length = random() % 2 == 0 ? 32 * int32_t(1 + random() % 3) : int32_t(1 + random() % 40);
            for (int32_t i = 0; i < length; ++i) {
                const uint8_t color = uint8_t(random());
                // A random colour that happens to be 17 becomes 0, so the transparent index occurs
                // in transparent runs alone and its holes match the zero alpha bytes.
                colorBytes.push_back(kind == 0 ? TransparentIndex : color == TransparentIndex ? 0 : color);
                // Kind 0 gives alpha 0, kind 1 gives 255 and kind 2 gives 1 to 254, so a partly
                // covering run never contains either extreme.
                alphaBytes.push_back(uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254));
            }
        }
        for (int32_t l = 0; l < 2; ++l) {
            TProjectLayer& layer = layerOf(*project, l);
            fill(colors(layer), [&](int32_t x, int32_t y) { return colorBytes[size_t(y * Width + x)]; });
            fill(alphas(layer), [&](int32_t x, int32_t y) { return alphaBytes[size_t(y * Width + x)]; });
        }
        // Layer 1's alpha indexes go through a table that is not the plain ramp.
        TRGBTable8 levels{};
        for (int32_t i = 0; i < 256; ++i) {
            // The ends stay fixed so that fully transparent and opaque pixels remain so. Between
            // them the level jumps about: index 40 gives 280 % 256 = 24, and index 73 gives 511 %
            // 256 = 255, a partial index that turns opaque.
            const uint8_t level = uint8_t(i == 0 ? 0 : i == 255 ? 255 : (i * 7) % 256);
            levels[size_t(i)] = TRGBTableEntry{level, level, level, 0};
        }
        alphas(layerOf(*project, 1)).setPalette(levels, fpsOverrideBackup);
        for (TRGBTableEntry& entry : table)
            entry = TRGBTableEntry{uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
    }

    // Owned by the base fixture's project list, which TearDown empties.
    TProject* project = nullptr;
    TRGBTable8 table{};
};

// Every read path the processor has gives the table's colours with the
// plane's alpha, at any offset and length (whole 64-pixel steps, their
// remainders, single pixels).
TEST_F(LayerRowSourceTest, EveryReadPathGivesTheTableColours)
{
    TProjectLayer& top = layerOf(*project, 0);
    TProjectLayer& second = layerOf(*project, 1);
    const TFrame& alphaTable = alphas(second);
    const TByteArray8 levels = AlphaLevelsOf(alphaTable);
    auto color = [&](TProjectLayer& layer, int32_t x, int32_t y) {
        // The planes are read with a stride of exactly Width bytes, rows following each other from
        // getPointer(0).
        const TRGBTableEntry& entry = table[colors(layer).picture().getPointer(0)[y * Width + x]];
        return uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
    };
    // The raw plane byte, before any level table. For the top layer it is expected to be the alpha
    // itself, for the second layer it still has to go through levels.
    auto alphaIndex = [&](TProjectLayer& layer, int32_t x, int32_t y) {
        return uint32_t(alphas(layer).picture().getPointer(0)[y * Width + x]);
    };
    const struct {
        const char* name;
        TLayerRowSource source;
        std::function<uint32_t(int32_t, int32_t)> expected;
    } sources[] = {
        {"alpha levels", TLayerRowSource::withAlpha(colors(top), alphas(top), table),
         [&](int32_t x, int32_t y) { return alphaIndex(top, x, y) << 24 | color(top, x, y); }},
        {"alpha table", TLayerRowSource::withAlpha(colors(second), alphaTable, table),
         [&](int32_t x, int32_t y) {
             return uint32_t(levels[alphaIndex(second, x, y)]) << 24 | color(second, x, y);
         }},
        {"transparent colour", TLayerRowSource::simple(colors(top), table, TransparentIndex),
         [&](int32_t x, int32_t y) {
             // A hole has alpha 0 but keeps the table's colour in its lower 24 bits, so clearing
             // the whole pixel would fail here.
             const bool hole = colors(top).picture().getPointer(0)[y * Width + x] == TransparentIndex;
             return (hole ? 0u : 0xFF000000u) | color(top, x, y);
         }},
    };
    // Steps and remainders: 64 is one whole step, 65 a step and one pixel, 127 a step and 63
    // pixels. {Width - 5, 5} ends exactly at the row's end, and a count of 0 must write nothing.
    const struct {
        int32_t x, count;
    } runs[] = {{0, Width}, {3, 64}, {7, 65}, {64, 127}, {100, 1}, {Width - 5, 5}, {10, 0}};
    const TLayerRowSource::TReadPath paths[] = {TLayerRowSource::rpPlain, TLayerRowSource::rpGathered,
                                                TLayerRowSource::rpPermuted};
    for (TLayerRowSource::TReadPath path : paths) {
        // A path the processor lacks is skipped, not failed, so the number of cases depends on the
        // machine.
        if (!TLayerRowSource::canUseReadPath(path))
            continue;
        const TLayerRowSource::TReadPath previous = TLayerRowSource::selectReadPath(path);
        for (const auto& [name, source, expected] : sources)
            for (int32_t y = 0; y < Height; ++y)
                for (const auto& run : runs) {
                    // One guard pixel past the run shows that nothing more is written.
                    std::vector<TPixel> pixels(size_t(run.count) + 1, TPixel::fromDword(0x12345678u));
                    source.read(run.x, y, run.count, pixels.data());
                    for (int32_t i = 0; i < run.count; ++i)
                        ASSERT_EQ(pixels[size_t(i)].data, expected(run.x + i, y))
                            << name << ", path " << int(path) << ", row " << y << ", pixel " << run.x + i;
                    // For the empty run this is the only check, since the vector then holds just
                    // the guard.
                    ASSERT_EQ(pixels.back().data, 0x12345678u) << name << ", path " << int(path);
                }
        TLayerRowSource::selectReadPath(previous);
    }
}

TEST_F(LayerRowSourceTest, CombinedRowsMatchReadingThenCombining)
{
    TProjectLayer& top = layerOf(*project, 0);
    TProjectLayer& second = layerOf(*project, 1);
    const struct {
        const char* name;
        TLayerRowSource source;
    } sources[] = {
        {"alpha levels", TLayerRowSource::withAlpha(colors(top), alphas(top), table)},
        {"alpha table", TLayerRowSource::withAlpha(colors(second), alphas(second), table)},
        {"transparent colour", TLayerRowSource::simple(colors(top), table, TransparentIndex)},
        {"opaque", TLayerRowSource::simple(colors(top), table, -1)},
    };
    // A null mode stands for normal blending, as the failure message below also shows.
    std::vector<const TColorBlend*> modes{nullptr};
    // The closed-form modes lay opaque blocks in a pass of their own; overlay and hue do not.
    for (const char* id : {"multiply", "screen", "darken", "brighten", "add", "subtract", "difference", "overlay",
                           "hue"})
        modes.push_back(GetColorBlendManager()->getTrueColorBlendMode(QString::fromLatin1(id)));
    // Starts such as 5 and 31 put the pattern's opaque and transparent blocks out of step with the
    // blocks of the run.
    const struct {
        int32_t x, count;
    } runs[] = {{0, Width}, {5, 200}, {31, 65}, {64, 32}, {100, 7}, {Width - 1, 1}, {40, 0}};

    const TLayerRowSource::TReadPath paths[] = {TLayerRowSource::rpPlain, TLayerRowSource::rpGathered,
                                                TLayerRowSource::rpPermuted};
    // The generator is not reset between cases, so each run gets different base pixels, yet the
    // order is the same whenever the same paths are usable.
    std::mt19937 random(60);
    for (TLayerRowSource::TReadPath path : paths) {
        if (!TLayerRowSource::canUseReadPath(path))
            continue;
        const TLayerRowSource::TReadPath previous = TLayerRowSource::selectReadPath(path);
        for (const auto& [name, source] : sources)
            for (const TColorBlend* mode : modes)
                for (int32_t opacity : {0, 1, 128, 254, 255, 300})
                    for (bool opaqueBase : {false, true})
                        for (int32_t y = 0; y < Height; ++y)
                            for (const auto& run : runs) {
                                // Base pixels all opaque (as under every layer but the
                                // lowest), or transparent, opaque and partly covering.
                                std::vector<TPixel> base(size_t(run.count)), overlay(size_t(run.count));
                                for (TPixel& pixel : base) {
                                    uint32_t alpha = 255;
                                    if (!opaqueBase)
                                        alpha = random() % 3 == 0 ? 0 : random() % 2 == 0 ? 255 : random() % 256;
                                    pixel.data = alpha << 24 | (uint32_t(random()) & 0x00FFFFFFu);
                                }
                                std::vector<TPixel> expected = base;
                                // The overlay is read on the same path that combineRow() uses, so
                                // a reading error shared by both would not show here; the first
                                // test covers that.
                                source.read(run.x, y, run.count, overlay.data());
                                TBaseBitmap::combinePixelRun(run.count, expected.data(), overlay.data(), opacity, mode);
                                // Combining works in place, so each way needs its own copy of the
                                // base.
                                std::vector<TPixel> combined = base;
                                source.combineRow(run.x, y, run.count, combined.data(), opacity, mode);
                                for (int32_t i = 0; i < run.count; ++i)
                                    ASSERT_EQ(combined[size_t(i)].data, expected[size_t(i)].data)
                                        << name << ", " << (mode != nullptr ? mode->id().toStdString() : "normal")
                                        << ", opacity " << opacity << (opaqueBase ? ", opaque base" : "")
                                        << ", row " << y << ", pixel " << run.x + i << ", path " << int(path);
                            }
        TLayerRowSource::selectReadPath(previous);
    }
}

} // namespace
