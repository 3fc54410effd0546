/*
 * Computes the points that one reference point becomes under mirroring or rotation about a centre.
 * calculatePoints replaces the list that getPoint reads, so getPoint answers for the latest
 * calculation. The centre is snapped in a local copy and the stored one stays as set.
 * TMultiSymmetry holds several symmetries cloned from one.
 */
#include "model/image/symmetry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Moves a coordinate to just below a whole or half position: 5.1 becomes 4.9999999999, 5.5 becomes
// 5.4999999999 and 5.9 becomes 5.9999999999.
double SnapCoordinate(double value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    if (fraction < 0.2)
        return whole - 1 + 0.9999999999;
    if (fraction > 0.8)
        return whole + 0.9999999999;
    return whole + 0.4999999999;
}

} // namespace

void TSymmetry::assign(const TSymmetry& right)
{
    if (&right == this)
        return;
    FEnabled = right.FEnabled;
    FCenter = right.FCenter;
    FsymmetryType = right.FsymmetryType;
    FnumDots = right.FnumDots;
}

void TSymmetry::setNumDots(int32_t numDots)
{
    // At least 1, because calculatePoints divides the full circle by this number.
    FnumDots = std::clamp(numDots, 1, MaxDots);
}

// Counts the reference point too, and has to match what calculatePoints adds, which reserves its
// list by it.
int32_t TSymmetry::getTargetResultPointCount() const
{
    switch (FsymmetryType) {
    case stXMirror:
    case stYMirror:
        return 2;
    case stXYMirror:
        return 4;
    case stMultiDotMirror:
        return 2 * FnumDots;
    case stMultiDotCyclic:
        return FnumDots;
    }
    return 1;
}

TFloatPoint TSymmetry::snapCenter(const TFloatPoint& center)
{
    return TFloatPoint{SnapCoordinate(center.Fx), SnapCoordinate(center.Fy)};
}

void TSymmetry::calculatePoints(const TFloatPoint& referencePoint)
{
    const TFloatPoint c = snapCenter(FCenter);
    const TFloatPoint& p = referencePoint;
    FPoints.clear();
    FPoints.reserve(static_cast<size_t>(getTargetResultPointCount()));
    // The reference point goes in unchanged as index 0, so the rotations below start at 1.
    FPoints.push_back(p);
    switch (FsymmetryType) {
    case stXMirror:
        FPoints.push_back({2 * c.Fx - p.Fx, p.Fy});
        return;
    case stYMirror:
        FPoints.push_back({p.Fx, 2 * c.Fy - p.Fy});
        return;
    case stXYMirror:
        FPoints.push_back({2 * c.Fx - p.Fx, p.Fy});
        FPoints.push_back({p.Fx, 2 * c.Fy - p.Fy});
        FPoints.push_back({2 * c.Fx - p.Fx, 2 * c.Fy - p.Fy});
        return;
    case stMultiDotMirror:
    case stMultiDotCyclic:
        break;
    }
    // Rotations (and mirror images) about the centre; y grows downward, so
    // the angle is measured counter-clockwise on the screen.
    const double radius = c.getDistance(p);
    const double angle = TFloatPointMath::getAngle(c, p) * std::numbers::pi / 180;
    const double step = 2 * std::numbers::pi / FnumDots;
    const auto at = [&](double a) { return TFloatPoint{c.Fx + radius * std::cos(a), c.Fy - radius * std::sin(a)}; };
    for (int32_t i = 1; i < FnumDots; ++i)
        FPoints.push_back(at(angle + i * step));
    // Mirrors each rotation across the vertical line through the centre, the reference included:
    // with 4 dots and an angle of 30 degrees, 150, 60, -30 and -120 are added, 8 points in all.
    if (FsymmetryType == stMultiDotMirror)
        for (int32_t k = 0; k < FnumDots; ++k)
            FPoints.push_back(at(std::numbers::pi - angle - k * step));
}

// The two integers have no effect here.
void TSymmetry::calculatePoints(const TFloatPoint& referencePoint, int32_t, int32_t)
{
    calculatePoints(referencePoint);
}

void TSymmetry::calculatePoints(const TPoint& referencePoint)
{
    calculatePoints(TFloatPoint::from(referencePoint));
}

TFloatPoint TSymmetry::getPoint(int32_t index) const
{
    // Out of range, also before any calculation, the answer is the stored centre, not the snapped
    // one.
    if (index < 0 || index >= getResultPointCount())
        return FCenter;
    return FPoints[static_cast<size_t>(index)];
}

// Zero or a negative number of entries gives an empty list.
TMultiSymmetry::TMultiSymmetry(const TSymmetry& symmetry, int32_t numEntries)
{
    for (int32_t i = 0; i < numEntries; ++i)
        FSymmentryEntries.push_back(symmetry.clone());
}

// The entry stays owned by this object, so the caller must not delete it; a bad index gives null.
TSymmetry* TMultiSymmetry::entry(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return FSymmentryEntries[static_cast<size_t>(index)].get();
}
