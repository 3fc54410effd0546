/*
 * Checks how 24-bit and 32-bit bitmaps are reduced to 256-entry palettes and index frames: by
 * exact palettes, quantizing, mapping onto a given palette, palettes common to several containers,
 * and dithering. Most tests build a bitmap from a colour function, make one call and read the
 * frame back, often through its own table, so that they need not know which index a colour
 * received. The base fixture installs a palette sorter before each test and removes it afterwards.
 * That sorter is set on TColorTable as a whole, so a derived fixture with its own SetUp must call
 * the base one.
 */
#include "model/imaging/color_quantization.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <numeric>
#include <set>

#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/imaging/color_quantizer.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"

namespace {

// Leaves out the entry's fourth byte, so comparisons and the sort order depend on red, green and
// blue alone, with red weighing most.
uint32_t Packed(const TRGBTableEntry& e) { return (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue; }

// The i-th of many distinct colours.
uint32_t DistinctColor(int32_t i) { return static_cast<uint32_t>((i * 7919) % 0x1000000) ^ 0x00305070u; }

// Alpha goes into the top byte, above the 24 colour bits; without the second argument the pixel is
// opaque.
TPixel Pixel(uint32_t rgb, uint8_t alpha = 255) { return TPixel::fromDword(rgb | (uint32_t{alpha} << 24)); }

// Sets every pixel, so the result does not depend on what setSize leaves in the bitmap.
TBitmap MakeBitmap24(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& colorAt)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    bitmap.setSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.setPixel(x, y, Pixel(colorAt(x, y)));
    return bitmap;
}

// Fills the caller's bitmap instead of returning one, and takes whole pixels from pixelAt so that
// a test can choose the alpha too.
void FillBitmap32(TBaseBitmap& bitmap, int32_t width, int32_t height,
                  const std::function<TPixel(int32_t, int32_t)>& pixelAt)
{
    bitmap.resize(width, height, true);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.setPixel(x, y, pixelAt(x, y));
}

// Goes from pixel to index to table colour. Sorting the palette may move a colour to another
// index, so exact results are compared by colour and not by index.
uint32_t FrameColorAt(const TFrame& frame, int32_t x, int32_t y)
{
    return Packed(frame.getRgbTableEntry(frame.getPixel(x, y)));
}

// Entry i is gray i, so as the palette of an alpha frame it makes the stored index equal to the
// alpha value: alpha 255 lands on index 255.
TRGBTable8 GrayRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    return table;
}

class ColorQuantizationTest : public ::testing::Test
{
protected:
    // Googletest runs this once per suite, so the suites of the derived fixtures run it again for
    // themselves. Each run is paired with TearDownTestSuite.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/w1-no-language/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    // A known order for the palette sorts: brightest packed value first, so
    // unused black entries end up last.
    void SetUp() override
    {
        TColorTable::setPaletteSorter([](const TColorTable& table) {
            TIntArray8 order{};
            std::iota(order.begin(), order.end(), 0);
            // A stable sort keeps equal colours, such as the many black entries, in index order,
            // so the result is fully determined.
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
                return Packed(table.getColorEntry(a)) > Packed(table.getColorEntry(b));
            });
            return order;
        });
    }
    // The sorter is static state and would otherwise stay in force for tests outside this fixture.
    void TearDown() override { TColorTable::setPaletteSorter({}); }

    static bool IsSortedDescending(const TRGBTable8& table)
    {
        // Equal neighbours pass, so the run of black entries at the end does not count as
        // unsorted.
        return std::is_sorted(table.begin(), table.end(),
                              [](const TRGBTableEntry& a, const TRGBTableEntry& b) { return Packed(a) > Packed(b); });
    }
};

// --- Exact palettes ----------------------------------------------------------------

