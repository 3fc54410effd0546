/*
 * Tests the colour quantizer by itself, on rows of three-byte pixels. One path runs startCounting,
 * countRow and selectColors to derive a palette from the pixels; the other hands one over with
 * placePalette. Both lead to startMapping, which must come before mapRow and which also resets the
 * dithering state. Counting and mapping work on cells of 8 x 4 x 8 component values, so expected
 * colours are cell centres and not the original pixels.
 */
#include "model/imaging/color_quantizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 3>;

// Lays the pixels end to end as three bytes each, the form in which countRow and mapRow read a
// row.
std::vector<uint8_t> rowOf(const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> row;
    for (const Pixel& p : pixels)
        row.insert(row.end(), p.begin(), p.end());
    return row;
}

Pixel gray(uint8_t v)
{
    return {v, v, v};
}

Pixel paletteColor(const TColorQuantizer& q, int32_t index)
{
    return {q.paletteComponent(index, 0), q.paletteComponent(index, 1), q.paletteComponent(index, 2)};
}

// The quantizer gets bare pointers without a length, so the number of pixels must equal the row
// width given to its constructor.
std::vector<uint8_t> mapRow(TColorQuantizer& q, const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> indexes(pixels.size());
    const std::vector<uint8_t> row = rowOf(pixels);
    q.mapRow(row.data(), indexes.data());
    return indexes;
}

TEST(ColorQuantizerTest, ColourCountsOutsideTheRangeRaiseNumberedErrors)
{
    try {
        TColorQuantizer(4, 0, false);
        FAIL();
    } catch (const EJPEG& e) {
        EXPECT_STREQ(e.what(), "JPEG ERROR -- #57");
        EXPECT_EQ(e.messageNumber(), 57);
    }
    try {
        TColorQuantizer(4, 257, false);
        FAIL();
    } catch (const EJPEG& e) {
        EXPECT_STREQ(e.what(), "JPEG ERROR -- #58");
    }
    EXPECT_THROW(TColorQuantizer(TColorQuantizer::MaxRowWidth + 1, 4, false), std::invalid_argument);

    TColorQuantizer q(1, 4, false);
    EXPECT_THROW(q.startMapping(), EJPEG); // nothing selected or placed yet
    const uint8_t colors[3] = {1, 2, 3};
    // A count of 0 or 257 raises nothing in placePalette; the check comes in startMapping, with
    // the same message numbers as in the constructor.
    q.placePalette(colors, 0);
    EXPECT_THROW(q.startMapping(), EJPEG);
    q.placePalette(colors, 257);
    try {
        q.startMapping();
        FAIL();
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.messageNumber(), 58);
    }
}

TEST(ColorQuantizerTest, FewColoursBecomeTheCentresOfTheirCells)
{
    // Four pixels, one of them repeated, give three colours. For (10, 20, 30) the cell starts at
    // (8, 20, 24), and adding half a cell gives the centre (12, 22, 28).
    const std::vector<Pixel> pixels = {{10, 20, 30}, {200, 100, 50}, {10, 20, 30}, {90, 250, 0}};
    TColorQuantizer q(4, 16, false);
    q.startCounting();
    const auto row = rowOf(pixels);
    q.countRow(row.data());
    ASSERT_EQ(q.selectColors(), 3);
    std::vector<Pixel> palette = {paletteColor(q, 0), paletteColor(q, 1), paletteColor(q, 2)};
    // Searched for and not compared by index, because the order of the selected colours is not
    // part of what is checked here.
    EXPECT_NE(std::find(palette.begin(), palette.end(), Pixel{12, 22, 28}), palette.end());
    EXPECT_NE(std::find(palette.begin(), palette.end(), Pixel{204, 102, 52}), palette.end());
    EXPECT_NE(std::find(palette.begin(), palette.end(), Pixel{92, 250, 4}), palette.end());

    // Each pixel maps back to its own cell's colour.
    q.startMapping();
    const auto indexes = mapRow(q, pixels);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(paletteColor(q, indexes[i]), (Pixel{static_cast<uint8_t>((pixels[i][0] & ~7) + 4),
                                                      static_cast<uint8_t>((pixels[i][1] & ~3) + 2),
                                                      static_cast<uint8_t>((pixels[i][2] & ~7) + 4)}));
}

