/*
 * Calls the handler when the event loop runs out of work. eventFilter() notes work in FWanted,
 * loopAboutToWait() trades that note for a zero timer, and tick() runs the handler and sets the
 * note again if it answers false.
 */
#include "ui/mainwindow/idle_moments.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <utility>

TIdleMoments::TIdleMoments(std::function<bool()> handler) : FHandler(std::move(handler))
{
    // A zero timer runs the handler from the loop, not from inside the dispatcher.
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { tick(); });
    // Without a dispatcher at this point only request() can start the timer.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { loopAboutToWait(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TIdleMoments::~TIdleMoments()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void TIdleMoments::request()
{
    FWanted = true;
    // Started directly, since a loop that already waits would not signal again until something
    // wakes it.
    if (!FTimer.isActive() && !FStopped)
        FTimer.start();
}

void TIdleMoments::stop()
{
    FStopped = true;
    FTimer.stop();
}

bool TIdleMoments::eventFilter(QObject* watched, QEvent* event)
{
    const bool ownTick = watched == &FTimer && event->type() == QEvent::Timer;
    if (!ownTick)
        FWanted = true;
    return false;
}

void TIdleMoments::loopAboutToWait()
{
    if (!FWanted || FTimer.isActive() || FStopped)
        return;
    // Cleared before the handler runs, so that work arriving meanwhile asks for another moment.
    FWanted = false;
    FTimer.start();
}

void TIdleMoments::tick()
{
    if (FStopped)
        return;
    if (!FHandler())
        FWanted = true;
}
