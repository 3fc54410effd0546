/*
 * Calls onChange from two sources: the current screen's density signal, and an event filter that
 * notices the window has changed screens. followScreen moves the signal connection and the
 * remembered density to the new screen together.
 */
#include "ui/common/screen_dpi_watcher.h"

#include <QEvent>
#include <QWidget>

#include <utility>

TScreenDpiWatcher::TScreenDpiWatcher(QWidget& window, std::function<void()> onChange)
    : QObject(&window), FWindow(window), FOnChange(std::move(onChange))
{
    followScreen();
    window.installEventFilter(this);
}

bool TScreenDpiWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow && event->type() == QEvent::ScreenChangeInternal && followScreen() && FOnChange)
        FOnChange();
    return QObject::eventFilter(watched, event);
}

bool TScreenDpiWatcher::followScreen()
{
    QScreen* screen = FWindow.screen();
    if (screen == FScreen)
        return false;
    // Otherwise the screen left behind could still overwrite FDotsPerInch.
    disconnect(FDensityConnection);
    const qreal before = FDotsPerInch;
    FScreen = screen;
    FDotsPerInch = screen != nullptr ? screen->logicalDotsPerInch() : 0;
    if (screen != nullptr)
        FDensityConnection = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this](qreal dotsPerInch) {
            FDotsPerInch = dotsPerInch;
            if (FOnChange)
                FOnChange();
        });
    // Moving from 96 to 144 reports a change, 96 to 96 does not; the constructor's first call
    // starts from 0 and stays silent.
    return before != 0 && before != FDotsPerInch;
}
