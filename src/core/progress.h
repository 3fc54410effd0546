#pragma once

#include <cstdint>

// Progress reporting to the main window. A module draws its job number once;
// it reports 1..99 while it works and 100 (or 0) when it is done. Jobs of
// different modules may overlap.

// The answer of ReportProgress once the user asked to stop the running jobs
// (the progress display's Cancel). Jobs that can stop check for it.
constexpr int32_t ProgressCancelRequested = 1;

// Numbers start at 1.
int32_t CreateProgressId();
// The progress display's answer (core/ui_services.h); 0 and nothing sent
// before the application installs it.
int32_t ReportProgress(int32_t jobId, int32_t percent);
// Marks the job as one that stops when a report is answered
// ProgressCancelRequested, for as long as it is set; only then does the
// display offer a Cancel.
void SetProgressCancellable(int32_t jobId, bool cancellable);

// The part of the progress bar that the jobs reported while it lives fill:
// a job's p % shows as from + p * (to - from) / 100 % of the part around it
// (the whole bar without one), so that the steps of one command fill one
// bar in turn instead of each starting it anew. Made and ended on the
// thread that reports, innermost first.
class TProgressShare
{
public:
    TProgressShare(int32_t from, int32_t to);
    ~TProgressShare();
    TProgressShare(const TProgressShare&) = delete;
    TProgressShare& operator=(const TProgressShare&) = delete;

    // Where a job's percentage shows on the bar now.
    static int32_t shown(int32_t percent);

private:
    int32_t FFrom;
    int32_t FTo;
    TProgressShare* FOuter;
};
