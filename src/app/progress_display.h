#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

class QProgressDialog;

// The running jobs that modules report progress for. While at least one job
// runs, the program shows that it is busy: the hourglass cursor, and the
// main window's "Processing. Please wait..." panel through onBusyChanged.
// While a cancellable job (one that stops when told) runs, each report lets
// the windows repaint and answer, the user's input aside; one that runs
// longer than DialogDelayMs gets a progress window with a Cancel button, and
// each report then also lets it take the click, and answers
// ProgressCancelRequested once Cancel was pressed, until the last job ends.
// The window is modal, so the rest of the program takes no input while the
// work runs. The bar shows a job's percentage within the current
// TProgressShare. A job's end lets nothing run, so that the caller goes on
// from the state it left. Other work never lets the windows run in its midst.
class TProgressDisplay
{
public:
    static constexpr int64_t DialogDelayMs = 500;

    TProgressDisplay();
    ~TProgressDisplay();
    TProgressDisplay(const TProgressDisplay&) = delete;
    TProgressDisplay& operator=(const TProgressDisplay&) = delete;

    // 1..99 records the job with that percentage; 0, a negative value or 100
    // and more ends it. Answers 0, or ProgressCancelRequested.
    int32_t report(int32_t jobId, int32_t percent);

    // Only while a cancellable job runs is the progress window offered.
    void setCancellable(int32_t jobId, bool cancellable);

    bool isBusy() const { return !FJobs.empty(); }
    // The job's percentage; 0 when it does not run.
    int32_t percentOf(int32_t jobId) const;
    // The progress window while it shows, else null.
    QProgressDialog* dialog() const;

    // Told when the first job starts (true) and when the last one ends (false).
    std::function<void(bool busy)> onBusyChanged;

private:
    void setBusy(bool busy);
    void showProgress(int32_t percent);
    void closeDialog();

    bool cancellableJobRuns() const;

    std::map<int32_t, int32_t> FJobs;
    std::set<int32_t> FCancellable;
    bool FCursorOverridden = false;
    QElapsedTimer FBusyFor;
    QPointer<QProgressDialog> FDialog;
    bool FCancelRequested = false;
};
