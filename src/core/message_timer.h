#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

// A stopwatch that can wait for a point in time while it keeps the event loop
// running. Waiting re-enters the event loop: handlers, timers and bus
// deliveries may run during a wait, and one of them may end it by stopping the
// stopwatch. User-interface thread only.
class TMessageProcessingTimer
{
public:
    // Resets the elapsed time to 0 and starts.
    void start();
    // Stops; the elapsed time stays.
    void stop();
    bool isRunning() const { return FStopWatch.running; }
    int64_t getMs() const;

    // Waits until the elapsed time reaches targetMs, processing events at most
    // every messageProcessInterval ms; ends early when the stopwatch is stopped
    // or, with stopOnEscape, while Escape is held.
    void waitUntil(uint32_t targetMs, bool stopOnEscape, int32_t messageProcessInterval);

private:
    struct TStopWatch
    {
        QElapsedTimer clock;
        int64_t elapsedBeforeStartMs = 0;
        bool running = false;
    };
    TStopWatch FStopWatch;
};

// The module's globals: the program folder (with a trailing separator) and
// the shared timer. Start-up initialises them first of all services and
// shut-down frees them last.
void InitializeMessageTimerModule();
void TearDownMessageTimerModule();
// Empty before initialisation.
const QString& ProgramFolder();
// Null before initialisation and after tear-down.
TMessageProcessingTimer* SharedMessageTimer();
