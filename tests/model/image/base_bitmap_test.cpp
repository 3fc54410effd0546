/*
 * Checks the pixel rules of TBaseBitmap: which part of a run, fill or block copy lands when it
 * crosses an edge, and what colour results when one pixel is combined with another. Small bitmaps
 * are filled with known values, one operation is applied, and whole rows are read back as vectors,
 * so a stray write beside the target shows up too. Hand-worked constants pin single cases, while
 * random pixels are compared with reference functions that spell the combining rule out. The last
 * test holds the result against ImageMagick and is skipped where its convert program cannot be
 * found. Pixels are written as 0xAARRGGBB throughout.
 */
#include "model/image/base_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/memory.h"
#include "core/text_table.h"
#include "libs/formula/math_library.h"
#include "model/color/color_blend.h"

namespace {

TPixel Px(uint32_t value)
{
    return TPixel::fromDword(value);
}

// A bitmap whose pixel (x, y) is 0xFF000000 | (y << 8) | x, so that every
// misplaced read or write shows.
std::unique_ptr<TBaseBitmap> Numbered(int32_t width, int32_t height)
{
    // The low byte holds x and the next byte y, so pixel (2, 1) reads 0xFF000102. The two stay
    // apart as long as x stays below 256 and y below 65536 is not exceeded into the alpha byte;
    // the tests here use single digits.
    auto bitmap = std::make_unique<TBaseBitmap>();
    // EXPECT is used because the fatal ASSERT form works only in functions that return void.
    EXPECT_TRUE(bitmap->resize(width, height, true));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(x, y, Px(0xFF000000u | uint32_t(y) << 8 | uint32_t(x)));
    return bitmap;
}

uint32_t At(const TBaseBitmap& bitmap, int32_t x, int32_t y)
{
    // The start value is a marker: a getPixel that leaves its output alone returns 0xDEADBEEF here
    // instead of something that looks like a real pixel.
    TPixel pixel = Px(0xDEADBEEF);
    bitmap.getPixel(x, y, pixel);
    return pixel.data;
}

std::vector<uint32_t> Row(const TBaseBitmap& bitmap, int32_t y)
{
    std::vector<uint32_t> row;
    for (int32_t x = 0; x < bitmap.getWidth(); ++x)
        row.push_back(At(bitmap, x, y));
    return row;
}

using Values = std::vector<uint32_t>;

// A read-only view like the indexed adapters: no pixel block, pixels computed.
class ComputedView : public TBaseBitmap
{
public:
    // The base class is built without storage, so the size has to live in this class and be
    // reported through the overridden getters.
    ComputedView(int32_t width, int32_t height) : TBaseBitmap(NoPixelBlock{}), m_width(width), m_height(height) {}
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    // Single reads go through getPixels so that they pass the same bounds check as runs.
    void getPixel(int32_t x, int32_t y, TPixel& pixel) const override { getPixels(x, y, 1, &pixel); }
    void getPixels(int32_t x, int32_t y, int32_t count, TPixel* pixels) const override
    {
        // Callers must stay inside: a read outside is a fault of the caller.
        EXPECT_TRUE(x >= 0 && y >= 0 && x + count <= m_width && y < m_height) << x << "," << y << " " << count;
        for (int32_t i = 0; i < count; ++i)
            pixels[i] = Px(0xFF000000u | uint32_t(y) << 8 | uint32_t(x + i));
    }

private:
    int32_t m_width, m_height;
};

// Replaces every blended colour by a constant.
class ConstantBlend : public TColorBlend
{
public:
    ConstantBlend() : TColorBlend("constant", "Constant") {}
    // Both overloads must describe the same colour, since the caller may pick either: red 1, green
    // 2, blue 3 here and 0x010203 in the packed form below.
    void getBlendValue(int32_t, int32_t, int32_t, int32_t& r, int32_t& g, int32_t& b) const override
    {
        r = 1;
        g = 2;
        b = 3;
    }
    // The top byte is left at zero. The tests expect the overlay's own alpha in the result, so a
    // blend mode's alpha byte must not leak through.
    void getBlendValue(uint32_t, uint32_t& rgbToBlend) const override { rgbToBlend = 0x00010203; }
};

TEST(BaseBitmapTest, ResizeAndRelease)
{
    TBaseBitmap bitmap;
    EXPECT_EQ(bitmap.getWidth(), 0);
    ASSERT_TRUE(bitmap.resize(3, 2, true));
    // Three pixels of four bytes each make 12 bytes per row.
    EXPECT_EQ(bitmap.getScanlineByteSize(), 12);
    EXPECT_EQ(Row(bitmap, 1), (Values{0, 0, 0}));
    bitmap.setPixel(1, 1, Px(0xFF112233));
    ASSERT_TRUE(bitmap.resize(3, 2, true)) << "same size keeps the pixels even when clearing";
    EXPECT_EQ(At(bitmap, 1, 1), 0xFF112233u);
    // The pixels need 3 * 2 * 4 = 24 bytes. The check is a lower bound, so a larger block is
    // allowed as well.
    EXPECT_GE(bitmap.getMemory()->getSize(), 24);

    // A refused size does not keep the old picture: the bitmap ends up empty, with both dimensions
    // at zero.
    EXPECT_FALSE(bitmap.resize(-1, 2, true));
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);

