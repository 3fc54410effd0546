/*
 * Runs four-point curves through process() and checks which dots reach the callback, in which
 * order and with which index. HandOut() records them as pairs, so a whole path can be compared at
 * once. The cases cover a curve shrunk to a point, the shape of a bent path and the thinning of
 * dots by the dotting settings.
 */
#include "tools/framework/brush_curve.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using THandedOut = std::vector<std::pair<TPoint, int32_t>>;

THandedOut HandOut(TFourPointCurve& curve)
{
    THandedOut dots;
    curve.process([&](int32_t x, int32_t y, TFourPointCurve&, int32_t index) { dots.push_back({{x, y}, index}); });
    return dots;
}

TEST(FourPointCurve, EqualControlPointsGiveTheFirstPointAlone)
{
    TFourPointCurve curve({7, 3}, {7, 3});
    EXPECT_EQ(HandOut(curve), (THandedOut{{{7, 3}, 0}}));
}

TEST(FourPointCurve, PathIsConnectedWithoutCornersAndStopsShortOfTheLastParameter)
{
    TFourPointCurve curve({0, 0}, {30, 0});
    curve.setControlPoint(1, {10, 25});
    // Valid indexes are 0 to 3, so this call must change nothing; the area checked at the end
    // would otherwise reach (100, 100).
    curve.setControlPoint(4, {100, 100});
    EXPECT_EQ(curve.controlPoint(1), (TPoint{10, 25}));
    const THandedOut dots = HandOut(curve);
    ASSERT_GT(dots.size(), 30u);
    EXPECT_EQ(dots.front().first, (TPoint{0, 0}));
    for (size_t i = 1; i < dots.size(); ++i) {
        const TPoint a = dots[i - 1].first;
        const TPoint b = dots[i].first;
        EXPECT_LE(std::abs(a.x - b.x), 1) << i;
        EXPECT_LE(std::abs(a.y - b.y), 1) << i;
        EXPECT_NE(a, b) << i;
        if (i >= 2) {
            // No L-shaped corner: the pixel two back never touches by a side.
            const TPoint c = dots[i - 2].first;
            EXPECT_FALSE(std::abs(c.x - b.x) + std::abs(c.y - b.y) == 1) << i;
        }
    }
    EXPECT_EQ(curve.getArea(), TRectangle::fromDots(0, 0, 30, 25));
}

TEST(FourPointCurve, DottingChoosesTheHandedOutDots)
{
    // A straight path of 9 dots from (0, 0) to (8, 0).
    struct TCase
    {
        TDottingSettings dotting;
        THandedOut expected;
    };
    // Five of nine dots lie 8 / 4 = 2 apart, both ends included. With DNDots the index counts the
    // dots handed out, while with DNthPixel it is the position on the path: 0, 3, 6.
    const std::vector<TCase> cases = {
        {{5, DNDots}, {{{0, 0}, 0}, {{2, 0}, 1}, {{4, 0}, 2}, {{6, 0}, 3}, {{8, 0}, 4}}},
        // A single dot has no spacing to divide by.
        {{1, DNDots}, {{{0, 0}, 0}}},
        {{0, DNDots}, {}},
        {{3, DNthPixel}, {{{0, 0}, 0}, {{3, 0}, 3}, {{6, 0}, 6}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dotting.mode << " " << c.dotting.n);
        TFourPointCurve curve({0, 0}, {8, 0});
        curve.dottingSettings = c.dotting;
        EXPECT_EQ(HandOut(curve), c.expected);
        // Dotting thins out only what is handed out; the path keeps its nine dots.
        EXPECT_EQ(curve.dotCount(), 9);
    }
}

} // namespace
