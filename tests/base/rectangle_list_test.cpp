/*
 * Checks a list of rectangles that collects areas and reduces them to fewer or non-overlapping
 * ones. Rectangles enter through add, which drops empty ones and, while autoJoin is on, those
 * already covered by a stored one; tests that need covered or duplicate entries switch it off
 * first. Most results are compared entry by entry, so the order in the list counts too. For
 * optimize, the number of rectangles over each pixel is compared before and after instead, since
 * many different lists cover the same area.
 */
#include "base/rectangle_list.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

TRectangle R(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return TRectangle::fromValues(left, top, width, height);
}

// Copies the entries in list order, so a comparison also fails when only the order differs.
std::vector<TRectangle> Contents(const TRectangleList& list)
{
    std::vector<TRectangle> rectangles;
    for (int32_t i = 0; i < list.count(); ++i)
        rectangles.push_back(list.get(i));
    return rectangles;
}

// How often each pixel of a 64 x 64 field is covered.
std::vector<int> Coverage(const std::vector<TRectangle>& rectangles)
{
    std::vector<int> field(64 * 64, 0);
    for (const TRectangle& r : rectangles) {
        // The loops are limited to the field, so parts left of or above 0 or beyond 63 are ignored
        // and cannot index outside the vector. A pixel under two rectangles counts 2.
        for (int32_t y = std::max(r.top, 0); y < std::min(r.top + r.height, 64); ++y) {
            for (int32_t x = std::max(r.left, 0); x < std::min(r.left + r.width, 64); ++x)
                ++field[y * 64 + x];
        }
    }
    return field;
}

} // namespace

TEST(RectangleList, AddSkipsEmptyAndWithAutoJoinCoveredRectangles)
{
    TRectangleList list;
    EXPECT_TRUE(list.autoJoin());
    list.add(R(3, 3, 0, 5));
    EXPECT_TRUE(list.isEmpty());
    list.add(R(0, 0, 10, 10));
    list.add(R(2, 2, 2, 2));
    EXPECT_EQ(list.count(), 1);

    list.setAutoJoin(false);
    // Stored this time, although it is covered. The next one is still skipped for its negative
    // width, so the count is 2, not 3.
    list.add(R(2, 2, 2, 2));
    list.add(R(5, 5, -1, 1));
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.isCovering(R(9, 9, 1, 1)));
    // Two pixels wide from 9, it reaches x = 10, while the stored rectangle ends with pixel 9.
    EXPECT_FALSE(list.isCovering(R(9, 9, 2, 1)));
}

TEST(RectangleList, IndexedAccess)
{
    TRectangleList list;
    list.add(R(0, 0, 1, 1));
    list.add(R(5, 5, 1, 1));
    list.add(R(9, 9, 1, 1));
    EXPECT_EQ(list.get(1), R(5, 5, 1, 1));
    EXPECT_THROW(list.get(3), std::out_of_range);
    EXPECT_THROW(list.get(-1), std::out_of_range);

    list.overwrite(1, R(0, 0, 0, 0));
    EXPECT_EQ(list.get(1), EmptyRectangle) << "overwrite may store an empty rectangle";
    // Removing an index that does not exist is ignored, whereas get and pop throw out_of_range.
    list.remove(7);
    list.remove(1);
    EXPECT_EQ(Contents(list), (std::vector<TRectangle>{R(0, 0, 1, 1), R(9, 9, 1, 1)}));

    EXPECT_EQ(list.pop(), R(0, 0, 1, 1)) << "the first is taken";
    EXPECT_EQ(list.pop(), R(9, 9, 1, 1));
    EXPECT_THROW(list.pop(), std::out_of_range);
}