    // A bitmap emptied by a failed resize can be sized again. Clearing is not requested, so the
    // pixel contents are not looked at.
    ASSERT_TRUE(bitmap.resize(2, 2, false));
    bitmap.releaseMemory();
    EXPECT_EQ(bitmap.getSizeAsRectangle(), TRectangle::fromValues(0, 0, 0, 0));
    EXPECT_EQ(bitmap.getScanlineByteSize(), 0);
}

TEST(BaseBitmapTest, RowRunsAreClippedToTheirRow)
{
    auto bitmap = Numbered(3, 2);
    const TPixel run[] = {Px(0xA0), Px(0xA1), Px(0xA2), Px(0xA3), Px(0xA4)};
    // The run covers x = -1 to 2. Entry 0 belongs to the missing column and is dropped, so A1, A2
    // and A3 land at x = 0, 1 and 2; clipping must advance the source pointer along with x.
    bitmap->setPixels(-1, 0, 4, run);
    EXPECT_EQ(Row(*bitmap, 0), (Values{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(Row(*bitmap, 1), (Values{0xFF000100, 0xFF000101, 0xFF000102})) << "no spill into the next row";

    // Only x = 2 is inside, so one entry of five is stored. Without the clip the rest would run
    // past the end of the pixel block, as this is the last row.
    bitmap->setPixels(2, 1, 5, run);
    EXPECT_EQ(Row(*bitmap, 1), (Values{0xFF000100, 0xFF000101, 0xA0}));
    // These three runs lie wholly outside: below, above and to the right. The last would reach row
    // 1 if x = 3 were simply added to the row start.
    bitmap->setPixels(0, 2, 3, run);
    bitmap->setPixels(0, -1, 3, run);
    bitmap->setPixels(3, 0, 3, run);
    EXPECT_EQ(Row(*bitmap, 0), (Values{0xA1, 0xA2, 0xA3}));

    // Entries for columns outside are left as the caller set them. Reading four pixels from x = -2
    // leaves entries 0 and 1 at their old value and fills entries 2 and 3 from x = 0 and 1.
    TPixel read[4] = {Px(1), Px(1), Px(1), Px(1)};
    bitmap->getPixels(-2, 1, 4, read);
    EXPECT_EQ(read[0].data, 1u);
    EXPECT_EQ(read[1].data, 1u);
    EXPECT_EQ(read[2].data, 0xFF000100u);
    EXPECT_EQ(read[3].data, 0xFF000101u);
}

TEST(BaseBitmapTest, ColumnRunsAreClipped)
{
    auto bitmap = Numbered(2, 3);
    const TPixel run[] = {Px(0xB0), Px(0xB1), Px(0xB2), Px(0xB3)};
    // In a block stored row by row, column -1 of row 1 has the same index as column 1 of row 0 (1
    // * 2 - 1 = 1). That is why pixel (1, 0) is the one to look at afterwards.
    bitmap->setPixelsVertical(2, 0, 3, run);
    bitmap->setPixelsVertical(-1, 0, 3, run);
    EXPECT_EQ(At(*bitmap, 1, 0), 0xFF000001u);

    // The rows are -1 to 2, so B0 is skipped and B1, B2 and B3 go to rows 0, 1 and 2.
    bitmap->setPixelsVertical(1, -1, 4, run);
    EXPECT_EQ(At(*bitmap, 1, 0), 0xB1u) << "the entry of the row above is passed over";
    EXPECT_EQ(At(*bitmap, 1, 2), 0xB3u);

    // Row 3 does not exist in a bitmap of height 3, so the third entry keeps its 7.
    TPixel read[3] = {Px(7), Px(7), Px(7)};
    bitmap->getPixelsVertical(0, 1, 3, read);
    EXPECT_EQ(read[0].data, 0xFF000100u);
    EXPECT_EQ(read[1].data, 0xFF000200u);
    EXPECT_EQ(read[2].data, 7u);
}

// One call of combinePixels on a single pixel: the two inputs, the opacity on a scale where 255 is
// full, and the value the base must hold afterwards. The name labels a failure.
struct CombineCase {
    const char* name;
    uint32_t base, overlay;
    int32_t opacity;
    uint32_t expected;
};

TEST(BaseBitmapTest, CombiningRule)
{
    // At opacity 128 an overlay alpha of 0x80 becomes (2 * 128 * 128 + 255) / 510 = 64, which is
    // 0x40. At opacity 254 the green channel gives 255 * 254 >> 8 = 253 (0xFD), and blue falls
    // from 255 by 254 to 1, because shifting a negative product rounds down. Two alphas of 128
    // join as 128 + 128 - 64 = 192, which is 0xC0.
    const CombineCase cases[] = {
        {"overlay alpha 0 changes nothing", 0xFF123456, 0x00FFFFFF, 255, 0xFF123456},
        {"transparent base takes the overlay", 0x00123456, 0x80FF0000, 255, 0x80FF0000},
        {"transparent base with opacity", 0x00123456, 0x80FF0000, 128, 0x40FF0000},
        {"opaque overlay replaces", 0xFF0000FF, 0xFF00FF00, 255, 0xFF00FF00},
        {"opacity 254 mixes", 0xFF0000FF, 0xFF00FF00, 254, 0xFF00FD01},
        {"half red over blue", 0xFF0000FF, 0x80FF0000, 255, 0xFF7F007F},
        {"opacity above 255 acts as 255", 0xFF0000FF, 0xFF00FF00, 300, 0xFF00FF00},
        {"negative opacity", 0xFF0000FF, 0xFF00FF00, -5, 0xFF0000FF},
        {"zero opacity", 0xFF0000FF, 0xFF00FF00, 0, 0xFF0000FF},
        {"alpha union", 0x80000000, 0x80000000, 255, 0xC0000000},
    };
    // No resize is needed: this overload works on the arrays passed to it and not on the bitmap's
    // own pixels.
    TBaseBitmap bitmap;
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPixel base = Px(c.base);
        const TPixel overlay = Px(c.overlay);
        bitmap.combinePixels(1, &base, &overlay, c.opacity);
        EXPECT_EQ(base.data, c.expected) << std::hex << base.data;
    }
}

// The combining rule written out step by step, one pixel at a time, as the
// reference for the fast paths of the core.
static uint32_t ReferenceCombine(uint32_t b, uint32_t o, int32_t opacity)
{
    uint32_t a = o >> 24;
    if (opacity <= 0 || a == 0)
        return b;
    // Adding 255 before dividing by 510 rounds a * opacity / 255 to the nearest integer. Opacity
    // 255 would give back a itself, so it is left out.
    if (opacity < 255)
        a = (2 * a * uint32_t(opacity) + 255) / 510;
    // With nothing painted below, the hidden colour of the base must not tint the result, so the
    // overlay's colour is taken whole with its scaled alpha.
    const uint32_t baseAlpha = b >> 24;
    if (baseAlpha == 0)
        return a << 24 | (o & 0x00FFFFFFu);
    // A full overlay needs its own branch because the shift by 8 divides by 256: 255 * 255 >> 8 is
    // 254, so an opaque copy would come out one too low.
    if (a == 255)
        return 0xFF000000u | (o & 0x00FFFFFFu);
    // Red and blue are mixed in one word, with an empty byte between them to take the fraction of
    // red. A negative difference wraps around in unsigned arithmetic, and the mask drops the
    // surplus bits. Red at alpha 128 over blue: 0x00FEFF01 * 128 >> 8 is 0x007F7F80, plus 0xFF
    // gives 0x007F807F, masked to 0x007F007F.
    const uint32_t rb = ((b & 0x00FF00FFu) + ((((o & 0x00FF00FFu) - (b & 0x00FF00FFu)) * a) >> 8)) & 0x00FF00FFu;
    const uint32_t g = ((b & 0x0000FF00u) + ((((o & 0x0000FF00u) - (b & 0x0000FF00u)) * a) >> 8)) & 0x0000FF00u;
    // The alphas join as b + a - b * a / 255 with the product rounded, so the sum stays within 255
    // and an opaque base stays opaque.
    const uint32_t alpha = baseAlpha + a - (2 * baseAlpha * a + 255) / 510;
    return alpha << 24 | rb | g;
}

TEST(BaseBitmapTest, LongRunsMatchTheRuleAtEveryOpacity)
{
    // The fixed seed makes a failure repeatable, since the standard defines the sequence this
    // generator yields.
    std::mt19937 random(7);
    const uint32_t edgeAlphas[] = {0, 1, 127, 128, 254, 255};
    // About a third of the pixels get an alpha from the edge list, because the special branches
    // for 0 and 255 would seldom be hit by uniform values.
    auto anyPixel = [&] {
        const uint32_t alpha = random() % 3 == 0 ? edgeAlphas[random() % 6] : random() % 256;
        return alpha << 24 | (random() & 0x00FFFFFFu);
    };
    // The length is odd, so code that works on groups of 2, 4 or 8 pixels has to get its leftover
    // pixels right as well.
    std::vector<TPixel> base(4099), overlay(4099);
    TBaseBitmap bitmap;
    for (int32_t opacity : {255, 254, 128, 1}) {
        SCOPED_TRACE(opacity);
        for (size_t i = 0; i < base.size(); ++i) {
            base[i].data = anyPixel();
            overlay[i].data = anyPixel();
        }
        // The call overwrites its first array, so it works on a copy and the untouched base
        // remains for the reference.
        std::vector<TPixel> combined = base;
        bitmap.combinePixels(int32_t(combined.size()), combined.data(), overlay.data(), opacity);
        for (size_t i = 0; i < base.size(); ++i)
            ASSERT_EQ(combined[i].data, ReferenceCombine(base[i].data, overlay[i].data, opacity))
                << std::hex << base[i].data << " " << overlay[i].data;
    }
}

TEST(BaseBitmapTest, BlendModeAppliesOnlyOverPaintedBase)
{
    TBaseBitmap bitmap;
    ConstantBlend blend;
    bitmap.setBlendMode(&blend);
    // A base of alpha 0 has no colour to blend with. The constant mode must not be seen here: the
    // overlay arrives unchanged.
    TPixel transparentBase = Px(0x00FFFFFF);
    const TPixel overlay = Px(0xFFAABBCC);
    bitmap.combinePixels(1, &transparentBase, &overlay, 255);
    EXPECT_EQ(transparentBase.data, 0xFFAABBCCu);

    // Here the mode does run, and its 0x010203 replaces the overlay colour before the usual
    // combining at alpha 255.
    TPixel opaqueBase = Px(0xFF000000);
    bitmap.combinePixels(1, &opaqueBase, &overlay, 255);
    EXPECT_EQ(opaqueBase.data, 0xFF010203u);
}

// The blended rule one pixel at a time, through the mode's per-pixel form.
static uint32_t ReferenceBlendedCombine(uint32_t b, uint32_t o, int32_t opacity, const TColorBlend& blend)
{
    // In these cases the mode has no say, either because nothing is drawn or because there is no
    // painted base, so the plain rule decides alone.
    if (opacity <= 0 || (o >> 24) == 0 || (b >> 24) == 0)
        return ReferenceCombine(b, o, opacity);
    // The mode rewrites its second argument in place, so it gets a copy, and the overlay's alpha
    // is put back afterwards.
    uint32_t color = o;
    blend.getBlendValue(b & 0x00FFFFFFu, color);
    return ReferenceCombine(b, (o & 0xFF000000u) | (color & 0x00FFFFFFu), opacity);
}

TEST(BaseBitmapTest, BlendedRowsMatchThePerPixelBlendForEveryMode)
{
    // The text resources are set up before the blend modes and torn down after them, in mirrored
    // order.
    initialize();
    InitializeTextResources(QDir::tempPath() + "/tessary-no-language-file/");
    InitializeColorBlendModes();
    std::mt19937 random(5);
    const uint32_t edgeAlphas[] = {0, 1, 127, 128, 254, 255};
    auto anyPixel = [&] {
        const uint32_t alpha = random() % 3 == 0 ? edgeAlphas[random() % 6] : random() % 256;
        return alpha << 24 | (random() & 0x00FFFFFFu);
    };
    TBaseBitmap bitmap;
    // Longer than one batch of the blended loop, and not a multiple of it.
    std::vector<TPixel> base(1031), overlay(1031);
    // The list comes from the manager, so a mode registered later is tested without a change here.
    for (const auto& blend : GetColorBlendManager()->blendModes()) {
        bitmap.setBlendMode(blend.get());
        for (int32_t opacity : {255, 254, 128, 1}) {
            SCOPED_TRACE(blend->id().toStdString() + " at opacity " + std::to_string(opacity));
            for (size_t i = 0; i < base.size(); ++i) {
                base[i].data = anyPixel();
                overlay[i].data = anyPixel();
            }
            std::vector<TPixel> combined = base;
            bitmap.combinePixels(int32_t(combined.size()), combined.data(), overlay.data(), opacity);
            for (size_t i = 0; i < base.size(); ++i)
                ASSERT_EQ(combined[i].data, ReferenceBlendedCombine(base[i].data, overlay[i].data, opacity, *blend))
                    << i << std::hex << ": " << base[i].data << " " << overlay[i].data;
        }
    }
    TearDownColorBlendModes();
    TearDownTextResources();
}

TEST(BaseBitmapTest, FillsAndCombineAreClipped)
{
    auto bitmap = Numbered(3, 3);
    // The four values are left, top, width and height, so this area reaches from -5 to 14 in both
    // directions and covers the whole bitmap.
    bitmap->fill(TRectangle::fromValues(-5, -5, 20, 20), Px(0xFF0000AA));
    EXPECT_EQ(Row(*bitmap, 2), (Values{0xFF0000AA, 0xFF0000AA, 0xFF0000AA}));

    // Two rows from -1 are rows -1 and 0, which is why row 1 must stay as it was. The fill stores
    // the value as given, even with alpha 0, rather than combining it.
    bitmap->fill(TRectangle::fromValues(2, -1, 5, 2), Px(0x11));
    EXPECT_EQ(Row(*bitmap, 0), (Values{0xFF0000AA, 0xFF0000AA, 0x11}));
    EXPECT_EQ(Row(*bitmap, 1), (Values{0xFF0000AA, 0xFF0000AA, 0xFF0000AA}));

    // The run covers x = -1 and 0, so a single pixel changes.
    bitmap->fillHorizontal(-1, 1, 2, Px(0x22));
    EXPECT_EQ(Row(*bitmap, 1), (Values{0x22, 0xFF0000AA, 0xFF0000AA}));

    // Opaque green replaces what lies below it, but only from (1, 1) on: row 0 and column 0 keep
    // their values.
    bitmap->combine(TRectangle::fromValues(1, 1, 10, 10), Px(0xFF00FF00), 255);
    EXPECT_EQ(Row(*bitmap, 0), (Values{0xFF0000AA, 0xFF0000AA, 0x11}));
    EXPECT_EQ(Row(*bitmap, 1), (Values{0x22, 0xFF00FF00, 0xFF00FF00}));
    EXPECT_EQ(Row(*bitmap, 2), (Values{0xFF0000AA, 0xFF00FF00, 0xFF00FF00}));

    bitmap->clear();
    EXPECT_EQ(Row(*bitmap, 2), (Values{0, 0, 0}));
}

TEST(BaseBitmapTest, ColourReplacementAndPartialWrites)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(4, 1, true));
    const TPixel start[] = {Px(0xFF102030), Px(0x40102030), Px(0xFF000000), Px(0x00102030)};
    bitmap.setPixels(0, 0, 4, start);
    // The match ignores alpha: the pixels with alpha FF, 40 and 00 all count as 102030. The
    // replacement is written whole, including its alpha.
    bitmap.replaceColor(TRectangle::fromValues(-1, -1, 10, 10), Px(0x00102030), Px(0x80ABCDEF));
    EXPECT_EQ(Row(bitmap, 0), (Values{0x80ABCDEF, 0x80ABCDEF, 0xFF000000, 0x80ABCDEF}));
    // This comparison ignores alpha too, so 0x80ABCDEF equals the given 0xFFABCDEF and only the
    // black pixel is replaced.
    bitmap.replaceDifferentColor(TRectangle::fromValues(0, 0, 4, 1), Px(0xFFABCDEF), Px(0x01010101));
    EXPECT_EQ(Row(bitmap, 0), (Values{0x80ABCDEF, 0x80ABCDEF, 0x01010101, 0x80ABCDEF}));

    bitmap.setPixels(0, 0, 4, start);
    // A colour is taken over only where both the new pixel and the old one have a nonzero alpha,
    // and the old alpha stays. The third entry fails on its own alpha, the fourth on that of the
    // bitmap.
    const TPixel colours[] = {Px(0x01AAAAAA), Px(0x01BBBBBB), Px(0x00CCCCCC), Px(0xFFDDDDDD)};
    bitmap.setPixelsColorOnly(0, 0, 4, colours);
    EXPECT_EQ(Row(bitmap, 0), (Values{0xFFAAAAAA, 0x40BBBBBB, 0xFF000000, 0x00102030}));

    bitmap.setPixels(0, 0, 4, start);
    // Entry 0 falls on x = -1. Entry 1 has alpha 0 and is skipped, so the first pixel stays
    // opaque. The others set the alpha alone, and the last one makes the hidden 102030 visible
    // again.
    const TPixel alphas[] = {Px(0), Px(0x00FFFFFF), Px(0x7F000000), Px(0x01000000), Px(0xFF000000)};
    bitmap.setPixelsAlphaOnly(-1, 0, 5, alphas);
    EXPECT_EQ(Row(bitmap, 0), (Values{0xFF102030, 0x7F102030, 0x01000000, 0xFF102030}));
}

