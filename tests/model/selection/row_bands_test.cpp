/*
 * Tests how RunInRenderRowBands cuts a job into half-open row ranges and passes them to a
 * callback. Bands of a large job may run on several threads at once, so the first test guards what
 * it records; a small job has to stay on the calling thread.
 */
#include "model/selection/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(RenderRowBands, EveryRowIsProcessedExactlyOnceWhateverTheJobSize)
{
    struct Job
    {
        int32_t rows;
        int32_t columns;
    };
    // Small, just over a band, large and odd-sized, one long row, nothing.
    for (const Job job : {Job{7, 5}, Job{300, 500}, Job{1001, 777}, Job{1, 1 << 20}, Job{0, 100}}) {
        SCOPED_TRACE(std::to_string(job.rows) + " x " + std::to_string(job.columns));
        // Atomic, because bands may count at the same time. For 0 rows this is empty, and the
        // range check below then accepts no band other than 0 .. 0.
        std::vector<std::atomic<int32_t>> visits(static_cast<size_t>(job.rows));
        std::mutex mutex;
        std::vector<std::pair<int32_t, int32_t>> bands;
        RunInRenderRowBands(job.rows, job.columns, [&](int32_t first, int32_t end) {
            {
                std::lock_guard lock(mutex);
                bands.emplace_back(first, end);
            }
            for (int32_t row = first; row < end; ++row)
                ++visits[static_cast<size_t>(row)];
        });
        for (int32_t row = 0; row < job.rows; ++row)
            EXPECT_EQ(visits[static_cast<size_t>(row)].load(), 1) << row;
        for (const auto& [first, end] : bands)
            EXPECT_TRUE(0 <= first && first <= end && end <= job.rows) << first << " .. " << end;
    }
}

TEST(RenderRowBands, ASmallJobRunsInOnePieceOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    // A plain counter will do, as the callback is expected on this very thread.
    int32_t calls = 0;
    RunInRenderRowBands(64, 64, [&](int32_t first, int32_t end) {
        ++calls;
        EXPECT_EQ(first, 0);
        EXPECT_EQ(end, 64);
        EXPECT_EQ(std::this_thread::get_id(), caller);
    });
    EXPECT_EQ(calls, 1);
}