TEST_F(ColorQuantizationTest, ExactPaletteKeepsFirstAppearanceOrder)
{
    // Ten colours; the last one only in the last column.
    const TBitmap bitmap = MakeBitmap24(4, 3, [](int32_t x, int32_t y) {
        // Row by row the indexes are 0 1 2 0, then 3 4 5 1, then 6 7 8 and the extra colour. Entry
        // 1 can be DistinctColor(1) only if the scan goes along the rows; going down the columns
        // would put DistinctColor(3) there.
        return x == 3 ? (y == 2 ? 0xABCDEFu : DistinctColor(y)) : DistinctColor(y * 3 + x);
    });
    int32_t count = 0;
    const auto table = CollectExactPalette(bitmap, count);
    ASSERT_TRUE(table);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(table->getColorRGB(0), DistinctColor(0));
    EXPECT_EQ(table->getColorRGB(1), DistinctColor(1));
    EXPECT_EQ(table->getColorRGB(9), 0xABCDEFu);
    for (int32_t i = 10; i < 256; ++i)
        EXPECT_EQ(table->getColorRGB(static_cast<uint8_t>(i)), 0u);
}

TEST_F(ColorQuantizationTest, ExactPaletteRefusesOtherFormatsAndTooManyColours)
{
    int32_t count = -1;
    TBitmap indexed;
    indexed.setPixelFormat(pf8bit);
    indexed.setSize(2, 2);
    EXPECT_FALSE(CollectExactPalette(indexed, count));

    // The limit lies between these two bitmaps: 257 colours in one row are refused, 256 still fill
    // a table exactly.
    const TBitmap many = MakeBitmap24(257, 1, [](int32_t x, int32_t) { return DistinctColor(x); });
    EXPECT_FALSE(CollectExactPalette(many, count));
    const TBitmap enough = MakeBitmap24(256, 1, [](int32_t x, int32_t) { return DistinctColor(x); });
    EXPECT_TRUE(CollectExactPalette(enough, count));
    EXPECT_EQ(count, 256);

    // The 32-bit variant ignores alpha.
    TBaseBitmap bitmap32;
    // One colour with the alphas 0, 100 and 200; if alpha took part, the count would be 3.
    FillBitmap32(bitmap32, 3, 1, [](int32_t x, int32_t) { return Pixel(0x112233, static_cast<uint8_t>(x * 100)); });
    EXPECT_TRUE(CollectExactPalette32(bitmap32, count));
    EXPECT_EQ(count, 1);
}

// --- QuantizeBitmap ---------------------------------------------------------------------

TEST_F(ColorQuantizationTest, FewColoursAreTakenExactlyEvenWithDithering)
{
    // Twenty pixels share ten colours, below the limit of 16, so no colour has to be approximated
    // although dithering is asked for.
    const TBitmap bitmap = MakeBitmap24(5, 4, [](int32_t x, int32_t y) { return DistinctColor((x + y * 5) % 10); });
    TFrame frame;
    frame.resize(5, 4);
    // Starts with text in it, to show that a successful call clears the message and does not
    // merely leave it alone.
    QString errorText = QStringLiteral("stale");
    QuantizeBitmap(bitmap, frame, 16, 1, false, errorText);
    EXPECT_TRUE(errorText.isEmpty());

    const TRGBTable8& table = *frame.getRgbTablePtr();
    EXPECT_TRUE(IsSortedDescending(table));
    // 256 entries less the ten colours leave 246 black ones.
    EXPECT_EQ(std::count(table.begin(), table.end(), TRGBTableEntry{}), 246);
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), table);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(FrameColorAt(frame, x, y), DistinctColor((x + y * 5) % 10));
}

TEST_F(ColorQuantizationTest, OtherFormatsGiveAnErrorAndLeaveTheFrame)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf8bit);
    bitmap.setSize(2, 2);
    TFrame frame;
    // A value to recognise: if the refused bitmap were mapped anyway, index 7 would not be
    // expected to survive.
    frame.fill(7);
    const TRGBTable8 before = *frame.getRgbTablePtr();
    QString errorText;
    QuantizeBitmap(bitmap, frame, 16, 0, false, errorText);
    EXPECT_EQ(errorText, QStringLiteral("Not a 24bit bitmap!"));
    EXPECT_EQ(frame.getPixel(1, 1), 7);
    EXPECT_EQ(*frame.getRgbTablePtr(), before);
}

