/*
 * Pins the integer geometry of TRectangle, which stores left, top, width and height and treats
 * right and bottom as the last pixels inside, so right is left + width - 1. Inputs are built with
 * R and compared as whole rectangles or, through ExpectRect, field by field. Modifiers such as
 * move and clip change the object and also return the new value; several cases chain them on one
 * variable, so their lines depend on the order. A width or height of zero or less makes a
 * rectangle empty, and many cases fix how an operation treats that, because the operations differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/float_point.h"
#include "base/rectangle.h"

namespace {

// Doubles as the marker for an undefined coordinate: getRight of an empty rectangle and the
// one-point fromPoints with an undefined point both yield it.
constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t MinInt = std::numeric_limits<int32_t>::min();

// The last two arguments are a size, not a second corner: R(2, 3, 4, 5) ends at column 5 and row
// 7.
TRectangle R(int32_t l, int32_t t, int32_t w, int32_t h)
{
    return TRectangle::fromValues(l, t, w, h);
}

// Compares the fields separately, so a failure names the wrong one and the check does not depend
// on the equality operator of TRectangle.
void ExpectRect(const TRectangle& r, int32_t l, int32_t t, int32_t w, int32_t h)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Constructors
// ---------------------------------------------------------------------------------------

TEST(Rectangle, FromValuesVariants)
{
    ExpectRect(R(2, 3, 4, 5), 2, 3, 4, 5);
    ExpectRect(TRectangle::fromValues(4, 5), 0, 0, 4, 5);
    ExpectRect(TRectangle::fromValues(TPoint{-1, 7}, 4, 5), -1, 7, 4, 5);
    ExpectRect(TRectangle::emptyRectangle(), 0, 0, 0, 0);
    EXPECT_EQ(EmptyRectangle, TRectangle::emptyRectangle());
    const TRectangle a = R(1, 2, 3, 4);
    EXPECT_EQ(a.clone(), a);
}

TEST(Rectangle, RightBottomAndIsInArea)
{
    // Covers columns 2 to 5 and rows 3 to 7, as 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7.
    const TRectangle r = R(2, 3, 4, 5);
    EXPECT_EQ(r.getRight(), 5);
    EXPECT_EQ(r.getBottom(), 7);
    EXPECT_TRUE(r.isInArea(5, 7));
    EXPECT_FALSE(r.isInArea(6, 7));
    EXPECT_FALSE(r.isInArea(5, 8));
    EXPECT_TRUE(r.isInArea(2, 3));
    EXPECT_FALSE(r.isInArea(1, 3));
    EXPECT_TRUE(r.isInArea(TPoint{4, 4}));
    // Fractions are floored before the test, so this is pixel (5, 7), the last one inside.
    EXPECT_TRUE(r.isInArea(TFloatPoint::from(5.99, 7.5)));
    EXPECT_FALSE(r.isInArea(TFloatPoint::from(1.99, 7.5))); // floored to 1
    EXPECT_FALSE(r.isInArea(TFloatPoint::asEmpty()));
}

TEST(Rectangle, FromDotsPointsAndRect)
{
    // Both dots belong to the result, hence the extra one: 5 - 2 + 1 = 4 wide and 7 - 3 + 1 = 5
    // high, in either order of the dots.
    EXPECT_EQ(TRectangle::fromDots(5, 7, 2, 3), R(2, 3, 4, 5));
    EXPECT_EQ(TRectangle::fromDots(2, 3, 5, 7), R(2, 3, 4, 5));
    // Each axis is sorted on its own, so the top right and bottom left corners serve as well.
    EXPECT_EQ(TRectangle::fromPoints(TPoint{5, 3}, TPoint{2, 7}), R(2, 3, 4, 5));
    // The right and bottom of the TRect count as inside here, which matches asRect(true) and not
    // asRect(false).
    EXPECT_EQ(TRectangle::fromRect(TRect{2, 3, 5, 7}), R(2, 3, 4, 5));
    EXPECT_EQ(TRectangle::fromRect(TRect{5, 7, 2, 3}), R(2, 3, 4, 5));
    // Two equal dots still span one pixel, so valid dots do not give an empty result here.
    EXPECT_EQ(TRectangle::fromDots(4, 4, 4, 4), R(4, 4, 1, 1));
}

TEST(Rectangle, FromFloatPoints)
{
    // Floors to (5, 7) and (2, -4), which gives 5 - 2 + 1 = 4 columns and 7 + 4 + 1 = 12 rows.
    EXPECT_EQ(TRectangle::fromPoints(TFloatPoint::from(5.7, 7.2), TFloatPoint::from(2.1, -3.5)),
              R(2, -4, 4, 12));
    // One undefined end is enough to give the empty rectangle, whichever argument it is.
    EXPECT_EQ(TRectangle::fromPoints(TFloatPoint::asEmpty(), TFloatPoint::from(1, 1)),
              EmptyRectangle);
    EXPECT_EQ(TRectangle::fromPoints(TFloatPoint::from(1, 1), TFloatPoint::asEmpty()),
              EmptyRectangle);
    EXPECT_EQ(TRectangle::fromPoints(TFloatPoint::from(-0.5, 2.5)), R(-1, 2, 1, 1));
    // The one-point form has no such exit: the undefined point becomes MaxInt on both axes with
    // size 1 x 1. Callers can recognise it by isOutOfBounds, but not by isEmpty.
    const TRectangle undefinedRect = TRectangle::fromPoints(TFloatPoint::asEmpty());
    EXPECT_EQ(undefinedRect, R(MaxInt, MaxInt, 1, 1));
    EXPECT_TRUE(undefinedRect.isOutOfBounds());
}

// ---------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------

TEST(Rectangle, EmptinessAndSize)
{
    EXPECT_TRUE(R(50, -3, 0, 10).isEmpty());
    EXPECT_TRUE(R(0, 0, 10, -1).isEmpty());
    EXPECT_FALSE(R(0, 0, 1, 1).isEmpty());
    EXPECT_TRUE(R(0, 0, 1, 1).hasPositiveSize());
    EXPECT_FALSE(R(0, 0, 0, 1).hasPositiveSize());
    EXPECT_EQ(R(0, 0, 3, 4).getSize(), 12);
    // The plain product of -3 and -4 would be 12, so emptiness has to be tested before
    // multiplying.
    EXPECT_EQ(R(0, 0, -3, -4).getSize(), 0);
    EXPECT_EQ(R(0, 0, 3, 4).getSizeAsPoint(), (TPoint{3, 4}));
    EXPECT_TRUE(R(1, 2, 3, 4).equals(R(1, 2, 3, 4)));
    EXPECT_FALSE(R(1, 2, 3, 4).equals(R(1, 2, 3, 5)));
    // Position is ignored, but width and height are not interchangeable: 3 x 4 differs from 4 x 3.
    EXPECT_TRUE(R(1, 2, 3, 4).sizeEquals(R(9, 9, 3, 4)));
    EXPECT_FALSE(R(1, 2, 3, 4).sizeEquals(R(1, 2, 4, 3)));
    // The 32-bit product wraps around.
    EXPECT_EQ(R(0, 0, 65536, 65536).getSize(), 0);
}

TEST(Rectangle, EmptyRectangleCorners)
{
    // Only the width is zero, yet getBottom below gives MaxInt too: emptiness is judged for the
    // whole rectangle, not for each axis.
    const TRectangle r = R(40, 50, 0, 7);
    EXPECT_EQ(r.getRight(), MaxInt);
    EXPECT_EQ(r.getBottom(), MaxInt);
    // This corner is (0, 0) for an empty rectangle, unlike getRight and getBottom, so it cannot be
    // told from a real point at the origin.
    EXPECT_EQ(r.getBottomRight(), (TPoint{0, 0}));
    // Keeps the stored top and takes only the right edge from the empty case.
    EXPECT_EQ(r.getTopRight(), (TPoint{MaxInt, 50}));
    EXPECT_EQ(r.getBottomLeft(), (TPoint{40, MaxInt}));
    EXPECT_TRUE(r.getCenter().isEmpty());
    EXPECT_TRUE(r.getRightCenter().isEmpty());
}

TEST(Rectangle, AsRect)
{
    const TRectangle r = R(2, 3, 4, 5);
    // With true the right and bottom are the last pixels inside, with false they are one past: 2 +
    // 4 = 6 and 3 + 5 = 8.
    EXPECT_EQ(r.asRect(true), (TRect{2, 3, 5, 7}));
    EXPECT_EQ(r.asRect(false), (TRect{2, 3, 6, 8}));
    EXPECT_EQ(R(2, 3, 0, 5).asRect(true), (TRect{MaxInt, MaxInt, MaxInt, MaxInt}));
    EXPECT_EQ(R(2, 3, 0, 5).asRect(false), (TRect{MaxInt, MaxInt, MaxInt, MaxInt}));
}

TEST(Rectangle, GetPositionsAndCorners)
{
    const TRectangle r = R(2, 3, 4, 5);
    int32_t l, t, rr, b;
    r.getPositions(l, t, rr, b);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(rr, 5);
    EXPECT_EQ(b, 7);
    TPoint tl, br;
    r.getPositions(tl, br);
    EXPECT_EQ(tl, (TPoint{2, 3}));
    EXPECT_EQ(br, (TPoint{5, 7}));
    // No emptiness test.
    R(2, 3, 0, -1).getPositions(l, t, rr, b);
    // 2 + 0 - 1 = 1 and 3 - 1 - 1 = 1, where getRight and getBottom would return MaxInt.
    EXPECT_EQ(rr, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(r.getTopLeft(), (TPoint{2, 3}));
    EXPECT_EQ(r.getTopRight(), (TPoint{5, 3}));
    EXPECT_EQ(r.getBottomLeft(), (TPoint{2, 7}));
    EXPECT_EQ(r.getBottomRight(), (TPoint{5, 7}));
}

TEST(Rectangle, Centers)
{
    // The centre is that of the area, 0 + 3 / 2 = 1.5, not the index of the middle pixel, which is
    // 1.
    const TFloatPoint c = R(0, 0, 3, 3).getCenter();
    EXPECT_DOUBLE_EQ(c.Fx, 1.5);
    EXPECT_DOUBLE_EQ(c.Fy, 1.5);
    // x is the last column, 2 + 4 - 1 = 5, and not the outer edge 6, while y is the middle of the
    // height, 3 + 5 / 2 = 5.5.
    const TFloatPoint rc = R(2, 3, 4, 5).getRightCenter();
    EXPECT_DOUBLE_EQ(rc.Fx, 5);
    EXPECT_DOUBLE_EQ(rc.Fy, 5.5);
}

TEST(Rectangle, OutOfBounds)
{
    // Left + width is MaxInt + 900, which does not fit in 32 bits.
    const TRectangle r = R(MaxInt - 100, 0, 1000, 10);
    EXPECT_TRUE(r.isOutOfBounds());
    EXPECT_TRUE(R(0, MaxInt - 5, 10, 100).isOutOfBounds());
    // Here left + width is exactly MaxInt, the largest end still within bounds.
    EXPECT_FALSE(R(MaxInt - 100, 0, 100, 10).isOutOfBounds());
    EXPECT_FALSE(R(-100, -100, 10, 10).isOutOfBounds());
    // Only the far end counts: a left edge at the very minimum is still in bounds.
    EXPECT_FALSE(R(MinInt, 0, 10, 10).isOutOfBounds());
    TRectangle clipped = r;
    // An out of bounds rectangle clips to EmptyRectangle itself, whereas the disjoint one in the
    // Clip test keeps the position of the clip area.
    clipped.clip(R(0, 0, 100, 100));
    EXPECT_EQ(clipped, EmptyRectangle);
}

TEST(Rectangle, GetMatchingInArea)
{
    const TRectangle r = R(0, 0, 10, 10);
    // Each axis is clamped on its own to 0..9, so -5 becomes 0 and 20 becomes 9, the last row
    // inside.
    EXPECT_EQ(r.getMatchingInArea(TPoint{-5, 20}), (TPoint{0, 9}));
    EXPECT_EQ(r.getMatchingInArea(TPoint{3, 4}), (TPoint{3, 4}));
    EXPECT_EQ(r.getMatchingInArea(TPoint{30, -4}), (TPoint{9, 0}));
    // An empty rectangle has no pixel to offer, not even for a point equal to its own corner.
    EXPECT_EQ(R(3, 3, 0, 0).getMatchingInArea(TPoint{3, 3}), UndefinedPoint);
    EXPECT_EQ(R(3, 3, 0, 0).getMatchingInArea(TPoint{-30, 99}), UndefinedPoint);
}

TEST(Rectangle, CoveringOverlapsAndOverlay)
{
    const TRectangle big = R(0, 0, 10, 10);
    EXPECT_TRUE(big.isCovering(R(2, 2, 3, 3)));
    EXPECT_TRUE(big.isCovering(R(0, 0, 10, 10)));
    // Fails by one pixel, as 8 + 3 = 11 reaches past 10.
    EXPECT_FALSE(big.isCovering(R(8, 8, 3, 3)));
    EXPECT_TRUE(big.isCovering(R(50, 50, 0, 0)));        // empty other
    EXPECT_TRUE(EmptyRectangle.isCovering(R(5, 5, 0, 3))); // empty by empty
    EXPECT_FALSE(EmptyRectangle.isCovering(R(1, 1, 2, 2)));
    // The two share just pixel (9, 9); one column further right, as in the next check, they only
    // touch and do not overlap.
    EXPECT_TRUE(big.overlapsWith(R(9, 9, 5, 5)));
    EXPECT_FALSE(big.overlapsWith(R(10, 0, 5, 5)));
    // Common columns are 8 and 9, common rows 0 to 2, as the other one ends at -2 + 5 = 3.
    EXPECT_EQ(big.getOverlay(R(8, -2, 5, 5)), R(8, 0, 2, 3));
    EXPECT_EQ(big, R(0, 0, 10, 10)); // unchanged
}

TEST(Rectangle, IntersectsWithIsACornerTest)
{
    // Two crossing bars share the pixels 4 to 5 on both axes, but neither has a corner inside the
    // other. Use overlapsWith where such a crossing must count.
    EXPECT_FALSE(R(0, 4, 10, 2).intersectsWith(R(4, 0, 2, 10)));
    EXPECT_TRUE(R(0, 4, 10, 2).overlapsWith(R(4, 0, 2, 10)));
    EXPECT_TRUE(R(0, 0, 10, 10).intersectsWith(R(9, 9, 5, 5)));
    // The other's last pixel is -5 + 6 - 1 = 0 on both axes, so its bottom right corner falls on
    // (0, 0).
    EXPECT_TRUE(R(0, 0, 10, 10).intersectsWith(R(-5, -5, 6, 6)));
    EXPECT_FALSE(R(0, 0, 10, 10).intersectsWith(R(10, 10, 5, 5)));
}

TEST(Rectangle, CanAttach)
{
    // Two rectangles attach when they touch along a whole common edge without a gap, so that
    // together they form a rectangle.
    const TRectangle r = R(0, 0, 4, 4);
    EXPECT_TRUE(r.canAttach(R(4, 0, 3, 4)));  // right
    // The heights match, but the shift by one row leaves the edges out of line.
    EXPECT_FALSE(r.canAttach(R(4, 1, 3, 4)));
    EXPECT_TRUE(r.canAttach(R(-3, 0, 3, 4))); // left
    EXPECT_TRUE(r.canAttach(R(0, 4, 4, 9)));  // below
    EXPECT_TRUE(r.canAttach(R(0, -2, 4, 2))); // above
    // A gap of one row, and of one column in the next check, is enough to refuse.
    EXPECT_FALSE(r.canAttach(R(0, 5, 4, 2)));
    EXPECT_FALSE(r.canAttach(R(5, 0, 3, 4)));
}

// ---------------------------------------------------------------------------------------
// Modifiers
// ---------------------------------------------------------------------------------------

TEST(Rectangle, SimpleModifiersChangeAndReturn)
{
    TRectangle r = R(1, 2, 3, 4);
    EXPECT_EQ(r.setTopLeft(TPoint{10, 20}), R(10, 20, 3, 4));
    EXPECT_EQ(r, R(10, 20, 3, 4));
    // The top left stays and the point becomes the last pixel inside: 14 - 10 + 1 = 5 wide and 20
    // - 20 + 1 = 1 high.
    EXPECT_EQ(r.setBottomRight(TPoint{14, 20}), R(10, 20, 5, 1));
    EXPECT_EQ(r.move(-3, 5), R(7, 25, 5, 1));
    EXPECT_EQ(r, R(7, 25, 5, 1));
    EXPECT_EQ(r.setEmpty(), EmptyRectangle);
    EXPECT_EQ(r, EmptyRectangle);
}

TEST(Rectangle, IncreaseVariants)
{
    TRectangle r = R(5, 5, 2, 2);
    // One pixel is added on every side, so each dimension grows by two.
    EXPECT_EQ(r.increase(), R(4, 4, 4, 4));
    TRectangle e = R(5, 5, 0, 2);
    EXPECT_EQ(e.increase(), R(5, 5, 0, 2)); // empty stays unchanged
    TRectangle b = R(5, 5, 0, 2);
    EXPECT_EQ(b.increase(2), R(3, 3, 4, 6)); // no emptiness test
    TRectangle lr = R(5, 5, 2, 2);
    // The first amount works on left and right, the second on top and bottom: 5 - 3 = 2 and 2 + 2
    // * 3 = 8.
    EXPECT_EQ(lr.increase(1, 3), R(4, 2, 4, 8));
}

TEST(Rectangle, Shrink)
{
    TRectangle r = R(0, 0, 5, 10);
    // The width would be 5 - 6 = -1, so it becomes 0 and left stays at 0, while the height has
    // room and gives top 3 and 10 - 6 = 4.
    EXPECT_EQ(r.shrink(3), R(0, 3, 0, 4));
    TRectangle s = R(0, 0, 6, 6);
    // At exactly zero the position still moves, so the axis is held back only when the size would
    // turn negative.
    EXPECT_EQ(s.shrink(3), R(3, 3, 0, 0));
    TRectangle t = R(10, 10, 10, 10);
    EXPECT_EQ(t.shrink(1), R(11, 11, 8, 8));
}

TEST(Rectangle, Enlarge)
{
    TRectangle r = R(10, 10, 4, 4);
    // The sign of an amount does not matter: -2 grows the width by 2 on both sides, from 10 to 8
    // and from 4 to 8.
    EXPECT_EQ(r.enlarge(-2, 1), R(8, 9, 8, 6));
    TRectangle e = R(10, 10, 0, 4);
    EXPECT_EQ(e.enlarge(3, 3), R(10, 10, 0, 4));
}

TEST(Rectangle, AddWidthHeight)
{
    TRectangle r = R(0, 0, 4, 4);
    EXPECT_EQ(r.addWidth(3), R(0, 0, 7, 4));
    EXPECT_EQ(r.addWidth(-10), R(0, 0, 0, 4)); // clamped at 0
    // The width is 0 by now, yet the height still changes: addHeight does not skip empty
    // rectangles as addWidthHeight does.
    EXPECT_EQ(r.addHeight(-2), R(0, 0, 0, 2));
    EXPECT_EQ(r.addHeight(-5), R(0, 0, 0, 0));
    TRectangle s = R(0, 0, 4, 4);
    EXPECT_EQ(s.addWidthHeight(1, -2), R(0, 0, 5, 2));
    TRectangle e = R(0, 0, 0, 4);
    EXPECT_EQ(e.addWidthHeight(5, 5), R(0, 0, 0, 4)); // empty unchanged
}

TEST(Rectangle, IncludeRectangles)
{
    TRectangle r = R(0, 0, 4, 4);
    EXPECT_EQ(r.include(R(50, 50, 0, 0)), R(0, 0, 4, 4)); // empty other: nothing
    TRectangle e = R(7, 7, 0, 0);
    EXPECT_EQ(e.include(R(1, 2, 3, 4)), R(1, 2, 3, 4)); // into empty: copy
    // The result is the bounding box, gap included: columns 0 to 7 and rows -2 to 3.
    EXPECT_EQ(r.include(R(6, -2, 2, 2)), R(0, -2, 8, 6));
    TRectangle d = R(0, 0, 1, 1);
    // The four integers are two points, (5, 5) and (3, -1), not a position and a size, so the box
    // spans columns 0 to 5 and rows -1 to 5.
    EXPECT_EQ(d.include(5, 5, 3, -1), R(0, -1, 6, 7));
    TRectangle p = R(0, 0, 1, 1);
    EXPECT_EQ(p.include(TPoint{-2, 3}), R(-2, 0, 3, 4));
}

TEST(Rectangle, IncludeFloatingPoint)
{
    TRectangle r = R(0, 0, 1, 1);
    // A fractional coordinate brings in the whole numbers on both sides as needed: 3.2 extends the
    // right to 4, and -3.2 extends the top to -4.
    EXPECT_EQ(r.include(TFloatPoint::from(3.2, -3.2)), R(0, -4, 5, 5));
    TRectangle s = R(0, 0, 1, 1);
    // A plain ceiling would give 4 and a width of 5; such a tiny excess is ignored.
    EXPECT_EQ(s.include(TFloatPoint::from(3.0000001, 0)), R(0, 0, 4, 1)); // 3.0000001 gives 3
    TRectangle t = R(0, 0, 1, 1);
    EXPECT_EQ(t.include(TFloatPoint::asEmpty()), R(0, 0, 1, 1));
}

TEST(Rectangle, Clip)
{
    TRectangle a = R(0, 0, 10, 10);
    EXPECT_EQ(a.clip(R(5, 5, 10, 10)), R(5, 5, 5, 5));
    EXPECT_EQ(a, R(5, 5, 5, 5));
    TRectangle b = R(0, 0, 10, 10);
    // Without common pixels the sizes become 0 and the position moves to the clip area, so test
    // the result with isEmpty and not against EmptyRectangle.
    const TRectangle c = b.clip(R(20, 20, 5, 5));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c, R(20, 20, 0, 0));
    TRectangle inside = R(2, 2, 3, 3);
    EXPECT_EQ(inside.clip(R(0, 0, 10, 10)), R(2, 2, 3, 3));
    TRectangle empty = R(-5, -5, 0, 3);
    EXPECT_EQ(empty.clip(R(0, 0, 10, 10)), R(-5, -5, 0, 3)); // returned unchanged
    TRectangle toEmptyClip = R(3, 3, 4, 4);
    EXPECT_TRUE(toEmptyClip.clip(R(5, 5, 0, 0)).isEmpty());
    TRectangle partial = R(-3, 4, 20, 20);
    // Columns -3 to 16 are cut to 0 to 9, rows 4 to 23 to 4 to 9.
    EXPECT_EQ(partial.clip(R(0, 0, 10, 10)), R(0, 4, 10, 6));
}

TEST(Rectangle, ClipAndDelta)
{
    // What is cut from the source is applied to the destination: two columns go on the left, so
    // the destination moves from 100 to 102, and both end up 5 wide.
    TRectangle source = R(-2, 0, 10, 4);
    TRectangle destination = R(100, 100, 10, 4);
    EXPECT_EQ(source.clipAndDelta(destination, R(0, 0, 5, 5)), R(0, 0, 5, 4));
    EXPECT_EQ(source, R(0, 0, 5, 4));
    EXPECT_EQ(destination, R(102, 100, 5, 4));

    // The same on the other axis: three rows cut at the top move the destination from 50 to 53.
    TRectangle s2 = R(0, -3, 4, 10);
    TRectangle d2 = R(50, 50, 4, 10);
    s2.clipAndDelta(d2, R(0, 0, 10, 5));
    EXPECT_EQ(s2, R(0, 0, 4, 5));
    EXPECT_EQ(d2, R(50, 53, 4, 5));

    TRectangle inside = R(1, 1, 2, 2);
    TRectangle d3 = R(9, 9, 2, 2);
    inside.clipAndDelta(d3, R(0, 0, 5, 5));
    EXPECT_EQ(inside, R(1, 1, 2, 2));
    EXPECT_EQ(d3, R(9, 9, 2, 2));

    TRectangle s4 = R(1, 1, 2, 2);
    TRectangle d4 = R(9, 9, 2, 2);
    s4.clipAndDelta(d4, R(0, 0, 0, 5)); // empty clip: both zero
    EXPECT_EQ(s4, EmptyRectangle);
    EXPECT_EQ(d4, EmptyRectangle);

    TRectangle s5 = R(20, 20, 2, 2); // entirely outside: negative sizes become 0
    TRectangle d5 = R(0, 0, 2, 2);
    s5.clipAndDelta(d5, R(0, 0, 5, 5));
    EXPECT_TRUE(s5.isEmpty());
    EXPECT_TRUE(d5.isEmpty());
    // Checked apart from isEmpty, which would also be true for a negative width such as 5 - 20 =
    // -15.
    EXPECT_GE(s5.width, 0);
    EXPECT_GE(d5.width, 0);
}

TEST(Rectangle, IncludePointInRect)
{
    // The edges move onto the point itself, so right becomes 7 and not 8.
    EXPECT_EQ(IncludePointInRect(TRect{0, 0, 5, 5}, 7, -2), (TRect{0, -2, 7, 5}));
    EXPECT_EQ(IncludePointInRect(TRect{0, 0, 5, 5}, 2, 2), (TRect{0, 0, 5, 5}));
}

TEST(Rectangle, WrapAroundWithoutOverflow)
{
    // Sums beyond the 32-bit range wrap around (and must not trip UBSan).
    const TRectangle r = R(MaxInt, MaxInt, 1, 1);
    // MaxInt + 1 wraps to MinInt and the - 1 brings it back.
    EXPECT_EQ(r.getRight(), MaxInt);
    EXPECT_EQ(r.asRect(false), (TRect{MaxInt, MaxInt, MinInt, MinInt}));
    EXPECT_FALSE(r.isInArea(MaxInt, MaxInt)); // x < left + width wraps negative
    TRectangle m = R(MinInt, 0, 5, 5);
    m.move(-1, 0);
    EXPECT_EQ(m.left, MaxInt);
    TRectangle big = R(0, 0, MaxInt, MaxInt);
    big.increase(1);
    // MaxInt + 2 is one past the wrapped minimum.
    EXPECT_EQ(big.width, MinInt + 1);
    TRectangle e = R(0, 0, 4, 4);
    // MinInt has no positive counterpart in 32 bits, but taking 2^31 from 0 still lands on MinInt.
    e.enlarge(MinInt, 0);
    EXPECT_EQ(e.left, MinInt);
}
