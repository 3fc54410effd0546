#pragma once

// Sub-pixel positions, vectors and lines.
//
// TFloatPoint (a position with an explicit empty state), TVector2 (a direction), TLine2 (a
// line given by start, direction vector and scale) and TFloatPointMath (static geometry),
// plus IsValidPoint, IsZeroPoint and GetDirectionIndex on integer points.
// Pixel (x, y) covers the square from x to x + 1; y grows downward.

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/types.h"

struct TVector2;

// A sub-pixel position. The empty point has NaN coordinates (either NaN counts as empty).
// All operations return new values.
struct TFloatPoint
{
    double Fx = 0;
    double Fy = 0;

    static TFloatPoint from(const TPoint& discretePoint);
    static TFloatPoint from(double x, double y);
    static TFloatPoint asEmpty();

    bool isEmpty() const;
    bool isZero() const;
    TPoint intPoint(bool round) const;
    TFloatPoint truncate() const;
    TFloatPoint roundHalfUp() const;
    TFloatPoint subtract(const TFloatPoint& pointToSubtract) const;
    TFloatPoint subtract(double x, double y) const;
    TFloatPoint add(const TFloatPoint& pointToAdd) const;
    TFloatPoint add(double x, double y) const;
    TFloatPoint addX(double x) const;
    TFloatPoint addY(double y) const;
    TFloatPoint multiply(const TFloatPoint& other) const;
    TFloatPoint setX(double x) const;
    TFloatPoint setY(double y) const;
    TFloatPoint negate() const;
    TFloatPoint swap() const;
    TFloatPoint median(const TFloatPoint& other) const;
    double getDistance(const TFloatPoint& other) const;
    TFloatPoint setToHalf() const;
    TFloatPoint setToHalfX() const;
    TFloatPoint setToHalfY() const;
    TFloatPoint snap() const;
    TFloatPoint realignByFraction(const TFloatPoint& fractionedValue) const;
    TFloatPoint replaceInt(double intX, double intY) const;
    TFloatPoint replaceInt(const TFloatPoint& intSource) const;
    bool hasZeroCrossing(const TFloatPoint& other) const;
    // Precision 0 stands for max(1e-12, 1e-12 * min(|a|, |b|)).
    bool equals(const TFloatPoint& other, double precision) const;
    bool equals(const TFloatPoint& other) const; // precision 1e-6
};

// A direction. Empty when a component is NaN; null when both are within 1e-6 of 0.
struct TVector2
{
    double Fx = 0;
    double Fy = 0;

    static TVector2 from(double x, double y);
    static TVector2 from(const TFloatPoint& firstPos, const TFloatPoint& lastPos);
    static TVector2 from(const TFloatPoint& position);

    TFloatPoint asPoint() const;
    double getLength() const;
    double crossMultiply(const TVector2& otherVector) const;
    double scalarMultiply(const TVector2& otherVector) const;
    TVector2 add(const TVector2& otherVector) const;
    TVector2 subtract(const TVector2& otherVector) const;
    TVector2 scale(double factor) const;
    TVector2 negate() const;
    TVector2 normalize() const;
    TVector2 applyOrientation(const TVector2& direction) const;
    bool isXNull() const;
    bool isYNull() const;
    bool isNull() const;
    bool isEmpty() const;
    bool isOrthogonal(const TVector2& otherVector) const;
    bool isParallel(const TVector2& otherVector) const;
    double getSlopeX() const;
    double getSlopeY() const;
    double getAngle() const;
    // (point - lineStart) crossMultiply (lineEnd - lineStart) > 0.
    static bool isCcw(const TFloatPoint& point, const TFloatPoint& lineStart, const TFloatPoint& lineEnd);
};

// A line: start, direction vector and scale; end = start + direction * scale.
// Empty when the direction is null or the scale is within 1e-6 of 0.
struct TLine2
{
    TVector2 FStart;
    TVector2 FDirection;
    double FScale = 0;

    static TLine2 from(const TFloatPoint& firstPos, const TFloatPoint& lastPos);
    static TLine2 from(const TPoint& firstPos, const TPoint& lastPos);
    static TLine2 from(const TVector2& start, const TVector2& direction);
    static TLine2 asEmpty();

    TFloatPoint getStart() const;
    TFloatPoint getEnd() const;
    double getLength() const;
    TLine2 setLength(double length) const;
    TLine2 scaleLength(double factor) const;
    TLine2 copy(double factor) const; // same as scaleLength
    TFloatPoint getScaledPoint(double scale) const;
    TFloatPoint getCenter() const;
    double getScaleOfPoint(const TFloatPoint& pointOnVector) const;
    TLine2 move(const TVector2& delta) const;
    TLine2 move(const TFloatPoint& delta) const;
    TLine2 setStart(const TFloatPoint& start) const;
    TLine2 setStart(const TVector2& start) const;
    TLine2 setEnd(const TVector2& newEnd) const;
    TLine2 setEnd(const TFloatPoint& newEnd) const;
    TLine2 flip() const;
    TLine2 applyOrientation(const TVector2& direction) const;
    TLine2 getOrthogonalLine(const TFloatPoint& startPoint) const;
    bool getCrossPoint(const TLine2& other, TFloatPoint& crossPoint) const;
    TFloatPoint getCrossPoint(const TLine2& other) const;
    TFloatPoint getNearestPoint(const TFloatPoint& position) const;
    double getDistance(const TFloatPoint& position) const;
    double getY(double x) const;
    bool isHorizontal() const;
    bool isVertical() const;
    bool isEmpty() const;
    bool isOrthogonal(const TLine2& other) const;
    bool isParallel(const TLine2& other) const;
    bool isInRange(const TFloatPoint& position) const;
    bool isCcw(const TFloatPoint& position) const;
};

