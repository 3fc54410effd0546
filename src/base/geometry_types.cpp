/*
 * Converts a brush handle into pixel offsets and object origins, measures rounded distances, and
 * groups integers into runs. The two handle methods switch on the same handle type but answer
 * opposite questions: where the handle sits inside an object, and where the object goes once its
 * handle has a floating position. Nothing is kept between calls, so the order of calls does not
 * matter.
 */
#include "base/geometry_types.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/float_point.h"
#include "base/rounding.h"

TPoint TBrushHandle::getObjectOffset(int32_t width, int32_t height) const
{
    switch (handleType) {
    case bhtTopLeft:
        return {0, 0};
    case bhtCenter:
        return {width >> 1, height >> 1}; // halves rounded down
    case bhtBottomRight:
        return {WrapSub32(width, 1), WrapSub32(height, 1)};
    case bhtCustom:
        return customCenterOffset;
    case bhtTopRight:
        return {WrapSub32(width, 1), 0};
    case bhtBottomLeft:
        return {0, WrapSub32(height, 1)};
    }
    // Reached only when handleType holds a value outside the cases above; it then acts as
    // top-left.
    return {0, 0};
}

TPoint TBrushHandle::getObjectOrigin(const TFloatPoint& handlePosition, int32_t width,
                                     int32_t height, bool roundUp) const
{
    if (handlePosition.isEmpty())
        return UndefinedPoint;
    const double px = handlePosition.Fx;
    const double py = handlePosition.Fy;
    const double w = width;
    const double h = height;
    TFloatPoint origin;
    switch (handleType) {
    case bhtTopLeft:
        origin = TFloatPoint::from(px - 0.5, py - 0.5);
        break;
    case bhtCenter:
        // The halves stay fractional here, unlike in getObjectOffset: px = 10 and w = 5 give 7.5
        // before the final rounding.
        origin = TFloatPoint::from(px - w / 2, py - h / 2);
        break;
    case bhtBottomRight:
        // With px = 20.5 and w = 10 the origin is 11, and adding the handle offset of 9 leads back
        // to pixel 20.
        origin = TFloatPoint::from(px - w + 0.5, py - h + 0.5);
        break;
    case bhtCustom:
        origin = TFloatPoint::from(px - customCenterOffset.x - 0.5, py - customCenterOffset.y - 0.5);
        break;
    case bhtTopRight:
        origin = TFloatPoint::from(px - w + 0.5, py - 0.5);
        break;
    case bhtBottomLeft:
        origin = TFloatPoint::from(px - 0.5, py - h + 0.5);
        break;
    default:
        origin = TFloatPoint::from(px - 0.5, py - 0.5);
        break;
    }
    if (roundUp)
        return origin.intPoint(true);
    return origin.truncate().intPoint(false);
}

int32_t GetRoundedDistance(const TPoint& a, const TPoint& b)
{
    // The distance is defined for differences up to 32767 per axis (32-bit squares).
    // Differences in 64 bits and squares in double give the same answers there
    // (exact while the sum is below 2^53) and no overflow elsewhere.
    const double dx = static_cast<double>(static_cast<int64_t>(b.x) - a.x);
    const double dy = static_cast<double>(static_cast<int64_t>(b.y) - a.y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    const int64_t rounded = RoundHalfAwayFromZero(distance); // distance < 2^33: no overflow
    // Opposite corners of the 32-bit range lie about 6.07e9 apart, so the result is capped before
    // it is narrowed.
    return static_cast<int32_t>(std::min<int64_t>(rounded, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------------------
// Runs and arrays
// ---------------------------------------------------------------------------------------

TSegmentArray GetConsecutiveSegments(const TIntegerArray& values)
{
    TSegmentArray result;
    bool haveRun = false;
    int64_t previous = 0;
    for (const int32_t value : values) {
        // The 64-bit sum keeps previous + 1 from overflowing after 2147483647. Values 3, 4, 5, 9
        // give runs {3, 3} and {9, 1}; a duplicate or a smaller value starts a new run.
        if (haveRun && static_cast<int64_t>(value) == previous + 1) {
            ++result.back().count;
        } else {
            result.push_back(TSegment{value, 1});
            haveRun = true;
        }
        previous = value;
    }
    return result;
}

