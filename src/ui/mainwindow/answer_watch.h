#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

// Watches, while a long command runs, how long the windows' thread goes
// without turning to its events: a timer on that thread notes the longest
// time between two of its ticks, and the longest work the thread did in
// such a time (its own working time, which other programs on a busy
// machine do not lengthen). At each tick it also notes what the progress
// window's bar shows, when it shows. Once the command has finished, the
// watch goes on for a few ticks, so that the first drawing of what it made
// counts too, then writes one line to the debug log, with the program's
// working time on all its threads meanwhile and the bar's values, and
// deletes itself.
class TAnswerWatch : public QObject
{
public:
    // `what` leads the log line; the parent takes it, should the program
    // end before the watch does.
    TAnswerWatch(QString what, QObject* parent);

    void finish();

    int64_t longestWaitMs() const { return FLongestWaitNs / 1000000; }
    int64_t longestWorkMs() const { return FLongestWorkNs / 1000000; }

private:
    void tick();

    static constexpr int TickMs = 10;
    // Ticks after the command: the events it left (the drawing) come first.
    static constexpr int TicksAfterFinish = 3;

    QString FWhat;
    QTimer FTimer;
    QElapsedTimer FSinceTick;
    int64_t FWorkAtTickNs = 0;
    int64_t FLongestWaitNs = 0;
    int64_t FLongestWorkNs = 0;
    int64_t FProgramWorkAtStartNs = 0;
    // The bar's values, each as it changed.
    std::vector<int> FBarValues;
    int FTicksLeft = -1;
};
