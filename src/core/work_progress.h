#pragma once

#include <atomic>
#include <cstdint>

// What work running on a thread of its own tells the thread that waits for
// it, and hears back: how far it came, and whether the user stopped it.
// Both sides may ask at any time.
class TWorkProgress
{
public:
    // 0..100 (held within those bounds); told from the work's thread.
    void tell(int32_t percent);
    int32_t percent() const { return FPercent.load(std::memory_order_relaxed); }

    // The user stopped the work: it may end at once, and what it made is dropped.
    void stop() { FStopped.store(true, std::memory_order_relaxed); }
    bool stopped() const { return FStopped.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> FPercent{0};
    std::atomic<bool> FStopped{false};
};

// The part of a work's progress that one of its steps fills: the step's own
// 0..100 % shows as `from`..`to` % of the work. Without a work it tells
// nothing and is never stopped, so that a routine takes one whether or not
// anyone follows it.
class TWorkSpan
{
public:
    TWorkSpan() = default;
    explicit TWorkSpan(TWorkProgress& progress) : FProgress(&progress) {}
    TWorkSpan(TWorkProgress* progress, int32_t from, int32_t to) : FProgress(progress), FFrom(from), FTo(to) {}

    // `done` of `total` units of the step.
    void tell(int64_t done, int64_t total) const;
    // Steps of this step: from..to of its own 0..100.
    TWorkSpan part(int32_t from, int32_t to) const;
    bool stopped() const { return FProgress != nullptr && FProgress->stopped(); }

private:
    TWorkProgress* FProgress = nullptr;
    int32_t FFrom = 0;
    int32_t FTo = 100;
};
