#include "app/progress_display.h"

#include <QApplication>
#include <QCursor>

TProgressDisplay::~TProgressDisplay()
{
    if (FCursorOverridden)
        QApplication::restoreOverrideCursor();
}

int32_t TProgressDisplay::report(int32_t jobId, int32_t percent)
{
    const bool wasBusy = isBusy();
    if (percent >= 1 && percent <= 99)
        FJobs[jobId] = percent;
    else
        FJobs.erase(jobId);
    if (isBusy() != wasBusy)
        setBusy(isBusy());
    return 0;
}

int32_t TProgressDisplay::percentOf(int32_t jobId) const
{
    const auto job = FJobs.find(jobId);
    return job == FJobs.end() ? 0 : job->second;
}

void TProgressDisplay::setBusy(bool busy)
{
    if (busy && !FCursorOverridden && qApp != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorOverridden = true;
    } else if (!busy && FCursorOverridden) {
        QApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
    if (onBusyChanged)
        onBusyChanged(busy);
}
