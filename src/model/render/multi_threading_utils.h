#pragma once

// The processor cores the render stripes may use, and the worker threads
// they run on.

#include <cstdint>
#include <functional>
#include <vector>

class TMultiThreadingUtils
{
public:
    // The logical processors this process may run on, 1 to 16; counted once.
    static int32_t getNumCpuCores();
    // Runs every task, the first on the calling thread and the others on the
    // render workers, and returns only when all have finished.
    static void runAndWait(std::vector<std::function<void()>>& tasks);
    // True on a thread while it runs one of the tasks above.
    static bool isInsideTask();
    // From now on runAndWait runs every task on the calling thread: for a
    // copy of the process that has no workers (the crash rescue).
    static void runOnCallingThreadOnly();
};