TEST_F(ColorQuantizationTest, ManyColoursGoThroughTheQuantizer)
{
    // 300 distinct colours cannot fit into 256 entries, so an exact palette is impossible here.
    const TBitmap bitmap = MakeBitmap24(30, 10, [](int32_t x, int32_t y) { return DistinctColor(x + y * 30); });
    for (int32_t dither : {0, 1}) {
        TFrame frame;
        frame.resize(30, 10);
        QString errorText;
        QuantizeBitmap(bitmap, frame, 256, dither, false, errorText);
        EXPECT_TRUE(errorText.isEmpty());
        const TRGBTable8& table = *frame.getRgbTablePtr();
        EXPECT_TRUE(IsSortedDescending(table));
        // Every pixel shows a colour near its own (the quantizer works on
        // 5-6-5 cells; dithering adds bounded error).
        const int32_t tolerance = dither ? 48 : 16;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                const TRGBTableEntry shown = frame.getRgbTableEntry(frame.getPixel(x, y));
                const uint32_t wanted = DistinctColor(x + y * 30);
                // The casts keep the subtraction signed. With an unsigned operand, a shown value
                // below the wanted one would wrap to a huge difference.
                EXPECT_LE(std::abs(shown.red - static_cast<int32_t>((wanted >> 16) & 0xFF)), tolerance);
                EXPECT_LE(std::abs(shown.green - static_cast<int32_t>((wanted >> 8) & 0xFF)), tolerance);
                EXPECT_LE(std::abs(shown.blue - static_cast<int32_t>(wanted & 0xFF)), tolerance);
            }
    }
}

TEST_F(ColorQuantizationTest, QuantizingIntoTheFramePaletteKeepsIt)
{
    const TBitmap bitmap = MakeBitmap24(20, 15, [](int32_t x, int32_t y) { return DistinctColor(x + y * 20); });
    TFrame frame;
    frame.resize(20, 15);
    // Four colours are set; entries 4 to 255 stay black from the value initialisation.
    TRGBTable8 palette{};
    palette[0] = {255, 0, 0, 0};
    palette[1] = {0, 255, 0, 0};
    palette[2] = {0, 0, 255, 0};
    palette[3] = {255, 255, 255, 0};
    frame.setPalette(palette, fpsOverrideBackup);
    QString errorText;
    QuantizeBitmap(bitmap, frame, 8, 0, true, errorText);
    // With the flag set to true the frame's palette is input only: it is neither replaced nor
    // sorted, and the limit of 8 does not shorten it.
    EXPECT_EQ(*frame.getRgbTablePtr(), palette);
    std::set<uint8_t> used;
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x)
            used.insert(frame.getPixel(x, y));
    // The set is ordered, so rbegin() is the highest index used. Black occurs from entry 4
    // onwards, and the first of equal entries is expected to win, so no index above 4 may appear.
    EXPECT_LE(*used.rbegin(), 4); // red, green, blue, white or black
}

TEST_F(ColorQuantizationTest, QuantizerErrorsLeaveAsNumberedExceptions)
{
    const TBitmap bitmap = MakeBitmap24(3, 1, [](int32_t x, int32_t) { return DistinctColor(x); });
    TFrame frame;
    QString errorText;
    try {
        // A limit of 0 is reported by an exception and not through errorText, so callers have to
        // handle both ways of failing.
        QuantizeBitmap(bitmap, frame, 0, 0, false, errorText);
        FAIL();
    } catch (const EJPEG& e) {
        EXPECT_STREQ(e.what(), "JPEG ERROR -- #57");
    }
}

