/*
 * Hands block requests to TMemory and can make them fail by a countdown: -1 lets them pass, a
 * positive value is the number still to succeed, 0 refuses.
 */
#include "model/image/frame_allocation.h"

#include <atomic>

namespace
{
std::atomic<int32_t> RemainingSuccesses{-1};
}

namespace FrameAllocation
{
bool resizeBlock(TMemory& block, int64_t size, bool zeroed)
{
    int32_t remaining = RemainingSuccesses.load();
    while (remaining >= 0) {
        if (remaining == 0) {
            block.Resize(-1); // releases the block like a failed request
            return false;
        }
        // A failed exchange reloads remaining, so 0 is tested again.
        if (RemainingSuccesses.compare_exchange_weak(remaining, remaining - 1))
            break;
    }
    return zeroed ? block.ResizeZeroed(size) : block.Resize(size);
}

void failAfter(int32_t successes)
{
    RemainingSuccesses.store(successes < 0 ? -1 : successes);
}
} // namespace FrameAllocation
