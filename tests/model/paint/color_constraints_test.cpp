/*
 * Checks which pixels TColorConstraintProcessor marks as breaking the colour limits, and how the
 * settings are stored. A test sets limits, builds a frame with known colour counts and calls
 * checkConstraints, which returns whether the frame passes and fills an indicator frame with 0 for
 * a good and 1 for a broken pixel. Limits are off until switched on, and global colours are exempt
 * but use up places. The last two tests send the settings through an ini file in memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/ini_file.h"
#include "core/settings.h"
#include "model/paint/color_constraints.h"
#include "support/frame_test_support.h"

namespace
{

// A width x 1 frame holding runs of (colour, count) from the left.
void FillRuns(TFrame& frame, const std::vector<std::pair<uint8_t, int32_t>>& runs)
{
    std::vector<uint8_t> pixels;
    // One run after the other: {1, 12}, {2, 8} gives a 20 x 1 frame. The counts decide which
    // colours survive a limit.
    for (auto [color, count] : runs)
        pixels.insert(pixels.end(), count, color);
    FillFrame(frame, static_cast<int32_t>(pixels.size()), 1, pixels);
}

// Indicator pixels whose frame pixel has this colour, all marked or all not.
void ExpectColorMarked(const TFrame& frame, const TFrame& indicator, uint8_t color, bool marked)
{
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            if (frame.getPixel(x, y) == color) {
                // A mismatch leaves this helper at once, so one wrong colour gives a single
                // message. A colour missing from the frame is not reported.
                ASSERT_EQ(indicator.getPixel(x, y), marked ? 1 : 0) << "colour " << int{color} << " at " << x;
            }
}

} // namespace

TEST(ColorConstraints, DefaultSettingsPassWithAWhiteIndicator)
{
    TColorConstraintProcessor processor;
    EXPECT_TRUE(processor.settings().isEmpty());
    TFrame frame;
    frame.resize(10, 6);
    FillCounting(frame);
    TFrame indicator; // 4 x 4: takes the frame's size
    // The indicator is resized to the frame, 10 x 6 = 60 pixels, and gets its own palette with
    // white for 0 and red for 1.
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));
    ASSERT_EQ(indicator.width(), 10);
    ASSERT_EQ(indicator.height(), 6);
    EXPECT_EQ(CountOf(indicator, 0), 60);
    EXPECT_EQ(indicator.getRgbTableEntry(0), (TRGBTableEntry{255, 255, 255, 0}));
    EXPECT_EQ(indicator.getRgbTableEntry(1), (TRGBTableEntry{255, 0, 0, 0}));
    EXPECT_EQ(indicator.getRgbTableEntry(2), (TRGBTableEntry{0, 0, 0, 0}));
}

TEST(ColorConstraints, OverallLimitMarksTheLeastUsedColours)
{
    TColorConstraintProcessor processor;
    processor.settings().limitOverallColors = true;
    // Global colour 9 takes one of the 4 places. The other 3 go to the most used colours 1, 2 and
    // 3, which leaves 4 and 5 marked.
    processor.settings().overallColors = 4;
    processor.settings().globalColors = {9};
    TFrame frame;
    FillRuns(frame, {{9, 60}, {1, 50}, {2, 40}, {3, 30}, {4, 20}, {5, 10}});
    TFrame indicator;
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    for (uint8_t color : {9, 1, 2, 3})
        ExpectColorMarked(frame, indicator, color, false);
    ExpectColorMarked(frame, indicator, 4, true);
    ExpectColorMarked(frame, indicator, 5, true);

    // One global colour and five others fill exactly 6 places. Listing 9 twice, below, leaves 4
    // places, so colour 5 no longer fits.
    processor.settings().overallColors = 6;
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));
    EXPECT_EQ(CountOf(indicator, 1), 0);

    // A colour listed twice takes two places of the limit.
    processor.settings().globalColors = {9, 9};
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    ExpectColorMarked(frame, indicator, 4, false);
    ExpectColorMarked(frame, indicator, 5, true);
}

TEST(ColorConstraints, MaxPaletteEntrySparesGlobalColours)
{
    TColorConstraintProcessor processor;
    processor.settings().limitMaxPaletteEntry = true;
    // The limit itself is allowed: 15 passes while 16 and 200 are marked.
    processor.settings().maxPaletteEntry = 15;
    TFrame frame;
    FillFrame(frame, 3, 1, {15, 16, 200});
    TFrame indicator;
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    EXPECT_EQ(PixelsOf(indicator), (std::vector<uint8_t>{0, 1, 1}));

    // Global colours may lie above the limit.
    processor.settings().globalColors = {16, 200};
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));
    EXPECT_EQ(PixelsOf(indicator), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ColorConstraints, IncompleteTilesAreAlwaysBroken)
{
    TColorConstraintProcessor processor;
    processor.settings().limitOnTiles = true;
    TFrame frame;
    frame.resize(20, 20);
    TFrame indicator;
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    // With the default 8 x 8 tiles, complete ones cover 16 x 16 of the 20 x 20 frame; the
    // remaining 144 pixels on the right and at the bottom are marked whatever their colours.
    EXPECT_EQ(CountOf(indicator, 1), 20 * 20 - 16 * 16);
    EXPECT_EQ(indicator.getPixel(15, 15), 0);
    EXPECT_EQ(indicator.getPixel(16, 0), 1);
    EXPECT_EQ(indicator.getPixel(0, 16), 1);

    // Two complete tiles and no remainder.
    frame.resize(16, 8);
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));

    // A tile size below one pixel is taken as one pixel.
    processor.settings().tileWidth = 0;
    // Tiles of 1 x 1 divide the frame without remainder and hold one colour each, so the check
    // passes.
    processor.settings().tileHeight = -3;
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));
}

TEST(ColorConstraints, TileColourCountIsCheckedOnlyBelow24)
{
    TFrame frame;
    frame.resize(8, 8);
    FillCounting(frame); // 64 colours in the one tile
    struct Case
    {
        int32_t colorsPerTile;
        std::vector<int32_t> globals;
        bool passes;
        int64_t marked;
    };
    // Global colours are subtracted before the limit is compared with 24. That is why 24 alone
    // skips the check, while 24 - 1 = 23 runs it and marks 64 - 1 - 23 = 40 of the 64 colours.
    const Case cases[] = {
        {32, {}, true, 0},
        {24, {}, true, 0},
        {24, {63}, false, 64 - 1 - 23}, // limit 23: checked
        {24, {63, 63}, false, 64 - 1 - 22}, // each listing counts: limit 22
        {4, {}, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorsPerTile);
        // A new processor for each case keeps the limits of one from reaching the next.
        TColorConstraintProcessor processor;
        processor.settings().limitOnTiles = true;
        processor.settings().colorsPerTile = c.colorsPerTile;
        processor.settings().globalColors = c.globals;
        TFrame indicator;
        EXPECT_EQ(processor.checkConstraints(frame, indicator), c.passes);
        EXPECT_EQ(CountOf(indicator, 1), c.marked);
    }
}

TEST(ColorConstraints, TilePalettesMarkColoursOutsideTheChosenSubPalette)
{
    TFrame frame;
    std::vector<uint8_t> pixels;
    // 10 + 6 + 40 + 8 = 64 pixels fill one tile. Their colours fall into sub-palettes 0, 1, 1 and
    // 2.
    pixels.insert(pixels.end(), 10, 0);
    pixels.insert(pixels.end(), 6, 4);
    pixels.insert(pixels.end(), 40, 5);
    pixels.insert(pixels.end(), 8, 9);
    FillFrame(frame, 8, 8, pixels);

    TColorConstraintProcessor processor;
    processor.settings().limitOnTiles = true;
    processor.settings().useTilePalettes = true;
    // Sub-palettes hold four consecutive entries: 0 to 3, 4 to 7, 8 to 11. The 40 pixels of colour
    // 5 outweigh the 8 of colour 9, so the tile uses sub-palette 1. Colour 0 is shared and takes
    // the place of that palette's first entry, which is why 4 is marked.
    processor.settings().colorsPerTile = 4;
    TFrame indicator;
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    ExpectColorMarked(frame, indicator, 0, false);
    ExpectColorMarked(frame, indicator, 5, false);
    ExpectColorMarked(frame, indicator, 4, true); // first entry of sub-palette 1
    ExpectColorMarked(frame, indicator, 9, true); // sub-palette 2

    // Without the shared colour 0, one sub-palette in use is fine as it is.
    processor.settings().useColor0InsteadOfTilePaletteColor0 = false;
    FillFrame(frame, 8, 8, std::vector<uint8_t>(64, 4));
    frame.setPixel(0, 0, 7);
    EXPECT_TRUE(processor.checkConstraints(frame, indicator));
    // Two in use: the smaller one is marked.
    frame.setPixel(1, 0, 8);
    // The 63 pixels in sub-palette 1 win over the single pixel of colour 8 in sub-palette 2.
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    EXPECT_EQ(CountOf(indicator, 1), 1);
    EXPECT_EQ(indicator.getPixel(1, 0), 1);
}

TEST(ColorConstraints, BrokenOverallLimitSkipsTheTiles)
{
    TColorConstraintProcessor processor;
    processor.settings().limitOnTiles = true;
    processor.settings().limitOverallColors = true;
    // Colour 1 with 12 pixels takes the only place, so the 8 pixels of colour 2 break the limit.
    processor.settings().overallColors = 1;
    TFrame frame;
    FillRuns(frame, {{1, 12}, {2, 8}}); // 20 x 1: incomplete tiles
    TFrame indicator;
    EXPECT_FALSE(processor.checkConstraints(frame, indicator));
    // No 8 x 8 tile fits into a height of 1, so the tile check would have marked all 20 pixels. A
    // count of 8 shows that it did not run.
    EXPECT_EQ(CountOf(indicator, 1), 8);
    ExpectColorMarked(frame, indicator, 2, true);
}

TEST(ColorConstraints, SettingsSaveLoadAndCompare)
{
    // The braces matter: with QString() in their place this line would declare a function.
    TMemIniFile ini(QString{});
    TPropertyContainerFacade facade(&ini);
    TColorConstraintSettings settings;
    settings.limitOverallColors = true;
    settings.overallColors = 16;
    settings.limitOnTiles = true;
    settings.tileWidth = 16;
    settings.tileHeight = 12;
    // The unsorted list with a duplicate shows that order and repetition survive saving; both
    // count in a comparison.
    settings.globalColors = {3, 0, 3};
    settings.colorsPerTile = 8;
    settings.limitMaxPaletteEntry = true;
    settings.maxPaletteEntry = 63;
    settings.useTilePalettes = true;
    settings.useColor0InsteadOfTilePaletteColor0 = false;
    // The second name becomes a prefix, joined to each key with a dot.
    settings.save(facade, QStringLiteral("Project"), QStringLiteral("colorConstraints"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Project"), QStringLiteral("colorConstraints.globalColors"), {}),
              QStringLiteral("3,0,3"));

    TColorConstraintSettings loaded;
    loaded.load(facade, QStringLiteral("Project"), QStringLiteral("colorConstraints"));
    EXPECT_TRUE(loaded.equals(settings));
    EXPECT_FALSE(loaded.isEmpty());

    TColorConstraintSettings copy;
    copy.assign(loaded);
    EXPECT_TRUE(copy.equals(settings));
    // The same numbers in another order are not equal.
    copy.globalColors = {0, 3, 3};
    EXPECT_FALSE(copy.equals(settings));

    // Missing keys give the defaults; load starts from them.
    loaded.load(facade, QStringLiteral("Project"), QStringLiteral("other"));
    EXPECT_TRUE(loaded.equals(TColorConstraintSettings()));
    EXPECT_TRUE(loaded.isEmpty());
}

TEST(ColorConstraints, GlobalColourListKeepsNumbersFrom0To255)
{
    struct Case
    {
        const char* stored;
        std::vector<int32_t> expected;
    };
    // Entries are split at commas and at spaces, and quotes are removed. Empty entries, text and
    // numbers outside 0 to 255 are dropped, while duplicates and order are kept.
    const Case cases[] = {
        {"3, 7,300,x", {3, 7}},
        {"", {}},
        {"\"12\" 5,,-1,255,5", {12, 5, 255, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TMemIniFile ini(QString{});
        ini.WriteString(QStringLiteral("S"), QStringLiteral("p.globalColors"), QString::fromLatin1(c.stored));
        TPropertyContainerFacade facade(&ini);
        TColorConstraintSettings settings;
        // The old value must be gone after loading: the stored list replaces it and is not
        // appended.
        settings.globalColors = {99};
        settings.load(facade, QStringLiteral("S"), QStringLiteral("p"));
        EXPECT_EQ(settings.globalColors, c.expected);
    }
}
