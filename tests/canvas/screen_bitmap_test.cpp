/*
 * Checks a bitmap that fills its transparent parts with a two-colour checkerboard or one plain
 * colour and paints itself through a QPainter. The tests write pixels, apply the pattern or colour
 * in place, and read single pixels back as 32-bit values with alpha in the top byte. Blending and
 * block enlargement are compared with what TBaseBitmap gives for the same input, not with fixed
 * numbers. Painting goes into a separate QImage, which is compared pixel by pixel with the bitmap.
 */
#include "canvas/screen_bitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "base/memory.h"

namespace {

constexpr uint32_t Color1 = 0xFF808080u;
constexpr uint32_t Color2 = 0xFFC0C0C0u;

uint32_t PixelAt(const TBaseBitmap& bitmap, int32_t x, int32_t y)
{
    // Zeroed first, so a read that stores nothing gives 0 rather than an indeterminate value.
    TPixel pixel{};
    bitmap.getPixel(x, y, pixel);
    return pixel.data;
}

// A transparent bitmap with the two pattern colours and squares of 8.
struct TScreenFixture
{
    TScreenFixture(int32_t width, int32_t height)
    {
        // The first colour belongs to squares where exactly one coordinate has the square bit set,
        // the second to the others, including the square at the origin.
        bitmap.setTransparencyColors(TPixel::fromDword(Color1), TPixel::fromDword(Color2));
        bitmap.resize(width, height, true);
    }
    TScreenBitmap bitmap;
};

TEST(ScreenBitmap, CheckerboardFollowsTheBitwiseRule)
{
    TScreenFixture screen(40, 40);
    screen.bitmap.applyTransparencyPattern(screen.bitmap.getSizeAsRectangle(), 0, 0);
    struct Case
    {
        int32_t x, y;
        uint32_t color;
    };
    // A pixel gets Color2 when x & 8 equals y & 8. For (15, 0) the bits are 8 and 0, so Color1;
    // for (39, 39) both are 0, so Color2. The pairs 7/8 and 15/16 sit on either side of a square's
    // edge.
    const Case cases[] = {{0, 0, Color2}, {7, 7, Color2},   {8, 0, Color1},   {0, 8, Color1},
                          {8, 8, Color2}, {15, 0, Color1}, {16, 0, Color2}, {39, 39, Color2}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(screen.bitmap, c.x, c.y), c.color) << c.x << "," << c.y;

    // The base shifts the board: pixel (0, 0) with base (8, 0) is square (8, 0).
    TScreenFixture shifted(16, 16);
    shifted.bitmap.applyTransparencyPattern(shifted.bitmap.getSizeAsRectangle(), 8, 0);
    EXPECT_EQ(PixelAt(shifted.bitmap, 0, 0), Color1);
    // Bases outside the row patterns still give the board (the pattern repeats).
    TScreenFixture far(16, 16);
    // -40008 is 8 times an odd number, so its bit 8 is set, while 100000 has it clear: x = 0 gives
    // Color1. At x = 8 the sum is -40000, the bit is clear and Color2 follows. The negative base
    // relies on two's complement bits, not on a remainder.
    far.bitmap.applyTransparencyPattern(far.bitmap.getSizeAsRectangle(), -40008, 100000);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(PixelAt(far.bitmap, x, 0), ((x - 40008) & 8) == (100000 & 8) ? Color2 : Color1) << x;

    // A square size that is not a power of two keeps the AND rule.
    TScreenFixture odd(8, 1);
    // With 6 the test is x & 6, which is zero for x = 0 and 1 and nonzero for 2 to 7. The first
    // Color2 run is therefore two pixels wide, not six.
    odd.bitmap.setTransparencyPatternSquareSize(6);
    odd.bitmap.applyTransparencyPattern(odd.bitmap.getSizeAsRectangle(), 0, 0);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(PixelAt(odd.bitmap, x, 0), (x & 6) ? Color1 : Color2) << x;
}

TEST(ScreenBitmap, PatternGoesUnderTransparencyOnly)
{
    // Pixel 0 is left unset and must count as fully transparent; the other three cover full, half
    // and nearly no alpha.
    TScreenFixture screen(4, 1);
    const uint32_t opaque = 0xFF123456u;
    const uint32_t half = 0x80FF0000u;
    screen.bitmap.setPixel(1, 0, TPixel::fromDword(opaque));
    screen.bitmap.setPixel(2, 0, TPixel::fromDword(half));
    screen.bitmap.setPixel(3, 0, TPixel::fromDword(0x0100FF00u));
    screen.bitmap.applyTransparencyPattern(TRectangle::fromValues(0, 0, 4, 1), 0, 0);

    EXPECT_EQ(PixelAt(screen.bitmap, 0, 0), Color2);
    EXPECT_EQ(PixelAt(screen.bitmap, 1, 0), opaque);
    TPixel blended = TPixel::fromDword(Color2);
    const TPixel overlay = TPixel::fromDword(half);
    // The first argument is both the base and the place of the result, so blended starts as the
    // pattern colour and ends as the expected pixel.
    TBaseBitmap::combinePixelsToOpaquePixels(&blended, &overlay, 1);
    EXPECT_EQ(PixelAt(screen.bitmap, 2, 0), blended.data);
    EXPECT_NE(blended.data, Color2);
    // Even a pixel with alpha 1 must come out fully opaque, since the pattern lies beneath it.
    EXPECT_EQ(PixelAt(screen.bitmap, 3, 0) >> 24, 0xFFu);

    // Every alpha over both pattern colours blends as the general bitmap blends.
    TScreenFixture ramp(256, 16);
    // The column is the alpha, so 256 columns give each value once per row. Sixteen rows cover two
    // squares vertically, so each alpha meets both pattern colours. The shift pair clears the top
    // byte of the colour, leaving the alpha to x alone.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 256; ++x)
            ramp.bitmap.setPixel(x, y, TPixel::fromDword(uint32_t(x) << 24 | uint32_t(y * 4111 + x * 77) << 8 >> 8));
    TScreenFixture expected(256, 16);
    // Despite its name this bitmap holds the unblended input. The copy must be taken before the
    // pattern is applied, because that overwrites ramp in place.
    expected.bitmap.assign(ramp.bitmap);
    ramp.bitmap.applyTransparencyPattern(ramp.bitmap.getSizeAsRectangle(), 0, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            TPixel base = TPixel::fromDword(((x & 8) != 0) != ((y & 8) != 0) ? Color1 : Color2);
            TPixel overlay{};
            expected.bitmap.getPixel(x, y, overlay);
            TBaseBitmap::combinePixelsToOpaquePixels(&base, &overlay, 1);
            ASSERT_EQ(PixelAt(ramp.bitmap, x, y), base.data) << x << "," << y;
        }

    // Only the area is touched; areas beyond the bitmap are clipped.
    TScreenFixture clipped(4, 4);
    // The rectangle is left, top, width and height, so only x and y from 2 to 3 lie inside the 4
    // by 4 bitmap. Pixel (1, 1) must keep its initial 0.
    clipped.bitmap.applyTransparencyPattern(TRectangle::fromValues(2, 2, 100, 100), 0, 0);
    EXPECT_EQ(PixelAt(clipped.bitmap, 1, 1), 0u);
    EXPECT_EQ(PixelAt(clipped.bitmap, 3, 3), Color2);
}

TEST(ScreenBitmap, BackgroundColourReplacesOnlyFullyTransparentPixels)
{
    TScreenFixture screen(3, 1);
    screen.bitmap.setPixel(1, 0, TPixel::fromDword(0x01ABCDEFu));
    // Alpha is 0 but the colour bits are not, so the replacement has to test alpha alone, not the
    // whole value against zero.
    screen.bitmap.setPixel(2, 0, TPixel::fromDword(0x00ABCDEFu));
    // The area overlaps the bitmap on all four sides and must be clipped. Pixel 1, with alpha 1,
    // stays as it is: this call replaces and does not blend.
    screen.bitmap.applyTransparencyColor(TRectangle::fromValues(-5, -5, 20, 20), TPixel::fromDword(0xFF0000FFu));
    EXPECT_EQ(PixelAt(screen.bitmap, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(screen.bitmap, 1, 0), 0x01ABCDEFu);
    EXPECT_EQ(PixelAt(screen.bitmap, 2, 0), 0xFF0000FFu);
}

TEST(ScreenBitmap, ResizingToTheSameSizeKeepsPixels)
{
    TScreenFixture screen(5, 5);
    screen.bitmap.setPixel(4, 4, TPixel::fromDword(0xFF010203u));
    EXPECT_TRUE(screen.bitmap.resize(5, 5, true));
    EXPECT_EQ(PixelAt(screen.bitmap, 4, 4), 0xFF010203u);
    // A wider bitmap gets patterns for its whole width.
    EXPECT_TRUE(screen.bitmap.resize(300, 2, true));
    screen.bitmap.applyTransparencyPattern(screen.bitmap.getSizeAsRectangle(), 0, 0);
    // 299 is 256 + 32 + 8 + 3, so bit 8 is set and Color1 is expected, far beyond the former width
    // of 5.
    EXPECT_EQ(PixelAt(screen.bitmap, 299, 0), (299 & 8) ? Color1 : Color2);
}

TEST(ScreenBitmap, PaintsThroughAnImageOverItsOwnMemory)
{
    TScreenFixture screen(6, 4);
    // Red grows by 40 per column and blue by 60 per row, so each pixel is unique and a shifted
    // copy shows up.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            screen.bitmap.setPixel(x, y, TPixel::fromDword(0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60)));
    // The image borrows the bitmap's memory, so it is only usable while that memory stays in
    // place. constBits is used because bits could detach and return a copy.
    const QImage image = screen.bitmap.image();
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.constBits(), screen.bitmap.getMemory()->getPointer()); // no copy

    QImage target(10, 10, QImage::Format_RGB32);
    // Source pixels have no green, so this fill cannot be mistaken for a painted one.
    target.fill(0xFF00FF00u);
    {
        QPainter painter(&target);
        // Target position comes first, then source position, then size: target (1, 2) receives
        // source (2, 1), hence x + 1 and y - 1 in the check below.
        screen.bitmap.copyToPainter(painter, 1, 2, 2, 1, 3, 2);
        // Wholly left of and above the bitmap: nothing is painted.
        screen.bitmap.copyToPainter(painter, 0, 0, -10, 0, 10, 4);
        screen.bitmap.copyToPainter(painter, 0, 0, 0, -4, 6, 4);
    }
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            const uint32_t expected = inside ? PixelAt(screen.bitmap, x + 1, y - 1) : 0xFF00FF00u;
            EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }

    // Stretched without smoothing: each pixel becomes a block.
    QImage doubled(12, 8, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is read. No fill is needed, as the
        // stretch covers all 12 by 8 pixels.
        QPainter painter(&doubled);
        screen.bitmap.stretchToPainter(painter, 0, 0, 12, 8, 0, 0, 6, 4);
    }
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(doubled.pixel(x, y), PixelAt(screen.bitmap, x / 2, y / 2)) << x << "," << y;
}

} // namespace

namespace {

TEST(ScreenBitmap, BlockEnlargementMatchesTheGeneralBitmap)
{
    TBaseBitmap source;
    source.resize(7, 5, true);
    // Since y * 7 is at most 28 and a column adds 31, all 35 blues differ. The largest is 214, so
    // none equals the background's 255.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            source.setPixel(x, y, TPixel::fromDword(0xFF000000u | uint32_t(x * 31 + y * 7)));
    struct Case
    {
        int32_t x, y, sizeX, sizeY, sourceX, sourceY, sourceWidth, sourceHeight;
    };
    // The cases cover blocks cut at the right and bottom, negative targets, source areas reaching
    // past the source on either side, a block width of 0 and a target starting beyond the 40
    // columns.
    const Case cases[] = {
        {0, 0, 8, 8, 0, 0, 7, 5},   {3, 2, 3, 2, 1, 1, 4, 3},    {-5, -3, 4, 3, 0, 0, 7, 5},
        {20, 10, 8, 8, 0, 0, 7, 5}, {-40, 0, 4, 4, -2, -1, 9, 7}, {1, 1, 2, 5, 5, 3, 10, 10},
        {0, 0, 0, 4, 0, 0, 7, 5},   {60, 0, 4, 4, 0, 0, 7, 5},
    };
    for (const Case& c : cases) {
        // Both targets are made anew for each case, so pixels from an earlier one cannot hide a
        // difference.
        TScreenBitmap fast;
        TBaseBitmap general;
        fast.resize(40, 30, true);
        general.resize(40, 30, true);
        fast.fill(TPixel::fromDword(0xFF0000FFu));
        general.fill(TPixel::fromDword(0xFF0000FFu));
        fast.setPixels(c.x, c.y, c.sizeX, c.sizeY, source, c.sourceX, c.sourceY, c.sourceWidth, c.sourceHeight);
        general.setPixels(c.x, c.y, c.sizeX, c.sizeY, source, c.sourceX, c.sourceY, c.sourceWidth, c.sourceHeight);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(PixelAt(fast, x, y), PixelAt(general, x, y)) << c.x << "," << c.y << " at " << x << "," << y;
    }
}

} // namespace
