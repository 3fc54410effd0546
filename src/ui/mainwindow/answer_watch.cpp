#include "ui/mainwindow/answer_watch.h"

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
    FSinceTick.start();
    FWorkAtTickNs = ThreadWorkTimeNs();
    if (FTicksLeft < 0 || --FTicksLeft > 0)
        return;
    FTimer.stop();
    WriteLog(FWhat + QStringLiteral(": the windows answered at least every %1 ms, working at most %2 ms at a time")
                         .arg(longestWaitMs())
                         .arg(longestWorkMs()),
             false);
    deleteLater();
}