TEST_F(ColorQuantizationTest, TrueColourBitmapsFillColourAndAlpha)
{
    TBaseBitmap bitmap;
    FillBitmap32(bitmap, 4, 2,
                 [](int32_t x, int32_t y) { return Pixel(DistinctColor(x), static_cast<uint8_t>(y * 255)); });
    TFrame colorFrame;
    TFrame alphaFrame;
    alphaFrame.setPalette(GrayRamp(), fpsOverrideBackup);
    QString errorText;
    // Four colours fit the limit of 16, so colours come out exactly. Row 0 has alpha 0 and row 1
    // alpha 255, which the gray ramp turns into the same index numbers.
    QuantizeTrueColorBitmap(bitmap, colorFrame, &alphaFrame, 16, 0, false, errorText);
    EXPECT_TRUE(errorText.isEmpty());
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(FrameColorAt(colorFrame, x, 0), DistinctColor(x));
        EXPECT_EQ(alphaFrame.getPixel(x, 0), 0);
        EXPECT_EQ(alphaFrame.getPixel(x, 1), 255);
    }
}

// --- QuantizeBitmap32 ---------------------------------------------------------------------

TEST_F(ColorQuantizationTest, Bitmap32WithinTheLimitMapsExactlyAndMarksTransparency)
{
    // 255 colours; the transparent pixels share colour 0 with an opaque one.
    TBaseBitmap bitmap;
    // Row 0 holds the 255 colours, all opaque. Row 1 repeats them, except that its first ten
    // pixels are colour 0 with alpha 0.
    FillBitmap32(bitmap, 255, 2, [](int32_t x, int32_t y) {
        return y == 1 && x < 10 ? Pixel(DistinctColor(0), 0) : Pixel(DistinctColor(x));
    });
    TFrame colorFrame;
    colorFrame.resize(255, 2);
    // Index 0 is reserved for transparent pixels, which leaves exactly 255 entries for the 255
    // colours. Without an alpha frame, that index is the only record of transparency.
    QuantizeBitmap32(bitmap, colorFrame, nullptr, 0);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(colorFrame.getPixel(x, 1), 0);
    // Opaque pixels never take the transparent index, and every one keeps its
    // exact colour even though the sort put a used colour first.
    for (int32_t x = 0; x < 255; ++x) {
        EXPECT_NE(colorFrame.getPixel(x, 0), 0);
        EXPECT_EQ(FrameColorAt(colorFrame, x, 0), DistinctColor(x)) << x;
    }
}

TEST_F(ColorQuantizationTest, Bitmap32OverTheLimitFreesTheTransparentIndex)
{
    TBaseBitmap bitmap;
    // Column 0 is transparent in every row; the other 39 x 10 = 390 pixels all differ, more than
    // the 255 entries left beside the reserved index.
    FillBitmap32(bitmap, 40, 10, [](int32_t x, int32_t y) {
        return x == 0 ? Pixel(0x808080, 0) : Pixel(DistinctColor(x + y * 40));
    });
    TFrame colorFrame;
    colorFrame.resize(40, 10);
    TFrame alphaFrame;
    alphaFrame.resize(40, 10);
    alphaFrame.setPalette(GrayRamp(), fpsOverrideBackup);
    QuantizeBitmap32(bitmap, colorFrame, &alphaFrame, 5);
    for (int32_t y = 0; y < 10; ++y) {
        // Index 5 must mean transparent and nothing else, even after quantizing, so column 0 has
        // it throughout and no opaque pixel may share it.
        EXPECT_EQ(colorFrame.getPixel(0, y), 5);
        EXPECT_EQ(alphaFrame.getPixel(0, y), 0);
        EXPECT_EQ(alphaFrame.getPixel(1, y), 255);
        for (int32_t x = 1; x < 40; ++x)
            EXPECT_NE(colorFrame.getPixel(x, y), 5);
    }
}

// --- Mapping onto a frame palette ------------------------------------------------------

