/*
 * Spreads a batch of tasks over the calling thread and a pool that grows on demand, and blocks
 * until the batch is finished. runAndWait queues every task but the first, runs the first itself,
 * then waits on a latch on its own stack that the queued tasks count down. A thread-local flag
 * marks a thread that is running a task, so code inside one can ask before splitting its work
 * again.
 */
#include "model/render/multi_threading_utils.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/processor_count.h"

namespace
{

constexpr int32_t MaxCores = 16;

std::atomic<int32_t> CachedCoreCount{0};
std::atomic<bool> CallingThreadOnly{false};
thread_local bool InsideTask = false;

// Counts the unfinished tasks of one runAndWait call.
class TTaskLatch
{
public:
    explicit TTaskLatch(size_t count) : FRemaining(count) {}
    void countDown()
    {
        std::lock_guard lock(FMutex);
        // Notified with the mutex still held: the waiter cannot return and destroy the latch until
        // this thread has let go of it.
        if (--FRemaining == 0)
            FDone.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [this] { return FRemaining == 0; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    size_t FRemaining;
};

// A fixed set of worker threads, started on first use and joined when the
// program ends. Workers never wait for other tasks, so the pool cannot
// deadlock: a task that renders again runs its work in one piece.
class TWorkerPool
{
public:
    ~TWorkerPool()
    {
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FWork.notify_all();
        for (std::thread& worker : FWorkers)
            worker.join();
    }

    void post(std::function<void()> task, size_t wantedWorkers)
    {
        {
            std::lock_guard lock(FMutex);
            // Threads are added, never removed: 4 tasks want 3 workers, and 20 tasks stop at 15,
            // the rest waiting in the queue.
            while (FWorkers.size() < std::min<size_t>(wantedWorkers, MaxCores - 1))
                FWorkers.emplace_back([this] { workLoop(); });
            FQueue.push_back(std::move(task));
        }
        FWork.notify_one();
    }

private:
    void workLoop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(FMutex);
                FWork.wait(lock, [this] { return FStopping || !FQueue.empty(); });
                // Stopping alone does not end a worker; queued tasks are run first.
                if (FQueue.empty())
                    return;
                task = std::move(FQueue.front());
                FQueue.pop_front();
            }
            task();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWork;
    std::deque<std::function<void()>> FQueue;
    std::vector<std::thread> FWorkers;
    bool FStopping = false;
};

TWorkerPool& Pool()
{
    static TWorkerPool pool;
    return pool;
}

} // namespace

int32_t TMultiThreadingUtils::getNumCpuCores()
{
    int32_t cores = CachedCoreCount.load(std::memory_order_relaxed);
    if (cores == 0) {
        // Those this process may run on: more stripes than that only take turns.
        cores = std::clamp<int32_t>(UsableProcessorCount(), 1, MaxCores);
        // Threads racing here at worst count twice, so relaxed order is enough.
        CachedCoreCount.store(cores, std::memory_order_relaxed);
    }
    return cores;
}

// Does not check isInsideTask itself: a worker that called this would block in wait while holding
// a pool thread, so tasks must ask first.
void TMultiThreadingUtils::runAndWait(std::vector<std::function<void()>>& tasks)
{
    if (tasks.empty())
        return;
    if (CallingThreadOnly.load(std::memory_order_relaxed)) {
        const bool wasInside = InsideTask;
        InsideTask = true;
        for (std::function<void()>& task : tasks)
            task();
        InsideTask = wasInside;
        return;
    }
    TTaskLatch latch(tasks.size() - 1);
    for (size_t i = 1; i < tasks.size(); ++i)
        Pool().post(
            [&latch, &task = tasks[i]] {
                InsideTask = true;
                task();
                InsideTask = false;
                latch.countDown();
            },
            tasks.size() - 1);
    // Restored rather than cleared, since the caller may already be inside a task.
    const bool wasInside = InsideTask;
    InsideTask = true;
    tasks[0]();
    InsideTask = wasInside;
    latch.wait();
}

void TMultiThreadingUtils::runOnCallingThreadOnly()
{
    CallingThreadOnly.store(true, std::memory_order_relaxed);
}

bool TMultiThreadingUtils::isInsideTask()
{
    return InsideTask;
}
