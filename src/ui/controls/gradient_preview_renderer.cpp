/*
 * Turns the slots of a gradient into pixels, either along a bar or cell by cell through a halftone
 * pattern. The flat bar computes one row and copies it down when horizontal, and goes through the
 * general preview when vertical; the markers are then painted over its lowest rows. The version
 * with indicators builds on the flat bar and draws its triangles on a separate copy. Sizes are
 * settled first in prepareBitmap, and an empty gradient is turned away before anything divides by
 * its length.
 */
#include "ui/controls/gradient_preview_renderer.h"

#include "base/rectangle.h"
#include "base/rounding.h"
#include "model/paint/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Black = 0xFF000000u;

QRgb PixelOf(const TGradientSlot& slot)
{
    const TRGBTableEntry& color = slot.colorFromPalette;
    return 0xFF000000u | (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
}

// Fills columns left to right - 1 and rows top to bottom - 1, clipped to the image. A rectangle
// wholly outside ends up with right below left, which the max turns into an empty range.
void FillRect(QImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom, QRgb value)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width());
    bottom = std::min(bottom, image.height());
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row + std::max(left, 0), row + std::max(right, left), value);
    }
}

void PutPixel(QImage& image, int32_t x, int32_t y, QRgb value)
{
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = value;
}

// Both rows must exist in the image, and its pixels must be 32 bits wide, since the byte count is
// taken from QRgb.
void CopyRowDown(QImage& image, int32_t fromRow, int32_t toRow)
{
    std::memcpy(image.scanLine(toRow), image.constScanLine(fromRow),
                static_cast<size_t>(image.width()) * sizeof(QRgb));
}

// A triangle with its base on row `baseRow` from x - size to x + size and its
// tip `size` rows further in direction `step` (+1 down, -1 up): the outline
// is the base and the two 45-degree sides, the inside is filled.
void DrawIndicator(QImage& canvas, int32_t x, int32_t baseRow, int32_t step, int32_t size, QRgb fill,
                   QRgb outline)
{
    // Each row is one pixel shorter at both ends than the one before: size 2 gives rows of 5, 3
    // and 1 pixels. PutPixel drops what falls outside, so a triangle near an edge is simply cut
    // off.
    for (int32_t j = 0; j <= size; ++j) {
        const int32_t y = baseRow + step * j;
        for (int32_t px = x - size + j; px <= x + size - j; ++px) {
            const bool edge = j == 0 || px == x - size + j || px == x + size - j;
            PutPixel(canvas, px, y, edge ? outline : fill);
        }
    }
}

} // namespace

void TGradientPreviewRenderer::prepareBitmap(QImage& bitmap, QSize size)
{
    // A negative side counts as 0, which makes the image null; the callers test isNull before they
    // touch a scan line. A bitmap that already fits keeps its old pixels.
    const QSize wanted(std::max(size.width(), 0), std::max(size.height(), 0));
    if (bitmap.size() == wanted && bitmap.format() == QImage::Format_RGB32)
        return;
    bitmap = QImage(wanted, QImage::Format_RGB32);
    bitmap.fill(Black);
}

void TGradientPreviewRenderer::printFlatPreview(QImage& bitmap, QSize size, const TGradient& gradient,
                                                TPatternOrientation orientation)
{
    prepareBitmap(bitmap, size);
    if (gradient.isEmpty() || bitmap.isNull())
        return;
    if (orientation == pdHorizontal) {
        const int32_t width = bitmap.width();
        const int32_t length = gradient.getLength();
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(0));
        for (int32_t x = 0; x < width; ++x) {
            // With 16 slots on 100 pixels, x = 50 gives 8.0 and so slot 8. The min below holds the
            // index at the last slot.
            const auto slot = static_cast<int32_t>(std::trunc(static_cast<double>(x) / width * length));
            row[x] = PixelOf(*gradient.getSlot(std::min(slot, length - 1)));
        }
        for (int32_t y = 1; y < bitmap.height(); ++y)
            CopyRowDown(bitmap, 0, y);
    } else {
        // Cells of one pixel and no pattern, so each row takes the slot at its own level.
        renderPreview(bitmap, size, gradient, nullptr, orientation, QPoint(1, 1), false, 0);
    }
    drawAutoSlotMarkers(bitmap, gradient);
}

void TGradientPreviewRenderer::drawAutoSlotMarkers(QImage& bitmap, const TGradient& gradient)
{
    const int32_t length = gradient.getLength();
    // Needs a gradient that is not empty, or this divides by zero; printFlatPreview has returned
    // by then if it is.
    const double slotWidth = static_cast<double>(bitmap.width()) / length;
    bool white = true;
    for (int32_t i = 0; i < length; ++i) {
        if (gradient.getSlot(i)->isKeyIndex)
            continue;
        const auto left = static_cast<int32_t>(RoundHalfToEven(i * slotWidth));
        // The extra 1 closes rounding gaps by letting neighbours overlap. With slots 10.6 pixels
        // wide, slot 1 covers columns 11 to 21 and slot 2 starts at 21, so the later marker wins
        // that column.
        const auto right = static_cast<int32_t>(RoundHalfToEven(i * slotWidth + slotWidth + 1));
        FillRect(bitmap, left, bitmap.height() - 3, right, bitmap.height(), white ? White : Black);
        // Flipped once per marker drawn, so key slots in between do not disturb the alternation.
        white = !white;
    }
}