TEST_F(ColorQuantizationTest, MapBitmapUsesTheCommonAreaAndIgnoresOtherFormats)
{
    const TBitmap bitmap = MakeBitmap24(6, 6, [](int32_t x, int32_t) { return x % 2 ? 0xFFFFFFu : 0x000000u; });
    TFrame frame;
    // Narrower but taller than the 6 x 6 bitmap, so the common area is 3 x 6 and both kinds of
    // overhang occur.
    frame.resize(3, 8);
    TRGBTable8 palette{};
    palette[1] = {255, 255, 255, 0};
    // A near white beside the exact one: white pixels must still choose entry 1.
    palette[2] = {250, 250, 250, 0};
    frame.setPalette(palette, fpsOverrideBackup);
    frame.fill(9);
    MapBitmapToFramePalette(bitmap, frame);
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    // Row 5 is the last one both share.
    EXPECT_EQ(frame.getPixel(1, 5), 1);
    EXPECT_EQ(frame.getPixel(1, 6), 9); // below the bitmap

    TBitmap indexed;
    indexed.setPixelFormat(pf8bit);
    indexed.setSize(3, 3);
    MapBitmapToFramePalette(indexed, frame);
    // The indexed bitmap is ignored without an error, so the white pixel from the first call is
    // still there.
    EXPECT_EQ(frame.getPixel(1, 0), 1);
}

TEST_F(ColorQuantizationTest, MapBitmap32ResolvesAlphaOrFillsTheAlphaFrame)
{
    TBaseBitmap bitmap;
    const uint8_t alphas[] = {0, 20, 21, 255};
    FillBitmap32(bitmap, 4, 1, [&](int32_t x, int32_t) { return Pixel(0xFFFFFF, alphas[x]); });
    TRGBTable8 palette{};
    palette[0] = {255, 255, 255, 0}; // the transparent index holds white too
    palette[1] = {0, 0, 0, 0};
    palette[2] = {255, 255, 255, 0};
    TFrame colorFrame;
    colorFrame.resize(4, 1);
    colorFrame.setPalette(palette, fpsOverrideBackup);

    // Without an alpha frame, transparency must go into the index: alpha 0 and 20 give index 0.
    // The opaque white pixel takes entry 2, because the equal white at the reserved index 0 is
    // passed over.
    MapBitmap32ToFramePalette(bitmap, colorFrame, nullptr, 0);
    EXPECT_EQ(colorFrame.getPixel(0, 0), 0);
    EXPECT_EQ(colorFrame.getPixel(1, 0), 0);
    EXPECT_EQ(colorFrame.getPixel(3, 0), 2);

    TFrame alphaFrame;
    alphaFrame.resize(4, 1);
    alphaFrame.setPalette(GrayRamp(), fpsOverrideBackup);
    // With an alpha frame the colour frame no longer has to show transparency. All four pixels
    // take the white at entry 2, and their alphas are stored separately.
    MapBitmap32ToFramePalette(bitmap, colorFrame, &alphaFrame, 0);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(colorFrame.getPixel(x, 0), 2);
        EXPECT_EQ(alphaFrame.getPixel(x, 0), alphas[x]);
    }

    // Without a transparent index nothing is skipped.
    MapBitmap32ToFramePalette(bitmap, colorFrame, nullptr, -1);
    // The white at index 0 may now be chosen, and it comes before the equal one at entry 2.
    EXPECT_EQ(colorFrame.getPixel(0, 0), 0);
}

TEST_F(ColorQuantizationTest, ExtractAlphaTakesTheNearestGray)
{
    TBaseBitmap bitmap;
    // The alphas are 0, 100 and 200. 100 is 10 away from gray 110, and 200 is 55 away from 255 but
    // 90 from 110, so the indexes are 0, 1 and 2.
    FillBitmap32(bitmap, 3, 1, [](int32_t x, int32_t) { return Pixel(0, static_cast<uint8_t>(x * 100)); });
    TRGBTable8 grays{};
    grays[1] = {110, 110, 110, 0};
    grays[2] = {255, 255, 255, 0};
    TFrame alphaFrame;
    alphaFrame.resize(3, 1);
    alphaFrame.setPalette(grays, fpsOverrideBackup);
    ExtractAlphaFrame(bitmap, alphaFrame);
    EXPECT_EQ(alphaFrame.getPixel(0, 0), 0);
    EXPECT_EQ(alphaFrame.getPixel(1, 0), 1);
    EXPECT_EQ(alphaFrame.getPixel(2, 0), 2);
}

