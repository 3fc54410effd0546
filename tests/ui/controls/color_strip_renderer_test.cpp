/*
 * Renders one-pixel-high colour strips from a list or a function, reads them back as 0xRRGGBB
 * rows, and collects the runs of equal colours from a finished strip.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "base/pixel_types.h"
#include "ui/controls/color_strip_renderer.h"

namespace {

std::vector<uint32_t> RowOf(const QImage& strip)
{
    // Only row 0 is read, which is the whole strip at height 1.
    std::vector<uint32_t> row;
    for (int32_t x = 0; x < strip.width(); ++x)
        row.push_back(strip.pixel(x, 0) & 0xFFFFFFu);
    return row;
}

} // namespace

TEST(ColorStripRenderer, ColourListSpreadsOverTheWidth)
{
    const TChannelBitDepthSettings eightBits;
    QImage strip;
    TColorStripRenderer::renderColorList(strip, 7, {0x111111, 0x222222, 0x333333}, eightBits);
    ASSERT_EQ(strip.size(), QSize(7, 1));
    // trunc(x / 7 x 3) for x = 0..6.
    EXPECT_EQ(RowOf(strip), (std::vector<uint32_t>{0x111111, 0x111111, 0x111111, 0x222222, 0x222222, 0x333333,
                                                   0x333333}));

    // Narrower than the list: some colours are skipped, none is read past the end.
    TColorStripRenderer::renderColorList(strip, 2, {1, 2, 3, 4, 5}, eightBits);
    // Column 1 takes index trunc(1 / 2 x 5) = 2, the third colour.
    EXPECT_EQ(RowOf(strip), (std::vector<uint32_t>{1, 3}));

    // An empty list still gives a strip of the asked width, all black.
    TColorStripRenderer::renderColorList(strip, 3, {}, eightBits);
    EXPECT_EQ(RowOf(strip), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(ColorStripRenderer, ColoursAreReducedToTheBitDepths)
{
    TChannelBitDepthSettings bits;
    bits.redBits = 5;
    bits.greenBits = 1;
    QImage strip;
    TColorStripRenderer::renderColorList(strip, 1, {0xC8C8C8}, bits);
    EXPECT_EQ(RowOf(strip), (std::vector<uint32_t>{0xCDFFC8})) << "200 -> 205 (5 bits), 255 (1 bit), 200 (8 bits)";
    TColorStripRenderer::renderColorFunction(strip, 3, [](int32_t x) { return static_cast<uint32_t>(x) * 0x640000; },
                                             bits);
    // Red runs 0, 100, 200. At five bits 100 falls on level 12, and 12 x 255 / 31 = 98.7 is cut to
    // 98, or 0x62; 200 becomes 205, or 0xCD.
    EXPECT_EQ(RowOf(strip), (std::vector<uint32_t>{0x000000, 0x620000, 0xCD0000}));
}

TEST(ColorStripRenderer, CopiedColoursAreOnePerRun)
{
    QImage strip;
    const TChannelBitDepthSettings eightBits;
    // Each colour covers 20 of the 80 columns, so the two green entries form one run of 40.
    TColorStripRenderer::renderColorList(strip, 80, {0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000}, eightBits);
    // Equal neighbours make one run; a colour coming back is listed again.
    EXPECT_EQ(TColorStripRenderer::collectColorRuns(strip), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0xFF0000}));

    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back(i);
    TColorStripRenderer::renderColorList(strip, 300, many, eightBits);
    const std::vector<uint32_t> runs = TColorStripRenderer::collectColorRuns(strip);
    ASSERT_EQ(runs.size(), 255u) << "at most 255 colours";
    // The list is cut at its end: the first colour, 0, is kept.
    EXPECT_EQ(runs.front(), 0u);
}
