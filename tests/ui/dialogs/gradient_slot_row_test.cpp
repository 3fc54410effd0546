/*
 * Checks how TGradientSlotRow turns presses, drops and edits into a selection, a cursor and
 * changes to the gradient it is given. The row shows one shape per slot plus a placeholder behind
 * the last, whose index equals the gradient's length. Edits act on the selection or the cursor, so
 * the tests press a shape first and then read the gradient back through IndexesOf and the
 * selection through SelectedOf.
 */
#include "ui/dialogs/gradient_slot_row.h"

#include "model/paint/gradient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds an indexed-colour gradient whose slots are all key slots, one for each given palette
// index, in that order.
std::unique_ptr<TGradient> KeyGradient(const std::vector<int32_t>& indexes)
{
    auto gradient = std::make_unique<TGradient>(fctIndexedColor);
    gradient->appendKeySlots(indexes);
    return gradient;
}

std::vector<int32_t> IndexesOf(const TGradient& gradient)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < gradient.getLength(); ++i)
        result.push_back(gradient.getSlot(i)->paletteIndex);
    return result;
}

std::vector<int32_t> SelectedOf(const TGradientSlotRow& row)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < row.shapeCount(); ++i)
        if (row.isSelected(i))
            result.push_back(i);
    return result;
}

} // namespace

TEST(GradientSlotRow, PressSelectsTogglesAndExtends)
{
    // Declared before the row, so the gradient outlives the row that edits it in place.
    const auto owned = KeyGradient({10, 11, 12, 13, 14, 15});
    TGradient& gradient = *owned;
    TGradientSlotRow row(gradient);
    // The arguments are the shape, then Shift, then Ctrl.
    row.press(1, false, false);
    EXPECT_EQ(SelectedOf(row), (std::vector<int32_t>{1}));
    row.press(3, true, false); // Shift: cursor..3
    EXPECT_EQ(SelectedOf(row), (std::vector<int32_t>{1, 2, 3}));
    row.press(5, false, true); // Ctrl toggles on
    row.press(2, false, true); // and off
    EXPECT_EQ(SelectedOf(row), (std::vector<int32_t>{1, 3, 5}));
    row.press(0, true, true); // Ctrl+Shift adds cursor(2)..0
    EXPECT_EQ(SelectedOf(row), (std::vector<int32_t>{0, 1, 2, 3, 5}));
    row.press(3, false, false); // a plain press on a selected shape keeps the selection
    EXPECT_EQ(SelectedOf(row).size(), 5u);
    // Shape 4 is not in the selection {0, 1, 2, 3, 5}, so this plain press replaces it.
    row.press(4, false, false);
    EXPECT_EQ(SelectedOf(row), (std::vector<int32_t>{4}));
    EXPECT_EQ(row.cursor(), 4);
}

// The moved block never leaves the row; the selection travels with the slots.
TEST(GradientSlotRow, DropMovesTheSelectedBlockClamped)
{
    struct Case
    {
        int32_t target;
        std::vector<int32_t> order;
        int32_t cursor;
    };
    // The block 12, 13, 14 fills shapes 2 to 4 and is dragged by shape 2. Target 5 would start it
    // at 5, but three slots in a row of six can start at 3 at the latest, so the cursor ends at 3.
    // Target 0 fits as it is. Target 2 is no move, and the cursor stays at 4, where the last press
    // put it.
    for (const Case& c : {Case{5, {10, 11, 15, 12, 13, 14}, 3}, Case{0, {12, 13, 14, 10, 11, 15}, 0},
                          Case{2, {10, 11, 12, 13, 14, 15}, 4}}) {
        const auto owned = KeyGradient({10, 11, 12, 13, 14, 15});
    TGradient& gradient = *owned;
        TGradientSlotRow row(gradient);
        row.press(2, false, false);
        row.press(4, true, false);
        // The answer is true only when the order changed.
        EXPECT_EQ(row.drop(2, c.target), c.target != 2) << c.target;
        EXPECT_EQ(IndexesOf(gradient), c.order) << c.target;
        EXPECT_EQ(row.cursor(), c.cursor) << c.target;
        EXPECT_EQ(SelectedOf(row).size(), 3u);
        if (c.target != 2) {
            EXPECT_EQ(gradient.getSlot(row.cursor())->paletteIndex, 12) << "the cursor follows the dragged slot";
        }
    }
}

