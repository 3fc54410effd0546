#pragma once

// The pen-tablet back-end: whether a pen is near the tablet, touches it, how
// hard it presses, where it is and which of its ends and buttons are in use.
// The program keeps one back-end (chosen at start-up); the canvas asks it for
// the pen state and it reports every change to the handlers that are set.

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <functional>

class QWidget;

enum TPenButton : uint8_t { pbFirstPenButton, pbSecondPenButton, pbEraser, pbTip };

class TAbstractDrawingTablet
{
public:
    // Position and buttons (bits by TPenButton).
    using TPenPositionEvent = std::function<void(int32_t x, int32_t y, uint8_t penButtons)>;
    // Position, pressure and buttons.
    using TDrawEvent = std::function<void(int32_t x, int32_t y, double pressure, uint8_t penButtons)>;

    virtual ~TAbstractDrawingTablet() = default;

    // Whether a tablet has reported itself.
    virtual bool isTabletPresent() const = 0;

    // The control whose area counts as the canvas; null for none. Positions
    // of the canvas events are relative to it (screen positions without).
    void setCanvas(QWidget* canvas);
    QWidget* canvas() const { return FCanvas; }

    bool FPenOnSurface = false;
    // 0 .. 1.
    double FPenPressure = 0;
    // Bits by TPenButton.
    uint8_t FButtonState = 0;
    bool isButtonDown(TPenButton button) const { return (FButtonState & (1u << button)) != 0; }
    QPoint FScreenPosition;
    QPoint FSurfacePosition;
    QPoint FCanvasPosition;
    bool FPenOnCanvas = false;
    // While set, the pen is not reported as leaving the canvas.
    bool FPenLockedToCanvas = false;

    // Called with the new pressure whenever it changes.
    std::function<void(double pressure)> FOnPressureChange;
    // The pen came into or left the tablet's sensing range.
    TPenPositionEvent FOnSurfaceEnter;
    TPenPositionEvent FOnSurfaceLeave;
    TDrawEvent FOnMove;
    // At most one of each per tablet event: the lowest button that changed.
    TDrawEvent FOnButtonDown;
    TDrawEvent FOnButtonUp;
    TPenPositionEvent FOnCanvasEnter;
    TPenPositionEvent FOnCanvasLeave;

protected:
    QWidget* FCanvas = nullptr;
};

// The back-end over Qt's tablet events. An application-wide event filter
// reads proximity, position, pressure, the eraser end and the pen buttons of
// every tablet event and leaves the event unaccepted, so that Qt still turns
// it into the mouse events the widgets act on. Nothing is allocated per event.
//
// A handler that throws ends the back-end's work: it stops listening, counts
// as without tablet and reports the failure once through `FOnFailure`; only a
// new back-end reads the pen again.
class TQtDrawingTablet final : public QObject, public TAbstractDrawingTablet
{
public:
    TQtDrawingTablet();
    ~TQtDrawingTablet() override;

    // True from the first tablet event on, until a failure.
    bool isTabletPresent() const override { return FTabletSeen && !FFailed; }
    // True while the pen is within the tablet's range.
    bool isPenInProximity() const { return FInProximity; }
    bool failed() const { return FFailed; }

    // Called once, after the event that failed has been handled.
    std::function<void()> FOnFailure;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleEvent(QEvent* event);
    void enterSurface();
    void leaveSurface();
    void followPosition(const QPoint& screen);
    void setPressure(double pressure);
    void setButtons(uint8_t state);
    void fail();

    bool FTabletSeen = false;
    bool FInProximity = false;
    bool FFailed = false;
};