TEST(BaseBitmapTest, PlainPixelArrays)
{
    TPixel pixels[] = {Px(0xFF112233), Px(0x80445566)};
    // A mask value of 0 marks the pixels whose alpha is cleared; their colour survives.
    const uint8_t noMask[] = {0, 0};
    TBaseBitmap::clearPixelOpacity(pixels, noMask, 2);
    EXPECT_EQ(pixels[0].data, 0x00112233u);
    EXPECT_EQ(pixels[1].data, 0x00445566u);

    const TPixel replacing[] = {Px(1), Px(2)};
    // Nonzero mask values such as 9 select a pixel for replacement, while 0 keeps the old one.
    const uint8_t mask[] = {0, 9};
    TBaseBitmap::replacePixels(pixels, replacing, mask, 2);
    EXPECT_EQ(pixels[0].data, 0x00112233u);
    EXPECT_EQ(pixels[1].data, 2u);

    TPixel opaque[] = {Px(0xFF0000FF), Px(0xFF0000FF), Px(0xFF0000FF)};
    const TPixel overlays[] = {Px(0x00FF0000), Px(0xFFFF0000), Px(0x80FF0000)};
    TBaseBitmap::combinePixelsToOpaquePixels(opaque, overlays, 3);
    EXPECT_EQ(opaque[0].data, 0xFF0000FFu);
    EXPECT_EQ(opaque[1].data, 0xFFFF0000u);
    EXPECT_EQ(opaque[2].data, 0xFF7F007Fu);
}

