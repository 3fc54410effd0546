/*
 * Exercises TBitmap through its public calls: row storage and padding, resizing, format
 * conversion, the palette and the transparency settings. Tests write either through setPixel or
 * straight into scanLine and read back the other way, so both views of the same bytes are checked
 * against each other. Indexed formats need a palette before pixel colours mean anything, which is
 * why setPalette comes before the first pixel is written or read. The helpers build colours and
 * evenly spaced gray palettes whose values can be worked out by hand.
 */
#include "model/image/bitmap.h"

#include <gtest/gtest.h>

namespace {

// Takes red first although 24-bit rows store blue first; assigning by field name keeps callers
// independent of the byte order. The default alpha of 255 equals what a pixel without stored alpha
// reads back as.
TPixel bgra(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    TPixel p;
    p.red = r;
    p.green = g;
    p.blue = b;
    p.alpha = a;
    return p;
}

std::vector<TRGBTableEntry> grayPalette(int32_t count)
{
    std::vector<TRGBTableEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        // The single-entry case avoids dividing by zero. Two entries give 0 and 255; sixteen give
        // multiples of 17, so entry 3 is 51.
        const auto v = static_cast<uint8_t>(count == 1 ? 0 : i * 255 / (count - 1));
        entries.push_back({v, v, v, 0});
    }
    return entries;
}

TEST(BitmapTest, NewBitmapIsEmptyDeviceFormat)
{
    TBitmap bitmap;
    EXPECT_EQ(bitmap.pixelFormat(), pfDevice);
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_EQ(bitmap.scanLine(0), nullptr);
}

TEST(BitmapTest, ScanLinesArePaddedToFourBytes)
{
    struct Case
    {
        TPixelFormat format;
        int32_t width;
        int32_t lineSize;
    };
    // The expected size is width times bits per pixel, rounded up to whole 32-bit units: 33
    // one-bit pixels need 5 bytes and take 8, five 24-bit pixels need 15 and take 16. pf15bit uses
    // two bytes a pixel, so three need 6 and take 8.
    const Case cases[] = {{pf1bit, 33, 8}, {pf4bit, 9, 8},   {pf8bit, 5, 8},   {pf15bit, 3, 8},
                          {pf16bit, 2, 4}, {pf24bit, 5, 16}, {pf32bit, 3, 12}, {pfDevice, 1, 4}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.setPixelFormat(c.format);
        ASSERT_TRUE(bitmap.setSize(c.width, 2));
        EXPECT_EQ(bitmap.scanLineSize(), c.lineSize) << c.format;
        // The difference is positive, so row 1 lies after row 0 in memory; a bottom-up layout
        // would give a negative value.
        EXPECT_EQ(bitmap.scanLine(1) - bitmap.scanLine(0), c.lineSize);
        EXPECT_EQ(bitmap.scanLine(2), nullptr);
        EXPECT_EQ(bitmap.scanLine(-1), nullptr);
    }
}

TEST(BitmapTest, RowsRunFromTheTopInEachLayout)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    bitmap.setSize(2, 2);
    bitmap.setPixel(1, 0, bgra(10, 20, 30));
    const uint8_t* row0 = bitmap.scanLine(0);
    // Pixel 1 starts at byte 3 and its bytes run blue, green, red.
    EXPECT_EQ(row0[3], 30);
    EXPECT_EQ(row0[4], 20);
    EXPECT_EQ(row0[5], 10);

    TBitmap packed;
    packed.setPixelFormat(pf1bit);
    packed.setPalette(grayPalette(2));
    packed.setSize(9, 1);
    packed.setPixel(0, 0, bgra(255, 255, 255));
    packed.setPixel(8, 0, bgra(255, 255, 255));
    // The leftmost pixel is the highest bit, so pixel 0 sets 0x80 in byte 0 and pixel 8 sets 0x80
    // in byte 1. White picks palette entry 1, which is what sets the bit.
    EXPECT_EQ(packed.scanLine(0)[0], 0x80);
    EXPECT_EQ(packed.scanLine(0)[1], 0x80);

    TBitmap nibbles;
    nibbles.setPixelFormat(pf4bit);
    nibbles.setPalette(grayPalette(16));
    nibbles.setSize(2, 1);
    // The high nibble is the left pixel: 3 reads as gray 51, and the low nibble 12 as gray 204.
    nibbles.scanLine(0)[0] = 0x3C;
    EXPECT_EQ(nibbles.getPixel(0, 0).red, 3 * 17);
    EXPECT_EQ(nibbles.getPixel(1, 0).red, 12 * 17);
}

TEST(BitmapTest, ResizeKeepsTheSharedArea)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf32bit);
    bitmap.setSize(3, 3);
    bitmap.setPixel(0, 0, bgra(1, 2, 3, 4));
    bitmap.setPixel(2, 2, bgra(9, 9, 9));
    // This cuts off column 2 and adds row 3. The added row must be zero in its alpha too, hence
    // the check on the whole data value.
    ASSERT_TRUE(bitmap.setSize(2, 4));
    EXPECT_EQ(bitmap.getPixel(0, 0), bgra(1, 2, 3, 4));
    EXPECT_EQ(bitmap.getPixel(1, 3).data, 0u);
    // Growing back must not revive the pixel lost when the width was 2.
    ASSERT_TRUE(bitmap.setSize(3, 3));
    EXPECT_EQ(bitmap.getPixel(2, 2).data, 0u);
}

