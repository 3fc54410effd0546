/*
 * Measures how long the windows' thread is kept from its events by comparing clock and work
 * readings from one timer tick to the next. The constructor takes the first readings, each tick
 * updates the maxima, and finish starts a countdown that ends in the log line.
 */
#include "ui/mainwindow/answer_watch.h"

#include <QApplication>
#include <QProgressDialog>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/file_utils.h"
#include "platform/thread_time.h"

TAnswerWatch::TAnswerWatch(QString what, QObject* parent) : QObject(parent), FWhat(std::move(what))
{
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(TickMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { tick(); });
    FSinceTick.start();
    FWorkAtTickNs = ThreadWorkTimeNs();
    FProgramWorkAtStartNs = ProcessWorkTimeNs();
    FTimer.start();
}

void TAnswerWatch::finish()
{
    FTicksLeft = TicksAfterFinish;
}

void TAnswerWatch::tick()
{
    const int64_t work = ThreadWorkTimeNs();
    FLongestWaitNs = std::max<int64_t>(FLongestWaitNs, FSinceTick.nsecsElapsed());
    FLongestWorkNs = std::max(FLongestWorkNs, work - FWorkAtTickNs);
    if (const auto* bar = qobject_cast<const QProgressDialog*>(QApplication::activeModalWidget()))
        if (FBarValues.empty() || FBarValues.back() != bar->value())
            FBarValues.push_back(bar->value());
    // Fresh readings leave the tick's own work out of the next interval.
    FSinceTick.start();
    FWorkAtTickNs = ThreadWorkTimeNs();
    // -1 means the command still runs. After finish the count goes 3, 2, 1, 0, and the third tick
    // writes the log.
    if (FTicksLeft < 0 || --FTicksLeft > 0)
        return;
    FTimer.stop();
    QStringList bar;
    for (const int value : FBarValues)
        bar.append(QString::number(value));
    WriteLog(FWhat
                 + QStringLiteral(": the windows answered at least every %1 ms, working at most %2 ms at a time; "
                                  "the program worked %3 ms; the progress bar showed [%4]")
                       .arg(longestWaitMs())
                       .arg(longestWorkMs())
                       .arg((ProcessWorkTimeNs() - FProgramWorkAtStartNs) / 1000000)
                       .arg(bar.join(QStringLiteral(", "))),
             false);
    // Deferred, because this runs inside a signal of the object's own timer.
    deleteLater();
}
