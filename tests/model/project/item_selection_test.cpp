/*
 * Checks a list selection that keeps one flag for each item plus one focused index, -1 for none,
 * and reports changes through two callbacks. Make sets the states and the focus before a Recorder
 * is attached, so the recorder sees only what the test does afterwards. Expectations compare whole
 * state arrays and exact call lists, which makes the order of the callbacks part of the contract.
 * Recorded calls pile up until a test clears them.
 */
#include "model/project/item_selection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/item_movement.h"

namespace {

using Calls = std::vector<std::pair<int32_t, bool>>;

TBoolArray States(const TItemSelection& selection) { return selection.getSelections(); }

TItemSelection Make(const TBoolArray& states, int32_t focused = -1)
{
    // The size must be right from the start, because setSelections never grows the list.
    TItemSelection selection(static_cast<int32_t>(states.size()));
    selection.setSelections(states);
    selection.setFocused(focused);
    return selection;
}

// Records the callbacks of a selection.
struct Recorder
{
    Calls selections;
    Calls focus;

    void attach(TItemSelection& selection)
    {
        // The handlers hold this pointer, so the recorder must stay in place while the selection
        // can still call them.
        selection.setOnItemSelection([this](int32_t index, bool value) { selections.emplace_back(index, value); });
        selection.setOnItemFocusChanged([this](int32_t index, bool focused) { focus.emplace_back(index, focused); });
    }
};

TEST(ItemSelectionTest, NewSelectionHasOneItemAndNoFocus)
{
    TItemSelection selection;
    EXPECT_EQ(selection.getSize(), 1);
    EXPECT_FALSE(selection.hasFocused());
    EXPECT_TRUE(selection.isEmpty());
    // A resize below one item is ignored; only remove can empty the list.
    selection.resize(0);
    selection.resize(-3);
    EXPECT_EQ(selection.getSize(), 1);

    const TItemSelection full = TItemSelection::createFullSelection(4);
    EXPECT_EQ(full.getNumSelected(), 4);
    EXPECT_TRUE(full.isRange());
}

TEST(ItemSelectionTest, ResizeKeepsStatesAndPullsTheFocusIn)
{
    TItemSelection selection = Make({true, false, true, true}, 3);
    Recorder recorder;
    recorder.attach(selection);
    selection.resize(2);
    EXPECT_EQ(States(selection), (TBoolArray{true, false}));
    EXPECT_EQ(selection.focused(), 1);
    // Focus 3 lies outside two items and moves to the last one, reported as a loss followed by a
    // gain. The selected items that were cut off are not reported.
    EXPECT_EQ(recorder.focus, (Calls{{3, false}, {1, true}}));
    EXPECT_TRUE(recorder.selections.empty());
    selection.resize(4);
    // New items start unselected; the old states of items 2 and 3 do not come back.
    EXPECT_EQ(States(selection), (TBoolArray{true, false, false, false}));
}

// One click: the states and the focus before it, the keys held, the item hit and the states
// expected afterwards.
struct ClickCase
{
    const char* name;
    TBoolArray before;
    int32_t focused;
    // Decides whether a plain click on an item that is already selected drops the others.
    bool autoClear;
    TShiftState shift;
    int32_t index;
    TBoolArray after;
};

TEST(ItemSelectionTest, ClicksFollowTheModifierRules)
{
    // Shift selects from the focus to the clicked item in either direction: focus 3 and a click on
    // 1 give 1 to 3. Without ctrl the items outside that span are cleared. The right button takes
    // precedence over ctrl, so it selects the item instead of toggling it.
    const ClickCase cases[] = {
        {"shift without focus selects from 0", {false, false, false, false, false, false, false}, -1, false,
         {ssShift}, 5, {true, true, true, true, true, true, false}},
        {"shift replaces", {true, false, false, false, false, true}, 2, false, {ssShift}, 4,
         {false, false, true, true, true, false}},
        {"shift backwards", {false, false, false, false, false}, 3, false, {ssShift}, 1,
         {false, true, true, true, false}},
        {"ctrl+shift extends", {true, false, false, false, false, false}, 2, false, {ssShift, ssCtrl}, 4,
         {true, false, true, true, true, false}},
        {"ctrl toggles on", {true, false, false}, 0, false, {ssCtrl}, 2, {true, false, true}},
        {"ctrl toggles off", {true, false, true}, 0, false, {ssCtrl}, 2, {true, false, false}},
        {"right on selected keeps", {true, true, true}, 0, false, {ssRight}, 1, {true, true, true}},
        {"right on unselected selects only it", {true, true, false}, 0, false, {ssRight, ssCtrl}, 2,
         {false, false, true}},
        {"plain on selected keeps others", {true, true, false}, 0, false, {}, 1, {true, true, false}},
        {"plain on selected with autoClear", {true, true, false}, 0, true, {}, 1, {false, true, false}},
        {"plain on unselected", {true, true, false}, 0, false, {ssLeft}, 2, {false, false, true}},
    };
    for (const ClickCase& c : cases) {
        TItemSelection selection = Make(c.before, c.focused);
        selection.setAutoClear(c.autoClear);
        selection.processSelectAction(c.shift, c.index);
        EXPECT_EQ(States(selection), c.after) << c.name;
        // The focus moves to the clicked item even when ctrl has just switched that item off.
        EXPECT_EQ(selection.focused(), c.index) << c.name;
    }
}

TEST(ItemSelectionTest, CallbacksFireOnlyForRealChangesThroughSelect)
{
    TItemSelection selection(4);
    Recorder recorder;
    recorder.attach(selection);

    // These calls write the states in bulk and stay silent even though the states do change.
    selection.selectAll();
    selection.invert();
    selection.invert();
    selection.setSelections({false, true, true, false});
    EXPECT_TRUE(recorder.selections.empty());

    selection.select(1, true); // unchanged
    selection.select(-1, true);
    selection.select(4, true);
    EXPECT_TRUE(recorder.selections.empty());

    // clear, unlike the bulk calls above, reports each item it switches off, here the two that
    // were on.
    selection.clear();
    EXPECT_EQ(recorder.selections, (Calls{{1, false}, {2, false}}));
    recorder.selections.clear();

    // The range form walks only inside the list, whatever the bounds.
    selection.select(3, -7, true);
    EXPECT_EQ(recorder.selections, (Calls{{0, true}, {1, true}, {2, true}, {3, true}}));
    recorder.selections.clear();
    // The end is the largest int32_t, so the bounds have to be cut to the list before walking;
    // stepping past that value would overflow.
    selection.select(2, 2147483647, false);
    EXPECT_EQ(recorder.selections, (Calls{{2, false}, {3, false}}));

    // Setting the same focus again reports the loss and the gain again.
    selection.setFocused(2);
    selection.setFocused(2);
    // Dropping the focus reports a loss only, as no item gains it.
    selection.setFocused(-1);
    EXPECT_EQ(recorder.focus, (Calls{{2, true}, {2, false}, {2, true}, {2, false}}));
}

TEST(ItemSelectionTest, QueriesOverStates)
{
    TItemSelection selection = Make({false, true, true, false, true}, 3);
    EXPECT_EQ(selection.getSelectionIndexes(false), (TIntegerArray{1, 2, 4}));
    EXPECT_EQ(selection.getFirstSelected(), 1);
    EXPECT_EQ(selection.getLastSelected(), 4);
    EXPECT_EQ(selection.getNumSelected(), 3);
    // Items 1, 2 and 4 leave a gap at 3; once 4 is off, 1 and 2 form an unbroken run.
    EXPECT_FALSE(selection.isRange());
    selection.select(4, false);
    EXPECT_TRUE(selection.isRange());
    EXPECT_FALSE(selection.isSelected(5));
    EXPECT_FALSE(selection.isSelected(-1));

    selection.clear();
    EXPECT_FALSE(selection.isRange());
    EXPECT_EQ(selection.getFirstSelected(), -1);
    EXPECT_EQ(selection.getLastSelected(), -1);
    // With true, the focused item stands in when nothing is selected.
    EXPECT_EQ(selection.getSelectionIndexes(true), (TIntegerArray{3}));
    EXPECT_TRUE(selection.getSelectionIndexes(false).empty());

    // setSelections copies only what fits.
    selection.setSelections({true, true, true, true, true, true, true});
    EXPECT_EQ(selection.getSize(), 5);
    // A shorter array changes only the items it covers, here item 0.
    selection.setSelections({false});
    EXPECT_EQ(States(selection), (TBoolArray{false, true, true, true, true}));
}

TEST(ItemSelectionTest, InsertAndRemoveKeepStepWithTheList)
{
    TItemSelection inserted = Make({true, true}, 1);
    Recorder recorder;
    recorder.attach(inserted);
    // The new item comes in unselected at 1, and the old item 1 moves to 2 with its state and the
    // focus.
    inserted.insert(1);
    EXPECT_EQ(States(inserted), (TBoolArray{true, false, true}));
    EXPECT_EQ(inserted.focused(), 2);
    EXPECT_EQ(recorder.selections, (Calls{{2, true}}));

    inserted.insert(99); // appends
    EXPECT_EQ(States(inserted), (TBoolArray{true, false, true, false}));
    EXPECT_EQ(inserted.focused(), 2);
    inserted.insert(-4); // at the front
    EXPECT_EQ(States(inserted), (TBoolArray{false, true, false, true, false}));
    EXPECT_EQ(inserted.focused(), 3);

    TItemSelection removed = Make({false, false, true}, 2);
    // Removing an item in front of the focus moves the focus down by one, so it stays on the same
    // item.
    removed.remove(1);
    EXPECT_EQ(States(removed), (TBoolArray{false, true}));
    EXPECT_EQ(removed.focused(), 1);
    removed.remove(1); // the focused item: the previous one takes the focus
    EXPECT_EQ(States(removed), (TBoolArray{false}));
    EXPECT_EQ(removed.focused(), 0);
    removed.remove(5);
    removed.remove(-1);
    EXPECT_EQ(removed.getSize(), 1);
    removed.remove(0); // item 0 focused: no focus left
    EXPECT_EQ(removed.getSize(), 0);
    EXPECT_FALSE(removed.hasFocused());
}

TEST(ItemSelectionTest, ExchangeMoveAndMovementReplay)
{
    TItemSelection selection = Make({true, false, false, true, true});
    Recorder recorder;
    recorder.attach(selection);
    selection.exchange(0, 2);
    EXPECT_EQ(States(selection), (TBoolArray{false, false, true, true, true}));
    // The two states differ, so both ends change and both are reported.
    EXPECT_EQ(recorder.selections, (Calls{{0, false}, {2, true}}));
    selection.exchange(0, 9); // outside: nothing
    EXPECT_EQ(States(selection), (TBoolArray{false, false, true, true, true}));

    // The selected items are treated as a block, and the index says where it starts: three items
    // at 2 to 4 become 0 to 2.
    selection.move(0);
    EXPECT_EQ(States(selection), (TBoolArray{true, true, true, false, false}));
    selection.move(3); // the block runs past the end: what fits is selected
    EXPECT_EQ(States(selection), (TBoolArray{false, false, false, true, true}));

    TItemSelection moved = Make({true, false, false, false});
    recorder.selections.clear();
    TItemMovement movement;
    movement.addMovement(0, 3);
    // A callback here fails the test at once, whichever item it names.
    moved.setOnItemSelection([&](int32_t, bool) { ADD_FAILURE() << "applyMovement fires no callback"; });
    moved.applyMovement(movement, false);
    EXPECT_EQ(States(moved), (TBoolArray{false, false, false, true}));
    // With true the movement is replayed backwards, from 3 to 0.
    moved.applyMovement(movement, true);
    EXPECT_EQ(States(moved), (TBoolArray{true, false, false, false}));
}

TEST(ItemSelectionTest, AssignTakesStatesAndFocusSilently)
{
    TItemSelection source = Make({false, true, true}, 2);
    TItemSelection target;
    Recorder recorder;
    recorder.attach(target);
    // The target starts with one item, so it has to take over the size as well as the states.
    target.assign(source);
    EXPECT_EQ(States(target), States(source));
    EXPECT_EQ(target.focused(), 2);
    EXPECT_TRUE(recorder.focus.empty());
    EXPECT_TRUE(recorder.selections.empty());
}

} // namespace
