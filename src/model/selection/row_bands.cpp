/*
 * Splits a job into contiguous row ranges, or runs it whole when fewer than two bands are
 * worthwhile.
 */
#include "model/selection/row_bands.h"

#include <algorithm>
#include <vector>

#include "model/render/multi_threading_utils.h"

void RunInRenderRowBands(int32_t rows, int32_t columns, const std::function<void(int32_t, int32_t)>& processRows)
{
    constexpr int64_t MinPixelsPerBand = 128 * 1024;
    const int64_t pixels = static_cast<int64_t>(std::max(rows, 0)) * std::max(columns, 0);
    // 1024 x 1024 pixels allow 8 bands; with 4 cores, 4 are used.
    const auto bands = static_cast<int32_t>(
        std::min<int64_t>(TMultiThreadingUtils::getNumCpuCores(), pixels / MinPixelsPerBand));
    if (bands <= 1 || TMultiThreadingUtils::isInsideTask()) {
        processRows(0, rows);
        return;
    }
    std::vector<std::function<void()>> tasks;
    for (int32_t band = 0; band < bands; ++band) {
        // 10 rows in 3 bands give 0-3, 3-6 and 6-10, ends excluded, without gaps.
        const auto first = static_cast<int32_t>(static_cast<int64_t>(rows) * band / bands);
        const auto end = static_cast<int32_t>(static_cast<int64_t>(rows) * (band + 1) / bands);
        tasks.emplace_back([&processRows, first, end] { processRows(first, end); });
    }
    TMultiThreadingUtils::runAndWait(tasks);
}