TEST(ColorQuantizerTest, PixelsOfOneCellMakeOneColour)
{
    // The lowest and the highest corner of one cell: 8 to 15 in red and blue, 4 to 7 in green. The
    // centre is (12, 6, 12).
    const auto row = rowOf({{8, 4, 8}, {15, 7, 15}});
    TColorQuantizer q(2, 8, false);
    q.startCounting();
    q.countRow(row.data());
    ASSERT_EQ(q.selectColors(), 1);
    EXPECT_EQ(paletteColor(q, 0), (Pixel{12, 6, 12}));
}

TEST(ColorQuantizerTest, OneColourIsTheCountWeightedMean)
{
    // Three pixels in the cell centred (4, 2, 4), one in (252, 254, 252).
    const auto row = rowOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}});
    TColorQuantizer q(4, 1, false);
    q.startCounting();
    q.countRow(row.data());
    ASSERT_EQ(q.selectColors(), 1);
    // (3 x 4 + 252 + 2) div 4 = 66; (3 x 2 + 254 + 2) div 4 = 65.
    EXPECT_EQ(paletteColor(q, 0), (Pixel{66, 65, 66}));
}

TEST(ColorQuantizerTest, TwoColoursSplitTheExtremes)
{
    const auto row = rowOf({{0, 0, 0}, {255, 255, 255}});
    TColorQuantizer q(2, 2, false);
    q.startCounting();
    q.countRow(row.data());
    ASSERT_EQ(q.selectColors(), 2);
    // The darker half comes first, and each half holds one cell, so its mean is that cell's
    // centre.
    EXPECT_EQ(paletteColor(q, 0), (Pixel{4, 2, 4}));
    EXPECT_EQ(paletteColor(q, 1), (Pixel{252, 254, 252}));
}

TEST(ColorQuantizerTest, ManyColoursGiveTheWantedCountAndEmptyInputGivesBlack)
{
    // The output of mt19937 for a given seed is fixed by the standard, so every run tests the same
    // pixels.
    std::mt19937 random(7);
    std::vector<Pixel> pixels(3000);
    for (Pixel& p : pixels)
        p = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    TColorQuantizer q(3000, 256, false);
    q.startCounting();
    const auto row = rowOf(pixels);
    q.countRow(row.data());
    EXPECT_EQ(q.selectColors(), 256);

    // Nothing counted: one colour, no division by zero.
    TColorQuantizer empty(0, 16, false);
    empty.startCounting();
    // The row width of 0 is accepted as well; only the number of colours has a lower bound.
    EXPECT_EQ(empty.selectColors(), 1);
    EXPECT_EQ(paletteColor(empty, 0), (Pixel{0, 0, 0}));
}

TEST(ColorQuantizerTest, CellCountsStopAt65535)
{
    const std::vector<Pixel> pixels(25000, Pixel{1, 1, 1});
    const auto row = rowOf(pixels);
    TColorQuantizer q(25000, 4, false);
    q.startCounting();
    for (int i = 0; i < 3; ++i)
        q.countRow(row.data());
    // Three rows make 75000 pixels of one colour. The count stays at its maximum, where a 16-bit
    // wrap would leave 9464. The arguments are component values and not cell numbers, since pixel
    // (1, 1, 1) lies in the very first cell.
    EXPECT_EQ(q.histogramCell(1, 1, 1), 65535);
    // Starting again clears the histogram, so counts from an earlier image do not carry over.
    q.startCounting();
    EXPECT_EQ(q.histogramCell(1, 1, 1), 0);
}

