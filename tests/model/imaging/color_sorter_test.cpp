/*
 * Checks the order each colour sorter gives to small tables built by hand. A sorter is told which
 * indexes take part through applySelection, and sort then returns a 256-entry map from new place
 * to old index, with -1 at the places outside the selection. The places filled are the selected
 * indexes themselves in ascending order, so selecting 2, 4, 9 and 50 fills map[2], map[4], map[9]
 * and map[50]. Sorters by appearance and popularity take their keys from a frame or from
 * statistics instead of the table. The last test goes through global registration, which it sets
 * up and tears down itself.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

#include "model/imaging/bitmap_statistics.h"
#include "model/color/color_processing.h"
#include "model/imaging/color_sorter.h"
#include "model/color/color_table.h"
#include "support/frame_test_support.h"

namespace
{

struct TEntry
{
    uint8_t index;
    uint8_t r, g, b;
};

// A table of blacks with the given entries.
TColorTable TableOf(std::initializer_list<TEntry> entries)
{
    // The braces zero the array, so an index that is not listed is black and not an undefined
    // colour.
    TRGBTable8 rgb{};
    for (const TEntry& e : entries)
        rgb[e.index] = TRGBTableEntry{e.r, e.g, e.b, 0};
    TColorTable table;
    table.setPalette(rgb);
    return table;
}

TBoolArray8 Selection(std::initializer_list<uint8_t> indexes)
{
    // Value-initialised to false; without the braces the unlisted flags would be undefined.
    TBoolArray8 selection{};
    for (uint8_t i : indexes)
        selection[i] = true;
    return selection;
}

// The map holds the given entries and -1 everywhere else.
void ExpectMap(const TIntArray8& map, const std::map<int32_t, int32_t>& expected)
{
    // Walks all 256 places, so a stray value outside the selection fails just as a wrong order
    // does.
    for (int32_t i = 0; i < 256; ++i) {
        const auto found = expected.find(i);
        EXPECT_EQ(map[i], found == expected.end() ? -1 : found->second) << "entry " << i;
    }
}

TIntArray8 Identity()
{
    TIntArray8 map;
    for (int32_t i = 0; i < 256; ++i)
        map[i] = i;
    return map;
}

// Gives the HSL values that the tolerance test prints when a case fails.
void Hsl(const TEntry& e, int32_t& h, int32_t& s, int32_t& l)
{
    TColorProcessing::RGB2HSL(e.r, e.g, e.b, h, s, l);
}

} // namespace

TEST(ColorSorter, SelectionOfFewerThanTwoSelectsAll)
{
    // With one index or none there would be nothing to sort, so such a selection counts as the
    // whole table. From two indexes on it is taken literally.
    TColorSorterByBrightness sorter;
    sorter.applySelection(Selection({4}));
    EXPECT_TRUE(sorter.isSelected(0));
    EXPECT_TRUE(sorter.isSelected(255));
    sorter.applySelection(Selection({}));
    EXPECT_TRUE(sorter.isSelected(17));
    sorter.applySelection(Selection({4, 9}));
    EXPECT_TRUE(sorter.isSelected(4));
    EXPECT_TRUE(sorter.isSelected(9));
    EXPECT_FALSE(sorter.isSelected(0));
}

TEST(ColorSorter, GetNearestColorGivesThePositionInTheSelection)
{
    const TColorTable table = TableOf({{4, 255, 0, 0}, {9, 0, 0, 255}, {12, 0, 0, 255}});
    TColorSorterByColor sorter;
    sorter.applySelection(Selection({4, 9, 12}));
    // The result is a position within the selection, not a table index: red is index 4 but
    // position 0, and blue is index 9 but position 1.
    EXPECT_EQ(sorter.getNearestColor(250, 0, 0, table), 0);
    // 9 and 12 are equally near: the earlier position wins.
    EXPECT_EQ(sorter.getNearestColor(0, 0, 250, table), 1);
}

TEST(ColorSorter, ByColorFollowsAChainOfNearestColoursFromWhite)
{
    const TColorTable table = TableOf({{0, 0, 0, 0}, {1, 255, 255, 255}, {2, 128, 128, 128}, {3, 250, 250, 250}});
    TColorSorterByColor sorter;
    sorter.applySelection(Selection({0, 1, 2, 3}));
    // white, near-white, gray, black
    ExpectMap(sorter.sort(table), {{0, 1}, {1, 3}, {2, 2}, {3, 0}});
}

TEST(ColorSorter, ByColorRestartsFromWhiteAfterBlack)
{
    TColorSorterByColor sorter;
    // No selection is applied here and all colours are equal, so each tie goes to the lowest index
    // left and the order stays unchanged.
    EXPECT_EQ(sorter.sort(TableOf({})), Identity());

    // From black the next pick is measured from white again: 250 before 5.
    const TColorTable table = TableOf({{0, 0, 0, 0}, {1, 5, 5, 5}, {2, 250, 250, 250}});
    sorter.applySelection(Selection({0, 1, 2}));
    // White picks 250 (index 2) first. From there 5 is 245 away per channel and 0 is 250 away, so
    // index 1 comes before index 0.
    ExpectMap(sorter.sort(table), {{0, 2}, {1, 1}, {2, 0}});
}

TEST(ColorSorter, ByBrightnessExchangeSortKeepsItsOwnOrderForEqualKeys)
{
    const TColorTable table = TableOf({{0, 10, 10, 10}, {1, 20, 20, 20}, {2, 20, 20, 20}});
    // The expected map rests on 20 being perceived as brighter than 10, so the test stops here if
    // that does not hold.
    ASSERT_LT(TColorProcessing::getPerceivedBrightness(10, 10, 10),
              TColorProcessing::getPerceivedBrightness(20, 20, 20));
    TColorSorterByBrightness sorter;
    sorter.applySelection(Selection({0, 1, 2}));
    // Brightest first: the exchanges turn 0,1,2 into 1,0,2 and then 1,2,0, which leaves the equal
    // entries 1 and 2 in index order.
    ExpectMap(sorter.sort(table), {{0, 1}, {1, 2}, {2, 0}});
}

TEST(ColorSorter, HueAndSaturationCompareWithTolerances)
{
    struct Case
    {
        const char* name;
        bool bySaturation;
        TEntry first;
        TEntry second;
        bool exchanged;
    };
    // Colours given by RGB; the test checks their HSL values below.
    const Case cases[] = {
        // hue 10 vs 13 (within 4): saturation decides, lower first
        {"hue close, saturation decides", false, {0, 242, 51, 13}, {1, 191, 91, 64}, true},
        // hue 15 vs 10 (beyond 4): hue decides despite the saturation
        {"hue apart, hue decides", false, {0, 191, 96, 64}, {1, 242, 51, 13}, true},
        {"hue apart, already in order", false, {0, 242, 51, 13}, {1, 191, 96, 64}, false},
        // saturation 50 vs 52 (beyond 1): saturation decides despite the hue
        {"saturation apart", true, {0, 64, 191, 64}, {1, 194, 61, 61}, false},
        // saturation 51 vs 50 (within 1): hue decides
        {"saturation close, hue decides", true, {0, 62, 149, 193}, {1, 191, 64, 64}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t h1, s1, l1, h2, s2, l2;
        Hsl(c.first, h1, s1, l1);
        Hsl(c.second, h2, s2, l2);
        const TColorTable table = TableOf({c.first, c.second});
        std::unique_ptr<TColorSorter> sorter;
        if (c.bySaturation)
            sorter = std::make_unique<TColorSorterBySaturation>();
        else
            sorter = std::make_unique<TColorSorterByHue>();
        sorter->applySelection(Selection({0, 1}));
        const TIntArray8 map = sorter->sort(table);
        // With two entries the first place tells the whole result: map[0] is 1 if the pair was
        // exchanged and 0 if it stayed.
        EXPECT_EQ(map[0], c.exchanged ? 1 : 0) << "hsl " << h1 << "," << s1 << "," << l1 << " / " << h2
                                               << "," << s2 << "," << l2;
    }
}

TEST(ColorSorter, HueTieBreaksOnLightnessDescending)
{
    // Same hue and saturation, different lightness: the lighter comes first.
    const TColorTable table = TableOf({{0, 100, 0, 0}, {1, 200, 0, 0}});
    // Both sorters must fall through to lightness once hue and saturation are equal, so they share
    // one expected map.
    for (bool bySaturation : {false, true}) {
        std::unique_ptr<TColorSorter> sorter;
        if (bySaturation)
            sorter = std::make_unique<TColorSorterBySaturation>();
        else
            sorter = std::make_unique<TColorSorterByHue>();
        sorter->applySelection(Selection({0, 1}));
        ExpectMap(sorter->sort(table), {{0, 1}, {1, 0}});
    }
}

TEST(ColorSorter, ByAppearanceTakesFirstOccurrenceThenTheRest)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {7, 7, 7, 7, 7, 7});
    TColorSorterByAppearance sorter(&frame);
    // The table is all black, so the order can come from the pixels alone. Index 7 moves to the
    // front, 0 to 6 each shift up one place, and from 8 on nothing moves.
    const TIntArray8 map = sorter.sort(TableOf({}));
    EXPECT_EQ(map[0], 7);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(map[7], 6);
    EXPECT_EQ(map[8], 8);
    EXPECT_EQ(map[255], 255);

    FillFrame(frame, 3, 2, {9, 2, 9, 200, 4, 2});
    TColorSorterByAppearance selected(&frame);
    selected.applySelection(Selection({2, 4, 9, 50}));
    // The scan meets 9, 2 and 4 in that order and skips 200, which is not selected. Index 50 does
    // not occur in the frame and goes last.
    ExpectMap(selected.sort(TableOf({})), {{2, 9}, {4, 2}, {9, 4}, {50, 50}});
}

TEST(ColorSorter, ByPopularityMostUsedFirst)
{
    TBitmapStatistics stats;
    TIntArray8 counts{};
    counts[3] = 10;
    counts[5] = 20;
    stats.setColorCounts(counts);
    TColorSorterByPopularity sorter(&stats);
    sorter.applySelection(Selection({3, 5}));
    ExpectMap(sorter.sort(TableOf({})), {{3, 5}, {5, 3}});
}

TEST(ColorSorter, ColorTableSortUsesTheRegisteredSorter)
{
    InitializeColorSorters();
    TColorTable table = TableOf({{5, 255, 255, 255}});
    // sort() names no sorter, so it depends on the registration above. White moves from 5 to 0 and
    // leaves black behind.
    table.sort();
    EXPECT_EQ(table.getColorRGB(0), 0xFFFFFFu);
    EXPECT_EQ(table.getColorRGB(5), 0u);

    TearDownColorSorters();
    TColorTable untouched = TableOf({{5, 255, 255, 255}});
    // Once the sorters are torn down, sort() leaves the table as it was instead of failing.
    untouched.sort();
    EXPECT_EQ(untouched.getColorRGB(5), 0xFFFFFFu);
}