// --- Common palettes and colour sets --------------------------------------------------------

class CommonPaletteTest : public ColorQuantizationTest
{
protected:
    // Frames whose index i shows DistinctColor(first + i).
    static void FillContainer(TFrameContainer& container, int32_t frames, int32_t firstColor, int32_t colorsPerFrame)
    {
        container.setDimensions(8, 4, frames);
        // Container frames are numbered from 1.
        for (int32_t f = 1; f <= frames; ++f) {
            TFrame* frame = container.getFrame(f);
            TRGBTable8 table{};
            for (int32_t i = 0; i < colorsPerFrame; ++i) {
                // Each frame starts half a frame's colours after the one before. With 16 per
                // frame, frame 1 shows colours 0 to 15 and frame 2 shows 8 to 23.
                const uint32_t c = DistinctColor(firstColor + (f - 1) * colorsPerFrame / 2 + i);
                table[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0};
            }
            frame->setPalette(table, fpsOverrideBackup);
            // The frame has 8 x 4 = 32 pixels, so up to 32 colours per frame all really occur in
            // the pixels and not just in the table.
            for (int32_t i = 0; i < 32; ++i)
                frame->setPixel(i % 8, i / 8, static_cast<uint8_t>(i % colorsPerFrame));
        }
    }
};

TEST_F(CommonPaletteTest, FewColoursAreCollectedInOrderOfFirstAppearance)
{
    TFrameContainer first(false);
    TFrameContainer second(false);
    FillContainer(first, 2, 0, 16);     // colours 0..23, frames overlapping by half
    FillContainer(second, 2, 100, 16);  // colours 100..123
    TRGBTable8 palette;
    // Filled with a colour other than black, so the zeros expected after the 48 collected colours
    // must have been written by the call.
    palette.fill({1, 1, 1, 0});
    // Although the range is given as 2 to 1, the colours of frame 1 still come first, and the
    // first container is finished before the second.
    CreateCommonPalette({&first, &second}, 2, 1, 256, palette); // reversed range
    std::vector<uint32_t> expected;
    for (int32_t i = 0; i < 24; ++i)
        expected.push_back(DistinctColor(i));
    for (int32_t i = 0; i < 24; ++i)
        expected.push_back(DistinctColor(100 + i));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Packed(palette[i]), expected[i]) << i;
    for (size_t i = expected.size(); i < 256; ++i)
        EXPECT_EQ(Packed(palette[i]), 0u);

    TRGBTable8 untouched;
    untouched.fill({1, 1, 1, 0});
    // With no containers the palette is left as it was, not cleared.
    CreateCommonPalette({}, 1, 2, 256, untouched);
    EXPECT_EQ(untouched[0], (TRGBTableEntry{1, 1, 1, 0}));
}

TEST_F(CommonPaletteTest, TooManyColoursAreQuantizedAndTheRestCopiesTheFirst)
{
    TFrameContainer container(false);
    // Three frames of 32 colours, each overlapping the previous by 16, give 64 different colours
    // for only 4 entries.
    FillContainer(container, 3, 0, 32);
    TRGBTable8 palette;
    CreateCommonPalette({&container}, 1, 3, 4, palette);
    // Unused entries repeat entry 0 here, whereas a palette that holds all its colours exactly is
    // filled up with black.
    for (int32_t i = 4; i < 256; ++i)
        EXPECT_EQ(palette[i], palette[0]);
    EXPECT_NE(Packed(palette[0]), Packed(palette[1]));
}

