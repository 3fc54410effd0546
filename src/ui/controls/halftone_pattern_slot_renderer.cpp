/*
 * Paints patterns by asking, for each image pixel, what the pattern holds at the cell the pixel
 * falls in. Patterns with levels all go through renderScaledHalftonePattern, which covers a range
 * of columns at one fixed level or along a ramp; the slot and eight-field painters call it with
 * narrower ranges. Fixed patterns have a painter of their own that needs no level, and
 * renderPreview chooses between the two by pattern type.
 */
#include "ui/controls/halftone_pattern_slot_renderer.h"

#include "core/preferences.h"
#include "model/imaging/halftone_pattern.h"

#include <algorithm>

namespace {

constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Black = 0xFF000000;

void Prepare(QImage& image, QSize size)
{
    if (image.size() != size || image.format() != QImage::Format_ARGB32) {
        // Negative sides become 0. An image that already has the size and format keeps its pixels,
        // which lets the field painters add one field after another to the same image.
        image = QImage(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32);
        image.fill(Black);
    }
}

// A colour without alpha shows the transparency checkerboard.
uint32_t Shown(uint32_t color, int32_t x, int32_t y)
{
    // Partly transparent colours pass unchanged; the checkerboard replaces alpha 0 alone.
    if ((color >> 24) != 0)
        return color;
    // The shift by 3 gives squares of 8 pixels. At (0, 0) both bits are equal and the second
    // colour shows; at (8, 0) they differ and the first one does.
    const bool first = ((x >> 3) & 1) != ((y >> 3) & 1);
    return 0xFF000000 | ((first ? Preferences.transparencyPatternColor1 : Preferences.transparencyPatternColor2)
                         & 0xFFFFFF);
}

QPoint CellSize(QPoint pixelSize, int32_t zoom)
{
    // Zoom 3 with a pixel size of 2 x 1 gives cells of 6 x 3. Neither side can be 0, so the
    // callers may divide by them.
    const int32_t z = std::max(1, zoom);
    return {z * std::max(1, pixelSize.x()), z * std::max(1, pixelSize.y())};
}

} // namespace

void THalftonePatternSlotRenderer::renderScaledHalftonePattern(QImage& image, QSize size, THalftonePattern& pattern,
                                                               uint32_t foreground, uint32_t background,
                                                               int32_t scale, int32_t left, int32_t width,
                                                               QPoint pixelSize, int32_t zoom)
{
    Prepare(image, size);
    if (pattern.isEmpty())
        return;
    const QPoint cell = CellSize(pixelSize, zoom);
    // An image 66 wide with cells of 4 has 16 whole columns, so column 15 reaches 15 / 15 = 1. The
    // cut-off column 16 would give 16 / 15, which the min below holds at 1.
    const int32_t columns = std::max(1, image.width() / cell.x());
    const int32_t right = std::min(image.width(), left + width);
    for (int32_t h = 0; h < image.height(); ++h) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(h));
        const int32_t y = h / cell.y();
        for (int32_t px = std::max(0, left); px < right; ++px) {
            // Counted from `left`, not from the image's edge, so each field starts with the
            // pattern's first column; the checkerboard is shifted the same way.
            const int32_t x = (px - left) / cell.x();
            // The ramp runs over the whole image, so its last column reaches level 1.
            const double level = scale >= 0 ? scale / 256.0 : std::min(1.0, double(x) / std::max(1, columns - 1));
            const bool on = pattern.getWeight(x, y, level) == 1;
            line[px] = Shown(on ? foreground : background, px - left, h);
        }
    }
}

void THalftonePatternSlotRenderer::renderHalftonePatternSlot(QImage& image, QSize size, int32_t field,
                                                             int32_t fields, int32_t scale, uint32_t foreground,
                                                             uint32_t background, THalftonePattern& pattern,
                                                             QPoint pixelSize, int32_t zoom)
{
    // Rounded down: 8 fields in 100 pixels are 12 wide each, which leaves the last 4 columns
    // unpainted.
    const int32_t fieldWidth = size.width() / std::max(1, fields);
    renderScaledHalftonePattern(image, size, pattern, foreground, background, scale, field * fieldWidth,
                                fieldWidth, pixelSize, zoom);
}

void THalftonePatternSlotRenderer::renderHalftonePattern(QImage& image, QSize size, uint32_t foreground,
                                                         uint32_t background, TManagedHalftonePattern& pattern,
                                                         QPoint pixelSize, int32_t zoom)
{
    Prepare(image, size);
    for (int32_t k = 0; k < TManagedHalftonePattern::SlotCount; ++k)
        renderHalftonePatternSlot(image, size, k, TManagedHalftonePattern::SlotCount,
                                  pattern.levels[static_cast<size_t>(k)], foreground, background, pattern.pattern(),
                                  pixelSize, zoom);
}

void THalftonePatternSlotRenderer::renderFixedTransitionPattern(QImage& image, QSize size, THalftonePattern& pattern,
                                                                uint32_t foreground, uint32_t background,
                                                                QPoint pixelSize, int32_t zoom)
{
    Prepare(image, size);
    if (pattern.isEmpty())
        return;
    const QPoint cell = CellSize(pixelSize, zoom);
    for (int32_t h = 0; h < image.height(); ++h) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(h));
        // The pattern is read by cell but the checkerboard by pixel, so its squares stay 8 pixels
        // wide at any zoom.
        for (int32_t i = 0; i < image.width(); ++i)
            line[i] = Shown(pattern.getInt(i / cell.x(), h / cell.y()) != 0 ? foreground : background, i, h);
    }
}

void THalftonePatternSlotRenderer::renderPreview(QImage& image, QSize size, THalftonePattern& pattern,
                                                 QPoint pixelSize, int32_t zoom)
{
    // A scale of -1 selects the ramp. White and Black are opaque here, so no checkerboard appears.
    if (pattern.patternType() == ptFixed)
        renderFixedTransitionPattern(image, size, pattern, White, Black, pixelSize, zoom);
    else
        renderScaledHalftonePattern(image, size, pattern, White, Black, -1, 0, size.width(), pixelSize, zoom);
}
