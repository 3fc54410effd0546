/*
 * Computes sub-pixel geometry: conversions between integer and double positions, vector tests,
 * line intersections and angles. NaN marks an empty point and travels through plain arithmetic by
 * itself, while methods that round or rebuild coordinates test for it first. Nearest point,
 * distance and getY each build a helper line and pass it to getCrossPoint, which ends in
 * TFloatPointMath and there asks TLine2 whether the lines are parallel. Closeness tests use
 * Tolerance or SameValue, whereas sign tests are exact. Because y grows downward, the angle code
 * mirrors dy so that angles run counter-clockwise on the screen.
 */
#include "base/float_point.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/rounding.h"

namespace {

// An absolute slack, not scaled to the size of the operands; it serves pixel coordinates, unit
// vector components and degrees alike.
constexpr double Tolerance = 1e-6;

bool IsNearZero(double value)
{
    return std::fabs(value) <= Tolerance;
}

// -1, 0 or +1; 0 only for exactly 0 (and for NaN).
int Sign(double value)
{
    if (value > 0)
        return 1;
    if (value < 0)
        return -1;
    return 0;
}

// a and b equal within precision; precision 0 stands for max(1e-12, 1e-12 * min(|a|, |b|)).
bool SameValue(double a, double b, double precision)
{
    double epsilon = precision;
    // The relative part takes over once both magnitudes exceed 1: two values near 1000000 may
    // differ by about 1e-6, two values near 0.5 by 1e-12.
    if (epsilon == 0)
        epsilon = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= epsilon;
}

// The magnitude of the fractional part (v - trunc(v)).
double FractionMagnitude(double value)
{
    return std::fabs(value - std::trunc(value));
}

// Rounding half away from zero to a 64-bit integer without an undefined conversion: NaN
// gives 0, values beyond the 64-bit range saturate.
int64_t SafeRoundHalfAwayFromZero(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal is not representable as a double and rounds up to 2^63, so this test catches
    // exactly the values that are too large for int64_t.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    // Doubles of this size have no fractional bits left, so the cast is exact and no rounding is
    // needed.
    if (std::fabs(value) >= 4503599627370496.0) // 2^52: already integral
        return static_cast<int64_t>(value);
    return RoundHalfAwayFromZero(value);
}

// Truncation toward zero to a 64-bit integer without an undefined conversion.
int64_t SafeTrunc(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Rounding half away from zero kept in double (for roundHalfUp).
double RoundHalfAwayFromZeroAsDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0)
        return value;
    return static_cast<double>(RoundHalfAwayFromZero(value));
}

// The floor conversion of intPoint(false), with its two tolerances.
int64_t FloorWithTolerance(double value)
{
    if (value >= 0)
        return TruncateWithTolerance(value);
    // Truncation moves negative values toward zero, so a real fraction needs one step further
    // down: -2.3 truncates to -2 and gives -3. A fraction within 1e-6 counts as noise, so
    // -2.0000001 stays at -2.
    const int64_t whole = SafeTrunc(value);
    if (IsNearZero(value - std::trunc(value)))
        return whole;
    // Subtracting 1 from the smallest 64-bit value would overflow, so that value is kept as it is.
    return whole - (whole == std::numeric_limits<int64_t>::min() ? 0 : 1);
}

// A 64-bit integer to a signed 32-bit coordinate, keeping the low 32 bits, as stored
// coordinates always have been.
int32_t ToInt32(int64_t value)
{
    // The conversion wraps modulo 2^32 and does not saturate: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(value);
}

double HalfOf(double value)
{
    return value >= 0 ? std::trunc(value) + 0.5 : std::trunc(value) - 0.5;
}

// Goes to the nearest half step, with the quarter marks deciding. For positive input 2.2 gives 2,
// 2.3 gives 2.5 and 2.75 gives 3; a fraction of exactly 0.25 already goes to the half.
double SnapValue(double value)
{
    const double whole = static_cast<double>(TruncateWithTolerance(value));
    const double fraction = FractionMagnitude(value);
    if (fraction < 0.25)
        return whole;
    if (fraction >= 0.75)
        return whole + 1;
    return whole + 0.5;
}

