/*
 * Maps a step's progress into its slice of the whole work's percentage.
 */
#include "core/work_progress.h"

#include <algorithm>

void TWorkProgress::tell(int32_t percent)
{
    FPercent.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

void TWorkSpan::tell(int64_t done, int64_t total) const
{
    if (FProgress == nullptr)
        return;
    // From 20 to 60, 5 of 10 gives 5 * 40 / 10 = 20, told as 40; a zero total counts as done.
    const int64_t share = total > 0 ? std::clamp<int64_t>(done, 0, total) * (FTo - FFrom) / total : FTo - FFrom;
    FProgress->tell(FFrom + static_cast<int32_t>(share));
}

TWorkSpan TWorkSpan::part(int32_t from, int32_t to) const
{
    const int32_t width = FTo - FFrom;
    return TWorkSpan(FProgress, FFrom + from * width / 100, FFrom + to * width / 100);
}
