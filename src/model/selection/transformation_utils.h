#pragma once

// TTransformationUtils: transforms a selection mask with the same map that
// transforms the pixels (nearest neighbour, the same rounding and clamping
// as the nearest-neighbour mapper), so that a transformed floating
// selection keeps a mask in register with its pixels.

#include "base/boolean_map.h"
#include "base/types.h"
#include "model/selection/floating_pixels_overlay.h"

class TTransformationUtils
{
public:
    TTransformationUtils() = delete;

    // Clears target, then sets at (x, y) + targetPosition every map entry
    // (x, y) whose source pixel is set in source. Without a map, or with an
    // empty one, source is copied to targetPosition. Values falling outside
    // target are dropped.
    static void apply(const ITransformationProvider& transformationProvider, const TBooleanMap& source,
                      TBooleanMap& target, const TPoint& targetPosition);
};
