/*
 * Verifies which points a symmetry produces, in which order, and around which centre. Make
 * configures a symmetry, calculatePoints fills its result list from a reference point, and
 * getPoint reads the list, with the reference itself at index 0. The calculation uses a snapped
 * version of the centre, while the stored centre keeps the value it was given. The later tests
 * cover setting limits, the independence of copies, and lines mirrored through a symmetry.
 */
#include "model/image/symmetry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/image/line.h"

namespace {

// Coarser than the 1e-10 by which snapping moves a centre below a whole or half number, so the
// snapping test uses 1e-12 instead.
constexpr double Near = 1e-9;

TSymmetry Make(TSymmetryType type, TFloatPoint center, int32_t dots = 6)
{
    TSymmetry symmetry;
    symmetry.setEnabled(true);
    symmetry.setSymmetryType(type);
    symmetry.setCenter(center);
    symmetry.setNumDots(dots);
    return symmetry;
}

void ExpectPoint(const TFloatPoint& actual, double x, double y)
{
    EXPECT_NEAR(actual.Fx, x, Near);
    EXPECT_NEAR(actual.Fy, y, Near);
}

TEST(SymmetryTest, CentreSnapsJustBelowABorderOrAMiddle)
{
    struct Case { double value; double snapped; };
    // The positive values bracket the switch points: the fraction .1 still goes to the lower
    // border, .21 and .79 go to the middle, and .81 goes to the next border.
    const Case cases[] = {
        {10.1, 9.9999999999}, {10.0, 9.9999999999}, {10.5, 10.4999999999}, {10.21, 10.4999999999},
        {10.79, 10.4999999999}, {10.81, 10.9999999999}, {-3.1, -3.0000000001}, {-3.5, -2.5000000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(TSymmetry::snapCenter({c.value, c.value}).Fx, c.snapped, 1e-12);
    }
}

TEST(SymmetryTest, MirrorsGiveTheirPointsInOrder)
{
    // Centre (10.1, 10.5) snaps to (9.9999999999, 10.4999999999).
    const double cx = 9.9999999999;
    const double cy = 10.4999999999;
    TSymmetry x = Make(stXMirror, {10.1, 10.5});
    x.calculatePoints(TPoint{12, 3});
    ASSERT_EQ(x.getResultPointCount(), 2);
    ExpectPoint(x.getPoint(0), 12, 3);
    ExpectPoint(x.getPoint(1), 2 * cx - 12, 3);
    // The mirrored x is 19.9999999998 - 12 = 7.9999999998, which becomes pixel 7. A centre of
    // exactly 10 would give 8, one pixel too far right: pixel 12 covers 12 .. 13, and its mirror
    // image covers 7 .. 8.
    EXPECT_EQ(x.getPoint(1).intPoint(false), (TPoint{7, 3}));

    TSymmetry y = Make(stYMirror, {10.1, 10.5});
    y.calculatePoints(TFloatPoint{12, 3});
    ASSERT_EQ(y.getResultPointCount(), 2);
    ExpectPoint(y.getPoint(1), 12, 2 * cy - 3);

    TSymmetry xy = Make(stXYMirror, {10.1, 10.5});
    xy.calculatePoints(TFloatPoint{12, 3});
    ASSERT_EQ(xy.getResultPointCount(), 4);
    // The order is fixed: the reference, its x mirror, its y mirror, then both combined.
    ExpectPoint(xy.getPoint(1), 2 * cx - 12, 3);
    ExpectPoint(xy.getPoint(2), 12, 2 * cy - 3);
    ExpectPoint(xy.getPoint(3), 2 * cx - 12, 2 * cy - 3);
}

TEST(SymmetryTest, MultiDotTypesRotateCounterClockwiseOnScreen)
{
    const TFloatPoint center{20.5, 20.5};
    // Expected positions are built from the snapped centre, since the rotation runs around that
    // one.
    const TFloatPoint c = TSymmetry::snapCenter(center);
    TSymmetry cyclic = Make(stMultiDotCyclic, center, 4);
    cyclic.calculatePoints(TFloatPoint{c.Fx + 10, c.Fy});
    ASSERT_EQ(cyclic.getResultPointCount(), 4);
    // Four dots are 90 degrees apart, and y grows downwards, so the first turn from the right
    // leads to the top, y - 10.
    ExpectPoint(cyclic.getPoint(1), c.Fx, c.Fy - 10);
    ExpectPoint(cyclic.getPoint(2), c.Fx - 10, c.Fy);
    ExpectPoint(cyclic.getPoint(3), c.Fx, c.Fy + 10);

    // One dot mirrored: the reference and its mirror across the vertical line.
    TSymmetry mirror = Make(stMultiDotMirror, center, 1);
    mirror.calculatePoints(TFloatPoint{c.Fx + 3, c.Fy - 4});
    ASSERT_EQ(mirror.getResultPointCount(), 2);
    ExpectPoint(mirror.getPoint(1), c.Fx - 3, c.Fy - 4);

    // n rotations, then n mirror images; every point keeps the radius.
    TSymmetry six = Make(stMultiDotMirror, center, 6);
    six.calculatePoints(TFloatPoint{c.Fx + 7, c.Fy + 2});
    ASSERT_EQ(six.getResultPointCount(), six.getTargetResultPointCount());
    EXPECT_EQ(six.getResultPointCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_NEAR(c.getDistance(six.getPoint(i)), std::hypot(7.0, 2.0), 1e-9) << i;
    // Index 6 is the first mirror image, that of the reference: x offset 7 becomes -7 and y offset
    // 2 stays.
    ExpectPoint(six.getPoint(6), c.Fx - 7, c.Fy + 2);
}

TEST(SymmetryTest, SettingsLimitsCopiesAndOutOfRangeIndexes)
{
    TSymmetry symmetry = Make(stMultiDotCyclic, {5.3, 5.3});
    // Counts below one are raised to 1; the comma expression sets the value and then reads back
    // what was kept.
    for (int32_t dots : {0, -4})
        EXPECT_EQ((symmetry.setNumDots(dots), symmetry.numDots()), 1);
    symmetry.setNumDots(1'000'000'000);
    EXPECT_EQ(symmetry.numDots(), TSymmetry::MaxDots);

    struct Count { TSymmetryType type; int32_t dots; int32_t expected; };
    // The plain mirrors ignore the dot count of 5 and give 2, 2 and 4 points; the rotating types
    // give 2 * 5 with mirroring and 5 without.
    for (const Count c : {Count{stXMirror, 5, 2}, Count{stYMirror, 5, 2}, Count{stXYMirror, 5, 4},
                          Count{stMultiDotMirror, 5, 10}, Count{stMultiDotCyclic, 5, 5}})
        EXPECT_EQ(Make(c.type, {}, c.dots).getTargetResultPointCount(), c.expected);

    symmetry.setNumDots(3);
    symmetry.calculatePoints(TPoint{9, 9});
    // Beyond the list: the centre as stored, not snapped.
    ExpectPoint(symmetry.getPoint(3), 5.3, 5.3);
    ExpectPoint(symmetry.getPoint(-1), 5.3, 5.3);

    // A copy carries the settings and computes on its own.
    const std::unique_ptr<TSymmetry> copy = symmetry.clone();
    EXPECT_TRUE(copy->enabled());
    EXPECT_EQ(copy->numDots(), 3);
    EXPECT_EQ(copy->symmetryType(), stMultiDotCyclic);
    // The source holds three results at this point, but the clone starts with none.
    EXPECT_EQ(copy->getResultPointCount(), 0);
    TMultiSymmetry many(symmetry, 3);
    ASSERT_EQ(many.count(), 3);
    many.entry(0)->calculatePoints(TPoint{1, 1});
    // Calculating in entry 0 leaves entry 1 empty, so the entries share no results.
    EXPECT_EQ(many.entry(1)->getResultPointCount(), 0);
    EXPECT_EQ(many.entry(3), nullptr);
    TSymmetryPair pair(symmetry);
    pair.symmetry1().setNumDots(8);
    // The pair holds two separate copies: the 8 set on the first does not reach the second.
    EXPECT_EQ(pair.symmetry2().numDots(), 3);
}

TEST(SymmetryTest, LinesMirrorThroughTheSymmetry)
{
    TSymmetry symmetry = Make(stXMirror, {10, 0});
    TLine line(TPoint{2, 1}, TPoint{5, 4});
    // Disabling a copy leaves the original enabled for the mirrored case below.
    TSymmetry disabled(symmetry);
    disabled.setEnabled(false);
    EXPECT_EQ(line.getSymmetricLines(disabled).size(), 1u);
    TLineList lines = line.getSymmetricLines(symmetry);
    ASSERT_EQ(lines.size(), 2u);
    // The centre 10 snaps to 9.9999999999: x 2 mirrors to 17.9999999998, floored 17.
    EXPECT_EQ(lines[1]->firstDot(), (TPoint{17, 1}));
    // 19.9999999998 - 5 = 14.9999999998, floored 14; y is untouched by an x mirror.
    EXPECT_EQ(lines[1]->lastDot(), (TPoint{14, 4}));
}

} // namespace
