#include "app/progress_display.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include "core/progress.h"

TProgressDisplay::TProgressDisplay() = default;

TProgressDisplay::~TProgressDisplay()
{
    closeDialog();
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
    // Only the user-interface thread may touch windows.
    const bool uiThread = qApp != nullptr && QThread::currentThread() == qApp->thread();
    // A job that ends leaves the bar where the work has come, and lets
    // nothing run before the caller goes on.
    const bool running = percent >= 1 && percent <= 99;
    if (running && uiThread && cancellableJobRuns()) {
        if (FBusyFor.isValid() && FBusyFor.elapsed() > DialogDelayMs)
            showProgress(percent);
        else
            // Before the window shows, the windows draw and answer; the
            // user's input waits until the window takes it or the work ends.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return FCancelRequested ? ProgressCancelRequested : 0;
}

QProgressDialog* TProgressDisplay::dialog() const
{
    return FDialog.data();
}

void TProgressDisplay::setCancellable(int32_t jobId, bool cancellable)
{
    if (cancellable)
        FCancellable.insert(jobId);
    else
        FCancellable.erase(jobId);
}

bool TProgressDisplay::cancellableJobRuns() const
{
    for (const int32_t job : FCancellable)
        if (FJobs.count(job) != 0)
            return true;
    return false;
}

int32_t TProgressDisplay::percentOf(int32_t jobId) const
{
    const auto job = FJobs.find(jobId);
    return job == FJobs.end() ? 0 : job->second;
}

void TProgressDisplay::showProgress(int32_t percent)
{
    if (FDialog.isNull()) {
        FDialog = new QProgressDialog(QStringLiteral("Processing. Please wait..."), QStringLiteral("Cancel"), 0, 100,
                                      QApplication::activeWindow());
        FDialog->setWindowModality(Qt::ApplicationModal);
        FDialog->setMinimumDuration(0);
        FDialog->setAutoReset(false);
        FDialog->setAutoClose(false);
        FDialog->show();
    }
    FDialog->setValue(TProgressShare::shown(percent));
    // The windows repaint and Cancel can be pressed while the work goes on.
    QCoreApplication::processEvents();
    if (!FDialog.isNull() && FDialog->wasCanceled())
        FCancelRequested = true;
}

void TProgressDisplay::closeDialog()
{
    if (!FDialog.isNull())
        delete FDialog.data();
    FCancelRequested = false;
}

void TProgressDisplay::setBusy(bool busy)
{
    if (busy) {
        FBusyFor.start();
    } else {
        FBusyFor.invalidate();
        closeDialog();
    }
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
