#include "platform/gui/work_while_answering.h"

#include <chrono>
#include <future>

bool RunWhileTellingProgress(const std::function<void()>& work, const TTransferProgress& progress, int32_t percent)
{
    constexpr std::chrono::milliseconds ToldEvery{50};
    std::future<void> running = std::async(std::launch::async, work);
    bool cancelled = false;
    while (running.wait_for(ToldEvery) != std::future_status::ready)
        if (progress && !progress(percent))
            cancelled = true;
    running.get();
    return !cancelled;
}
