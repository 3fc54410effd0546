#pragma once

// The program's idle moment: the handler runs once each time the event loop
// is about to wait after other work (hiding a busy panel left over, opening
// waiting files, draining the queued bus events). A handler that answers
// false runs again at the next such moment although nothing else happened.
//
// Work is any event the loop delivers except the idle timer's own tick. The
// dispatcher's wake-up signal cannot tell the two apart: it follows every
// pass of the loop, also the pass that ran the handler, which would make the
// idle moment come back at once, for ever.

#include <QObject>
#include <QTimer>

#include <functional>

class TIdleMoments : public QObject
{
public:
    explicit TIdleMoments(std::function<bool()> handler);
    ~TIdleMoments() override;

    TIdleMoments(const TIdleMoments&) = delete;
    TIdleMoments& operator=(const TIdleMoments&) = delete;

    // An idle moment soon, as after new work, also when the loop is waiting now.
    void request();
    // No further idle moments (the program is closing).
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loopAboutToWait();
    void tick();

    std::function<bool()> FHandler;
    QTimer FTimer;
    bool FWanted = true;
    bool FStopped = false;
};
