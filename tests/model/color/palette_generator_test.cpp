/*
 * Runs the palette generator with chosen settings and checks the colours, the returned count and
 * the gradient ranges against expected values. A test sets the generator's public fields, calls
 * generate() and reads back the table and, where it asked for them, the ranges. Range 0 covers the
 * greys after black, and the ranges behind it cover one hue each. The last test calls
 * CreateDefaultPalette() instead and reads the global DefaultPalette.
 */
#include "model/color/default_palette.h"
#include "model/color/palette_generator.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The casts keep just the low eight bits, so arguments have to lie within 0 to 255.
TRGBTableEntry Rgb(int r, int g, int b)
{
    TRGBTableEntry entry;
    entry.red = static_cast<uint8_t>(r);
    entry.green = static_cast<uint8_t>(g);
    entry.blue = static_cast<uint8_t>(b);
    return entry;
}

bool IsBlack(const TRGBTableEntry& e)
{
    return e.red == 0 && e.green == 0 && e.blue == 0;
}

TEST(PaletteGenerator, DefaultsGiveBlackWhiteDarkeningGreysThenTheFirstHue)
{
    TPaletteGenerator generator;
    TRGBTable8 table;
    TGradientRangesArray ranges;
    int32_t rangeCount = 0;
    const int32_t count = generator.generate(table, ranges, rangeCount);

    EXPECT_EQ(table[0], Rgb(0, 0, 0));
    EXPECT_EQ(table[1], Rgb(255, 255, 255));
    // Black and white take entries 0 and 1. The remaining greys fall in steps of 17: entry 2 is 17
    // * 14 = 238 and entry 15 is 17 * 1 = 17.
    for (int i = 2; i < 16; ++i) {
        const int level = static_cast<int>(255.0 / 15 * (16 - i) + 0.5);
        EXPECT_EQ(table[i], Rgb(level, level, level)) << i;
        EXPECT_LT(table[i].red, table[i - 1].red) << i;
    }
    // Hue 0 at luminosity 10, full saturation.
    EXPECT_EQ(table[16], Rgb(51, 0, 0));
    // 20 hues of 8 steps, none black, none repeated within a hue.
    EXPECT_EQ(count, 16 + 20 * 8);
    EXPECT_EQ(rangeCount, 21);
    EXPECT_EQ(ranges[0].first, 1);
    EXPECT_EQ(ranges[0].last, 15);
    // The hue ranges must follow each other without a gap: range 1 is 16 to 23, and range 20 is
    // 168 to 175, which ends at count - 1.
    for (int32_t r = 1; r < rangeCount; ++r) {
        EXPECT_EQ(ranges[r].first, 16 + (r - 1) * 8);
        EXPECT_EQ(ranges[r].last, 16 + r * 8 - 1);
        std::set<uint32_t> seen;
        for (int32_t i = ranges[r].first; i <= ranges[r].last; ++i) {
            EXPECT_FALSE(IsBlack(table[i])) << i;
            // The three channels are packed into one 24-bit number, and insert() returns false in
            // second when the set already holds it, so a repeated colour fails here.
            EXPECT_TRUE(seen.insert(table[i].red << 16 | table[i].green << 8 | table[i].blue).second) << i;
        }
    }
    for (int i = count; i < 256; ++i)
        EXPECT_TRUE(IsBlack(table[i])) << i;
}

TEST(PaletteGenerator, FewChannelBitsLimitTheGreysAndReduceEveryColour)
{
    TPaletteGenerator generator;
    // Two bits give the four levels 0, 85, 170 and 255. That leaves three greys besides black,
    // although 32 are wanted.
    generator.redBits = generator.greenBits = generator.blueBits = 2;
    generator.numGraysWanted = 32;
    TRGBTable8 table;
    TGradientRangesArray ranges;
    int32_t rangeCount = 0;
    const int32_t count = generator.generate(table, ranges, rangeCount);
    EXPECT_EQ(ranges[0].last, 3);
    EXPECT_EQ(table[1], Rgb(255, 255, 255));
    EXPECT_EQ(table[2], Rgb(170, 170, 170));
    EXPECT_EQ(table[3], Rgb(85, 85, 85));
    const std::set<int> levels{0, 85, 170, 255};
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(levels.count(table[i].red) && levels.count(table[i].green) && levels.count(table[i].blue)) << i;
}

