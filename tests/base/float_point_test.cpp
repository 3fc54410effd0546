/*
 * Pins down the numeric behaviour of floating-point points, vectors and lines, and of the integer
 * point helpers beside them. The cases run from points through vectors and lines to the static
 * math functions, since a line is built from a start and a direction with a separate scale. P
 * builds points and ExpectPoint compares both coordinates within a tolerance. NaN stands for an
 * empty point, and the largest 32-bit integer marks an undefined integer point. Angles are in
 * degrees and y grows downward, so 90 degrees points to negative y.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "base/float_point.h"

namespace {

TFloatPoint P(double x, double y)
{
    return TFloatPoint::from(x, y);
}

// A NaN coordinate fails here whatever the tolerance, because EXPECT_NEAR needs a difference that
// compares as small enough. Empty results therefore have to be tested with isEmpty.
void ExpectPoint(const TFloatPoint& p, double x, double y, double tolerance = 1e-9)
{
    EXPECT_NEAR(p.Fx, x, tolerance);
    EXPECT_NEAR(p.Fy, y, tolerance);
}

// MaxInt in either coordinate makes an integer point undefined, while MinInt is an ordinary
// coordinate.
constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t MinInt = std::numeric_limits<int32_t>::min();

} // namespace

// ---------------------------------------------------------------------------------------
// TFloatPoint
// ---------------------------------------------------------------------------------------

TEST(FloatPoint, FromAndEmpty)
{
    EXPECT_TRUE(TFloatPoint::from(UndefinedPoint).isEmpty());
    EXPECT_TRUE(TFloatPoint::from(TPoint{MaxInt, 3}).isEmpty());
    ExpectPoint(TFloatPoint::from(TPoint{-3, 4}), -3, 4);
    const TFloatPoint e = TFloatPoint::asEmpty();
    EXPECT_TRUE(e.isEmpty());
    // The bits are compared because NaN is unequal to itself, so EXPECT_EQ on the doubles would
    // fail. The pattern is a quiet NaN with the sign bit set.
    EXPECT_EQ(std::bit_cast<uint64_t>(e.Fx), 0xFFF8000000000000ull);
    EXPECT_EQ(std::bit_cast<uint64_t>(e.Fy), 0xFFF8000000000000ull);
    // One NaN coordinate is enough to make the whole point empty.
    EXPECT_TRUE(P(1, std::nan("")).isEmpty());
    EXPECT_FALSE(P(1, 2).isEmpty());
    EXPECT_EQ(e.intPoint(false), UndefinedPoint);
    EXPECT_EQ(e.intPoint(true), UndefinedPoint);
}

TEST(FloatPoint, IntPointFloor)
{
    EXPECT_EQ(P(2.7, -2.3).intPoint(false), (TPoint{2, -3}));
    // Values a hair below an integer still give that integer: -2.0000005 becomes -2, not -3, and
    // 0.99999999999999 becomes 1. The next line shows that the positive side is stricter, as
    // 2.9999999 stays 2.
    EXPECT_EQ(P(-2.0000005, 0.99999999999999).intPoint(false), (TPoint{-2, 1}));
    EXPECT_EQ(P(-2.5, 2.9999999).intPoint(false), (TPoint{-3, 2}));
    EXPECT_EQ(P(-3, 0).intPoint(false), (TPoint{-3, 0}));
    EXPECT_EQ(P(-0.5, 0.5).intPoint(false), (TPoint{-1, 0}));
}

TEST(FloatPoint, IntPointRound)
{
    // Halves round away from zero in both directions, so -2.5 gives -3 and not -2.
    EXPECT_EQ(P(2.5, -2.5).intPoint(true), (TPoint{3, -3}));
    EXPECT_EQ(P(2.49, -2.49).intPoint(true), (TPoint{2, -2}));
    EXPECT_EQ(P(0.5, -0.5).intPoint(true), (TPoint{1, -1}));
}

TEST(FloatPoint, IntPointHugeValuesDoNotOverflow)
{
    // Beyond the 32-bit range: the low 32 bits of the 64-bit integer, no undefined conversion.
    EXPECT_EQ(P(4294967296.0 + 5, -4294967296.0 - 5).intPoint(true), (TPoint{5, -5}));
    // 2^31 does not fit a signed 32-bit integer; its low 32 bits are just the sign bit, which
    // reads as MinInt.
    EXPECT_EQ(P(2147483648.0, 0).intPoint(false), (TPoint{MinInt, 0}));
    const TPoint huge = P(1e300, -1e300).intPoint(true); // saturated, then low bits
    // 1e300 saturates to the largest 64-bit integer, whose low half is all ones, hence -1. -1e300
    // saturates to the smallest, whose low half is 0.
    EXPECT_EQ(huge, (TPoint{-1, 0}));
    const TPoint inf = P(std::numeric_limits<double>::infinity(), 0).intPoint(false);
    EXPECT_EQ(inf.y, 0);
}

TEST(FloatPoint, ZeroAndEquals)
{
    // The default tolerance lies between 5e-7, which counts as zero, and 2e-6, which does not.
    EXPECT_TRUE(P(0.0000005, -0.0000005).isZero());
    EXPECT_FALSE(P(0.000002, 0).isZero());
    EXPECT_FALSE(TFloatPoint::asEmpty().isZero());
    // Two empty points are equal although their NaN coordinates are not, and an empty point never
    // matches (0, 0) from either side.
    EXPECT_TRUE(TFloatPoint::asEmpty().equals(TFloatPoint::asEmpty()));
    EXPECT_FALSE(TFloatPoint::asEmpty().equals(P(0, 0)));
    EXPECT_FALSE(P(0, 0).equals(TFloatPoint::asEmpty()));
    EXPECT_TRUE(P(1, 2).equals(P(1.0000009, 2)));
    EXPECT_FALSE(P(1, 2).equals(P(1.000002, 2)));
    EXPECT_TRUE(P(1, 2).equals(P(1.05, 2), 0.1));
    EXPECT_FALSE(P(1, 2).equals(P(1.0000009, 2), 0)); // precision 0: 1e-12
    // The tolerance grows with the size of the coordinates, so a difference of 1e-7 passes here,
    // while 9e-7 near 1 failed above.
    EXPECT_TRUE(P(1e6, 2).equals(P(1e6 + 1e-7, 2), 0)); // 1e-12 * 1e6 = 1e-6
}

TEST(FloatPoint, TruncateAndRoundHalfUp)
{
    // A positive value within about 1e-14 of the next integer is lifted to it, but
    // -2.99999999999999 is cut toward zero to -2, not taken to -3.
    ExpectPoint(P(2.99999999999999, -2.99999999999999).truncate(), 3, -2);
    ExpectPoint(P(2.7, -2.7).truncate(), 2, -2);
    EXPECT_TRUE(TFloatPoint::asEmpty().truncate().isEmpty());
    // Halves move away from zero here too: -2.5 becomes -3, whatever the method name suggests.
    ExpectPoint(P(2.5, -2.5).roundHalfUp(), 3, -3);
    ExpectPoint(P(2.49, -2.51).roundHalfUp(), 2, -3);
    EXPECT_TRUE(TFloatPoint::asEmpty().roundHalfUp().isEmpty());
}

TEST(FloatPoint, Arithmetic)
{
    const TFloatPoint a = P(1, 2);
    ExpectPoint(a.subtract(P(0.5, 3)), 0.5, -1);
    ExpectPoint(a.subtract(1, 1), 0, 1);
    ExpectPoint(a.add(P(1, 1)), 2, 3);
    ExpectPoint(a.add(2, -2), 3, 0);
    ExpectPoint(a.addX(5), 6, 2);
    ExpectPoint(a.addY(5), 1, 7);
    ExpectPoint(a.multiply(P(3, -1)), 3, -2);
    ExpectPoint(a.setX(9), 9, 2);
    ExpectPoint(a.setY(9), 1, 9);
    ExpectPoint(a.negate(), -1, -2);
    ExpectPoint(a.swap(), 2, 1);
    ExpectPoint(a.median(P(3, 4)), 2, 3);
    EXPECT_DOUBLE_EQ(P(0, 0).getDistance(P(3, 4)), 5);
    ExpectPoint(a, 1, 2); // unchanged
}

TEST(FloatPoint, SetToHalf)
{
    ExpectPoint(P(3.7, -3.7).setToHalf(), 3.5, -3.5);
    // The half takes the sign of the original value. Cutting -0.2 to an integer leaves 0, so the
    // sign has to come from the input to reach -0.5.
    ExpectPoint(P(0.2, -0.2).setToHalf(), 0.5, -0.5);
    EXPECT_TRUE(TFloatPoint::asEmpty().setToHalf().isEmpty());
    ExpectPoint(P(3.7, -3.7).setToHalfX(), 3.5, -3.7);
    ExpectPoint(P(3.7, -3.7).setToHalfY(), 3.7, -3.5);
}

TEST(FloatPoint, Snap)
{
    // Coordinates go to the nearest multiple of 0.5, and a tie goes up: 2.25 becomes 2.5 and 2.75
    // becomes 3, while 2.74 falls back to 2.5.
    ExpectPoint(P(2.2, 2.25).snap(), 2, 2.5);
    ExpectPoint(P(2.74, 2.75).snap(), 2.5, 3);
    ExpectPoint(P(0, 7).snap(), 0, 7);
}

TEST(FloatPoint, RealignByFraction)
{
    // The x result is the integer part 3 plus the fraction 0.25. The y result is -2.75: the
    // integer part -3, plus 1, then the fraction -0.75.
    ExpectPoint(P(3.9, -3.9).realignByFraction(P(10.25, -7.75)), 3.25, -3 + 1 - 0.75);
    ExpectPoint(P(0, 5).realignByFraction(P(0.5, 0)), 0.5, 5);
}

TEST(FloatPoint, ReplaceInt)
{
    // The signed fraction of the point is added to the truncated replacement: 7 + 0.25 = 7.25 and
    // 7 - 0.25 = 6.75. The fraction of 7.9 itself is dropped.
    ExpectPoint(P(3.25, -3.25).replaceInt(7.9, 7.9), 7.25, 6.75);
    // The same sum with -7 gives -7 + 0.25 = -6.75 and -7 - 0.25 = -7.25.
    ExpectPoint(P(3.25, -3.25).replaceInt(-7.9, -7.9), -6.75, -7.25);
    ExpectPoint(P(0.5, 1.5).replaceInt(P(4, 5)), 4.5, 5.5);
    EXPECT_TRUE(TFloatPoint::asEmpty().replaceInt(1, 1).isEmpty());
    EXPECT_TRUE(P(1, 1).replaceInt(TFloatPoint::asEmpty()).isEmpty());
}

TEST(FloatPoint, HasZeroCrossing)
{
    EXPECT_FALSE(P(1, 1).hasZeroCrossing(P(5, 3)));
    // A sign change in one coordinate is enough.
    EXPECT_TRUE(P(1, 1).hasZeroCrossing(P(-5, 3)));
    // Going from 1 to 0 counts as a crossing, whereas a coordinate that stays at 0, as in the next
    // case, does not.
    EXPECT_TRUE(P(1, 1).hasZeroCrossing(P(5, 0)));
    EXPECT_FALSE(P(0, -1).hasZeroCrossing(P(0, -9)));
}

// ---------------------------------------------------------------------------------------
// TVector2
// ---------------------------------------------------------------------------------------

TEST(Vector2, Construction)
{
    // The vector runs from the first point to the second: (4 - 1, 5 - 1) = (3, 4), which has
    // length 5.
    const TVector2 a = TVector2::from(P(1, 1), P(4, 5));
    EXPECT_DOUBLE_EQ(a.Fx, 3);
    EXPECT_DOUBLE_EQ(a.Fy, 4);
    EXPECT_DOUBLE_EQ(a.getLength(), 5);
    const TVector2 b = TVector2::from(P(2, 3));
    ExpectPoint(b.asPoint(), 2, 3);
    const TVector2 c = TVector2::from(-1, 7);
    EXPECT_DOUBLE_EQ(c.Fx, -1);
    EXPECT_DOUBLE_EQ(c.Fy, 7);
}

TEST(Vector2, Products)
{
    const TVector2 a = TVector2::from(1, 2);
    const TVector2 b = TVector2::from(3, 4);
    EXPECT_DOUBLE_EQ(a.crossMultiply(b), 1 * 4 - 3 * 2);
    EXPECT_DOUBLE_EQ(a.scalarMultiply(b), 11);
    ExpectPoint(a.add(b).asPoint(), 4, 6);
    ExpectPoint(a.subtract(b).asPoint(), -2, -2);
    ExpectPoint(a.scale(2).asPoint(), 2, 4);
    ExpectPoint(a.negate().asPoint(), -1, -2);
}

TEST(Vector2, Normalize)
{
    // The zero vector comes back unchanged instead of turning into NaN through a division by its
    // length 0.
    ExpectPoint(TVector2::from(0, 0).normalize().asPoint(), 0, 0);
    ExpectPoint(TVector2::from(3, 4).normalize().asPoint(), 0.6, 0.8);
}

TEST(Vector2, ApplyOrientation)
{
    // Each coordinate keeps its size and takes the sign of the argument's coordinate; the
    // argument's own size does not matter. A zero in the argument makes the result zero, as the
    // next case shows.
    ExpectPoint(TVector2::from(3, -4).applyOrientation(TVector2::from(-1, 5)).asPoint(), -3, 4);
    ExpectPoint(TVector2::from(3, -4).applyOrientation(TVector2::from(0, -5)).asPoint(), 0, -4);
}

TEST(Vector2, NullEmptyOrthogonal)
{
    EXPECT_TRUE(TVector2::from(0.0000005, 3).isXNull());
    EXPECT_FALSE(TVector2::from(0.0000005, 3).isYNull());
    // isNull needs both coordinates within the tolerance, so (0, 1) is not null.
    EXPECT_TRUE(TVector2::from(0.0000005, -0.0000005).isNull());
    EXPECT_FALSE(TVector2::from(0, 1).isNull());
    EXPECT_TRUE(TVector2::from(std::nan(""), 1).isEmpty());
    EXPECT_FALSE(TVector2::from(0, 0).isEmpty());
    EXPECT_TRUE(TVector2::from(1, 2).isOrthogonal(TVector2::from(-2, 1)));
    EXPECT_FALSE(TVector2::from(1, 2).isOrthogonal(TVector2::from(2, 1)));
}

TEST(Vector2, IsParallel)
{
    // Opposite directions count as parallel for slanted vectors, but not for vertical or
    // horizontal ones, where (0, 1) and (0, -1) are rejected below. TLine2::isParallel accepts
    // opposite directions in those cases too.
    EXPECT_TRUE(TVector2::from(1, 1).isParallel(TVector2::from(-2, -2)));
    EXPECT_TRUE(TVector2::from(1, 1).isParallel(TVector2::from(2, 2)));
    EXPECT_FALSE(TVector2::from(0, 1).isParallel(TVector2::from(0, -1)));
    EXPECT_TRUE(TVector2::from(0, 1).isParallel(TVector2::from(0, 5)));
    EXPECT_FALSE(TVector2::from(1, 0).isParallel(TVector2::from(-1, 0)));
    EXPECT_FALSE(TVector2::from(1, 1).isParallel(TVector2::from(1, 2)));
}

TEST(Vector2, SlopesAndAngle)
{
    // getSlopeX is y / x and getSlopeY is x / y. A zero divisor gives 0 rather than infinity, so a
    // result of 0 does not by itself prove a flat vector.
    EXPECT_DOUBLE_EQ(TVector2::from(2, 1).getSlopeX(), 0.5);
    EXPECT_DOUBLE_EQ(TVector2::from(0, 1).getSlopeX(), 0);
    EXPECT_DOUBLE_EQ(TVector2::from(2, 1).getSlopeY(), 2);
    EXPECT_DOUBLE_EQ(TVector2::from(2, 0).getSlopeY(), 0);
    EXPECT_NEAR(TVector2::from(1, 0).getAngle(), 0, 1e-9);
    EXPECT_NEAR(TVector2::from(0, -1).getAngle(), 90, 1e-9);
    EXPECT_NEAR(TVector2::from(-1, -1).getAngle(), 135, 1e-9);
    // An empty vector gives 0, the same answer as a vector along positive x, so callers that care
    // must test isEmpty first.
    EXPECT_DOUBLE_EQ(TVector2::from(std::nan(""), 1).getAngle(), 0);
}

TEST(Vector2, IsCcw)
{
    // Line from (0, 0) to (10, 0); y grows downward, so (5, -5) is above.
    EXPECT_FALSE(TVector2::isCcw(P(5, 5), P(0, 0), P(10, 0)));
    EXPECT_TRUE(TVector2::isCcw(P(5, -5), P(0, 0), P(10, 0)));
    // A point exactly on the line is not counter-clockwise.
    EXPECT_FALSE(TVector2::isCcw(P(5, 0), P(0, 0), P(10, 0)));
}

// ---------------------------------------------------------------------------------------
// TLine2
// ---------------------------------------------------------------------------------------

TEST(Line2, BasicLine)
{
    const TLine2 line = TLine2::from(P(0, 0), P(10, 0));
    EXPECT_DOUBLE_EQ(line.FScale, 1);
    ExpectPoint(line.getEnd(), 10, 0);
    EXPECT_DOUBLE_EQ(line.getLength(), 10);
    EXPECT_DOUBLE_EQ(line.getScaleOfPoint(P(5, 0)), 0.5);
    // The scale is signed, so a point behind the start is negative. isInRange accepts 0 to 1 with
    // both ends included.
    EXPECT_DOUBLE_EQ(line.getScaleOfPoint(P(-5, 0)), -0.5);
    EXPECT_DOUBLE_EQ(line.getScaleOfPoint(P(0, 0)), 0);
    EXPECT_FALSE(line.isInRange(P(11, 0)));
    EXPECT_TRUE(line.isInRange(P(10, 0)));
    EXPECT_TRUE(line.isInRange(P(0, 0)));
    EXPECT_FALSE(line.isInRange(P(-1, 0)));
    ExpectPoint(line.getNearestPoint(P(3, 7)), 3, 0);
    EXPECT_DOUBLE_EQ(line.getDistance(P(3, 7)), 7);
    ExpectPoint(line.getCenter(), 5, 0);
    // The scale is not limited to the line's ends; 2 runs on to twice the length.
    ExpectPoint(line.getScaledPoint(2), 20, 0);
    EXPECT_TRUE(line.isHorizontal());
    EXPECT_FALSE(line.isVertical());
    EXPECT_FALSE(line.isEmpty());
    EXPECT_FALSE(line.isCcw(P(5, 5)));
    EXPECT_TRUE(line.isCcw(P(5, -5)));
}

TEST(Line2, FromIntegerPoints)
{
    const TLine2 line = TLine2::from(TPoint{1, 2}, TPoint{4, 6});
    ExpectPoint(line.getStart(), 1, 2);
    ExpectPoint(line.getEnd(), 4, 6);
    EXPECT_DOUBLE_EQ(line.getLength(), 5);
    // An undefined integer point turns into an empty end, not into a huge coordinate that would
    // look valid.
    const TLine2 undefinedEnd = TLine2::from(TPoint{1, 2}, UndefinedPoint);
    EXPECT_TRUE(undefinedEnd.getEnd().isEmpty());
}

TEST(Line2, FromStartAndDirectionAndEmpty)
{
    // With two vectors the second is a direction, not an end point, so the end is (1 + 2, 1 + 0).
    // The point overloads take both ends.
    const TLine2 line = TLine2::from(TVector2::from(1, 1), TVector2::from(2, 0));
    ExpectPoint(line.getEnd(), 3, 1);
    const TLine2 e = TLine2::asEmpty();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_DOUBLE_EQ(e.FScale, 0);
    // The scaled line is only 2e-7 long and counts as empty although its start is valid, just like
    // a line with equal ends.
    EXPECT_TRUE(line.scaleLength(0.0000001).isEmpty());
    EXPECT_TRUE(TLine2::from(P(1, 1), P(1, 1)).isEmpty());
}

TEST(Line2, LengthAndScale)
{
    const TLine2 line = TLine2::from(P(1, 1), P(4, 5));
    // setLength puts the new length into the direction and leaves the scale at 1, whereas
    // scaleLength keeps the direction and stores 2 in the scale. Both reach (7, 9), but the
    // scale-dependent checks below tell them apart.
    const TLine2 longer = line.setLength(10);
    EXPECT_DOUBLE_EQ(longer.FScale, 1);
    ExpectPoint(longer.getEnd(), 7, 9);
    const TLine2 scaled = line.scaleLength(2);
    EXPECT_DOUBLE_EQ(scaled.FScale, 2);
    ExpectPoint(scaled.getEnd(), 7, 9);
    EXPECT_DOUBLE_EQ(scaled.getLength(), 10);
    EXPECT_DOUBLE_EQ(line.copy(3).FScale, 3);
    // getScaleOfPoint divides once more by the scale.
    EXPECT_DOUBLE_EQ(scaled.getScaleOfPoint(P(7, 9)), 0.5);
    // getScaledPoint ignores the line's own scale.
    ExpectPoint(scaled.getScaledPoint(1), 4, 5);
}

TEST(Line2, MoveStartEndFlip)
{
    const TLine2 line = TLine2::from(P(0, 0), P(10, 0));
    const TLine2 moved = line.move(TVector2::from(1, 2));
    ExpectPoint(moved.getStart(), 1, 2);
    ExpectPoint(moved.getEnd(), 11, 2);
    ExpectPoint(line.move(P(-1, -1)).getEnd(), 9, -1);
    // Direction and length are kept, so moving the start by (5, 5) carries the end along to (15,
    // 5).
    const TLine2 started = line.setStart(P(5, 5));
    ExpectPoint(started.getEnd(), 15, 5);
    // The argument is taken as the new direction, not as a position: the end becomes (5 + 1, 5 +
    // 0). The point overload behaves the same.
    const TLine2 ended = TLine2::from(P(5, 5), P(9, 9)).setEnd(TVector2::from(1, 0));
    ExpectPoint(ended.getStart(), 5, 5);
    ExpectPoint(ended.getEnd(), 6, 5);
    EXPECT_DOUBLE_EQ(ended.FScale, 1);
    ExpectPoint(TLine2::from(P(5, 5), P(9, 9)).setEnd(P(1, 0)).getEnd(), 6, 5);
    // Scaling by 2 puts the end at (5, 6), and flip starts there. The scaled length goes into the
    // new direction, so the scale returns to 1.
    const TLine2 flipped = TLine2::from(P(1, 2), P(3, 4)).scaleLength(2).flip();
    ExpectPoint(flipped.getStart(), 5, 6);
    ExpectPoint(flipped.getEnd(), 1, 2);
    EXPECT_DOUBLE_EQ(flipped.FScale, 1);
}

TEST(Line2, OrientationAndOrthogonal)
{
    const TLine2 line = TLine2::from(P(1, 1), P(4, 5));
    const TLine2 oriented = line.applyOrientation(TVector2::from(-1, -1));
    // The direction (3, 4) becomes (-3, -4), and the start stays at (1, 1).
    ExpectPoint(oriented.getEnd(), -2, -3);
    const TLine2 orth = line.getOrthogonalLine(P(0, 0));
    ExpectPoint(orth.getStart(), 0, 0);
    // The direction (3, 4) is turned into (-4, 3) and laid at the given point, which becomes the
    // start.
    ExpectPoint(orth.getEnd(), -4, 3);
    EXPECT_TRUE(line.isOrthogonal(orth));
    EXPECT_FALSE(line.isOrthogonal(line));
}

TEST(Line2, ParallelAndCrossing)
{
    const TLine2 up = TLine2::from(P(0, 0), P(0, -5));
    const TLine2 down = TLine2::from(P(3, 0), P(3, 5));
    EXPECT_TRUE(up.isParallel(down)); // both vertical, opposite ways
    EXPECT_TRUE(TLine2::from(P(0, 0), P(5, 0)).isParallel(TLine2::from(P(0, 1), P(-5, 1))));
    EXPECT_TRUE(TLine2::from(P(0, 0), P(1, 1)).isParallel(TLine2::from(P(0, 1), P(-2, -1))));
    EXPECT_FALSE(TLine2::from(P(0, 0), P(1, 1)).isParallel(up));

    TFloatPoint cross;
    // Without a crossing the output point is set to empty, and the overload that returns the point
    // gives back an empty one.
    EXPECT_FALSE(up.getCrossPoint(down, cross));
    EXPECT_TRUE(cross.isEmpty());
    EXPECT_TRUE(up.getCrossPoint(down).isEmpty());
    const TLine2 diagonal = TLine2::from(P(0, 0), P(2, 2));
    EXPECT_TRUE(diagonal.getCrossPoint(TLine2::from(P(0, 2), P(2, 0)), cross));
    ExpectPoint(cross, 1, 1);
    ExpectPoint(diagonal.getCrossPoint(TLine2::from(P(10, 0), P(10, 1))), 10, 10); // unbounded
}

TEST(Line2, GetY)
{
    // The slope is 5 / 10, so x = 4 gives y = 2.
    EXPECT_DOUBLE_EQ(TLine2::from(P(0, 0), P(10, 5)).getY(4), 2);
    EXPECT_DOUBLE_EQ(TLine2::from(P(0, 3), P(10, 3)).getY(7), 3); // horizontal line
    EXPECT_TRUE(std::isnan(TLine2::from(P(2, 0), P(2, 5)).getY(7))); // vertical: no cross
}

TEST(Line2, NearestPointWithoutCross)
{
    // An empty line has no orthogonal direction: the position itself, distance 0.
    const TLine2 e = TLine2::asEmpty();
    ExpectPoint(e.getNearestPoint(P(3, 4)), 3, 4);
    EXPECT_DOUBLE_EQ(e.getDistance(P(3, 4)), 0);
}

// ---------------------------------------------------------------------------------------
// TFloatPointMath
// ---------------------------------------------------------------------------------------

TEST(FloatPointMath, GetAngle)
{
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(1, 0)), 0, 1e-12);
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(0, -1)), 90, 1e-12);
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(-1, 0)), 180, 1e-12);
    // Angles run on past 180 up to a full turn, so straight down is 270 and not -90.
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(0, 1)), 270, 1e-12);
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(1, 1)), 315, 1e-9);
    EXPECT_NEAR(TFloatPointMath::getAngle(P(5, 5), P(6, 4)), 45, 1e-9);
    EXPECT_NEAR(TFloatPointMath::getAngle(P(0, 0), P(-1, 1)), 225, 1e-9);
    // This point lies a tiny step below the positive x axis. The angle has to come out near 0, not
    // just under 360.
    const double nearlyFull = TFloatPointMath::getAngle(P(0, 0), P(1, 1e-9));
    EXPECT_LT(nearlyFull, 1);
    EXPECT_DOUBLE_EQ(TFloatPointMath::getAngle(TFloatPoint::asEmpty(), P(1, 1)), 0);
    EXPECT_DOUBLE_EQ(TFloatPointMath::getAngle(P(1, 1), TFloatPoint::asEmpty()), 0);
}

TEST(FloatPointMath, Rotate)
{
    // Positive angles turn counter-clockwise on screen. The tolerance is needed because the cosine
    // of 90 degrees is not exactly 0 in floating point.
    ExpectPoint(TFloatPointMath::rotate(P(0, 0), P(1, 0), 90), 0, -1, 1e-12);
    ExpectPoint(TFloatPointMath::rotate(P(0, 0), P(1, 0), 180), -1, 0, 1e-12);
    // Only the offset from the centre is turned: (1, 0) becomes (0, -1), and adding the centre (1,
    // 1) gives (1, 0).
    ExpectPoint(TFloatPointMath::rotate(P(1, 1), P(2, 1), 90), 1, 0, 1e-12);
    ExpectPoint(TFloatPointMath::rotate(P(0, 0), P(3, 4), 0), 3, 4, 1e-12);
}

TEST(FloatPointMath, GetCrossPoint)
{
    TFloatPoint c;
    EXPECT_TRUE(TFloatPointMath::getCrossPoint(P(0, 0), P(2, 2), P(0, 2), P(2, 0), c));
    ExpectPoint(c, 1, 1);
    // The variable still holds (1, 1) from the call before, so the next check proves that a failed
    // call overwrites it.
    EXPECT_FALSE(TFloatPointMath::getCrossPoint(P(0, 0), P(2, 2), P(0, 1), P(2, 3), c));
    EXPECT_TRUE(c.isEmpty());
    // Four equal points succeed with that point, although neither line has a direction. Two
    // degenerate lines at different places fail, as the last case shows.
    EXPECT_TRUE(TFloatPointMath::getCrossPoint(P(3, 4), P(3, 4), P(3, 4), P(3, 4), c));
    ExpectPoint(c, 3, 4);
    // A degenerate first line becomes the orthogonal through p1.
    EXPECT_TRUE(TFloatPointMath::getCrossPoint(P(3, 7), P(3, 7), P(0, 0), P(10, 0), c));
    ExpectPoint(c, 3, 0);
    // A degenerate second line likewise.
    EXPECT_TRUE(TFloatPointMath::getCrossPoint(P(0, 0), P(10, 0), P(4, 2), P(4, 2), c));
    ExpectPoint(c, 4, 0);
    // Both degenerate and different: parallel.
    EXPECT_FALSE(TFloatPointMath::getCrossPoint(P(0, 0), P(0, 0), P(4, 2), P(4, 2), c));
    EXPECT_TRUE(c.isEmpty());
}

TEST(FloatPointMath, DistanceAndEndPositions)
{
    EXPECT_DOUBLE_EQ(TFloatPointMath::getDistance(P(1, 1), P(4, 5)), 5);
    // The length counts one more than the distance, as with pixels 0 to 9 making 10. The end is
    // therefore 9 * length / 10, which gives 9 for 10 and 4.5 for 5.
    ExpectPoint(TFloatPointMath::getEndPosForLength(P(0, 0), P(9, 0), 10), 9, 0);
    ExpectPoint(TFloatPointMath::getEndPosForLength(P(0, 0), P(9, 0), 5), 4.5, 0);
    ExpectPoint(TFloatPointMath::getEndPosForLengthDelta(P(0, 0), P(9, 0), 0), 9, 0);
    // The delta is added to the current length: 10 + 10 = 20, and 9 * 20 / 10 = 18.
    ExpectPoint(TFloatPointMath::getEndPosForLengthDelta(P(0, 0), P(9, 0), 10), 18, 0);
    // Here the plain distance is scaled, without the extra 1: 9 * 2 = 18, and 9 * 18 / 10 = 16.2.
    ExpectPoint(TFloatPointMath::getEndPosScaled(P(0, 0), P(9, 0), 2), 16.2, 0);
}

// ---------------------------------------------------------------------------------------
// Integer point helpers
// ---------------------------------------------------------------------------------------

TEST(FloatPoint, IsValidAndZeroPoint)
{
    EXPECT_FALSE(IsValidPoint(UndefinedPoint));
    EXPECT_FALSE(IsValidPoint(TPoint{MaxInt, 0}));
    EXPECT_FALSE(IsValidPoint(TPoint{0, MaxInt}));
    EXPECT_TRUE(IsValidPoint(TPoint{MaxInt - 1, MinInt}));
    EXPECT_TRUE(IsZeroPoint(TPoint{0, 0}));
    EXPECT_FALSE(IsZeroPoint(TPoint{0, 1}));
}

TEST(FloatPoint, GetDirectionIndex)
{
    EXPECT_EQ(GetDirectionIndex(0, 0, 1, 0, 8), 0);
    // The index is the angle divided by 360 / 8 = 45 degrees and rounded, so straight up is 90 /
    // 45 = 2 and straight down is 270 / 45 = 6.
    EXPECT_EQ(GetDirectionIndex(0, 0, 0, -1, 8), 2);
    EXPECT_EQ(GetDirectionIndex(0, 0, 0, 1, 8), 6);
    EXPECT_EQ(GetDirectionIndex(0, 0, 1, 1, 8), 7);
    EXPECT_EQ(GetDirectionIndex(0, 0, -1, 0, 8), 4);
    EXPECT_EQ(GetDirectionIndex(0, 0, -1, -1, 8), 3);
    // Equal points have no direction and give 0, the same index as straight right.
    EXPECT_EQ(GetDirectionIndex(5, 5, 5, 5, 8), 0);
    // The angle is about 354.3, and 354.3 / 45 rounds to 8. The result can thus equal the number
    // of directions, and a caller indexing a table of 8 must wrap it.
    EXPECT_EQ(GetDirectionIndex(0, 0, 10, 1, 8), 8); // just below the x axis: same as 0
    // Exact ties round to even: 0.5 gives 0, 2.5 gives 2, 1.5 gives 2.
    EXPECT_EQ(GetDirectionIndex(0, 0, 0, -1, 2), 0);
    // 90 / 36 and, on the next line, 180 / 72 are both 2.5 and give 2, while 135 / 90 = 1.5 also
    // gives 2.
    EXPECT_EQ(GetDirectionIndex(0, 0, 0, -1, 10), 2);
    EXPECT_EQ(GetDirectionIndex(0, 0, -1, 0, 5), 2);
    EXPECT_EQ(GetDirectionIndex(0, 0, -1, -1, 4), 2);
    // Differences and squares beyond 32 bits: no overflow, the true direction.
    EXPECT_EQ(GetDirectionIndex(MinInt, 0, MaxInt, 0, 8), 0);
    EXPECT_EQ(GetDirectionIndex(0, MaxInt, 0, MinInt, 8), 2);
    // Each difference is 4e9, and the sum of the squares, 3.2e19, exceeds even the 64-bit integer
    // range.
    EXPECT_EQ(GetDirectionIndex(-2000000000, -2000000000, 2000000000, 2000000000, 8), 7);
}