TEST(BaseBitmapTest, BlockCopiesAreClippedOnBothSides)
{
    auto source = Numbered(4, 3);
    TBaseBitmap target;
    ASSERT_TRUE(target.resize(3, 2, true));
    // Each source position is the target position plus (3, -1). Target x = 1 would need source
    // column 4, which a width of 4 does not have, so it stays 0.
    target.setPixels(-1, 0, 3, 5, *source, 2, -1);
    // Target (0, 0) <- source (3, -1): outside; target (0, 1) <- source (3, 0).
    EXPECT_EQ(Row(target, 0), (Values{0, 0, 0}));
    EXPECT_EQ(Row(target, 1), (Values{0xFF000003, 0, 0}));

    TBaseBitmap fast;
    ASSERT_TRUE(fast.resize(3, 2, true));
    // Given the same arguments, this variant has to clip in the same way.
    fast.setPixelsFast(-1, 0, 3, 5, *source, 2, -1);
    EXPECT_EQ(Row(fast, 1), Row(target, 1));

    TBaseBitmap copy;
    // The target starts without a size and takes over both the dimensions and the pixels.
    copy.assign(*source);
    EXPECT_EQ(copy.getWidth(), 4);
    EXPECT_EQ(Row(copy, 2), Row(*source, 2));

    // A view without its own block serves as source; reads stay inside it.
    ComputedView view(2, 2);
    TBaseBitmap fromView;
    ASSERT_TRUE(fromView.resize(3, 3, true));
    // Of the 5 by 5 request only the view's 2 by 2 pixels exist, and they land on (1, 1) to (2,
    // 2). Row 2 therefore shows the view's row 1.
    fromView.setPixels(1, 1, 5, 5, view, 0, 0);
    EXPECT_EQ(Row(fromView, 2), (Values{0, 0xFF000100, 0xFF000101}));
    // Shifted by -1 in both directions, view pixel (1, 1) falls on target (0, 0).
    fromView.combinePixels(-1, -1, 3, 3, view, 0, 0, 255);
    EXPECT_EQ(At(fromView, 0, 0), 0xFF000101u);
}

