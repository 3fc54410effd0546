#pragma once

// Remembers the dots a brush line has stamped, so that dots snapped to the
// same grid point are stamped once per line.

#include <cstdint>

#include "base/geometry_types.h"
#include "base/hash_map.h"
#include "base/rectangle.h"

class TDotRecorder
{
public:
    TDotRecorder();

    // True the first time a dot is recorded, false for every repeat.
    bool recordDot(const TPoint& dot) { return recordDot(dot.x, dot.y); }
    bool recordDot(int32_t x, int32_t y);

private:
    // Both coordinates whole, negatives included.
    static uint64_t keyOf(int32_t x, int32_t y);

    THashMap<uint64_t, int32_t> FHashMap;
    TRectangle FBoundingRectangle;
};
