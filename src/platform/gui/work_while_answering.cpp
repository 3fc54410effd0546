/*
 * Waits on an asynchronous task in short slices, calling back between them.
 */
#include "platform/gui/work_while_answering.h"

#include <chrono>
#include <future>

bool RunWhileTelling(const std::function<void()>& work, const std::function<bool()>& tell)
{
    std::future<void> running = std::async(std::launch::async, work);
    bool stopped = false;
    while (running.wait_for(std::chrono::milliseconds(WorkToldEveryMs)) != std::future_status::ready)
        if (tell && !tell())
            stopped = true;
    // Rethrows on this thread whatever exception the work threw.
    running.get();
    return !stopped;
}
