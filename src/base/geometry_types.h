#pragma once

// Integer points, the brush handle, and the point, line and run records.

#include <cstdint>
#include <vector>

#include "base/enumerations.h"
#include "base/numeric.h"

struct TFloatPoint; // float_point.h

// ---------------------------------------------------------------------------------------
// Integer point
// ---------------------------------------------------------------------------------------

// An integer point: a pair of signed 32-bit values. (2147483647, 2147483647) is
// `UndefinedPoint`; any point with a coordinate equal to 2147483647 counts as undefined.
struct TPoint
{
    int32_t x = 0;
    int32_t y = 0;

    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// The marker for "no point". A compile-time constant, so it is valid before any code runs.
inline constexpr TPoint UndefinedPoint{2147483647, 2147483647};

// ---------------------------------------------------------------------------------------
// Brush handle
// ---------------------------------------------------------------------------------------

// The handle point by which a brush or another placed object is positioned.
struct TBrushHandle
{
    TPoint customCenterOffset;
    TBrushHandleType handleType = bhtTopLeft;

    // The handle's position inside an object of width x height pixels.
    TPoint getObjectOffset(int32_t width, int32_t height) const;
    // The integer top-left at which an object of width x height must be placed so that its
    // handle lies at the floating position `handlePosition`; UndefinedPoint for an empty one.
    TPoint getObjectOrigin(const TFloatPoint& handlePosition, int32_t width, int32_t height,
                           bool roundUp) const;

    friend bool operator==(const TBrushHandle&, const TBrushHandle&) = default;
};

// ---------------------------------------------------------------------------------------
// Point, line and run records
// ---------------------------------------------------------------------------------------

struct TSegment
{
    int32_t start = 0;
    int32_t count = 0;

    friend bool operator==(const TSegment&, const TSegment&) = default;
};
using TSegmentArray = std::vector<TSegment>;

struct TLinePoints
{
    TPoint startPosition;
    TPoint endPosition;

    friend bool operator==(const TLinePoints&, const TLinePoints&) = default;
};
using TLinePointsArray = std::vector<TLinePoints>;

struct TCurvePoints
{
    TPoint startPosition;
    TPoint endPosition;
    TPoint curvingPosition;

    friend bool operator==(const TCurvePoints&, const TCurvePoints&) = default;
};
using TCurvePointsArray = std::vector<TCurvePoints>;

struct TScanlineArea
{
    int32_t offset = 0;
    int32_t width = 0;

    friend bool operator==(const TScanlineArea&, const TScanlineArea&) = default;
};
using TScanlineAreaArray = std::vector<TScanlineArea>;

using TPointArray = std::vector<TPoint>;

int32_t GetRoundedDistance(const TPoint& a, const TPoint& b);
TSegmentArray GetConsecutiveSegments(const TIntegerArray& values);
