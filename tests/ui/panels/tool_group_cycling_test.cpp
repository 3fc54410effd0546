/*
 * Runs one table through two functions that choose the checked item of a tool group for a key: one
 * steps on to the next item with that key, the other keeps the checked item if it has the key.
 */
#include <gtest/gtest.h>

#include "ui/panels/tool_group_cycling.h"

namespace {

constexpr TShortCut M = 0x4D;
constexpr TShortCut S = 0x53;

struct TCyclingCase
{
    const char* name;
    // The shortcut of each item by position; 0 marks an item without one.
    std::vector<TShortCut> items;
    int32_t checked;
    TShortCut shortCut;
    int32_t rotated;
    int32_t chosen;
};

} // namespace

TEST(ToolGroupCyclingTest, RotatingStepsThroughTheItemsOfTheKeyAndChoosingKeepsTheCheckedOne)
{
    const TCyclingCase cases[] = {
        // name, items, checked, key, after a key of the active group, after a key from elsewhere
        {"steps to the next with the key", {M, M, S, 0, 0}, 0, M, 1, 0},
        {"wraps around to the first", {M, M, S, 0, 0}, 1, M, 0, 1},
        {"skips items of other keys", {M, S, 0, M}, 0, M, 3, 0},
        {"the only item with the key stays", {S, M, 0}, 1, M, 1, 1},
        {"checked item without the key: first with it", {S, M, M}, 0, M, 1, 1},
        {"no item has the key: nothing changes", {S, 0, 0}, 2, M, 2, 2},
        {"no key picks nothing", {0, 0, M}, 0, 0, 0, 0},
    };
    for (const TCyclingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // In {M, S, 0, M} with item 0 checked, rotating passes 1 and 2 and stops at 3.
        EXPECT_EQ(RotateCheckedItemByShortCut(c.items, c.checked, c.shortCut), c.rotated);
        EXPECT_EQ(CheckItemByShortCut(c.items, c.checked, c.shortCut), c.chosen);
    }
}
