/*
 * Owns the array behind a grid of source positions and keeps its two sizes in step with it. A
 * resize drops the old entries first, so a failed one leaves an empty 0 x 0 map.
 */
#include "model/image/transformation_map.h"

#include <algorithm>
#include <new>

TTransFormationMap::~TTransFormationMap() = default;

bool TTransFormationMap::setSize(int32_t width, int32_t height)
{
    // A map with no area has no array, so the product test lets an unchanged empty size count as
    // done.
    if (width == FWidth && height == FHeight && (FMap || static_cast<int64_t>(width) * height <= 0))
        return true;
    reset();
    if (width < 0 || height < 0)
        return false;
    const int64_t count = static_cast<int64_t>(width) * height;
    if (count > 0) {
        FMap.reset(new (std::nothrow) TTransformationMapEntry[static_cast<size_t>(count)]);
        if (!FMap)
            return false;
    }
    // The sizes come before clearSources, which takes its entry count from them.
    FWidth = width;
    FHeight = height;
    clearSources();
    return true;
}

void TTransFormationMap::reset()
{
    FMap.reset();
    FWidth = 0;
    FHeight = 0;
}

void TTransFormationMap::clearSources()
{
    if (!FMap)
        return;
    std::fill_n(FMap.get(), static_cast<int64_t>(FWidth) * FHeight, noSource());
}

TTransformationMapEntry TTransFormationMap::getEntry(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return noSource();
    return row(y)[x];
}

void TTransFormationMap::setEntry(int32_t x, int32_t y, float sourceX, float sourceY)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x] = {sourceX, sourceY};
}