TEST(RectangleList, OverallAreaClipAndIncrease)
{
    TRectangleList list;
    EXPECT_EQ(list.getOverallArea(), EmptyRectangle);
    list.add(R(0, 0, 2, 2));
    list.add(R(5, 5, 1, 1));
    // The far edges are 5 + 1 = 6, and the gap between the two rectangles is included.
    EXPECT_EQ(list.getOverallArea(), R(0, 0, 6, 6));

    list.increase(1);
    // Every side moves out by 1, so left and top fall by 1 while width and height grow by 2.
    EXPECT_EQ(Contents(list), (std::vector<TRectangle>{R(-1, -1, 4, 4), R(4, 4, 3, 3)}));

    TRectangleList clipped;
    clipped.add(R(10, 10, 2, 2));
    clipped.add(R(3, 3, 4, 4));
    clipped.clip(R(0, 0, 5, 5));
    // Entries keep their index when clipped to nothing; trim is what removes empty ones.
    ASSERT_EQ(clipped.count(), 2) << "rectangles clipped to nothing stay";
    EXPECT_TRUE(clipped.get(0).isEmpty());
    EXPECT_EQ(clipped.get(1), R(3, 3, 2, 2));
}

TEST(RectangleList, AssignAppendAndClone)
{
    TRectangleList source;
    source.setAutoJoin(false);
    source.add(R(0, 0, 10, 10));
    source.add(R(1, 1, 2, 2));
    TRectangleList target;
    target.add(R(50, 50, 1, 1));
    // The old entry at 50, 50 is replaced, and the second source rectangle is dropped because it
    // is covered by the first.
    target.assign(source);
    EXPECT_EQ(Contents(target), (std::vector<TRectangle>{R(0, 0, 10, 10)})) << "the target's autoJoin applies";

    auto copy = source.clone();
    // The clone has autoJoin on although the source has it off, so it also loses the covered
    // rectangle and does not match the source's count.
    EXPECT_TRUE(copy->autoJoin());
    EXPECT_EQ(copy->count(), 1);

    target.append(TRectangleArray{R(20, 0, 1, 1), R(20, 0, 1, 1)});
    EXPECT_EQ(target.count(), 2);
    target.setAutoJoin(false);
    // Source and target are the same list here. A loop running up to the growing count would never
    // end, so the count has to be fixed beforehand.
    target.append(target);
    EXPECT_EQ(target.count(), 4) << "appending a list to itself doubles it once";
}

TEST(RectangleList, CutOutStripsReachOnePixelFurther)
{
    struct Case
    {
        TRectangle from, cut;
        std::vector<TRectangle> strips;
    };
    const std::vector<Case> cases{
        {R(0, 0, 10, 10), R(2, 0, 8, 10), {R(0, 0, 3, 10)}},
        {R(0, 0, 10, 10), R(0, 0, 10, 8), {R(0, 8, 10, 3)}},
        {R(0, 0, 10, 10), R(0, 3, 10, 7), {R(0, 0, 10, 4)}},
        {R(0, 0, 10, 10), R(0, 0, 6, 10), {R(6, 0, 5, 10)}},
        {R(0, 0, 10, 10), R(2, 2, 4, 4),
         {R(0, 0, 10, 3), R(0, 0, 3, 10), R(0, 6, 10, 5), R(6, 0, 5, 10)}},
        {R(0, 0, 10, 10), R(0, 0, 10, 10), {}},
        {R(0, 0, 10, 10), R(10, 0, 5, 5), {}},
    };
    for (const Case& c : cases) {
        TRectangleList list;
        // This rectangle covers every strip, so add would have dropped them all.
        list.add(R(-100, -100, 500, 500)); // strips bypass the autoJoin test
        list.addCutOut(c.from, c.cut);
        std::vector<TRectangle> expected{R(-100, -100, 500, 500)};
        expected.insert(expected.end(), c.strips.begin(), c.strips.end());
        EXPECT_EQ(Contents(list), expected) << c.cut.left << "," << c.cut.top << "," << c.cut.width << ","
                                            << c.cut.height;
    }
}

