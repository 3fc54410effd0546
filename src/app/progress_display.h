#pragma once

#include <cstdint>
#include <functional>
#include <map>

// The running jobs that modules report progress for. While at least one job
// runs, the program shows that it is busy: the hourglass cursor, and the
// main window's "Processing. Please wait..." panel through onBusyChanged.
class TProgressDisplay
{
public:
    TProgressDisplay() = default;
    ~TProgressDisplay();
    TProgressDisplay(const TProgressDisplay&) = delete;
    TProgressDisplay& operator=(const TProgressDisplay&) = delete;

    // 1..99 records the job with that percentage; 0, a negative value or 100
    // and more ends it. Answers 0.
    int32_t report(int32_t jobId, int32_t percent);

    bool isBusy() const { return !FJobs.empty(); }
    // The job's percentage; 0 when it does not run.
    int32_t percentOf(int32_t jobId) const;

    // Told when the first job starts (true) and when the last one ends (false).
    std::function<void(bool busy)> onBusyChanged;

private:
    void setBusy(bool busy);

    std::map<int32_t, int32_t> FJobs;
    bool FCursorOverridden = false;
};