void TGradientPreviewRenderer::renderPreview(QImage& bitmap, QSize size, const TGradient& gradient,
                                             const THalftonePattern* halftonePattern,
                                             TPatternOrientation orientation, QPoint pixelSize, bool fit,
                                             int32_t space)
{
    prepareBitmap(bitmap, size);
    const int32_t width = bitmap.width();
    const int32_t height = bitmap.height();
    const int32_t pixelWidth = std::max(pixelSize.x(), 1);
    const int32_t pixelHeight = std::max(pixelSize.y(), 1);
    // From here on positions are counted in cells, not pixels: 120 pixels with cells 3 wide make
    // 40 columns.
    const int32_t cellColumns = width / pixelWidth;
    const int32_t cellRows = height / pixelHeight;
    TRectangle area = TRectangle::fromValues(0, 0, cellColumns, cellRows);
    if (fit && halftonePattern) {
        // The length in cells that the slots need when each gets the pattern's extent plus the
        // space: 16 slots, an extent of 8 and a space of 2 give 160. The other direction keeps the
        // size of the preview.
        const int32_t extent = gradient.getLength() * (space + halftonePattern->getDirectionSize(orientation));
        area = orientation == pdVertical ? TRectangle::fromValues(0, 0, cellColumns, extent)
                                         : TRectangle::fromValues(0, 0, extent, cellRows);
    }
    if (gradient.isEmpty() || bitmap.isNull())
        return;

    const bool horizontal = orientation == pdHorizontal;
    // A preview one cell long has no second cell to divide by: it shows level 0.
    const int32_t lastCell = (horizontal ? cellColumns : cellRows) - 1;
    // Dividing by the last cell's index puts level 0 on the first cell and 1 on that last one:
    // five cells get 0, 0.25, 0.5, 0.75 and 1.
    const auto levelOf = [lastCell](int32_t cell) { return lastCell > 0 ? static_cast<double>(cell) / lastCell : 0.0; };
    const bool fixed = halftonePattern && halftonePattern->patternType() == ptFixed;

    // Each cell is looked up once: the other pixels of a cell copy it.
    for (int32_t y = 0; y < height; ++y) {
        // Row 0 is a multiple of any cell height, so there is a computed row above before the
        // first copy.
        if (y % pixelHeight != 0) {
            CopyRowDown(bitmap, y - 1, y);
            continue;
        }
        const int32_t cellRow = y / pixelHeight;
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int32_t left = 0, cellColumn = 0; left < width; left += pixelWidth, ++cellColumn) {
            // The level follows the gradient's direction alone; the pattern lookup receives both
            // cell coordinates as well.
            const double level = levelOf(horizontal ? cellColumn : cellRow);
            const TGradientSlot* slot =
                fixed ? gradient.getSlotFixedPattern(area, cellColumn, cellRow, false, halftonePattern, orientation)
                : halftonePattern ? gradient.getSlotHalftone(level, cellColumn, cellRow, halftonePattern)
                                  : gradient.getSlotNormalized(level);
            // The min cuts the last cell at the right edge when the width is not a multiple of the
            // cell width.
            std::fill(row + left, row + std::min(left + pixelWidth, width), PixelOf(*slot));
        }
    }
}

int32_t TGradientPreviewRenderer::getColorIndicatorPosition(const TGradient& gradient, int32_t colorIndex,
                                                            int32_t width)
{
    // Checked before the cast to uint8_t, which would turn 256 into 0 and find the wrong colour.
    if (colorIndex < 0 || colorIndex > 255 || gradient.isEmpty())
        return -1;
    const int32_t position = gradient.getPositionOfColor(static_cast<uint8_t>(colorIndex));
    if (position < 0)
        return -1;
    // The half aims at the middle of the slot: position 1 of 4 on a width of 100 gives 37.5, so x
    // = 37.
    return static_cast<int32_t>(std::trunc(width * (position + 0.5) / gradient.getLength()));
}

void TGradientPreviewRenderer::drawForegroundIndicator(QImage& canvas, int32_t x, int32_t size)
{
    DrawIndicator(canvas, x, 0, 1, size, White, Black);
}

void TGradientPreviewRenderer::drawBackgroundIndicator(QImage& canvas, int32_t x, int32_t size)
{
    DrawIndicator(canvas, x, canvas.height() - 1, -1, size, Black, White);
}

void TGradientPreviewRenderer::printHorizontalFlatPreviewWithIndicators(QImage& bitmap, QImage& canvas,
                                                                        QSize size, const TGradient& gradient,
                                                                        int32_t foregroundIndex,
                                                                        int32_t backgroundIndex,
                                                                        int32_t indicatorSize)
{
    printFlatPreview(bitmap, size, gradient, pdHorizontal);
    // A deep copy, so the triangles do not reach the plain bar in `bitmap`.
    canvas = bitmap.copy();
    const int32_t foreground = getColorIndicatorPosition(gradient, foregroundIndex, bitmap.width());
    if (foreground >= 0)
        drawForegroundIndicator(canvas, foreground, indicatorSize);
    // Drawn second, so this triangle covers the foreground's where a low canvas makes them
    // overlap.
    const int32_t background = getColorIndicatorPosition(gradient, backgroundIndex, bitmap.width());
    if (background >= 0)
        drawBackgroundIndicator(canvas, background, indicatorSize);
}
