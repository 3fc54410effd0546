/*
 * Builds small gradients on a gray palette and checks, pixel by pixel, the flat bars, the
 * patterned preview and the triangles that mark the drawing colours. As palette entry i is gray i,
 * a pixel's gray level tells which key slot it came from. The tests set the slots first, then
 * render into a bitmap that the renderer sizes itself, and compare it with fixed grays or with the
 * gradient's own lookups.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "ui/controls/gradient_preview_renderer.h"

namespace {

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0;

uint32_t Gray(int32_t level)
{
    // Copies the level into all three channels: 60 becomes 0x3C3C3C.
    return static_cast<uint32_t>(level) * 0x010101u;
}

uint32_t Rgb(const QImage& image, int32_t x, int32_t y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

// Reads the colour stored in the slot, so it is current only after setSlots has handed the palette
// to the gradient.
uint32_t ColorOf(const TGradientSlot* slot)
{
    const TRGBTableEntry& c = slot->colorFromPalette;
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// Slots from a list on a gray palette (entry i is gray i): n >= 0 a key slot
// of index n, -1 an automatic slot.
class GradientPreview : public ::testing::Test
{
protected:
    void setSlots(const std::vector<int32_t>& layout)
    {
        // Clearing first lets one test lay out several gradients in turn.
        gradient.clear();
        for (const int32_t index : layout) {
            TGradientSlot* slot = gradient.addSlot();
            slot->paletteIndex = index;
            slot->isKeyIndex = index >= 0;
        }
        // The links are refreshed once all slots are in, and before update() takes the palette.
        gradient.updateSlotLinks();
        TRGBTable8 table{};
        for (int32_t i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        gradient.update(table);
    }

    TGradient gradient{fctIndexedColor};
    QImage bitmap;
};

} // namespace

TEST_F(GradientPreview, AutomaticSlotsAreMarkedWhiteBlackWhite)
{
    setSlots({60, -1, -1, 180, -1}); // key, auto, auto, key, auto
    TGradientPreviewRenderer::printFlatPreview(bitmap, QSize(50, 8), gradient, pdHorizontal);
    ASSERT_EQ(bitmap.size(), QSize(50, 8));
    // Slot i covers x 10 i .. 10 i + 9; a marker reaches one pixel into its right neighbour.
    for (const int32_t y : {5, 6, 7}) {
        EXPECT_EQ(Rgb(bitmap, 5, y), Gray(60));
        EXPECT_EQ(Rgb(bitmap, 10, y), White);
        EXPECT_EQ(Rgb(bitmap, 19, y), White);
        // x 20 is the first column of slot 2, so its black wins over the one-pixel reach of slot
        // 1.
        EXPECT_EQ(Rgb(bitmap, 20, y), Black);
        EXPECT_EQ(Rgb(bitmap, 30, y), Black) << "reach into the key slot";
        EXPECT_EQ(Rgb(bitmap, 31, y), Gray(180));
        EXPECT_EQ(Rgb(bitmap, 40, y), White);
        // The last slot has no right neighbour, so its marker ends with the bar.
        EXPECT_EQ(Rgb(bitmap, 49, y), White);
    }
    EXPECT_EQ(Rgb(bitmap, 15, 4), ColorOf(gradient.getSlot(1)));
    EXPECT_EQ(Rgb(bitmap, 25, 0), ColorOf(gradient.getSlot(2)));

    // Key slots only: no strip.
    setSlots({60, 120, 180});
    TGradientPreviewRenderer::printFlatPreview(bitmap, QSize(30, 8), gradient, pdHorizontal);
    EXPECT_EQ(Rgb(bitmap, 15, 7), Gray(120));
}

TEST_F(GradientPreview, NarrowFlatBarMapsEveryColumnToOneSlot)
{
    setSlots({10, 20, 30, 40, 50});
    TGradientPreviewRenderer::printFlatPreview(bitmap, QSize(3, 4), gradient, pdHorizontal);
    // With 5 slots on 3 columns, column x takes slot trunc(x x 5 / 3): 0, 1 and 3, which skips the
    // grays 30 and 50.
    EXPECT_EQ(Rgb(bitmap, 0, 0), Gray(10));
    EXPECT_EQ(Rgb(bitmap, 1, 0), Gray(20));
    EXPECT_EQ(Rgb(bitmap, 2, 0), Gray(40));
    EXPECT_EQ(Rgb(bitmap, 2, 3), Gray(40));
}

TEST_F(GradientPreview, EmptyGradientOnlyResizes)
{
    QImage canvas;
    TGradientPreviewRenderer::printHorizontalFlatPreviewWithIndicators(bitmap, canvas, QSize(20, 10), gradient, 0, 0);
    ASSERT_EQ(bitmap.size(), QSize(20, 10));
    // With no slots there is nothing to mark, so the canvas equals the bitmap.
    EXPECT_EQ(canvas, bitmap);
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 9), QPoint(19, 9)})
        EXPECT_EQ(Rgb(bitmap, p.x(), p.y()), Black);
}

TEST_F(GradientPreview, PreviewOneCellLongShowsTheFirstSlot)
{
    setSlots({60, 120, 180});
    // One cell wide laid out horizontally, one cell high laid out vertically:
    // the level has no second cell to divide by.
    TGradientPreviewRenderer::renderPreview(bitmap, QSize(1, 6), gradient, nullptr, pdHorizontal, QPoint(1, 1),
                                            false, 0);
    EXPECT_EQ(Rgb(bitmap, 0, 0), Gray(60));
    EXPECT_EQ(Rgb(bitmap, 0, 5), Gray(60));
    // Two rows of pixels in cells 2 high make a single row of cells.
    TGradientPreviewRenderer::renderPreview(bitmap, QSize(8, 2), gradient, nullptr, pdVertical, QPoint(2, 2), false,
                                            0);
    EXPECT_EQ(Rgb(bitmap, 7, 1), Gray(60));
    // A zero pixel size counts as 1.
    TGradientPreviewRenderer::renderPreview(bitmap, QSize(3, 3), gradient, nullptr, pdHorizontal, QPoint(0, 0),
                                            false, 0);
    // With cells of 1 the last of three columns has level 2 / 2 = 1, which is the last slot.
    EXPECT_EQ(Rgb(bitmap, 2, 0), Gray(180));
}

// The preview against the gradient's own lookups, cell by cell.
TEST_F(GradientPreview, PreviewCellsFollowTheGradientLookups)
{
    setSlots({0, -1, -1, 90, -1, 255});
    THalftonePattern bayer;
    bayer.setBayer8();
    // A two-level pattern is a fixed transition: dark on the left, light on the right.
    TFrame edge;
    edge.resize(4, 2);
    TByteArray8 grays{};
    for (int32_t i = 0; i < 256; ++i)
        grays[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    edge.setGrayPalette(grays);
    // Row 0 turns light at x 2 and row 1 at x 3, so the edge is uneven and a mix-up of pattern
    // rows would show.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            edge.setPixel(x, y, x < 2 + y ? 0 : 255);
    THalftonePattern fixed;
    ASSERT_TRUE(fixed.apply(edge));
    // The fixed cases below depend on this type, as it selects the lookup they are compared with.
    ASSERT_EQ(fixed.patternType(), ptFixed);
    struct Case
    {
        // Null means plain slots without a pattern.
        const THalftonePattern* pattern;
        TPatternOrientation orientation;
        QPoint pixelSize;
        // True ties the transition area to the lengths of gradient and pattern instead of the
        // preview's size. Such a case needs a pattern, which is asked for its size.
        bool fit;
    };
    const std::vector<Case> cases{{nullptr, pdHorizontal, {1, 1}, false}, {nullptr, pdVertical, {3, 2}, false},
                                  {&bayer, pdHorizontal, {2, 2}, false},  {&bayer, pdVoid, {2, 3}, false},
                                  {&fixed, pdHorizontal, {2, 2}, true},   {&fixed, pdVertical, {1, 2}, false}};
    const QSize size(64, 40);
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const Case& test = cases[c];
        TGradientPreviewRenderer::renderPreview(bitmap, size, gradient, test.pattern, test.orientation,
                                                test.pixelSize, test.fit, 1);
        const int32_t columns = size.width() / test.pixelSize.x();
        const int32_t rows = size.height() / test.pixelSize.y();
        // The area is measured in cells, not pixels.
        TRectangle area = TRectangle::fromValues(0, 0, columns, rows);
        if (test.fit) {
            const int32_t extent = gradient.getLength() * (1 + test.pattern->getDirectionSize(test.orientation));
            area = test.orientation == pdVertical ? TRectangle::fromValues(0, 0, columns, extent)
                                                  : TRectangle::fromValues(0, 0, extent, rows);
        }
        // pdVoid counts as not horizontal, so its level runs down the rows.
        const bool horizontal = test.orientation == pdHorizontal;
        int32_t mismatches = 0;
        for (int32_t y = 0; y < size.height(); ++y)
            for (int32_t x = 0; x < size.width(); ++x) {
                const int32_t cx = x / test.pixelSize.x();
                const int32_t cy = y / test.pixelSize.y();
                // A cut-off cell at the edge goes slightly beyond 1: cells 3 high give 40 / 3 = 13
                // rows, yet y 39 falls in cell 13, with level 13 / 12. The preview has to agree
                // with the lookup there too.
                const double level = horizontal ? static_cast<double>(cx) / (columns - 1)
                                                : static_cast<double>(cy) / (rows - 1);
                const TGradientSlot* slot =
                    !test.pattern ? gradient.getSlotNormalized(level)
                    : test.pattern->patternType() == ptFixed
                        ? gradient.getSlotFixedPattern(area, cx, cy, false, test.pattern, test.orientation)
                        : gradient.getSlotHalftone(level, cx, cy, test.pattern);
                // Colours are compared, not slots, so two slots of the same colour count as equal.
                mismatches += Rgb(bitmap, x, y) != ColorOf(slot) ? 1 : 0;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(GradientPreview, IndicatorsMarkTheFirstSlotOfEachDrawingColour)
{
    setSlots({60, 120, 60, 180}); // 60 twice: its first slot is marked
    QImage canvas;
    TGradientPreviewRenderer::printHorizontalFlatPreviewWithIndicators(bitmap, canvas, QSize(80, 12), gradient, 60,
                                                                       180, 3);
    // Foreground at trunc(80 x 0.5 / 4) = 10, background at trunc(80 x 3.5 / 4) = 70.
    EXPECT_EQ(bitmap.size(), canvas.size());
    EXPECT_EQ(Rgb(bitmap, 10, 0), Gray(60)) << "the bitmap keeps no indicator";
    // The base is 3 to each side of the centre, x 7 to 13. Each row further in is one narrower on
    // both sides, with a black outline and white inside, until the tip at row 3.
    for (int32_t x = 7; x <= 13; ++x)
        EXPECT_EQ(Rgb(canvas, x, 0), Black) << x;
    EXPECT_EQ(Rgb(canvas, 6, 0), Gray(60));
    EXPECT_EQ(Rgb(canvas, 8, 1), Black);
    EXPECT_EQ(Rgb(canvas, 9, 1), White);
    EXPECT_EQ(Rgb(canvas, 11, 1), White);
    EXPECT_EQ(Rgb(canvas, 12, 1), Black);
    EXPECT_EQ(Rgb(canvas, 10, 2), White);
    EXPECT_EQ(Rgb(canvas, 10, 3), Black) << "tip";
    EXPECT_EQ(Rgb(canvas, 10, 4), Gray(60));

    // The background mark is the mirror image with its colours swapped: base on the last row, 11,
    // white outline, black inside, and the tip 3 rows up at 8.
    for (int32_t x = 67; x <= 73; ++x)
        EXPECT_EQ(Rgb(canvas, x, 11), White) << x;
    EXPECT_EQ(Rgb(canvas, 70, 10), Black);
    EXPECT_EQ(Rgb(canvas, 68, 10), White);
    EXPECT_EQ(Rgb(canvas, 70, 8), White) << "tip";
    EXPECT_EQ(Rgb(canvas, 70, 7), Gray(180));

    // A foreground index not in the gradient draws no top triangle; the bottom one stays.
    TGradientPreviewRenderer::printHorizontalFlatPreviewWithIndicators(bitmap, canvas, QSize(80, 12), gradient, 7,
                                                                       180, 3);
    // The earlier triangle must be gone as well, so the canvas is drawn afresh on each call.
    EXPECT_EQ(Rgb(canvas, 10, 0), Gray(60));
    EXPECT_EQ(Rgb(canvas, 70, 11), White);
}
