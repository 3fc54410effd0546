/*
 * Checks a recorder of index moves that can replay them on lists and arrays. Moves enter one by
 * one or are worked out by prepare from item indexes and a destination; apply then runs them in
 * order, and applyReverse undoes them from last to first with source and destination swapped. Each
 * move takes one element out and inserts it at the destination index of the shortened sequence, so
 * later moves see the positions left by earlier ones. One recording can therefore be replayed on
 * several parallel sequences.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "base/item_movement.h"

namespace {

using Moves = std::vector<TMoveOperation>;

struct Item
{
    std::string name;
};

// Joins the names in list order, so a whole arrangement can be compared as one string such as
// "CABD".
std::string Names(const std::vector<std::unique_ptr<Item>>& list)
{
    std::string result;
    for (const auto& item : list)
        result += item->name;
    return result;
}

// Makes one item per character. The list holds unique_ptr, so apply has to move elements rather
// than copy them.
std::vector<std::unique_ptr<Item>> MakeItems(const std::string& names)
{
    std::vector<std::unique_ptr<Item>> list;
    for (char c : names)
        list.push_back(std::make_unique<Item>(Item{std::string(1, c)}));
    return list;
}

} // namespace

TEST(ItemMovement, CreateIsEmptyAndAddMovementAppends)
{
    TItemMovement movement;
    EXPECT_TRUE(movement.isEmpty());
    EXPECT_EQ(movement.getCount(), 0);
    movement.addMovement(3, 1);
    movement.addMovement(0, 2);
    // The pairs are kept in the order they were added, which matters because replaying is
    // order-dependent.
    EXPECT_EQ(movement.getMovements(), (Moves{{3, 1}, {0, 2}}));
    EXPECT_EQ(movement.getCount(), 2);
}

TEST(ItemMovement, PrepareTowardsTheFront)
{
    TItemMovement movement;
    movement.prepare(TIntegerArray{4, 5}, 1, false);
    // Moving towards the front, the destination rises by one per item so that F lands behind E.
    // Taking E from 4 to 1 leaves F at 5, so the sources need no correction.
    EXPECT_EQ(movement.getMovements(), (Moves{{4, 1}, {5, 2}}));

    std::vector<QString> list{"A", "B", "C", "D", "E", "F"};
    movement.apply(list);
    EXPECT_EQ(list, (std::vector<QString>{"A", "E", "F", "B", "C", "D"}));
    // Undoing starts with the last move: F goes from 2 back to 5, then E from 1 back to 4. In the
    // other order the indexes would no longer match.
    movement.applyReverse(list);
    EXPECT_EQ(list, (std::vector<QString>{"A", "B", "C", "D", "E", "F"}));
}

TEST(ItemMovement, PrepareTowardsTheBack)
{
    TItemMovement movement;
    movement.prepare(TIntegerArray{1, 2}, 5, false);
    // Moving towards the back, each removal shifts the later items down by one, so C, first at 2,
    // is at 1 when its turn comes. The destination stays 5: B lands there first and is pushed to 4
    // by C.
    EXPECT_EQ(movement.getMovements(), (Moves{{1, 5}, {1, 5}}));

    std::vector<QString> list{"A", "B", "C", "D", "E", "F"};
    movement.apply(list);
    // The items keep their order and the last one lands at the destination.
    EXPECT_EQ(list, (std::vector<QString>{"A", "D", "E", "F", "B", "C"}));
    movement.applyReverse(list);
    EXPECT_EQ(list, (std::vector<QString>{"A", "B", "C", "D", "E", "F"}));
}

TEST(ItemMovement, PrepareReplacesEarlierMoves)
{
    TItemMovement movement;
    // addMovement takes a move of an index onto itself as it is; prepare then discards it.
    movement.addMovement(9, 9);
    movement.prepare(TIntegerArray{0}, 2, false);
    EXPECT_EQ(movement.getMovements(), (Moves{{0, 2}}));
}

TEST(ItemMovement, PrepareWithEmptyItemsRecordsNothing)
{
    TItemMovement movement;
    movement.addMovement(1, 2);
    // The earlier move is dropped even though there is nothing to record in its place.
    movement.prepare(TIntegerArray{}, 3, true);
    EXPECT_TRUE(movement.isEmpty());
}

TEST(ItemMovement, PrepareSkipsMovementToSelfByTheDestinationArgument)
{
    TItemMovement movement;
    movement.prepare(TIntegerArray{3, 4}, 3, true);
    // Item 3 equals the destination argument and is skipped. Item 4 is compared with that same 3,
    // not with its own raised destination 4, so the self-move (4, 4) is still recorded.
    EXPECT_EQ(movement.getMovements(), (Moves{{4, 4}}));
    // Without skipping, the first item is recorded onto itself as well.
    movement.prepare(TIntegerArray{3, 4}, 3, false);
    EXPECT_EQ(movement.getMovements(), (Moves{{3, 3}, {4, 4}}));
}

TEST(ItemMovement, PrepareScatteredItems)
{
    TItemMovement movement;
    movement.prepare(TIntegerArray{1, 3, 5}, 0, false);
    // Each removal and insertion happens in front of the items still to come, so their source
    // indexes stay as given: B A C D E F, then B D A C E F, then B D F A C E.
    EXPECT_EQ(movement.getMovements(), (Moves{{1, 0}, {3, 1}, {5, 2}}));
    std::vector<QString> list{"A", "B", "C", "D", "E", "F"};
    movement.apply(list);
    EXPECT_EQ(list, (std::vector<QString>{"B", "D", "F", "A", "C", "E"}));
    movement.applyReverse(list);
    EXPECT_EQ(list, (std::vector<QString>{"A", "B", "C", "D", "E", "F"}));

    // The moves that give this result are (0, 4) and (1, 4): A B C D E F becomes B C D E A F,
    // where C has slipped from 2 to 1, and then B D E A C F.
    movement.prepare(TIntegerArray{0, 2}, 4, false);
    std::vector<QString> list2{"A", "B", "C", "D", "E", "F"};
    movement.apply(list2);
    EXPECT_EQ(list2, (std::vector<QString>{"B", "D", "E", "A", "C", "F"}));
    movement.applyReverse(list2);
    EXPECT_EQ(list2, (std::vector<QString>{"A", "B", "C", "D", "E", "F"}));
}

TEST(ItemMovement, ApplyOnOwnedObjectList)
{
    TItemMovement movement;
    movement.addMovement(2, 0);
    auto list = MakeItems("ABCD");
    movement.apply(list);
    EXPECT_EQ(Names(list), "CABD");
    movement.applyReverse(list);
    EXPECT_EQ(Names(list), "ABCD");
}

TEST(ItemMovement, ApplyOnQList)
{
    TItemMovement movement;
    movement.addMovement(2, 0);
    QList<QString> list{"A", "B", "C", "D"};
    movement.apply(list);
    EXPECT_EQ(list, (QList<QString>{"C", "A", "B", "D"}));
    movement.applyReverse(list);
    EXPECT_EQ(list, (QList<QString>{"A", "B", "C", "D"}));
}

TEST(ItemMovement, IndexBeyondTheEndIsLoweredForLists)
{
    TItemMovement movement;
    // With four items the source 9 is lowered to the last index 3, so D moves to the front.
    movement.addMovement(9, 0);
    auto list = MakeItems("ABCD");
    movement.apply(list);
    EXPECT_EQ(Names(list), "DABC");
    movement.applyReverse(list); // (0, 9) lowered to (0, 3)
    EXPECT_EQ(Names(list), "ABCD");

    TItemMovement toEnd;
    // The destination is lowered as well: 100 becomes 2, and the first pointer ends up last.
    toEnd.addMovement(0, 100);
    std::vector<Item*> raw;
    Item a{"a"}, b{"b"}, c{"c"};
    raw = {&a, &b, &c};
    toEnd.apply(raw);
    EXPECT_EQ(raw, (std::vector<Item*>{&b, &c, &a}));
}

TEST(ItemMovement, ListMovesThatCannotApplyChangeNothing)
{
    TItemMovement movement;
    // Lowering works only at the upper end. A negative source or destination makes the move do
    // nothing, instead of being raised to 0.
    movement.addMovement(-1, 2);
    movement.addMovement(1, -5);
    auto list = MakeItems("ABC");
    movement.apply(list);
    EXPECT_EQ(Names(list), "ABC");
    std::vector<std::unique_ptr<Item>> empty;
    // An empty list has no last index to lower to, so even a move from 0 to 0 must be skipped in
    // both directions.
    movement.addMovement(0, 0);
    movement.apply(empty);
    movement.applyReverse(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ItemMovement, ApplyOnWordArray)
{
    TItemMovement movement;
    movement.addMovement(2, 0);
    TWordArray delays{10, 20, 30, 40};
    movement.apply(delays);
    EXPECT_EQ(delays, (TWordArray{30, 10, 20, 40}));
    movement.applyReverse(delays);
    EXPECT_EQ(delays, (TWordArray{10, 20, 30, 40}));
}

TEST(ItemMovement, ArraysAreNotLowered)
{
    TItemMovement movement;
    movement.addMovement(9, 0); // outside the array: nothing happens
    TWordArray delays{10, 20, 30, 40};
    movement.apply(delays);
    EXPECT_EQ(delays, (TWordArray{10, 20, 30, 40}));
    TBoolArray flags{true, false, false, false};
    movement.apply(flags);
    EXPECT_EQ(flags, (TBoolArray{true, false, false, false}));
}

TEST(ItemMovement, ApplyOnBoolArray)
{
    TItemMovement movement;
    // Records (0, 3) twice: 1 1 0 0 0 becomes 1 0 0 1 0 and then 0 0 1 1 0.
    movement.prepare(TIntegerArray{0, 1}, 3, false);
    TBoolArray flags{true, true, false, false, false};
    movement.apply(flags);
    EXPECT_EQ(flags, (TBoolArray{false, false, true, true, false}));
    movement.applyReverse(flags);
    EXPECT_EQ(flags, (TBoolArray{true, true, false, false, false}));
}

TEST(ItemMovement, ParallelSequencesStayInStep)
{
    TItemMovement movement;
    // Records (2, 0) and (3, 1). All three sequences have five elements, so no index is out of
    // range for one and valid for another, which would put them out of step.
    movement.prepare(TIntegerArray{2, 3}, 0, false);
    auto frames = MakeItems("ABCDE");
    TWordArray delays{1, 2, 3, 4, 5};
    TBoolArray selected{false, false, true, true, false};
    movement.apply(frames);
    movement.apply(delays);
    movement.apply(selected);
    EXPECT_EQ(Names(frames), "CDABE");
    EXPECT_EQ(delays, (TWordArray{3, 4, 1, 2, 5}));
    EXPECT_EQ(selected, (TBoolArray{true, true, false, false, false}));
    movement.applyReverse(frames);
    movement.applyReverse(delays);
    movement.applyReverse(selected);
    EXPECT_EQ(Names(frames), "ABCDE");
    EXPECT_EQ(delays, (TWordArray{1, 2, 3, 4, 5}));
    EXPECT_EQ(selected, (TBoolArray{false, false, true, true, false}));
}
