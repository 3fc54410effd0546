/*
 * Compares the filled rows and outline dots of an oval calculator with values worked out for small
 * sizes, then checks general properties over a sweep of sizes. The Oval helper sets the size, runs
 * calculateScanlines and returns the calculator by value. The tests read rows, areas and dots from
 * that result without calling calculateDots, so the one call has to supply them all.
 */
#include "model/image/oval_calculator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace {

TOvalCalculator Oval(int32_t width, int32_t height)
{
    TOvalCalculator oval;
    oval.setSize(width, height);
    oval.calculateScanlines();
    return oval;
}

TEST(OvalCalculator, SmallAndDegenerateSizes)
{
    const TOvalCalculator dot = Oval(1, 1);
    EXPECT_EQ(dot.dotCount(), 1);
    EXPECT_EQ(dot.getDot(0), (TPoint{0, 0}));
    EXPECT_EQ(dot.scanlineAreas(), (TScanlineAreaArray{{0, 1}}));

    // Two pixels thick: a line of the full length.
    EXPECT_EQ(Oval(2, 4).scanlineAreas(), (TScanlineAreaArray(4, TScanlineArea{0, 2})));
    EXPECT_EQ(Oval(5, 2).scanlineAreas(), (TScanlineAreaArray(2, TScanlineArea{0, 5})));

    const TOvalCalculator none = Oval(0, 7);
    EXPECT_EQ(none.dotCount(), 0);
    EXPECT_TRUE(none.scanlineAreas().empty());
    EXPECT_TRUE(none.contentArea().isEmpty());

    // An index on either side of the valid range 0 .. dotCount() - 1 yields UndefinedPoint.
    EXPECT_EQ(dot.getDot(-1), UndefinedPoint);
    EXPECT_EQ(dot.getDot(1), UndefinedPoint);
}

TEST(OvalCalculator, OddSizesGiveAClosedRingWithTheAxisDotsOnce)
{
    const TOvalCalculator oval = Oval(5, 5);
    std::set<std::pair<int32_t, int32_t>> distinct;
    for (int32_t i = 0; i < oval.dotCount(); ++i)
        distinct.insert({oval.getDot(i).x, oval.getDot(i).y});
    EXPECT_EQ(static_cast<int32_t>(distinct.size()), oval.dotCount());
    // The rows checked below confirm the 12: three dots on the top row, three on the bottom row,
    // and two ends on each of the three rows between.
    EXPECT_EQ(oval.dotCount(), 4 * 4 - 4) << "a quarter of four offsets, the axis dots once";
    // Starts at the right end of the middle row and runs over the top first.
    EXPECT_EQ(oval.getDot(0), (TPoint{4, 2}));
    EXPECT_LT(oval.getDot(1).y, 2);
    EXPECT_EQ(oval.scanlineAreas(), (TScanlineAreaArray{{1, 3}, {0, 5}, {0, 5}, {0, 5}, {1, 3}}));
    EXPECT_EQ(oval.contentArea(), TRectangle::fromValues(0, 0, 5, 5));
    EXPECT_EQ(oval.overallArea(), TRectangle::fromValues(0, 0, 5, 5));
}

TEST(OvalCalculator, EvenSizesAreCentredBetweenPixels)
{
    EXPECT_EQ(Oval(4, 4).scanlineAreas(), (TScanlineAreaArray{{1, 2}, {0, 4}, {0, 4}, {1, 2}}));
    EXPECT_EQ(Oval(4, 3).scanlineAreas(), (TScanlineAreaArray{{1, 2}, {0, 4}, {1, 2}}));
}

// Every size: the outline is a closed 8-connected ring of dots, the
// filled rows cover the box exactly and are mirror-symmetric on both axes.
TEST(OvalCalculator, EverySizeGivesASymmetricClosedOvalFillingItsBox)
{
    for (int32_t w = 1; w <= 40; ++w) {
        // Heights run 1 to 12 one by one, then 19, 26, 33 and 40, which keeps the sweep short
        // while still mixing odd and even sizes.
        for (int32_t h = 1; h <= 40; h += (h < 12 ? 1 : 7)) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            const TOvalCalculator oval = Oval(w, h);
            const TScanlineAreaArray& rows = oval.scanlineAreas();
            // Has to stop the test on a mismatch, because the loop below indexes rows up to h - 1.
            ASSERT_EQ(static_cast<int32_t>(rows.size()), h);
            EXPECT_EQ(oval.overallArea(), TRectangle::fromValues(0, 0, w, h));
            for (int32_t y = 0; y < h; ++y) {
                const TScanlineArea& row = rows[static_cast<size_t>(y)];
                ASSERT_GE(row.offset, 0);
                ASSERT_LE(row.offset + row.width, w);
                // Left margin equals right margin: in a 4 wide box the row {1, 2} leaves 1 and 4 -
                // 3 = 1.
                EXPECT_EQ(row.offset, w - (row.offset + row.width)) << "row " << y;
                EXPECT_EQ(row, rows[static_cast<size_t>(h - 1 - y)]) << "row " << y;
            }
            for (int32_t i = 0; i < oval.dotCount(); ++i) {
                const TPoint a = oval.getDot(i);
                // The modulo pairs the last dot with the first, so the closing step is checked
                // too.
                const TPoint b = oval.getDot((i + 1) % oval.dotCount());
                EXPECT_LE(std::abs(a.x - b.x), 1) << "dot " << i;
                EXPECT_LE(std::abs(a.y - b.y), 1) << "dot " << i;
            }
        }
    }
}

} // namespace
