#pragma once

#include <QObject>

// Which keys are held at this moment, for long loops that ask without waiting
// for events. The Escape key is tracked by an application-wide event filter;
// the Ctrl key is asked from the window system.

// True while the Escape key is held (false while no tracker is installed).
bool IsEscapeHeld();
// True while a Ctrl key is held (false without a GUI application).
bool IsControlHeld();

// Watches every key event of the application. One instance is installed at
// start-up; it removes itself when destroyed.
class TKeyStateTracker : public QObject
{
public:
    TKeyStateTracker();
    ~TKeyStateTracker() override;

    TKeyStateTracker(const TKeyStateTracker&) = delete;
    TKeyStateTracker& operator=(const TKeyStateTracker&) = delete;

    bool isEscapeDown() const { return FEscapeDown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FEscapeDown = false;
};