TEST(BaseBitmapTest, CombineBlockFromSource)
{
    auto target = Numbered(3, 2);
    TBaseBitmap overlay;
    ASSERT_TRUE(overlay.resize(2, 2, true));
    overlay.fill(Px(0x80FFFFFF));
    // Only overlay pixel (0, 0) falls inside, on base 0xFF000102. With alpha 128 the channels
    // become 0 + 127, 1 + 127 and 2 + 126, which is 7F, 80, 80.
    target->combinePixels(2, 1, 2, 2, overlay, 0, 0, 255);
    EXPECT_EQ(Row(*target, 0), (Values{0xFF000000, 0xFF000001, 0xFF000002}));
    EXPECT_EQ(Row(*target, 1)[2], 0xFF7F8080u);
}

TEST(BaseBitmapTest, WuLines)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(6, 6, true));
    // Both end points are drawn, so 0 to 5 fills all six pixels.
    bitmap.drawWuLine(0, 0, 5, 0, Px(0xFFFF0000));
    EXPECT_EQ(Row(bitmap, 0), Values(6, 0xFFFF0000));

    auto countColoured = [&](uint32_t colour) {
        int count = 0;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                count += At(bitmap, x, y) == colour;
        return count;
    };
    bitmap.clear();
    // An exact diagonal runs through pixel centres, so four pixels get the full colour, and
    // drawing from the other end must give the same count.
    bitmap.drawWuLine(0, 0, 3, 3, Px(0xFF00FF00));
    EXPECT_EQ(countColoured(0xFF00FF00), 4);
    EXPECT_EQ(At(bitmap, 3, 3), 0xFF00FF00u);
    bitmap.clear();
    bitmap.drawWuLine(3, 3, 0, 0, Px(0xFF00FF00));
    EXPECT_EQ(countColoured(0xFF00FF00), 4);
    EXPECT_EQ(At(bitmap, 1, 1), 0xFF00FF00u);

    // Black on white: the pixel nearer the ideal line is darker.
    bitmap.fill(Px(0xFFFFFFFF));
    // The line climbs 1 in 4, so at x = 1 it passes y = 0.25. Pixel (1, 0) takes three quarters of
    // the black and drops to about 64, while (1, 1) takes one quarter and stays near 191.
    bitmap.drawWuLine(0, 0, 4, 1, Px(0xFF000000));
    EXPECT_EQ(At(bitmap, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(bitmap, 4, 1), 0xFF000000u);
    EXPECT_NEAR(double(At(bitmap, 1, 0) & 0xFF), 64, 1);
    EXPECT_NEAR(double(At(bitmap, 1, 1) & 0xFF), 191, 1);
    EXPECT_EQ(At(bitmap, 1, 0) >> 24, 255u);

    // Only the dots inside are drawn.
    bitmap.fill(Px(0xFFFFFFFF));
    bitmap.drawWuLine(-4, -1, 9, 7, Px(0xFF000000));
    // Drawn second, so row 2 ends up fully black whatever the slanted line left there.
    bitmap.drawWuLine(-3, 2, 20, 2, Px(0xFF000000));
    EXPECT_EQ(Row(bitmap, 2), Values(6, 0xFF000000));
}

