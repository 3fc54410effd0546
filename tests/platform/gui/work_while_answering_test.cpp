#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui/work_while_answering.h"

namespace {

// Work that lasts until the calling thread has told its progress twice (or
// ten seconds, should it never be told).
struct TWaitingWork
{
    std::atomic<int> told{0};
    std::atomic<bool> done{false};
    std::thread::id thread;

    void operator()()
    {
        thread = std::this_thread::get_id();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (told < 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done = true;
    }
};

} // namespace

// The work runs on a thread of its own while the caller tells the progress
// (which lets the windows answer); a cancel is told back once the work is done.
TEST(WorkWhileAnswering, TheCallerTellsProgressWhileTheWorkRunsElsewhere)
{
    for (const bool cancel : {false, true}) {
        TWaitingWork work;
        int32_t percentTold = 0;
        const bool finished = RunWhileTellingProgress([&work] { work(); },
                                                      [&](int32_t percent) {
                                                          percentTold = percent;
                                                          ++work.told;
                                                          return !cancel;
                                                      },
                                                      99);
        EXPECT_EQ(finished, !cancel);
        EXPECT_TRUE(work.done);
        EXPECT_GE(work.told, 2);
        EXPECT_EQ(percentTold, 99);
        EXPECT_NE(work.thread, std::this_thread::get_id());
    }
}