// Static geometry operations; the class has no instances.
class TFloatPointMath
{
public:
    TFloatPointMath() = delete;

    static TFloatPoint rotate(const TFloatPoint& rotationCenter, const TFloatPoint& pointToRotate,
                              double degree);
    // Degrees in [0, 360), counter-clockwise on the screen from the positive x axis.
    static double getAngle(const TFloatPoint& rotationCenter, const TFloatPoint& pointToGetAngleFrom);
    static bool getCrossPoint(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& p3,
                              const TFloatPoint& p4, TFloatPoint& crossPoint);
    static double getDistance(const TFloatPoint& p1, const TFloatPoint& p2);
    static TFloatPoint getEndPosForLength(const TFloatPoint& startPoint, const TFloatPoint& endPoint,
                                          double newLength);
    static TFloatPoint getEndPosForLengthDelta(const TFloatPoint& startPoint,
                                               const TFloatPoint& endPoint, double lengthDelta);
    static TFloatPoint getEndPosScaled(const TFloatPoint& startPoint, const TFloatPoint& endPoint,
                                       double scale);
};

// False when x or y equals 2147483647 (the UndefinedPoint marker).
inline bool IsValidPoint(const TPoint& point);
// The point is (0, 0).
bool IsZeroPoint(const TPoint& point);
// The sector (0..sectors, sectors meaning the same as 0) of the direction from (x1, y1) to
// (x2, y2), counter-clockwise on the screen from the positive x axis; 0 for equal points.
int32_t GetDirectionIndex(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sectors);
// The same for a non-zero difference (dx, dy) whose length h the caller has
// already taken (a per-pixel loop needs the length itself as well).
int32_t GetDirectionIndexOfDelta(double dx, double dy, double h, int32_t sectors);

// --- The small operations, defined here so that every caller can inline them ------------
// (they are called per pixel or per edge and row in drawing loops).

inline TFloatPoint TFloatPoint::from(double x, double y)
{
    return {x, y};
}

inline TFloatPoint TFloatPoint::asEmpty()
{
    const double emptyValue = std::bit_cast<double>(uint64_t{0xFFF8000000000000ull});
    return {emptyValue, emptyValue};
}

inline bool TFloatPoint::isEmpty() const
{
    return std::isnan(Fx) || std::isnan(Fy);
}

inline TFloatPoint TFloatPoint::truncate() const
{
    if (isEmpty())
        return asEmpty();
    return {static_cast<double>(TruncateWithTolerance(Fx)),
            static_cast<double>(TruncateWithTolerance(Fy))};
}

inline TFloatPoint TFloatPoint::subtract(const TFloatPoint& pointToSubtract) const
{
    return {Fx - pointToSubtract.Fx, Fy - pointToSubtract.Fy};
}

inline TFloatPoint TFloatPoint::subtract(double x, double y) const
{
    return {Fx - x, Fy - y};
}

inline TFloatPoint TFloatPoint::add(const TFloatPoint& pointToAdd) const
{
    return {Fx + pointToAdd.Fx, Fy + pointToAdd.Fy};
}

inline TFloatPoint TFloatPoint::add(double x, double y) const
{
    return {Fx + x, Fy + y};
}

inline TFloatPoint TFloatPoint::addX(double x) const
{
    return {Fx + x, Fy};
}

inline TFloatPoint TFloatPoint::addY(double y) const
{
    return {Fx, Fy + y};
}

inline TVector2 TVector2::from(double x, double y)
{
    return {x, y};
}

inline TVector2 TVector2::from(const TFloatPoint& firstPos, const TFloatPoint& lastPos)
{
    return {lastPos.Fx - firstPos.Fx, lastPos.Fy - firstPos.Fy};
}

inline TVector2 TVector2::from(const TFloatPoint& position)
{
    return {position.Fx, position.Fy};
}

inline TFloatPoint TVector2::asPoint() const
{
    return {Fx, Fy};
}

inline double TVector2::crossMultiply(const TVector2& otherVector) const
{
    return Fx * otherVector.Fy - otherVector.Fx * Fy;
}

inline double TVector2::scalarMultiply(const TVector2& otherVector) const
{
    return Fx * otherVector.Fx + Fy * otherVector.Fy;
}

inline TVector2 TVector2::add(const TVector2& otherVector) const
{
    return {Fx + otherVector.Fx, Fy + otherVector.Fy};
}

inline TVector2 TVector2::subtract(const TVector2& otherVector) const
{
    return {Fx - otherVector.Fx, Fy - otherVector.Fy};
}

inline TVector2 TVector2::scale(double factor) const
{
    return {Fx * factor, Fy * factor};
}

inline TVector2 TVector2::negate() const
{
    return {-Fx, -Fy};
}

inline TLine2 TLine2::from(const TFloatPoint& firstPos, const TFloatPoint& lastPos)
{
    return {TVector2::from(firstPos), TVector2::from(firstPos, lastPos), 1.0};
}

inline TFloatPoint TLine2::getStart() const
{
    return FStart.asPoint();
}

inline TFloatPoint TLine2::getEnd() const
{
    return FStart.add(FDirection.scale(FScale)).asPoint();
}

inline TFloatPoint TLine2::getScaledPoint(double scale) const
{
    return FStart.add(FDirection.scale(scale)).asPoint();
}

inline bool IsValidPoint(const TPoint& point)
{
    return point.x != 2147483647 && point.y != 2147483647;
}
