#pragma once

#include <cstdint>

#include "base/memory.h"

// Every pixel block of the frames is requested here, so that tests can make a
// request fail and check that no frame, container or planes object loses its
// pixels when memory runs short.
namespace FrameAllocation
{
// TMemory::Resize (ResizeZeroed when zeroed), unless a failure has been arranged.
bool resizeBlock(TMemory& block, int64_t size, bool zeroed = false);

// For tests: the next `successes` requests succeed, every later one fails.
// A negative count (the default) lets every request through.
void failAfter(int32_t successes);
} // namespace FrameAllocation
