#pragma once

// Painters of halftone pattern previews into 32-bit images (QImage ARGB32,
// colours 0xAARRGGBB). Each first gives the image the target size and draws
// nothing more for an empty pattern; a zoom below 1 counts as 1, and a pixel
// size below 1 as 1. A colour whose alpha is 0 is drawn as the program's
// 8 x 8 transparency checkerboard.

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

class THalftonePattern;
class TManagedHalftonePattern;

class THalftonePatternSlotRenderer
{
public:
    THalftonePatternSlotRenderer() = delete;

    // Columns left .. left + width - 1 at the level scale / 256, or, with a
    // scale of -1, the full ramp from level 0 at the left to 1 at the right.
    static void renderScaledHalftonePattern(QImage& image, QSize size, THalftonePattern& pattern,
                                            uint32_t foreground, uint32_t background, int32_t scale, int32_t left,
                                            int32_t width, QPoint pixelSize, int32_t zoom);
    // Field `field` of `fields` equal fields at the scale.
    static void renderHalftonePatternSlot(QImage& image, QSize size, int32_t field, int32_t fields, int32_t scale,
                                          uint32_t foreground, uint32_t background, THalftonePattern& pattern,
                                          QPoint pixelSize, int32_t zoom);
    // Eight fields, field k at the pattern's level scale k.
    static void renderHalftonePattern(QImage& image, QSize size, uint32_t foreground, uint32_t background,
                                      TManagedHalftonePattern& pattern, QPoint pixelSize, int32_t zoom);
    // Foreground where the repeating cell's threshold is not 0.
    static void renderFixedTransitionPattern(QImage& image, QSize size, THalftonePattern& pattern,
                                             uint32_t foreground, uint32_t background, QPoint pixelSize,
                                             int32_t zoom);

    // The 32-bit image the previews show: the preview of a repeating pattern
    // over the whole width (the ramp), of a fixed one its cells.
    static void renderPreview(QImage& image, QSize size, THalftonePattern& pattern, QPoint pixelSize, int32_t zoom);
};