TEST(GradientSlotRow, PlaceholderAppendsAndRemovesTheLast)
{
    const auto owned = KeyGradient({1, 2});
    TGradient& gradient = *owned;
    TGradientSlotRow row(gradient);
    row.press(2, false, false); // the placeholder
    ASSERT_TRUE(row.isPlaceholder(row.cursor()));
    // With the cursor on the placeholder, colours go to the end. The cursor then moves on to the
    // new placeholder, so further additions append as well.
    row.insertColors({7, 8}, false);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{1, 2, 7, 8}));
    EXPECT_TRUE(row.isPlaceholder(row.cursor()));
    EXPECT_TRUE(SelectedOf(row).empty());

    ASSERT_TRUE(row.addAutoSlot());
    EXPECT_EQ(gradient.getLength(), 5);
    EXPECT_FALSE(gradient.getSlot(4)->isKeyIndex);
    EXPECT_TRUE(row.isPlaceholder(row.cursor()));

    // Nothing is selected and the cursor is on the placeholder, so each call takes the last slot:
    // first the automatic one, then 8.
    ASSERT_TRUE(row.removeSlots());
    ASSERT_TRUE(row.removeSlots());
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{1, 2, 7}));
    EXPECT_TRUE(row.isPlaceholder(row.cursor()));
}

TEST(GradientSlotRow, InsertsBeforeTheCursorOrReplaces)
{
    const auto owned = KeyGradient({1, 2, 3});
    TGradient& gradient = *owned;
    TGradientSlotRow row(gradient);
    row.press(1, false, false);
    // Inserted in front of the slot holding 2. The cursor moves from 1 to 3 and so stays on that
    // same slot.
    row.insertColors({8, 9}, false);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{1, 8, 9, 2, 3}));
    EXPECT_EQ(row.cursor(), 3);
    EXPECT_TRUE(gradient.getSlot(1)->isKeyIndex);

    row.press(0, false, false);
    row.press(1, true, false);
    // Shapes 0 and 1 are selected, so the slots holding 1 and 8 go.
    ASSERT_TRUE(row.removeSlots());
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{9, 2, 3}));

    // With true, the three slots left give way to the four new ones, and the cursor ends at 4,
    // behind the last slot.
    row.insertColors({16, 17, 18, 19}, true);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{16, 17, 18, 19}));
    EXPECT_EQ(row.cursor(), 4);
    EXPECT_TRUE(GradientRules::cyclingAllowed(gradient));
}

// A new row has no cursor until something is pressed. Both edits then answer false and leave the
// gradient alone.
TEST(GradientSlotRow, NoCursorNoEdits)
{
    const auto owned = KeyGradient({1});
    TGradient& gradient = *owned;
    TGradientSlotRow row(gradient);
    EXPECT_FALSE(row.addAutoSlot());
    EXPECT_FALSE(row.removeSlots());
    EXPECT_EQ(gradient.getLength(), 1);
}

TEST(GradientSlotRow, ShapeWidthsAndRules)
{
    // The width is shared out and rounded down, with an upper limit: 587 / 31 gives 18, while 587
    // / 11 would give 53 and is held to 24.
    EXPECT_EQ(TGradientSlotRow::shapeWidth(587, 31), 18); // 30 slots and the placeholder
    EXPECT_EQ(TGradientSlotRow::shapeWidth(587, 11), 24);
    // 1, 5, 2 is not a run of neighbouring indexes, unlike the 16 to 19 accepted for cycling
    // above.
    EXPECT_FALSE(GradientRules::cyclingAllowed(*KeyGradient({1, 5, 2})));
    EXPECT_FALSE(GradientRules::multiShadeAllowed(*KeyGradient({1, 2, 1})));
    EXPECT_TRUE(GradientRules::multiShadeAllowed(*KeyGradient({1, 2, 3})));
}
