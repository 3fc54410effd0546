/*
 * Finds repeated dots by trying to insert a packed coordinate key into a hash map.
 */
#include "tools/framework/dot_recorder.h"

TDotRecorder::TDotRecorder() : FBoundingRectangle(TRectangle::fromValues(0, 0, -1, -1)) {}

uint64_t TDotRecorder::keyOf(int32_t x, int32_t y)
{
    // Without the uint32_t cast, a negative y would sign-extend over x.
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

bool TDotRecorder::recordDot(int32_t x, int32_t y)
{
    return FHashMap.try_emplace(keyOf(x, y), 1).second;
}