// Keeps the whole part of value and takes the fraction from fractionSource: 5.8 with a source of
// 2.25 gives 5.25.
double RealignValue(double value, double fractionSource)
{
    const double g = FractionMagnitude(fractionSource);
    const double whole = static_cast<double>(TruncateWithTolerance(value));
    if (value < 0)
        return whole + 1 - g;
    return whole + g;
}

// The counterpart of RealignValue: the fraction stays and the whole part is replaced. The fraction
// keeps the sign of value, so 2.25 with 7.9 gives 7.25, and -2.25 with 7 gives 6.75.
double ReplaceIntValue(double value, double intSource)
{
    const double g = FractionMagnitude(value);
    const double whole = std::trunc(intSource);
    if (value < 0)
        return whole - g;
    return whole + g;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TFloatPoint
// ---------------------------------------------------------------------------------------

TFloatPoint TFloatPoint::from(const TPoint& discretePoint)
{
    // The integer marker for an undefined point becomes the NaN point here, and intPoint turns it
    // back into UndefinedPoint, so emptiness survives the round trip.
    if (!IsValidPoint(discretePoint))
        return asEmpty();
    return {static_cast<double>(discretePoint.x), static_cast<double>(discretePoint.y)};
}

bool TFloatPoint::isZero() const
{
    return !isEmpty() && IsNearZero(Fx) && IsNearZero(Fy);
}

// With round set, halves go away from zero; otherwise the result is the pixel that contains the
// position, so -0.5 gives -1. Testing for empty first matters because the safe conversions would
// turn NaN into a valid looking 0.
TPoint TFloatPoint::intPoint(bool round) const
{
    if (isEmpty())
        return UndefinedPoint;
    if (round)
        return {ToInt32(SafeRoundHalfAwayFromZero(Fx)), ToInt32(SafeRoundHalfAwayFromZero(Fy))};
    return {ToInt32(FloorWithTolerance(Fx)), ToInt32(FloorWithTolerance(Fy))};
}

// Halves move away from zero in spite of the name: -2.5 gives -3. The result stays in double, so
// large coordinates are not wrapped to 32 bits as in intPoint.
TFloatPoint TFloatPoint::roundHalfUp() const
{
    if (isEmpty())
        return asEmpty();
    return {RoundHalfAwayFromZeroAsDouble(Fx), RoundHalfAwayFromZeroAsDouble(Fy)};
}

TFloatPoint TFloatPoint::multiply(const TFloatPoint& other) const
{
    return {Fx * other.Fx, Fy * other.Fy};
}

// On a point from asEmpty the other coordinate is still NaN, so the result stays empty until setY
// has been applied as well.
TFloatPoint TFloatPoint::setX(double x) const
{
    return {x, Fy};
}

TFloatPoint TFloatPoint::setY(double y) const
{
    return {Fx, y};
}

TFloatPoint TFloatPoint::negate() const
{
    return {-Fx, -Fy};
}

TFloatPoint TFloatPoint::swap() const
{
    return {Fy, Fx};
}

TFloatPoint TFloatPoint::median(const TFloatPoint& other) const
{
    return {(Fx + other.Fx) / 2, (Fy + other.Fy) / 2};
}

// The result is NaN if either point is empty, and ordered comparisons against it are then false.
double TFloatPoint::getDistance(const TFloatPoint& other) const
{
    const double dx = other.Fx - Fx;
    const double dy = other.Fy - Fy;
    return std::sqrt(dx * dx + dy * dy);
}

TFloatPoint TFloatPoint::setToHalf() const
{
    // Returning asEmpty makes both coordinates NaN even where just one of them was.
    if (isEmpty())
        return asEmpty();
    return {HalfOf(Fx), HalfOf(Fy)};
}

TFloatPoint TFloatPoint::setToHalfX() const
{
    if (isEmpty())
        return asEmpty();
    return {HalfOf(Fx), Fy};
}

TFloatPoint TFloatPoint::setToHalfY() const
{
    if (isEmpty())
        return asEmpty();
    return {Fx, HalfOf(Fy)};
}

TFloatPoint TFloatPoint::snap() const
{
    if (isEmpty())
        return asEmpty();
    return {SnapValue(Fx), SnapValue(Fy)};
}

TFloatPoint TFloatPoint::realignByFraction(const TFloatPoint& fractionedValue) const
{
    if (isEmpty() || fractionedValue.isEmpty())
        return asEmpty();
    return {RealignValue(Fx, fractionedValue.Fx), RealignValue(Fy, fractionedValue.Fy)};
}

TFloatPoint TFloatPoint::replaceInt(double intX, double intY) const
{
    if (isEmpty())
        return asEmpty();
    return {ReplaceIntValue(Fx, intX), ReplaceIntValue(Fy, intY)};
}

TFloatPoint TFloatPoint::replaceInt(const TFloatPoint& intSource) const
{
    if (isEmpty() || intSource.isEmpty())
        return asEmpty();
    return replaceInt(intSource.Fx, intSource.Fy);
}

// True as soon as one coordinate differs in sign. There is no tolerance and 0 is a sign of its
// own, so going from 0 to 0.001 counts as a crossing.
bool TFloatPoint::hasZeroCrossing(const TFloatPoint& other) const
{
    return Sign(Fx) != Sign(other.Fx) || Sign(Fy) != Sign(other.Fy);
}

bool TFloatPoint::equals(const TFloatPoint& other, double precision) const
{
    const bool thisEmpty = isEmpty();
    const bool otherEmpty = other.isEmpty();
    // NaN compares unequal even to itself, so two empty points have to be declared equal here,
    // before the coordinates are compared.
    if (thisEmpty || otherEmpty)
        return thisEmpty && otherEmpty;
    return SameValue(Fx, other.Fx, precision) && SameValue(Fy, other.Fy, precision);
}

bool TFloatPoint::equals(const TFloatPoint& other) const
{
    return equals(other, Tolerance);
}

// ---------------------------------------------------------------------------------------
// TVector2
// ---------------------------------------------------------------------------------------

double TVector2::getLength() const
{
    return std::sqrt(Fx * Fx + Fy * Fy);
}

TVector2 TVector2::normalize() const
{
    const double length = getLength();
    // Just an exact zero is caught, to avoid dividing by it; a tiny vector is still stretched to
    // length 1.
    if (length == 0)
        return {0, 0};
    return {Fx / length, Fy / length};
}

// Keeps its own magnitudes and takes the signs of direction. A zero component in direction erases
// the matching one: (3, -4) with (-1, 0) gives (-3, 0).
TVector2 TVector2::applyOrientation(const TVector2& direction) const
{
    return {std::fabs(Fx) * Sign(direction.Fx), std::fabs(Fy) * Sign(direction.Fy)};
}

bool TVector2::isXNull() const
{
    return IsNearZero(Fx);
}

bool TVector2::isYNull() const
{
    return IsNearZero(Fy);
}

bool TVector2::isNull() const
{
    return IsNearZero(Fx) && IsNearZero(Fy);
}

bool TVector2::isEmpty() const
{
    return std::isnan(Fx) || std::isnan(Fy);
}

// The vectors are not normalized, so the 1e-6 applies to the product of both lengths and the
// cosine between them. A null vector with finite partners counts as orthogonal.
bool TVector2::isOrthogonal(const TVector2& otherVector) const
{
    return IsNearZero(scalarMultiply(otherVector));
}

bool TVector2::isParallel(const TVector2& otherVector) const
{
    if (IsNearZero(Fx) && IsNearZero(otherVector.Fx))
        return Sign(Fy) == Sign(otherVector.Fy);
    if (IsNearZero(Fy) && IsNearZero(otherVector.Fy))
        return Sign(Fx) == Sign(otherVector.Fx);
    // For slanted directions the unit vectors remove the lengths; equal or exactly opposite ones
    // both count, so (1, 1) is parallel to (-2, -2).
    const TVector2 a = normalize();
    const TVector2 b = otherVector.normalize();
    if (std::fabs(a.Fx - b.Fx) <= Tolerance && std::fabs(a.Fy - b.Fy) <= Tolerance)
        return true;
    return std::fabs(a.Fx + b.Fx) <= Tolerance && std::fabs(a.Fy + b.Fy) <= Tolerance;
}

// Rise per unit of x. A vertical vector gives 0 just like a horizontal one, so a caller that must
// tell them apart needs isXNull.
double TVector2::getSlopeX() const
{
    if (Fx == 0)
        return 0;
    return Fy / Fx;
}

double TVector2::getSlopeY() const
{
    if (Fy == 0)
        return 0;
    return Fx / Fy;
}

// Measured from the origin, so (0, -1), which points up on the screen, gives 90.
double TVector2::getAngle() const
{
    if (isEmpty())
        return 0;
    return TFloatPointMath::getAngle(TFloatPoint::from(0.0, 0.0), asPoint());
}

// True for points to the left when looking along the line on the screen. For the line (0, 0) to
// (10, 0) and the point (0, -5), which is above it, the cross product is 0 * 0 - 10 * -5 = 50.
// Points on the line give 0 and therefore false.
bool TVector2::isCcw(const TFloatPoint& point, const TFloatPoint& lineStart,
                     const TFloatPoint& lineEnd)
{
    const TVector2 toPoint = TVector2::from(lineStart, point);
    const TVector2 line = TVector2::from(lineStart, lineEnd);
    return toPoint.crossMultiply(line) > 0;
}

// ---------------------------------------------------------------------------------------
// TLine2
// ---------------------------------------------------------------------------------------

TLine2 TLine2::from(const TPoint& firstPos, const TPoint& lastPos)
{
    return from(TFloatPoint::from(firstPos), TFloatPoint::from(lastPos));
}

TLine2 TLine2::from(const TVector2& start, const TVector2& direction)
{
    return {start, direction, 1.0};
}

// Empty lines consist of zeros, not NaN, so getStart of one returns the valid point (0, 0); test
// the line with isEmpty instead.
TLine2 TLine2::asEmpty()
{
    return {TVector2{0, 0}, TVector2{0, 0}, 0.0};
}

double TLine2::getLength() const
{
    return FDirection.getLength() * FScale;
}

// The length moves into the direction vector and the scale returns to 1, so an earlier scale,
// including a negative one, has no influence. A zero direction stays zero.
TLine2 TLine2::setLength(double length) const
{
    return from(FStart, FDirection.normalize().scale(length));
}

// Factors accumulate in FScale while the direction is untouched: halving twice gives a quarter of
// the line.
TLine2 TLine2::scaleLength(double factor) const
{
    return {FStart, FDirection, FScale * factor};
}

TLine2 TLine2::copy(double factor) const
{
    return scaleLength(factor);
}

TFloatPoint TLine2::getCenter() const
{
    return getScaledPoint(0.5);
}

double TLine2::getScaleOfPoint(const TFloatPoint& pointOnVector) const
{
    const double length = getLength();
    const double distance = getStart().getDistance(pointOnVector);
    if (length == 0 || distance == 0)
        return 0;
    const double magnitude = distance / length / FScale;
    const TVector2 toPoint = TVector2::from(getStart(), pointOnVector);
    const bool sameDirection =
        Sign(toPoint.Fx) == Sign(FDirection.Fx) && Sign(toPoint.Fy) == Sign(FDirection.Fy);
    return sameDirection ? magnitude : -magnitude;
}

TLine2 TLine2::move(const TVector2& delta) const
{
    return {FStart.add(delta), FDirection, FScale};
}

TLine2 TLine2::move(const TFloatPoint& delta) const
{
    return move(TVector2::from(delta));
}

// Direction and scale are kept, so the end moves along with the start; this shifts the line and
// does not stretch it.
TLine2 TLine2::setStart(const TFloatPoint& start) const
{
    return {TVector2::from(start), FDirection, FScale};
}

TLine2 TLine2::setStart(const TVector2& start) const
{
    return {start, FDirection, FScale};
}

TLine2 TLine2::setEnd(const TVector2& newEnd) const
{
    return from(FStart, newEnd);
}

TLine2 TLine2::setEnd(const TFloatPoint& newEnd) const
{
    return setEnd(TVector2::from(newEnd));
}

// Built from the two end points, so the old scale is absorbed into the new direction and the
// result has scale 1.
TLine2 TLine2::flip() const
{
    return from(getEnd(), getStart());
}

TLine2 TLine2::applyOrientation(const TVector2& direction) const
{
    return from(FStart, FDirection.applyOrientation(direction));
}

// Turns the direction by a right angle, (1, 0) to (0, 1), which is clockwise on the screen. The
// scale is not carried over.
TLine2 TLine2::getOrthogonalLine(const TFloatPoint& startPoint) const
{
    return from(TVector2::from(startPoint), TVector2::from(-FDirection.Fy, FDirection.Fx));
}

// Start and end just define where the infinite lines run, so the crossing may lie outside both
// segments.
bool TLine2::getCrossPoint(const TLine2& other, TFloatPoint& crossPoint) const
{
    return TFloatPointMath::getCrossPoint(getStart(), getEnd(), other.getStart(), other.getEnd(),
                                          crossPoint);
}

TFloatPoint TLine2::getCrossPoint(const TLine2& other) const
{
    TFloatPoint crossPoint;
    if (getCrossPoint(other, crossPoint))
        return crossPoint;
    return TFloatPoint::asEmpty();
}

// Drops a perpendicular from position onto the infinite line and takes the crossing. Where no
// crossing is found, as for a line without a direction, position itself is returned.
TFloatPoint TLine2::getNearestPoint(const TFloatPoint& position) const
{
    TFloatPoint crossPoint;
    if (getCrossPoint(getOrthogonalLine(position), crossPoint))
        return crossPoint;
    return position;
}

double TLine2::getDistance(const TFloatPoint& position) const
{
    TFloatPoint crossPoint;
    if (getCrossPoint(getOrthogonalLine(position), crossPoint))
        return position.getDistance(crossPoint);
    return 0;
}

// Crosses the line with a vertical at x. For a horizontal line both ends of that vertical
// coincide, and getCrossPoint then replaces it by a perpendicular, which is again vertical. A
// vertical line is parallel to the helper and gives NaN.
double TLine2::getY(double x) const
{
    const TLine2 vertical =
        from(TFloatPoint::from(x, getStart().Fy), TFloatPoint::from(x, getEnd().Fy));
    TFloatPoint crossPoint;
    if (getCrossPoint(vertical, crossPoint))
        return crossPoint.Fy;
    return std::numeric_limits<double>::quiet_NaN();
}

bool TLine2::isHorizontal() const
{
    return IsNearZero(FDirection.Fy);
}

bool TLine2::isVertical() const
{
    return IsNearZero(FDirection.Fx);
}

bool TLine2::isEmpty() const
{
    return FDirection.isNull() || IsNearZero(FScale);
}

bool TLine2::isOrthogonal(const TLine2& other) const
{
    return FDirection.isOrthogonal(other.FDirection);
}

bool TLine2::isParallel(const TLine2& other) const
{
    // For lines the direction's sense does not matter, yet TVector2::isParallel compares signs
    // along the axes. These two tests settle such pairs first; without them getCrossPoint would
    // divide by zero for (5, 0) against (-3, 0).
    if (isHorizontal() && other.isHorizontal())
        return true;
    if (isVertical() && other.isVertical())
        return true;
    return FDirection.isParallel(other.FDirection);
}

bool TLine2::isInRange(const TFloatPoint& position) const
{
    const double scale = getScaleOfPoint(position);
    // The slack differs at the two ends: 1e-6 before the start, but 1e-12 past the end, as
    // precision 0 selects that in SameValue. A scale of -0.0000001 is inside, 1.0000001 is
    // outside.
    return scale >= -Tolerance && (scale <= 1 || SameValue(scale, 1, 0));
}

bool TLine2::isCcw(const TFloatPoint& position) const
{
    return TVector2::isCcw(position, getStart(), getEnd());
}

// ---------------------------------------------------------------------------------------
// TFloatPointMath
// ---------------------------------------------------------------------------------------

TFloatPoint TFloatPointMath::rotate(const TFloatPoint& rotationCenter,
                                    const TFloatPoint& pointToRotate, double degree)
{
    const double dx = pointToRotate.Fx - rotationCenter.Fx;
    const double dy = pointToRotate.Fy - rotationCenter.Fy;
    // The angle is reversed because y grows downward: turning (1, 0) by 90 degrees about the
    // origin gives (0, -1), which is up on the screen and matches getAngle.
    const double a = (360 - degree) * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {rotationCenter.Fx + (dx * c - dy * s), rotationCenter.Fy + (dx * s + dy * c)};
}

double TFloatPointMath::getAngle(const TFloatPoint& rotationCenter,
                                 const TFloatPoint& pointToGetAngleFrom)
{
    if (rotationCenter.isEmpty() || pointToGetAngleFrom.isEmpty())
        return 0;
    const double dx = pointToGetAngleFrom.Fx - rotationCenter.Fx;
    const double dy = pointToGetAngleFrom.Fy - rotationCenter.Fy;
    double angle;
    // Avoids dividing by a dx near zero. Two equal points also end here and give 90.
    if (std::fabs(dx) <= Tolerance)
        angle = 90;
    else
        angle = std::atan(std::fabs(dy) / std::fabs(dx)) * 180 / std::numbers::pi;
    // The angle so far lies between 0 and 90 and is now mirrored into its quadrant. For (-1, 1) it
    // starts at 45, becomes 135 because dx is negative, then 225 because dy points down.
    if (dx < 0)
        angle = 180 - angle;
    if (dy > 0)
        angle = 360 - angle;
    // A dy barely above 0 leads to nearly 360, which is folded back to about 0.
    if (angle > 360 || SameValue(angle, 360, Tolerance))
        angle -= 360;
    return angle;
}

bool TFloatPointMath::getCrossPoint(const TFloatPoint& p1, const TFloatPoint& p2,
                                    const TFloatPoint& p3, const TFloatPoint& p4,
                                    TFloatPoint& crossPoint)
{
    // Four coinciding points have no direction to intersect, so their common position is the
    // answer.
    if (p1.equals(p2) && p2.equals(p3) && p3.equals(p4)) {
        crossPoint = p1;
        return true;
    }
    TFloatPoint q2 = p2;
    TFloatPoint q4 = p4;
    // A line whose two points coincide gets a second point at right angles to the other line, so
    // the crossing becomes the foot of the perpendicular. With p1 and p2 at (5, 5) and the other
    // line from (0, 0) to (10, 0), q2 is (5, 15) and the crossing (5, 0).
    if (p1.equals(q2))
        q2 = p1.add(-(p4.Fy - p3.Fy), p4.Fx - p3.Fx);
    if (p3.equals(q4))
        q4 = p3.add(-(q2.Fy - p1.Fy), q2.Fx - p1.Fx);
    if (TLine2::from(p1, q2).isParallel(TLine2::from(p3, q4))) {
        crossPoint = TFloatPoint::asEmpty();
        return false;
    }
    const double x1 = p1.Fx, y1 = p1.Fy, x2 = q2.Fx, y2 = q2.Fy;
    const double x3 = p3.Fx, y3 = p3.Fy, x4 = q4.Fx, y4 = q4.Fy;
    // The cross product of both directions, which is zero for parallel lines; the test above has
    // to come first for the divisions below to be valid.
    const double d = (y4 - y3) * (x2 - x1) - (y2 - y1) * (x4 - x3);
    const double x = ((x4 - x3) * (x2 * y1 - x1 * y2) - (x2 - x1) * (x4 * y3 - x3 * y4)) / d;
    const double y = ((y1 - y2) * (x4 * y3 - x3 * y4) - (y3 - y4) * (x2 * y1 - x1 * y2)) / d;
    crossPoint = TFloatPoint::from(x, y);
    return true;
}

double TFloatPointMath::getDistance(const TFloatPoint& p1, const TFloatPoint& p2)
{
    return p1.getDistance(p2);
}

TFloatPoint TFloatPointMath::getEndPosForLength(const TFloatPoint& startPoint,
                                                const TFloatPoint& endPoint, double newLength)
{
    // Lengths count pixels inclusively: newLength = d + 1 gives endPoint.
    const double d = getDistance(startPoint, endPoint);
    // Dividing by d + 1 also keeps equal points from dividing by zero; they return startPoint.
    // From (0, 0) to (3, 0), a length of 8 gives 3 / 4 * 8 = 6 for x.
    return {startPoint.Fx + (endPoint.Fx - startPoint.Fx) / (d + 1) * newLength,
            startPoint.Fy + (endPoint.Fy - startPoint.Fy) / (d + 1) * newLength};
}

TFloatPoint TFloatPointMath::getEndPosForLengthDelta(const TFloatPoint& startPoint,
                                                     const TFloatPoint& endPoint,
                                                     double lengthDelta)
{
    const double d = getDistance(startPoint, endPoint);
    // The 1 restores the inclusive pixel count, so a delta of 0 returns endPoint.
    return getEndPosForLength(startPoint, endPoint, d + 1 + lengthDelta);
}

TFloatPoint TFloatPointMath::getEndPosScaled(const TFloatPoint& startPoint,
                                             const TFloatPoint& endPoint, double scale)
{
    const double d = getDistance(startPoint, endPoint);
    return getEndPosForLength(startPoint, endPoint, d * scale);
}

// ---------------------------------------------------------------------------------------
// Integer points
// ---------------------------------------------------------------------------------------

bool IsZeroPoint(const TPoint& point)
{
    return point.x == 0 && point.y == 0;
}

int32_t GetDirectionIndex(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sectors)
{
    // Equal points have no direction, and a zero length must not reach the divisions in
    // GetDirectionIndexOfDelta.
    if (x1 == x2 && y1 == y2)
        return 0;
    // The squares are summed as 32-bit values (valid while the sum fits). The
    // differences and squares are formed in 64-bit and double arithmetic here: the same
    // answers wherever the 32-bit sum fits, no overflow elsewhere.
    const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
    const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
    return GetDirectionIndexOfDelta(dx, dy, std::sqrt(dx * dx + dy * dy), sectors);
}

int32_t GetDirectionIndexOfDelta(double dx, double dy, double h, int32_t sectors)
{
    // The absolute sine gives an angle in the first quadrant, which the signs of dx and dy then
    // mirror as in getAngle. Straight down with 8 sectors is 270 degrees and gives 6.
    const double s = std::fabs(dy / h);
    double g;
    if (s * s == 1)
        g = std::numbers::pi / 2;
    else
        g = std::asin(std::min(s, 1.0));
    if (dx / h < 0)
        g = std::numbers::pi - g;
    if (dy / h > 0)
        g = 2 * std::numbers::pi - g;
    // Sectors are centred on their directions, so an angle just below a full turn rounds up to
    // sectors itself; callers must treat that as 0.
    return ToInt32(RoundHalfToEven(g * sectors / (2 * std::numbers::pi)));
}
