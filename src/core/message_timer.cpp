/*
 * Keeps elapsed time in a stopwatch and lets callers wait for a moment on it without freezing the
 * event loop. A wait alternates between short sleeps and event processing, and it asks the
 * stopwatch anew on each pass because a handler may have stopped or restarted it. The program
 * folder and the shared timer sit in function-local statics that the module's initialisation
 * fills.
 */
#include "core/message_timer.h"

#include "core/ui_services.h"
#include "platform/known_folders.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

constexpr int64_t SleepStepMs = 5;

QString& ProgramFolderText()
{
    static QString folder;
    return folder;
}

std::unique_ptr<TMessageProcessingTimer>& SharedTimerHolder()
{
    static std::unique_ptr<TMessageProcessingTimer> timer;
    return timer;
}

void ProcessWaitingEvents()
{
    // Without an application object there are no events to process, and a wait then only sleeps
    // and watches the clock.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void TMessageProcessingTimer::start()
{
    FStopWatch.elapsedBeforeStartMs = 0;
    FStopWatch.clock.start();
    FStopWatch.running = true;
}

void TMessageProcessingTimer::stop()
{
    if (!FStopWatch.running)
        return;
    FStopWatch.elapsedBeforeStartMs += FStopWatch.clock.elapsed();
    FStopWatch.running = false;
}

int64_t TMessageProcessingTimer::getMs() const
{
    return FStopWatch.elapsedBeforeStartMs + (FStopWatch.running ? FStopWatch.clock.elapsed() : 0);
}

void TMessageProcessingTimer::waitUntil(uint32_t targetMs, bool stopOnEscape, int32_t messageProcessInterval)
{
    const int64_t target = targetMs;
    ProcessWaitingEvents();
    if (getMs() >= target)
        return;
    int64_t lastProcessing = getMs();
    while (isRunning() && getMs() < target && !(stopOnEscape && IsEscapeKeyDown())) {
        if (getMs() - lastProcessing >= messageProcessInterval) {
            ProcessWaitingEvents();
            lastProcessing = getMs();
        }
        // Sleep in small steps, but meet the last milliseconds before the target closely.
        const int64_t room = std::min<int64_t>(target - getMs() - SleepStepMs, messageProcessInterval);
        // With target 100 and interval 20, room is 15 at 80 ms and the loop sleeps; from 90 ms on
        // room is at most 5 and the loop spins.
        if (room > SleepStepMs)
            QThread::msleep(SleepStepMs);
    }
}

void InitializeMessageTimerModule()
{
    ProgramFolderText() = SystemProgramFolder() + u'/';
    SharedTimerHolder() = std::make_unique<TMessageProcessingTimer>();
}

void TearDownMessageTimerModule()
{
    // The global reference is cleared before the timer goes.
    std::unique_ptr<TMessageProcessingTimer> timer = std::move(SharedTimerHolder());
    timer.reset();
}

const QString& ProgramFolder()
{
    return ProgramFolderText();
}

TMessageProcessingTimer* SharedMessageTimer()
{
    return SharedTimerHolder().get();
}
