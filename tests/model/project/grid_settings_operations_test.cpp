/*
 * Checks how a list of grid entries is counted, searched and toggled by index, and how one entry
 * is copied. GridsEnabledAt builds the list that most checks start from, switching on only the
 * named entries.
 */
#include <gtest/gtest.h>

#include "model/project/grid_settings.h"

namespace {

TGridSettings GridsEnabledAt(int32_t count, std::initializer_list<int32_t> enabled)
{
    TGridSettings settings;
    for (int32_t i = 0; i < count; ++i)
        settings.grids.push_back(std::make_unique<TGridEntry>());
    // The indexes are not checked here and must be below count.
    for (int32_t i : enabled)
        settings.grids[static_cast<size_t>(i)]->enabled = true;
    return settings;
}

} // namespace

TEST(GridSettingsOperationsTest, EnabledEntriesAreCountedAndTheLowestFoundFromTheEnd)
{
    const TGridSettings settings = GridsEnabledAt(5, {0, 3});
    EXPECT_EQ(settings.getEnabledGridCount(), 2);
    // The highest enabled index wins: with 0 and 3 enabled the answer is 3, and -1 means none.
    EXPECT_EQ(settings.findLowestEnabledIndex(), 3);
    EXPECT_EQ(GridsEnabledAt(5, {}).findLowestEnabledIndex(), -1);
    EXPECT_EQ(TGridSettings().findLowestEnabledIndex(), -1);
}

TEST(GridSettingsOperationsTest, ToggleFlipsOneEntryAndIgnoresOthers)
{
    TGridSettings settings = GridsEnabledAt(5, {0});
    // Index 5 is the first one past a list of five.
    for (int32_t outside : {7, 5, -1})
        settings.toggleGridEntry(outside);
    EXPECT_EQ(settings.getEnabledGridCount(), 1);
    settings.toggleGridEntry(4);
    settings.toggleGridEntry(0);
    EXPECT_FALSE(settings.grids[0]->enabled);
    EXPECT_TRUE(settings.grids[4]->enabled);
}

TEST(GridSettingsOperationsTest, FindBoxGridTakesTheFirstBoxOfThatSizeEnabledOrNot)
{
    TGridSettings settings = GridsEnabledAt(4, {2});
    const auto shape = [&](size_t i, TGridEntryMode mode, int32_t width, int32_t height) {
        settings.grids[i]->mode = mode;
        settings.grids[i]->boxWidth = width;
        settings.grids[i]->boxHeight = height;
    };
    shape(0, grPattern, 8, 8);
    shape(1, grBox, 8, 16);
    shape(2, grBox, 8, 8);
    shape(3, grBox, 8, 8);
    // Entry 0 has the size but the wrong mode, and entry 3 matches too but comes later.
    EXPECT_EQ(settings.findBoxGrid(8, 8), settings.grids[2].get());
    EXPECT_EQ(settings.findBoxGrid(8, 16), settings.grids[1].get());
    // Width and height are not interchangeable: 8 x 16 does not answer for 16 x 8.
    EXPECT_EQ(settings.findBoxGrid(16, 8), nullptr);

    TGridEntry copy;
    copy.assign(*settings.grids[1]);
    EXPECT_EQ(copy.boxHeight, 16);
}
