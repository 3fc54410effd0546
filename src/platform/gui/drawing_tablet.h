#pragma once

// The pen-tablet back-end: whether a pen is near the tablet, touches it, how
// hard it presses and which of its ends and buttons are in use. The program
// keeps one back-end (chosen at start-up); the canvas asks it for the pen
// state and it reports every pressure change to its handler.

#include <QObject>

#include <cstdint>
#include <functional>

enum TPenButton : uint8_t { pbFirstPenButton, pbSecondPenButton, pbEraser, pbTip };

class TAbstractDrawingTablet
{
public:
    virtual ~TAbstractDrawingTablet() = default;

    // Whether a tablet has reported itself.
    virtual bool isTabletPresent() const = 0;

    bool FPenOnSurface = false;
    // 0 .. 1.
    double FPenPressure = 0;
    // Bits by TPenButton.
    uint8_t FButtonState = 0;
    bool isButtonDown(TPenButton button) const { return (FButtonState & (1u << button)) != 0; }
    // Called with the new pressure whenever it changes.
    std::function<void(double pressure)> FOnPressureChange;
};

// The back-end over Qt's tablet events. An application-wide event filter
// reads proximity, pressure, the eraser end and the pen buttons of every
// tablet event and leaves the event unaccepted, so that Qt still turns it
// into the mouse events the widgets act on.
class TQtDrawingTablet final : public QObject, public TAbstractDrawingTablet
{
public:
    TQtDrawingTablet();
    ~TQtDrawingTablet() override;

    // True from the first tablet event on.
    bool isTabletPresent() const override { return FTabletSeen; }
    // True while the pen is within the tablet's range.
    bool isPenInProximity() const { return FInProximity; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPressure(double pressure);

    bool FTabletSeen = false;
    bool FInProximity = false;
};