TEST(ColorQuantizerTest, InverseMapFindsTheNearestColourOfEachCell)
{
    std::mt19937 random(11);
    std::vector<uint8_t> palette(40 * 3);
    for (uint8_t& c : palette)
        c = static_cast<uint8_t>(random());
    // A repeated colour: the lower entry must win.
    palette[30 * 3] = palette[5 * 3];
    palette[30 * 3 + 1] = palette[5 * 3 + 1];
    palette[30 * 3 + 2] = palette[5 * 3 + 2];

    TColorQuantizer q(1, 256, false);
    q.placePalette(palette.data(), 40);
    q.startMapping();
    for (int n = 0; n < 4000; ++n) {
        const Pixel p = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                         static_cast<uint8_t>(random())};
        // The nearest colour is determined for the centre of the pixel's cell, so all pixels of a
        // cell get the same index, even where another entry is closer to the pixel itself.
        const int32_t centre[3] = {(p[0] & ~7) + 4, (p[1] & ~3) + 2, (p[2] & ~7) + 4};
        int64_t best = INT64_MAX;
        int32_t expected = -1;
        for (int32_t i = 0; i < 40; ++i) {
            // Differences are weighted 2, 3 and 1 before squaring: a difference of 10 counts 400
            // in red, 900 in green and 100 in blue.
            const int64_t d0 = (centre[0] - palette[i * 3]) * 2;
            const int64_t d1 = (centre[1] - palette[i * 3 + 1]) * 3;
            const int64_t d2 = centre[2] - palette[i * 3 + 2];
            const int64_t distance = d0 * d0 + d1 * d1 + d2 * d2;
            // The strict comparison keeps the first of equally near entries, which is the rule the
            // quantizer has to follow.
            if (distance < best) {
                best = distance;
                expected = i;
            }
        }
        ASSERT_EQ(mapRow(q, {p})[0], expected);
    }
    // This is entry 5, the original of the copy at 30. The test rules out only 30, because the
    // cell's centre may be nearer to some other entry.
    const Pixel repeated = {palette[15], palette[16], palette[17]};
    EXPECT_NE(mapRow(q, {repeated})[0], 30);
}

TEST(ColorQuantizerTest, ErrorLimit)
{
    // Up to 16 an error passes unchanged, above that it grows half as fast, and from 47 on it
    // stays at 32. For 40 the result is 16 + (40 - 15) div 2 = 28. Negative errors mirror this.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},   {15, 15},  {-15, -15}, {16, 16},   {17, 17},
                                                 {18, 17}, {-20, -18}, {40, 28},   {47, 32},   {48, 32},
                                                 {100, 32}, {-255, -32}};
    for (const auto& [error, limited] : cases)
        EXPECT_EQ(TColorQuantizer::limitError(error), limited) << error;
}

class ColorQuantizerDitherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const uint8_t blackWhite[6] = {0, 0, 0, 255, 255, 255};
        // The palette must be in place before startMapping, which raises an error when there is
        // none.
        quantizer.placePalette(blackWhite, 2);
        quantizer.startMapping();
    }

    TColorQuantizer quantizer{3, 2, true};
};

TEST_F(ColorQuantizerDitherTest, RowsAlternateDirectionAndRestartLeftToRight)
{
    // Pixel 0 turns black with an error of 100. Its right neighbour gets 7/16 of that, (700 + 8) /
    // 16 = 44, limited to 30, so it becomes 130 and is nearer to white.
    const std::vector<Pixel> asymmetric = {gray(100), gray(100), gray(0)};
    // First row left to right: the carried error turns the middle pixel white.
    EXPECT_EQ(mapRow(quantizer, asymmetric), (std::vector<uint8_t>{0, 1, 0}));
    quantizer.startMapping();
    // Pure black matches its entry exactly and leaves no error behind, so this row changes nothing
    // but the direction of the next one.
    EXPECT_EQ(mapRow(quantizer, {gray(0), gray(0), gray(0)}), (std::vector<uint8_t>{0, 0, 0}));
    // Second row right to left: the error now reaches the first pixel.
    EXPECT_EQ(mapRow(quantizer, asymmetric), (std::vector<uint8_t>{1, 0, 0}));
    // A restart forgets errors and direction.
    quantizer.startMapping();
    EXPECT_EQ(mapRow(quantizer, asymmetric), (std::vector<uint8_t>{0, 1, 0}));
}

TEST(ColorQuantizerTest, DitherErrorsReachTheNextRowLimited)
{
    // A row of one pixel has no neighbour beside it, so the error can show only in the next row.
    TColorQuantizer narrow(1, 2, true);
    const uint8_t blackWhite[6] = {0, 0, 0, 255, 255, 255};
    narrow.placePalette(blackWhite, 2);
    narrow.startMapping();
    EXPECT_EQ(mapRow(narrow, {gray(100)})[0], 0);
    // 5/16 of the error 100 comes down: (500 + 8) / 16 = 31, limited to 24,
    // so 124 stays black (unlimited it would be 131, white).
    EXPECT_EQ(mapRow(narrow, {gray(100)})[0], 0);
    // Without dithering a pixel simply takes its nearest colour.
    TColorQuantizer plain(1, 2, false);
    plain.placePalette(blackWhite, 2);
    plain.startMapping();
    // Gray 140 is 115 away from white and 140 from black.
    EXPECT_EQ(mapRow(plain, {gray(140)})[0], 1);
}

} // namespace