TEST(BitmapTest, ShrinkingAPackedRowDropsPixelsBeyondTheNewWidth)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf1bit);
    bitmap.setPalette(grayPalette(2));
    bitmap.setSize(8, 1);
    bitmap.scanLine(0)[0] = 0xFF;
    bitmap.setSize(3, 1);
    // Three pixels remain, so only the top three bits stay set (1110 0000). The unused bits must
    // be cleared while shrinking, or widening the row to 8 would bring old pixels back.
    EXPECT_EQ(bitmap.scanLine(0)[0], 0xE0);
    bitmap.setSize(8, 1);
    EXPECT_EQ(bitmap.getPixel(3, 0).red, 0);
    EXPECT_EQ(bitmap.getPixel(2, 0).red, 255);
}

TEST(BitmapTest, RefusedSizesLeaveAnEmptyBitmap)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf32bit);
    bitmap.setSize(4, 4);
    EXPECT_FALSE(bitmap.setSize(-1, 4));
    EXPECT_TRUE(bitmap.isEmpty());
    // Gives the bitmap a size again, so that the second refusal also has something to empty.
    bitmap.setSize(4, 4);
    EXPECT_FALSE(bitmap.setSize(1 << 20, 1 << 20));
    EXPECT_EQ(bitmap.width(), 0);
    EXPECT_EQ(bitmap.height(), 0);
}

TEST(BitmapTest, FormatChangesConvertThePixels)
{
    TBitmap bitmap;
    bitmap.setPixelFormat(pf16bit);
    bitmap.setSize(2, 1);
    // Channels of 0 or 255 survive the narrow 16-bit channels exactly; values in between could
    // come back rounded.
    bitmap.setPixel(0, 0, bgra(255, 0, 255));
    bitmap.setPixel(1, 0, bgra(0, 255, 0));
    ASSERT_TRUE(bitmap.setPixelFormat(pf24bit));
    EXPECT_EQ(bitmap.getPixel(0, 0), bgra(255, 0, 255));
    EXPECT_EQ(bitmap.getPixel(1, 0), bgra(0, 255, 0));

    // 32 bits keep alpha through the device format; 24 bits come in opaque.
    TBitmap withAlpha;
    withAlpha.setPixelFormat(pf32bit);
    withAlpha.setSize(1, 1);
    withAlpha.setPixel(0, 0, bgra(1, 2, 3, 40));
    withAlpha.setPixelFormat(pfDevice);
    withAlpha.setPixelFormat(pf32bit);
    EXPECT_EQ(withAlpha.getPixel(0, 0), bgra(1, 2, 3, 40));
    withAlpha.setPixelFormat(pf24bit);
    withAlpha.setPixelFormat(pf32bit);
    EXPECT_EQ(withAlpha.getPixel(0, 0), bgra(1, 2, 3, 255));

    // Into an indexed format the nearest palette entry is taken.
    TBitmap indexed;
    indexed.setPixelFormat(pf24bit);
    indexed.setPalette(grayPalette(16));
    indexed.setSize(1, 1);
    // Gray 12 is 204, with squared distance 16 + 36 + 1 = 53; gray 13 is 221, with 441 + 121 + 256
    // = 818. The stored byte is therefore index 12.
    indexed.setPixel(0, 0, bgra(200, 210, 205));
    indexed.setPixelFormat(pf8bit);
    EXPECT_EQ(indexed.scanLine(0)[0], 12);
}

TEST(BitmapTest, PaletteIsLimitedAndMissingEntriesReadBlack)
{
    TBitmap bitmap;
    std::vector<TRGBTableEntry> tooMany(300, TRGBTableEntry{1, 2, 3, 1});
    bitmap.setPalette(tooMany);
    EXPECT_EQ(bitmap.palette().size(), 256u);
    EXPECT_EQ(bitmap.palette()[0].padder, 1);

    bitmap.setPalette(grayPalette(2));
    bitmap.setPixelFormat(pf8bit);
    bitmap.setSize(1, 1);
    // Index 7 lies past the two palette entries and must read as opaque black.
    bitmap.scanLine(0)[0] = 7;
    EXPECT_EQ(bitmap.getPixel(0, 0), bgra(0, 0, 0));
}

TEST(BitmapTest, TransparentMarkAndColour)
{
    TBitmap bitmap;
    EXPECT_FALSE(bitmap.transparent());
    bitmap.setTransparent(true);
    bitmap.setTransparentColor(TColor(0xFF00FF));
    EXPECT_TRUE(bitmap.transparent());
    EXPECT_EQ(static_cast<uint32_t>(bitmap.transparentColor()), 0xFF00FFu);
}

} // namespace