TEST(BaseBitmapTest, InvertedLineCarriesAcrossChannels)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(3, 1, true));
    bitmap.setPixel(1, 0, Px(0xFF808080));
    // The results match adding 0x808080 to the colour as one number, with alpha FF. Pixel 0 goes
    // from 0 to 808080; on pixel 1, 808080 + 808080 is 1010100, whose top carry is lost, leaving
    // 010100. The end point is drawn, and pixel 2 is not touched.
    bitmap.drawInvertedLine({-2, 0}, {1, 0});
    EXPECT_EQ(Row(bitmap, 0), (Values{0xFF808080, 0xFF010100, 0}));
    bitmap.drawInvertedLine({5, 5}, {9, 9});
    EXPECT_EQ(Row(bitmap, 0), (Values{0xFF808080, 0xFF010100, 0}));
}

TEST(BaseBitmapTest, StippledLines)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(4, 3, true));
    bitmap.fill(Px(0xFF000000));
    // The third number is a length: three pixels from x = -1 leave x = 0 and 1 to be changed.
    bitmap.horizontalLine(-1, 0, 3, cmContrast);
    EXPECT_EQ(Row(bitmap, 0), (Values{0xFF7FFF3F, 0xFF7FFF3F, 0xFF000000, 0xFF000000}));
    bitmap.horizontalLine(-1, 1, 9, cmBlackWhite);
    EXPECT_EQ(Row(bitmap, 1), (Values{0xFF202020, 0xFFE0E0E0, 0xFF202020, 0xFFE0E0E0}));
    bitmap.horizontalLine(0, 2, 4, cmSet);
    EXPECT_EQ(Row(bitmap, 2), Values(4, 0xFF000000));

    // For the same mode the vertical line stores other values than the horizontal one: black with
    // alpha FF, and white with alpha 0.
    bitmap.verticalLine(3, -1, 10, cmBlackWhite);
    EXPECT_EQ(At(bitmap, 3, 0), 0xFF000000u);
    EXPECT_EQ(At(bitmap, 3, 1), 0x00FFFFFFu);
    EXPECT_EQ(At(bitmap, 3, 2), 0xFF000000u);

    // Drawing the lines above has left the counter at 0. Seven rolls end at 1, so it wraps around
    // on the way.
    EXPECT_EQ(bitmap.stippleCounter(), 0);
    for (int i = 0; i < 7; ++i)
        bitmap.rollStippleCounter();
    EXPECT_EQ(bitmap.stippleCounter(), 1);
}