TEST(PaletteGenerator, RepeatsAreStoredOnlyWithoutDuplicatePrevention)
{
    // One bit per channel: the luminosity steps of a hue all round to few colours.
    TPaletteGenerator generator;
    generator.redBits = generator.greenBits = generator.blueBits = 1;
    generator.hueSteps = 1;
    generator.luminositySteps = 6;
    generator.minLuminosity = 40;
    generator.maxLuminosity = 60;
    generator.hueDelta = 0;
    generator.saturationDelta = 0;

    TRGBTable8 table;
    generator.preventDuplicates = false;
    const int32_t withRepeats = generator.generate(table);
    // One bit leaves black and white as the greys, and the single hue adds its six steps, repeats
    // included.
    EXPECT_EQ(withRepeats, 2 + 6);
    EXPECT_EQ(table[2], table[3]);

    generator.preventDuplicates = true;
    EXPECT_LT(generator.generate(table), withRepeats);
}

TEST(PaletteGenerator, StopsAtExactly256ColoursAndGivesLaterHuesNoRange)
{
    TPaletteGenerator generator;
    // 64 hues of 50 steps ask for 3200 colours, far more than the 240 entries left behind the 16
    // greys.
    generator.hueSteps = 64;
    generator.luminositySteps = 50;
    TRGBTable8 table;
    TGradientRangesArray ranges;
    int32_t rangeCount = 0;
    EXPECT_EQ(generator.generate(table, ranges, rangeCount), 256);
    EXPECT_EQ(ranges[static_cast<size_t>(rangeCount - 1)].last, 255);
    // 240 colours of hues at 50 each: five full hues and a partial sixth.
    EXPECT_EQ(rangeCount, 1 + 5);
}

TEST(PaletteGenerator, BlackLuminosityAddsNothingAndHueRunsCannotOverflowTheRanges)
{
    TPaletteGenerator generator;
    // Luminosity 0 makes each hue black, and such a colour is not stored, so the count stays at
    // the 16 greys.
    generator.minLuminosity = 0;
    generator.maxLuminosity = 0;
    generator.luminositySteps = 1;
    generator.hueSteps = 1000;
    TRGBTable8 table;
    TGradientRangesArray ranges;
    int32_t rangeCount = 0;
    EXPECT_EQ(generator.generate(table, ranges, rangeCount), 16);
    // 1000 hues would want a range each, so the count has to stop at the size of the array.
    EXPECT_EQ(rangeCount, static_cast<int32_t>(ranges.size()));
    // A hue that stored nothing has a last entry below its first.
    EXPECT_LT(ranges[1].last, ranges[1].first);
}

TEST(DefaultPalette, IsTheGeneratedPaletteBehindADarkGreyEntry)
{
    CreateDefaultPalette();
    EXPECT_EQ(DefaultPalette[0], Rgb(64, 64, 64));
    // The generated colours start one entry later than usual, because entry 0 is taken by the dark
    // grey.
    EXPECT_EQ(DefaultPalette[1], Rgb(0, 0, 0));
    EXPECT_EQ(DefaultPalette[2], Rgb(255, 255, 255));
    // 15 greys, then 20 hues of 12 steps from light to dark; one entry drops out.
    EXPECT_GT(DefaultPalette[16].red, DefaultPalette[27].red);
    int black = 0;
    // Entry 1 accounts for the one black allowed, so entries 2 to 255 must all hold a colour.
    for (int i = 1; i < 256; ++i)
        black += IsBlack(DefaultPalette[i]) ? 1 : 0;
    EXPECT_EQ(black, 1);
}

} // namespace
