#pragma once

// A transformation provider that hands out a map, a target position and a
// limit set by the test, for the mapper and mask tests.

#include <memory>

#include "base/rectangle.h"
#include "model/image/transformation_map.h"
#include "model/selection/floating_pixels_overlay.h"

class TFixedTransformationProvider : public ITransformationProvider
{
public:
    TTransFormationMap map;
    bool hasMap = true;
    TPoint targetPosition;
    TRectangle targetLimit;

    const TTransFormationMap* getTransFormationMap() const override { return hasMap ? &map : nullptr; }
    TPoint getTargetPosition() const override { return targetPosition; }
    TRectangle getTargetLimit() const override { return targetLimit; }
    TRectangle getEffectiveTargetArea() const override
    {
        return TRectangle::fromValues(targetPosition, map.width(), map.height());
    }
    uint32_t getHash(bool /*moveIgnoring*/) const override { return 0; }
    void update(const TRectangle& limit) override { targetLimit = limit; }

    // A map of width x height whose entries all read (x, y) through `source`.
    template <class F>
    void fill(int32_t width, int32_t height, F source)
    {
        map.setSize(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const TTransformationMapEntry entry = source(x, y);
                map.setEntry(x, y, entry.x, entry.y);
            }
    }
};