// Writes a 4 x 4 RGBA image as PAM, which ImageMagick reads.
bool WritePam(const QString& path, const std::vector<TPixel>& pixels)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The header fixes the size at 4 by 4, so the caller must pass exactly 16 pixels, row by row.
    QByteArray data("P7\nWIDTH 4\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    for (const TPixel& pixel : pixels)
        data.append(char(pixel.red)).append(char(pixel.green)).append(char(pixel.blue)).append(char(pixel.alpha));
    // A short write counts as a failure too.
    return file.write(data) == data.size();
}

TEST(BaseBitmapTest, NormalCombiningAgreesWithImageMagickOver)
{
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";

    // Opaque bases under overlays of every kind of alpha, and transparent bases.
    const uint32_t bases[4] = {0xFF0000FF, 0xFFFFFFFF, 0xFF204060, 0x00000000};
    // Overlays vary along x and bases along y, so each of the 16 pixels pairs another two. Bases
    // are either opaque or empty, because the rule mixes colour by the overlay's alpha alone and
    // would part from "over" on a half-transparent base.
    const uint32_t overlays[4] = {0xFFFF0000, 0x80FF8000, 0x1F10E0F0, 0xFE7F7F7F};
    std::vector<TPixel> base, overlay;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The XOR varies the colour from column to column, and the mask keeps it away from the
            // alpha byte.
            base.push_back(Px(bases[y] ^ (uint32_t(x) * 0x00152A3Fu & 0x00FFFFFF)));
            overlay.push_back(Px((overlays[x] & 0xFF000000u) | ((overlays[x] ^ uint32_t(y) * 0x003F1D07u) & 0xFFFFFF)));
        }

    // The directory and its files are deleted when this object goes out of scope, so it has to
    // outlive the process and the reading of the result.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WritePam(dir.filePath("base.pam"), base));
    ASSERT_TRUE(WritePam(dir.filePath("overlay.pam"), overlay));
    QProcess process;
    // The image named first lies below and the second is composed over it. The RGBA output has no
    // header, so 16 pixels give exactly 64 bytes.
    process.start(convert, {dir.filePath("base.pam"), dir.filePath("overlay.pam"), "-compose", "over", "-composite",
                            "-depth", "8", "RGBA:" + dir.filePath("out.raw")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile result(dir.filePath("out.raw"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray expected = result.readAll();
    ASSERT_EQ(expected.size(), 64);

    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(4, 4, true));
    for (int y = 0; y < 4; ++y)
        bitmap.setPixels(0, y, 4, base.data() + y * 4);
    TBaseBitmap overlayBitmap;
    ASSERT_TRUE(overlayBitmap.resize(4, 4, true));
    for (int y = 0; y < 4; ++y)
        overlayBitmap.setPixels(0, y, 4, overlay.data() + y * 4);
    bitmap.combinePixels(0, 0, 4, 4, overlayBitmap, 0, 0, 255);

    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        TPixel ours;
        bitmap.getPixel(i % 4, i / 4, ours);
        // The cast to uint8_t is needed because char may be signed, which would turn 255 into -1.
        const auto channel = [&](int c) { return int(uint8_t(expected[i * 4 + c])); };
        // One step of difference is allowed, since the bitmap divides by 256 where exact
        // composition divides by 255.
        EXPECT_NEAR(ours.alpha, channel(3), 1);
        // A fully transparent pixel shows no colour, so only its alpha is compared.
        if (channel(3) == 0)
            continue;
        EXPECT_NEAR(ours.red, channel(0), 1);
        EXPECT_NEAR(ours.green, channel(1), 1);
        EXPECT_NEAR(ours.blue, channel(2), 1);
    }
}

} // namespace