TEST(RectangleList, TrimRemovesEmptyAndCoveredRectangles)
{
    TRectangleList list;
    list.setAutoJoin(false);
    list.add(R(0, 0, 10, 10));
    list.add(R(1, 1, 2, 2));
    list.add(R(0, 0, 10, 10));
    list.add(R(20, 20, 2, 2));
    // add refuses empty rectangles, so one is placed by overwriting a valid entry.
    list.overwrite(3, R(20, 20, 0, 2));
    list.add(R(5, 5, 10, 10));
    list.add(R(4, 4, 12, 12));
    list.trim();
    // One of the two equal rectangles has to survive. The one at 5, 5 is covered by an entry added
    // after it, so trim has to look in both directions.
    EXPECT_EQ(Contents(list), (std::vector<TRectangle>{R(0, 0, 10, 10), R(4, 4, 12, 12)}));
}

TEST(RectangleList, JoinNeighboursMergesAlongWholeEdges)
{
    TRectangleList list;
    list.add(R(0, 0, 4, 4));
    list.add(R(4, 0, 4, 4));
    // Its width of 8 matches neither square alone. It can join only after the two squares have
    // become one of 8 by 4, so a single join per rectangle would not be enough.
    list.add(R(0, 4, 8, 2));
    list.add(R(20, 1, 4, 4)); // shifted: not a neighbour
    list.add(R(24, 0, 4, 4));
    list.joinNeighbours();
    EXPECT_EQ(Contents(list), (std::vector<TRectangle>{R(0, 0, 8, 6), R(20, 1, 4, 4), R(24, 0, 4, 4)}));
}

TEST(RectangleList, OptimizeCoversExactlyTheUnion)
{
    TRectangleList pair;
    pair.add(R(0, 0, 4, 4));
    pair.add(R(2, 2, 4, 4));
    const std::vector<int> before = Coverage(Contents(pair));
    pair.optimize();
    const std::vector<int> after = Coverage(Contents(pair));
    // Each pixel of the union must be covered exactly once: the overlap from 2 to 4 counts 2
    // before and 1 after.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] > 0 ? 1 : 0) << "pixel " << i;

    // The fixed seed gives the same number sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    // The largest position plus the largest size is 50 + 14 = 64, so nothing passes the far edge
    // of the field. Negative positions are allowed, but the part before 0 is not counted.
    std::uniform_int_distribution<int32_t> position(-5, 50);
    std::uniform_int_distribution<int32_t> size(0, 14);
    for (int round = 0; round < 40; ++round) {
        TRectangleList list;
        list.setAutoJoin(round % 2 == 0);
        // Gives 1 to 9 attempts per round; a size of 0 makes an empty rectangle, which add skips.
        for (int i = 0; i < 1 + round % 9; ++i)
            list.add(R(position(random), position(random), size(random), size(random)));
        const std::vector<int> union_ = Coverage(Contents(list));
        list.optimize();
        const std::vector<int> optimized = Coverage(Contents(list));
        for (size_t i = 0; i < union_.size(); ++i)
            ASSERT_EQ(optimized[i], union_[i] > 0 ? 1 : 0) << "round " << round << " pixel " << i;
    }

    TRectangleList empty;
    empty.optimize();
    EXPECT_TRUE(empty.isEmpty());
}

TEST(RectangleList, OptimizeJoinsRunsOfConsecutiveRows)
{
    TRectangleList list;
    list.add(R(0, 0, 4, 2));
    list.add(R(0, 2, 4, 2));
    list.add(R(8, 0, 2, 4));
    list.optimize();
    // The edge at y = 2 splits the right rectangle into two rows. The left pieces are joined over
    // both rows, while the right ones stay apart, so the result has no overlap but is not the
    // smallest possible list.
    EXPECT_EQ(Contents(list), (std::vector<TRectangle>{R(0, 0, 4, 4), R(8, 0, 2, 2), R(8, 2, 2, 2)}));
}
