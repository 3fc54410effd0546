#pragma once

// Tells a window when the pixel density of its screen changes: the screen's
// own density changed, or the window moved to a screen of another density.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>

class QEvent;
class QWidget;

class TScreenDpiWatcher : public QObject
{
public:
    // Owned by the window.
    TScreenDpiWatcher(QWidget& window, std::function<void()> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Listens to the window's current screen; true when its density differs
    // from the one of the screen listened to before.
    bool followScreen();

    QWidget& FWindow;
    std::function<void()> FOnChange;
    QPointer<QScreen> FScreen;
    QMetaObject::Connection FDensityConnection;
    qreal FDotsPerInch = 0;
};
