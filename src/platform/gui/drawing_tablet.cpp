/*
 * Turns Qt's tablet events into pen state and handler calls. The application-wide filter passes
 * events to handleEvent, which for a press, move or release works in a fixed order: proximity,
 * position, pressure, buttons, and last the move report. Each step stores its new value before it
 * calls a handler, so the handler can read the current state from the fields. An exception thrown
 * on the way ends in fail(), after which no further event is read.
 */
#include "platform/gui/drawing_tablet.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <bit>

namespace {

// The lowest TPenButton among the bits, or -1.
int LowestButton(uint8_t bits)
{
    // 0b1010 gives 1. Without the test, 0 would give 8, which is no button.
    return bits == 0 ? -1 : std::countr_zero(bits);
}

} // namespace

void TAbstractDrawingTablet::setCanvas(QWidget* canvas)
{
    FCanvas = canvas;
    // The next position inside the new canvas is then reported as an entry; the old canvas gets no
    // leave call.
    FPenOnCanvas = false;
}

TQtDrawingTablet::TQtDrawingTablet()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TQtDrawingTablet::~TQtDrawingTablet()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TQtDrawingTablet::setPressure(double pressure)
{
    pressure = std::clamp(pressure, 0.0, 1.0);
    if (pressure == FPenPressure)
        return;
    FPenPressure = pressure;
    if (FOnPressureChange)
        FOnPressureChange(pressure);
}

void TQtDrawingTablet::enterSurface()
{
    FTabletSeen = true;
    if (FInProximity)
        return;
    FInProximity = true;
    if (FOnSurfaceEnter)
        FOnSurfaceEnter(FSurfacePosition.x(), FSurfacePosition.y(), FButtonState);
}

void TQtDrawingTablet::leaveSurface()
{
    if (!FInProximity)
        return;
    FInProximity = false;
    FPenOnSurface = false;
    // Cleared without setButtons, so leaving the range calls no FOnButtonUp.
    FButtonState = 0;
    setPressure(0);
    if (FOnSurfaceLeave)
        FOnSurfaceLeave(FSurfacePosition.x(), FSurfacePosition.y(), FButtonState);
}

void TQtDrawingTablet::followPosition(const QPoint& screen)
{
    FScreenPosition = screen;
    if (FCanvas == nullptr) {
        FCanvasPosition = screen;
        return;
    }
    FCanvasPosition = FCanvas->mapFromGlobal(screen);
    const bool inside = FCanvas->rect().contains(FCanvasPosition);
    // The lock holds back only the leaving. Once it is cleared, the next event outside the canvas
    // reports it.
    if (!FPenOnCanvas && inside) {
        FPenOnCanvas = true;
        if (FOnCanvasEnter)
            FOnCanvasEnter(FCanvasPosition.x(), FCanvasPosition.y(), FButtonState);
    } else if (FPenOnCanvas && !inside && !FPenLockedToCanvas) {
        FPenOnCanvas = false;
        if (FOnCanvasLeave)
            FOnCanvasLeave(FCanvasPosition.x(), FCanvasPosition.y(), FButtonState);
    }
}

void TQtDrawingTablet::setButtons(uint8_t state)
{
    const uint8_t before = FButtonState;
    FButtonState = state;
    // Bits set now but not before are the newly pressed buttons: going from 0b0001 to 0b1001
    // leaves 0b1000, so 3 (pbTip) went down.
    const int down = LowestButton(uint8_t(state & ~before));
    if (down >= 0 && FOnButtonDown)
        FOnButtonDown(FCanvasPosition.x(), FCanvasPosition.y(), FPenPressure, state);
    const int up = LowestButton(uint8_t(before & ~state));
    if (up >= 0 && FOnButtonUp)
        FOnButtonUp(FCanvasPosition.x(), FCanvasPosition.y(), FPenPressure, state);
}

void TQtDrawingTablet::handleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletEnterProximity:
        enterSurface();
        break;
    case QEvent::TabletLeaveProximity:
        leaveSurface();
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        const auto* tablet = static_cast<QTabletEvent*>(event);
        const QPoint screen = tablet->globalPosition().toPoint();
        // Must be compared before followPosition overwrites FScreenPosition, or no move would ever
        // be seen.
        const bool moved = screen != FScreenPosition;
        FSurfacePosition = screen;
        // A press or move can come without a proximity event before it; it then counts as the
        // entry itself.
        enterSurface();
        followPosition(screen);
        // Qt reports the tip as the left button. A hovering pen has it up, and its pressure is
        // then set to 0.
        FPenOnSurface = event->type() != QEvent::TabletRelease && tablet->buttons().testFlag(Qt::LeftButton);
        setPressure(FPenOnSurface ? tablet->pressure() : 0.0);
        uint8_t state = 0;
        // Tells which end is in use, so it is set while hovering too. A touching eraser sets
        // pbEraser and pbTip: 4 + 8 = 12.
        if (tablet->pointerType() == QPointingDevice::PointerType::Eraser)
            state |= 1u << pbEraser;
        if (FPenOnSurface)
            state |= 1u << pbTip;
        if (tablet->buttons().testFlag(Qt::RightButton))
            state |= 1u << pbFirstPenButton;
        if (tablet->buttons().testFlag(Qt::MiddleButton))
            state |= 1u << pbSecondPenButton;
        setButtons(state);
        if (moved && FOnMove)
            FOnMove(FCanvasPosition.x(), FCanvasPosition.y(), FPenPressure, FButtonState);
        break;
    }
    default:
        break;
    }
}

void TQtDrawingTablet::fail()
{
    FFailed = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Reported once this event's delivery is over: the handler may replace
    // the back-end, which must not happen inside its own event filter.
    QTimer::singleShot(0, this, [this] {
        if (FOnFailure)
            FOnFailure();
    });
}

bool TQtDrawingTablet::eventFilter(QObject* watched, QEvent* event)
{
    if (!FFailed) {
        // Exceptions must not travel through Qt's event delivery, so they stop here.
        try {
            handleEvent(event);
        } catch (...) {
            fail();
        }
    }
    // Never accepted here: Qt then delivers the matching mouse event.
    return QObject::eventFilter(watched, event);
}
