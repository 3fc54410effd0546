/*
 * Checks the palette functions that work without a window: texts, web colours, step sizes, ramps,
 * sorting, copy and paste, and stored settings. Most tests build a 256 entry table with TableOf,
 * mark a selection with Flags, call one function and compare single entries with values worked out
 * by hand. The table is changed in place, except by paste, which returns a new one. The settings
 * test points the process-wide settings store at a temporary folder and has to reset it at the
 * end.
 */
#include "ui/panels/floating_palette_functions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/settings_store.h"
#include "model/color/color_table.h"
#include "model/imaging/color_sorter.h"

namespace {

TColorTable TableOf(std::initializer_list<std::pair<int, TRGBTableEntry>> entries)
{
    // Value-initialised, so an index that is not listed is black with all bytes 0.
    TRGBTable8 rgb{};
    for (const auto& [index, color] : entries)
        rgb[static_cast<size_t>(index)] = color;
    TColorTable table;
    table.setPalette(rgb);
    return table;
}

// Builds a selection from the listed indexes; an empty list selects nothing. An index has to be
// within 0..255, as it goes into the array unchecked.
TBoolArray8 Flags(std::initializer_list<int> indexes)
{
    TBoolArray8 flags{};
    for (int i : indexes)
        flags[static_cast<size_t>(i)] = true;
    return flags;
}

TEST(FloatingPaletteFunctionsTest, PreferredHeightHasThreeSteps)
{
    // The pairs sit on both sides of each step: below 250 gives 250, 250 to 500 gives 350, and
    // anything above gives 500.
    const std::pair<int32_t, int32_t> cases[] = {{0, 250}, {249, 250}, {250, 350}, {500, 350}, {501, 500}, {900, 500}};
    for (const auto& [proposed, expected] : cases)
        EXPECT_EQ(FloatingPalettePreferredHeight(proposed), expected) << proposed;
}

TEST(FloatingPaletteFunctionsTest, InfoLineShowsUsageOnlyWhenCounted)
{
    const TRGBTableEntry orange{255, 128, 0, 0};
    // The index is shown in decimal and hex, 18 being $12. A count of 0 reads "unused", whereas no
    // count at all leaves the usage out.
    EXPECT_EQ(FloatingPaletteInfoText(18, orange, false, 40), QStringLiteral("18/$12=255,128,0 #FF8000 used:40"));
    EXPECT_EQ(FloatingPaletteInfoText(18, orange, false, 0), QStringLiteral("18/$12=255,128,0 #FF8000 unused"));
    EXPECT_EQ(FloatingPaletteInfoText(18, orange, false, std::nullopt), QStringLiteral("18/$12=255,128,0 #FF8000"));
    // With the flag set, the entry is a single level, so one value replaces the three channels and
    // the web colour: 200 is $C8.
    EXPECT_EQ(FloatingPaletteInfoText(200, TRGBTableEntry{200, 200, 200, 0}, true, std::nullopt),
              QStringLiteral("200/$C8=200/$C8"));
}

TEST(FloatingPaletteFunctionsTest, WebColourIsPaddedReadAsHexAndKeptToTheChannelBits)
{
    const TChannelBitDepthSettings full;
    TChannelBitDepthSettings fiveRed;
    // Only red is reduced, so the other channels of this case keep their 8 bits.
    fiveRed.redBits = 5;
    struct Case
    {
        const char* text;
        TChannelBitDepthSettings bits;
        TRGBTableEntry expected;
    };
    // "F" is filled up on the right to F00000, hence red 240, and the unreadable pair "zz" counts
    // as 0. With 5 red bits C8, which is 200, falls on level 25 of 31, and 25 * 255 / 31 is 205
    // rounded down.
    const Case cases[] = {
        {"F", full, {240, 0, 0, 0}},          {"00FF00", full, {0, 255, 0, 0}},
        {"zz80ff", full, {0, 128, 255, 0}},   {"C80000", fiveRed, {205, 0, 0, 0}},
        {"", full, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TRGBTableEntry value = WebColorValue(QString::fromLatin1(c.text), c.bits);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    EXPECT_EQ(WebColorText(TRGBTableEntry{255, 128, 0, 0}), QStringLiteral("FF8000"));
}

TEST(FloatingPaletteFunctionsTest, ScrollStepsFollowTheBitDepth)
{
    // Five bits give 32 levels, so one line step is 256 / 32 = 8; at eight bits neighbouring
    // levels are 1 apart.
    EXPECT_EQ(ChannelLineStep(5), 8);
    EXPECT_EQ(ChannelPageStep(5), 30);
    EXPECT_EQ(ChannelLineStep(8), 1);
    EXPECT_EQ(ChannelPageStep(1), 128);
}

TEST(FloatingPaletteFunctionsTest, QuickRampInOneColumnChangesOnlyThatColumn)
{
    // Slots 3 and 67 share a column of the 16 wide grid, four rows apart, so the slots between
    // them are 19, 35 and 51. Slot 4 gets a colour of its own to show a ramp that strays into the
    // next column.
    TColorTable table = TableOf({{3, {0, 0, 0, 0}}, {67, {255, 255, 255, 0}}, {4, {9, 9, 9, 0}}});
    const TRGBTable8 before = table.rgbTable();
    // The ends are passed lower slot first, so the ramp must also work upwards. Both ends keep
    // their colours and are checked in the loop's else branch.
    EXPECT_TRUE(RunQuickPaletteAction(table, qpaRampRGB, 67, 3));
    for (int i = 0; i < 256; ++i) {
        if (i == 19 || i == 35 || i == 51)
            EXPECT_NE(table.getColorEntry(static_cast<uint8_t>(i)), before[static_cast<size_t>(i)]) << i;
        else
            EXPECT_EQ(table.getColorEntry(static_cast<uint8_t>(i)), before[static_cast<size_t>(i)]) << i;
    }
}

TEST(FloatingPaletteFunctionsTest, QuickCopyAndSwap)
{
    TColorTable table = TableOf({{1, {255, 0, 0, 0}}, {2, {0, 0, 255, 0}}});
    // Copying an entry onto itself changes nothing and says so with false. The swap then makes
    // entry 1 blue, and copying 1 to 2 leaves both blue.
    EXPECT_FALSE(RunQuickPaletteAction(table, qpaCopy, 1, 1));
    EXPECT_TRUE(RunQuickPaletteAction(table, qpaSwap, 1, 2));
    EXPECT_EQ(table.getColorEntry(1), (TRGBTableEntry{0, 0, 255, 0}));
    EXPECT_TRUE(RunQuickPaletteAction(table, qpaCopy, 1, 2));
    EXPECT_EQ(table.getColorEntry(2), (TRGBTableEntry{0, 0, 255, 0}));
}

TEST(FloatingPaletteFunctionsTest, RampOverARangeRoundsHalvesToEven)
{
    TColorTable table = TableOf({{0, {0, 0, 0, 0}}, {4, {255, 255, 255, 0}}});
    // Four steps from 0 to 255 are 63.75 each: 63.75 becomes 64, the half 127.5 goes to the even
    // 128, and 191.25 becomes 191.
    RampPaletteSelection(table, Flags({0, 1, 2, 3, 4}), csmFloating, false);
    EXPECT_EQ(table.getColorEntry(1).red, 64);
    EXPECT_EQ(table.getColorEntry(2).red, 128);
    EXPECT_EQ(table.getColorEntry(3).red, 191);
}

TEST(FloatingPaletteFunctionsTest, SingleModeRampsBetweenEachPairOfKeys)
{
    TColorTable table = TableOf({{0, {0, 0, 0, 0}}, {2, {100, 100, 100, 0}}, {6, {200, 200, 200, 0}}});
    // Only the keys are selected, and the entries between them are filled: 1 lies halfway from 0
    // to 100, and 4 halfway from 100 at entry 2 to 200 at entry 6.
    RampPaletteSelection(table, Flags({0, 2, 6}), csmSingle, false);
    EXPECT_EQ(table.getColorEntry(1).red, 50);
    EXPECT_EQ(table.getColorEntry(4).red, 150);
}

TEST(FloatingPaletteFunctionsTest, SortingLeavesTheTransparentIndexWhileTwoOthersAreSelected)
{
    TColorTable table = TableOf({{0, {100, 100, 100, 0}}, {1, {200, 200, 200, 0}}, {2, {250, 250, 250, 0}},
                                 {3, {10, 10, 10, 0}}});
    // Kept before the sort. Its brightness of 200 lies among the others, so a sort that included
    // it would have to move something around it.
    const TRGBTableEntry transparent = table.getColorEntry(1);
    TColorSorterByBrightness sorter;
    SortPaletteSelection(table, sorter, Flags({0, 1, 2, 3}), 1);
    EXPECT_EQ(table.getColorEntry(1), transparent);
    // The three others are put in order among slots 0, 2 and 3: the middle one in slot 2.
    EXPECT_EQ(table.getColorEntry(2), (TRGBTableEntry{100, 100, 100, 0}));
}

TEST(FloatingPaletteFunctionsTest, CopyAndPasteUseTheSelectionText)
{
    const TColorTable table = TableOf({{1, {255, 0, 0, 0}}, {2, {255, 255, 255, 0}}});
    EXPECT_EQ(CopyPaletteSelection(table, Flags({1, 2})), QStringLiteral("PALETTE-SELECTION:1=#FF0000;2=#FFFFFF;"));
    EXPECT_TRUE(CopyPaletteSelection(table, Flags({})).isEmpty());

    TBoolArray8 pasted{};
    // Entry 5 takes "12" as 120000, red 18. "x" is no index and 300 lies beyond the table, so both
    // are passed over without spoiling the rest.
    const std::unique_ptr<TColorTable> overlay =
        PastePaletteSelection(QStringLiteral("PALETTE-SELECTION:5=#12;x=#00FF00;300=#00FF00;"), table, pasted);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getColorEntry(5), (TRGBTableEntry{18, 0, 0, 0}));
    // The overlay starts as a copy of the given table: entry 1 keeps its red, and the flags mark
    // just the pasted entry 5.
    EXPECT_EQ(overlay->getColorEntry(1), (TRGBTableEntry{255, 0, 0, 0}));
    EXPECT_EQ(pasted, Flags({5}));
    // Without the leading marker the text is not taken for a palette selection, and null is
    // returned.
    EXPECT_EQ(PastePaletteSelection(QStringLiteral("1=#FF0000;"), table, pasted), nullptr);
}

TEST(FloatingPaletteFunctionsTest, SettingsDefaultWithoutStoredValuesAndRoundTrip)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Points the store at an empty folder, so that the first load finds nothing; the store is
    // shared by the process and is reset on the last line.
    TSettingsStore::setRootFolder(folder.path());
    TFloatingPaletteSettings current;
    current.pageIndex = 4;
    // With nothing stored, the page comes from the settings handed in, here 4, and the other
    // fields take their defaults.
    TFloatingPaletteSettings loaded = TFloatingPaletteSettings::load(current);
    EXPECT_EQ(loaded.pageIndex, 4);
    EXPECT_EQ(loaded.selectionModeCE, csmFloating);
    EXPECT_EQ(loaded.dragAction, fdaMove);
    EXPECT_FALSE(loaded.autoActivateWebColorEdit);
    EXPECT_TRUE(loaded.autoSelectFirstColor && loaded.autoApplyColorMovementsToPixels && loaded.autoCommitMovement);

    // Page 3 is saved, but the load falls back to the 4 in current, while the other changed fields
    // come back as stored.
    loaded.pageIndex = 3;
    loaded.selectionModeCE = csmSingle;
    loaded.dragAction = fdaSwap;
    loaded.autoCommitMovement = false;
    loaded.save();
    const TFloatingPaletteSettings again = TFloatingPaletteSettings::load(current);
    EXPECT_EQ(again.pageIndex, 4); // the contrast page is not restored
    EXPECT_EQ(again.selectionModeCE, csmSingle);
    EXPECT_EQ(again.dragAction, fdaSwap);
    EXPECT_FALSE(again.autoCommitMovement);
    TSettingsStore::setRootFolder(QString());
}

} // namespace
