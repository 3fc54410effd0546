#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui/work_while_answering.h"

namespace {

// Work that lasts until the calling thread has been told to go on twice, or
// until it is asked to stop (or ten seconds, should neither come).
struct TWaitingWork
{
    std::atomic<int> told{0};
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> done{false};
    std::thread::id thread;

    void operator()()
    {
        thread = std::this_thread::get_id();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (told < 2 && !stopAsked && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = true;
    }
};

} // namespace

// The work runs on a thread of its own while the caller is told to go on
// (which lets the windows answer); a stop asked meanwhile is answered once
// the work, told so by its own means, has ended.
TEST(WorkWhileAnswering, TheCallerIsToldWhileTheWorkRunsElsewhere)
{
    for (const bool stop : {false, true}) {
        TWaitingWork work;
        std::thread::id toldOn;
        const bool finished = RunWhileTelling([&work] { work(); },
                                              [&] {
                                                  toldOn = std::this_thread::get_id();
                                                  ++work.told;
                                                  if (stop)
                                                      work.stopAsked = true;
                                                  return !stop;
                                              });
        EXPECT_EQ(finished, !stop);
        EXPECT_TRUE(work.done);
        EXPECT_GE(work.told, stop ? 1 : 2);
        EXPECT_EQ(toldOn, std::this_thread::get_id());
        EXPECT_NE(work.thread, std::this_thread::get_id());
    }
}
