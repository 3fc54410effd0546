/*
 * Draws halftone patterns into a QImage and counts or samples pixels to check the ramp, a single
 * slot and the checkerboard behind transparent colours. The tests hand in a null QImage and leave
 * it to the renderer to give it a size; the slot drawing then goes onto an image sized by an
 * earlier call. The last test changes the global Preferences and puts them back.
 */
#include "ui/controls/halftone_pattern_slot_renderer.h"

#include "core/preferences.h"
#include "model/imaging/halftone_pattern.h"

#include <gtest/gtest.h>

namespace {

// Both have a full alpha byte, since QImage::pixel returns 0xAARRGGBB and is compared with them
// whole.
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Black = 0xFF000000;

int32_t CountColumn(const QImage& image, int32_t x, uint32_t color)
{
    int32_t count = 0;
    for (int32_t y = 0; y < image.height(); ++y)
        count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

} // namespace

// With pixel size (2, 1) and zoom 2 the ramp still reaches level 1 at the right edge.
TEST(HalftonePatternSlotRenderer, RampRunsFromEmptyToFullAcrossTheWidth)
{
    THalftonePattern pattern;
    pattern.setBayer8();
    QImage image;
    THalftonePatternSlotRenderer::renderScaledHalftonePattern(image, QSize(256, 32), pattern, White, Black, -1, 0, 256,
                                                              QPoint(2, 1), 2);
    ASSERT_EQ(image.size(), QSize(256, 32));
    EXPECT_EQ(CountColumn(image, 255, White), 32);
    EXPECT_LE(CountColumn(image, 0, White), 4);
    // One cell is 4 pixels wide and 2 high.
    EXPECT_EQ(image.pixel(128, 0), image.pixel(129, 1));
}

TEST(HalftonePatternSlotRenderer, SlotsFillTheirFieldAtTheirScale)
{
    THalftonePattern pattern;
    pattern.setBayer4();
    TManagedHalftonePattern managed;
    QImage image;
    // Without a file the managed pattern is empty: the image only gets its size.
    THalftonePatternSlotRenderer::renderHalftonePattern(image, QSize(80, 8), White, Black, managed, QPoint(1, 1), 1);
    EXPECT_EQ(image.size(), QSize(80, 8));
    EXPECT_EQ(CountColumn(image, 79, White), 0);

    THalftonePatternSlotRenderer::renderHalftonePatternSlot(image, QSize(80, 8), 9, 10, 256, White, Black, pattern,
                                                            QPoint(1, 1), 0);
    // Slot 9 of 10 in a width of 80 covers columns 72 to 79, so column 75 is white in all 8 rows
    // while column 70 belongs to slot 8.
    EXPECT_EQ(CountColumn(image, 75, White), 8);
    EXPECT_EQ(CountColumn(image, 70, White), 0) << "other fields untouched";
}

TEST(HalftonePatternSlotRenderer, TransparentColoursShowTheCheckerboard)
{
    THalftonePattern pattern;
    pattern.setBayer4();
    const uint32_t saved1 = Preferences.transparencyPatternColor1;
    const uint32_t saved2 = Preferences.transparencyPatternColor2;
    Preferences.transparencyPatternColor1 = 0xFF0000;
    Preferences.transparencyPatternColor2 = 0x00FF00;
    QImage image;
    // Both colours are fully transparent, so only the two preference colours reach the image, with
    // their alpha set to FF.
    THalftonePatternSlotRenderer::renderScaledHalftonePattern(image, QSize(16, 16), pattern, 0x00000000, 0x00000000,
                                                              0, 0, 16, QPoint(1, 1), 1);
    Preferences.transparencyPatternColor1 = saved1;
    Preferences.transparencyPatternColor2 = saved2;
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(8, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(8, 8), 0xFF00FF00u);
}
