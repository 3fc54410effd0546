#pragma once

// TSymmetry: where a stroke is repeated for symmetric drawing. It holds the
// settings (centre, type, number of dots, on/off) and computes, for one
// reference point, the list of its symmetric points, the reference first.
// TSymmetryPair and TMultiSymmetry are independent working copies for
// computations that need two or more reference points at once.
//
// Before every calculation the centre is moved just below a pixel border or
// just below a pixel's middle (see snapCenter), which keeps mirrored pixel
// positions stable under rounding. The number of dots stays within
// 1 .. MaxDots; a non-finite centre gives non-finite (empty) points.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/types.h"
#include "model/image/line_symmetry.h"

enum TSymmetryType : int32_t { stXMirror, stYMirror, stXYMirror, stMultiDotMirror, stMultiDotCyclic };
inline constexpr int32_t SymmetryTypeCount = 5;

class TSymmetry : public ILineSymmetry
{
public:
    // More dots than this only cost time: one stroke draws 2 x numDots copies.
    static constexpr int32_t MaxDots = 360;

    TSymmetry() = default;
    TSymmetry(const TSymmetry& other) { assign(other); }
    TSymmetry& operator=(const TSymmetry&) = delete;

    // Enabled flag, centre, type and dot count; not the calculated points.
    void assign(const TSymmetry& right);
    std::unique_ptr<TSymmetry> clone() const { return std::make_unique<TSymmetry>(*this); }

    const TFloatPoint& center() const { return FCenter; }
    void setCenter(const TFloatPoint& center) { FCenter = center; }
    int32_t numDots() const { return FnumDots; }
    // Clamped to 1 .. MaxDots.
    void setNumDots(int32_t numDots);
    TSymmetryType symmetryType() const { return FsymmetryType; }
    void setSymmetryType(TSymmetryType symmetryType) { FsymmetryType = symmetryType; }
    bool enabled() const { return FEnabled; }
    void setEnabled(bool enabled) { FEnabled = enabled; }

    // The number of points a calculation gives, the reference included.
    int32_t getTargetResultPointCount() const;
    void calculatePoints(const TFloatPoint& referencePoint);
    // The object size does not change the points.
    void calculatePoints(const TFloatPoint& referencePoint, int32_t objectWidth, int32_t objectHeight);

    // --- ILineSymmetry -------------------------------------------------------------------
    bool isEnabled() const override { return FEnabled; }
    std::unique_ptr<ILineSymmetry> cloneSettings() const override { return clone(); }
    void calculatePoints(const TPoint& referencePoint) override;
    int32_t getResultPointCount() const override { return static_cast<int32_t>(FPoints.size()); }
    // The centre as stored (not snapped) for an index outside the list.
    TFloatPoint getPoint(int32_t index) const override;

    // Each coordinate v with fraction f = |frac(v)|: f < 0.2 gives
    // trunc(v) - 1 + 0.9999999999, f > 0.8 gives trunc(v) + 0.9999999999,
    // anything else trunc(v) + 0.4999999999.
    static TFloatPoint snapCenter(const TFloatPoint& center);

private:
    TFloatPoint FCenter;
    int32_t FnumDots = 6;
    TSymmetryType FsymmetryType = stXMirror;
    std::vector<TFloatPoint> FPoints;
    bool FEnabled = false;
};

// Two working copies of one symmetry.
class TSymmetryPair
{
public:
    explicit TSymmetryPair(const TSymmetry& symmetry) : FSymmetry1(symmetry), FSymmetry2(symmetry) {}

    TSymmetry& symmetry1() { return FSymmetry1; }
    TSymmetry& symmetry2() { return FSymmetry2; }

private:
    TSymmetry FSymmetry1;
    TSymmetry FSymmetry2;
};

// numEntries working copies of one symmetry (none for a count below 1).
class TMultiSymmetry
{
public:
    TMultiSymmetry(const TSymmetry& symmetry, int32_t numEntries);

    int32_t count() const { return static_cast<int32_t>(FSymmentryEntries.size()); }
    // Null outside 0 .. count - 1.
    TSymmetry* entry(int32_t index) const;

private:
    std::vector<std::unique_ptr<TSymmetry>> FSymmentryEntries;
};