TEST_F(ColorQuantizationTest, ReduceColorSetLeavesRepresentatives)
{
    for (int32_t size : {1000, 40000}) {
        THashMap<int32_t, int32_t> colors;
        // Multiplying by an odd number modulo 2^24 gives no repeats in this range, and 40000 x
        // 7919 = 316760000 still fits int32_t, so every key is new.
        for (int32_t i = 0; i < size; ++i)
            colors.putValue(static_cast<int32_t>(DistinctColor(i)), 17);
        ASSERT_EQ(static_cast<int32_t>(colors.size()), size);
        ReduceColorSet(colors, 255);
        EXPECT_LE(colors.size(), 255u);
        // The lower bound catches a reduction that throws away far more colours than the limit of
        // 255 demands.
        EXPECT_GT(colors.size(), 200u);
        for (const auto& [color, value] : colors) {
            // The stored 17 must be gone: each remaining colour has the value 1, whatever it had
            // before.
            EXPECT_EQ(value, 1);
            EXPECT_EQ(color & 0xFF000000, 0);
        }
    }
    THashMap<int32_t, int32_t> empty;
    ReduceColorSet(empty, 16);
    EXPECT_TRUE(empty.empty());
}

// --- Dithering onto a palette ----------------------------------------------------------

class DitherTest : public ColorQuantizationTest
{
protected:
    // Mid-gray pixels and a palette of black (0) and white (1), the rest repeated black.
    void SetUp() override
    {
        // Installs the palette sorter; overriding SetUp would otherwise drop it.
        ColorQuantizationTest::SetUp();
        frame.resize(16, 8);
        TRGBTable8 gray{};
        // Index 3 lies outside the black and white indexes 0 and 1, so a pixel that dithering has
        // not reached can be recognised by it.
        gray[3] = {128, 128, 128, 0};
        frame.setPalette(gray, fpsOverrideBackup);
        frame.fill(3);
        blackWhite[1] = {255, 255, 255, 0};
    }
    // Counts index 1, which means white only once blackWhite is the frame's table.
    int32_t whiteCount(int32_t rows) const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < 16; ++x)
                count += frame.getPixel(x, y) == 1;
        return count;
    }

    TFrame frame;
    TRGBTable8 blackWhite{};
};

TEST_F(DitherTest, MidGrayBecomesAMixOfBlackAndWhite)
{
    DitherToPalette(frame, blackWhite, [] { return false; });
    EXPECT_EQ(*frame.getRgbTablePtr(), blackWhite);
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), blackWhite);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_LE(frame.getPixel(x, y), 1);
    // Gray 128 is about half of 255, so about half of the 16 x 8 = 128 pixels should turn white.
    EXPECT_NEAR(whiteCount(8), 64, 8);
}

TEST_F(DitherTest, CancelLeavesLowerRowsWithTheirIndexes)
{
    int32_t rows = 0;
    // The callback returns true on its second call. Rows 0 and 1 are converted by then, so it is
    // asked after a row and not before it.
    DitherToPalette(frame, blackWhite, [&] { return ++rows == 2; });
    // The new table is installed even after a cancel, so the rows that keep index 3 now show its
    // black entry.
    EXPECT_EQ(*frame.getRgbTablePtr(), blackWhite);
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_LE(frame.getPixel(x, 1), 1);
        EXPECT_EQ(frame.getPixel(x, 2), 3);
        EXPECT_EQ(frame.getPixel(x, 7), 3);
    }
}

TEST_F(DitherTest, ResampleColorsDithersOntoTheCurrentTable)
{
    frame.setPalette(blackWhite, fpsOnlyWriteCurrent); // the backup still shows gray
    frame.resampleColors();
    // Dithering starts from the colours the backup table shows and ends with both tables equal,
    // which is what makes the next call do nothing.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), blackWhite);
    EXPECT_NEAR(whiteCount(8), 64, 8);

    // Equal tables: nothing moves.
    frame.fill(3);
    frame.resampleColors();
    EXPECT_EQ(frame.getPixel(0, 0), 3);
}

} // namespace
