/*
 * Drives the tablet back-end with hand-made Qt tablet events and checks both the state it keeps
 * and the callbacks it announces. Pen events go to a widget and most proximity events to the
 * application object; the tablet is never handed either, it picks them up while Qt delivers them.
 * The tests set up their own pen devices and point the shared pointer at them before the first
 * event, because the send helpers take the device from there. Callback order is checked by turning
 * each announcement into a line of text and comparing whole lists.
 */
#include "platform/gui/drawing_tablet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>

#include <QTimer>

#include <stdexcept>
#include <vector>

namespace {

// Pen devices live no longer than the test: Qt must not outlive them at exit.
struct TPens
{
    // An event gets its pointer type from its device, so each end of the pen needs a device of its
    // own.
    QPointingDevice stylus{QStringLiteral("pen"), 1, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen, QInputDevice::Capability::Pressure, 1, 3};
    QPointingDevice eraser{QStringLiteral("eraser"), 2, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Pressure, 1, 3};
};
// Points at the running test's local TPens. It must be set before anything is sent, as Pen() uses
// it without a null check.
TPens* Pens = nullptr;

// Every pointer type other than Eraser yields the stylus.
const QPointingDevice* Pen(QPointingDevice::PointerType pointer)
{
    return pointer == QPointingDevice::PointerType::Eraser ? &Pens->eraser : &Pens->stylus;
}

// Counts the tablet events that reach it and leaves them unaccepted.
class TTabletWidget : public QWidget
{
public:
    int received = 0;

protected:
    // The count shows that the back-end lets the event through; ignoring it lets SendTablet's
    // result show that nobody else accepted it.
    void tabletEvent(QTabletEvent* event) override
    {
        ++received;
        event->ignore();
    }
};

bool SendTablet(QWidget& receiver, QEvent::Type type, double pressure, Qt::MouseButtons buttons,
                QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen, QPointF at = QPointF(2, 2))
{
    // The same point serves as local and global position, so the receiver's place on screen does
    // not matter. The left button is named as the event's own button whenever it is held, even on
    // a move; the right button appears only in the set of held buttons.
    QTabletEvent event(type, Pen(pointer), at, at, pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, buttons.testFlag(Qt::LeftButton) ? Qt::LeftButton : Qt::NoButton, buttons);
    QCoreApplication::sendEvent(&receiver, &event);
    return event.isAccepted();
}

TEST(DrawingTablet, FollowsProximityPressureEraserAndButtons)
{
    TPens pens;
    Pens = &pens;
    TQtDrawingTablet tablet;
    std::vector<double> reported;
    tablet.FOnPressureChange = [&](double pressure) { reported.push_back(pressure); };
    EXPECT_FALSE(tablet.isTabletPresent());

    TTabletWidget widget;
    EXPECT_FALSE(SendTablet(widget, QEvent::TabletPress, 0.5, Qt::LeftButton));
    EXPECT_EQ(widget.received, 1); // the event still reaches the widget, unaccepted
    EXPECT_TRUE(tablet.isTabletPresent());
    EXPECT_TRUE(tablet.FPenOnSurface);
    EXPECT_DOUBLE_EQ(tablet.FPenPressure, 0.5);
    EXPECT_TRUE(tablet.isButtonDown(pbTip));
    EXPECT_FALSE(tablet.isButtonDown(pbEraser));

    SendTablet(widget, QEvent::TabletMove, 0.5, Qt::LeftButton); // same pressure: not reported again
    // Three changes in one event: the eraser end, the right button, which counts as the first pen
    // button, and a new pressure, the second value reported.
    SendTablet(widget, QEvent::TabletMove, 0.75, Qt::LeftButton | Qt::RightButton,
               QPointingDevice::PointerType::Eraser);
    EXPECT_TRUE(tablet.isButtonDown(pbEraser));
    EXPECT_TRUE(tablet.isButtonDown(pbFirstPenButton));
    // Lifting the pen reports its zero pressure too, which makes the list 0.5, 0.75, 0.
    SendTablet(widget, QEvent::TabletRelease, 0, Qt::NoButton);
    EXPECT_FALSE(tablet.FPenOnSurface);
    EXPECT_EQ(reported, (std::vector<double>{0.5, 0.75, 0}));

    // Brings the pressure back above zero, so that the zero checked below is the work of the leave
    // event.
    SendTablet(widget, QEvent::TabletMove, 0.3, Qt::LeftButton);
    // This leave goes to the widget, while SendProximity sends to the application object; the
    // back-end has to heed both.
    QTabletEvent leave(QEvent::TabletLeaveProximity, Pen(QPointingDevice::PointerType::Pen), QPointF(), QPointF(), 0,
                       0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(tablet.isPenInProximity());
    EXPECT_FALSE(tablet.FPenOnSurface);
    EXPECT_DOUBLE_EQ(tablet.FPenPressure, 0);
    // Only the pen has gone: a tablet once seen stays present.
    EXPECT_TRUE(tablet.isTabletPresent());
}

void SendProximity(QEvent::Type type)
{
    QTabletEvent event(type, Pen(QPointingDevice::PointerType::Pen), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

// Every event the back-end announces, as text.
struct TAnnounced
{
    QStringList events;

    // The handlers keep a pointer to this object, so it must stay in place while events are sent.
    void follow(TAbstractDrawingTablet& tablet)
    {
        // Builds one handler per name; a pen entering at the origin without buttons gives "enter
        // 0,0 b0".
        const auto position = [this](const char* name) {
            return [this, name](int32_t x, int32_t y, uint8_t buttons) {
                events << QStringLiteral("%1 %2,%3 b%4").arg(QLatin1String(name)).arg(x).arg(y).arg(buttons);
            };
        };
        const auto draw = [this](const char* name) {
            return [this, name](int32_t x, int32_t y, double pressure, uint8_t buttons) {
                // arg() writes a double with six significant digits, so 0.5004887 is compared as
                // 0.500489.
                events << QStringLiteral("%1 %2,%3 p%4 b%5").arg(QLatin1String(name)).arg(x).arg(y).arg(pressure).arg(
                    buttons);
            };
        };
        tablet.FOnSurfaceEnter = position("enter");
        tablet.FOnSurfaceLeave = position("leave");
        tablet.FOnCanvasEnter = position("canvas-enter");
        tablet.FOnCanvasLeave = position("canvas-leave");
        tablet.FOnMove = draw("move");
        tablet.FOnButtonDown = draw("down");
        tablet.FOnButtonUp = draw("up");
        tablet.FOnPressureChange = [this](double pressure) { events << QStringLiteral("pressure %1").arg(pressure); };
    }
};

// Button states are bit masks, with each button's enumerator as its bit number.
constexpr uint8_t Tip = 1u << pbTip;
constexpr uint8_t First = 1u << pbFirstPenButton;
constexpr uint8_t Eraser = 1u << pbEraser;

TEST(DrawingTablet, AnnouncesProximityButtonsAndMovesOnceEach)
{
    TPens pens;
    Pens = &pens;
    TQtDrawingTablet tablet;
    TAnnounced announced;
    announced.follow(tablet);
    TTabletWidget widget;
    const auto pen = QPointingDevice::PointerType::Pen;

    SendProximity(QEvent::TabletEnterProximity);
    SendProximity(QEvent::TabletEnterProximity);
    // Tip and first button in one event: one press, for the lower button.
    SendTablet(widget, QEvent::TabletPress, 0.5004887, Qt::LeftButton | Qt::RightButton, pen, QPointF(10, 20));
    // Still at the point of the press, yet announced: the press itself counted as no move.
    SendTablet(widget, QEvent::TabletMove, 0.5004887, Qt::LeftButton | Qt::RightButton, pen, QPointF(10, 20));
    SendTablet(widget, QEvent::TabletMove, 0.5004887, Qt::LeftButton | Qt::RightButton, pen, QPointF(11, 20));
    // Both buttons go in one event and give a single "up", which already carries the new state, p0
    // and b0. The pressure change is announced before it.
    SendTablet(widget, QEvent::TabletRelease, 0, Qt::NoButton, pen, QPointF(11, 20));
    // The event carries no position of its own; the leave is announced at the last known one,
    // 11,20.
    SendProximity(QEvent::TabletLeaveProximity);
    SendProximity(QEvent::TabletLeaveProximity);
    EXPECT_EQ(announced.events, QStringList({
                                    "enter 0,0 b0",
                                    "pressure 0.500489",
                                    QStringLiteral("down 10,20 p0.500489 b%1").arg(Tip | First),
                                    QStringLiteral("move 10,20 p0.500489 b%1").arg(Tip | First),
                                    QStringLiteral("move 11,20 p0.500489 b%1").arg(Tip | First),
                                    "pressure 0",
                                    "up 11,20 p0 b0",
                                    "leave 11,20 b0",
                                }));
}

TEST(DrawingTablet, TheEraserEndIsAButtonUntilThePenTipReturns)
{
    TPens pens;
    Pens = &pens;
    TQtDrawingTablet tablet;
    TTabletWidget widget;
    // No Qt button is held and the pressure is zero, so the pointer type alone sets the eraser
    // bit.
    SendTablet(widget, QEvent::TabletMove, 0, Qt::NoButton, QPointingDevice::PointerType::Eraser);
    EXPECT_EQ(tablet.FButtonState, Eraser);
    SendTablet(widget, QEvent::TabletMove, 0, Qt::NoButton, QPointingDevice::PointerType::Pen);
    EXPECT_EQ(tablet.FButtonState, 0);
    EXPECT_FALSE(tablet.isButtonDown(pbEraser));
}

TEST(DrawingTablet, FollowsThePenOverTheCanvasUnlessLockedToIt)
{
    TPens pens;
    Pens = &pens;
    TQtDrawingTablet tablet;
    TAnnounced announced;
    TTabletWidget widget;
    TTabletWidget canvas;
    canvas.setGeometry(100, 100, 50, 40);
    tablet.setCanvas(&canvas);
    announced.follow(tablet);
    announced.events.clear();
    const auto pen = QPointingDevice::PointerType::Pen;
    // Events go to the other widget, not the canvas, so only the global position can tell that the
    // pen is over the canvas.
    const auto moveTo = [&](double x, double y) {
        SendTablet(widget, QEvent::TabletMove, 0, Qt::NoButton, pen, QPointF(x, y));
    };
    // Asked for rather than assumed to be 100,100, since the expected positions are relative to
    // it.
    const QPoint origin = canvas.mapToGlobal(QPoint(0, 0));
    moveTo(origin.x() - 5, origin.y() + 5);
    moveTo(origin.x() + 5, origin.y() + 6);
    EXPECT_TRUE(tablet.FPenOnCanvas);
    EXPECT_EQ(tablet.FCanvasPosition, QPoint(5, 6));
    // The canvas is 50 wide, so x = 60 lies outside. While locked, the pen still counts as on the
    // canvas and no leave is announced, though the move is.
    tablet.FPenLockedToCanvas = true;
    moveTo(origin.x() + 60, origin.y() + 6);
    EXPECT_TRUE(tablet.FPenOnCanvas);
    // Unlocking announces nothing by itself; the next move, to x = 61, brings the leave.
    tablet.FPenLockedToCanvas = false;
    moveTo(origin.x() + 61, origin.y() + 6);
    EXPECT_FALSE(tablet.FPenOnCanvas);
    // Entering the surface is announced in global coordinates, the moves and canvas events
    // relative to the canvas, hence "move -5,5". The first move brings this enter without any
    // proximity event.
    const QString enter = QStringLiteral("enter %1,%2 b0").arg(origin.x() - 5).arg(origin.y() + 5);
    EXPECT_EQ(announced.events, QStringList({enter, "move -5,5 p0 b0", "canvas-enter 5,6 b0",
                                             "move 5,6 p0 b0", "move 60,6 p0 b0", "canvas-leave 61,6 b0",
                                             "move 61,6 p0 b0"}));
}

TEST(DrawingTablet, AThrowingHandlerEndsTheBackEndAndIsReportedOnceAfterTheEvent)
{
    TPens pens;
    Pens = &pens;
    TQtDrawingTablet tablet;
    TTabletWidget widget;
    int failures = 0;
    int moves = 0;
    tablet.FOnFailure = [&] { ++failures; };
    tablet.FOnMove = [&](int32_t, int32_t, double, uint8_t) {
        ++moves;
        throw std::runtime_error("driver");
    };
    SendTablet(widget, QEvent::TabletMove, 0.5, Qt::LeftButton, QPointingDevice::PointerType::Pen, QPointF(5, 5));
    EXPECT_EQ(failures, 0); // not inside the event's delivery
    EXPECT_FALSE(tablet.isTabletPresent());
    // The failure is reported only once the event loop runs, so the handler is not called from
    // within the delivery that failed.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
    // After the failure events change nothing: the move handler is not called again and the
    // pressure stays at 0.5, not 0.7.
    SendTablet(widget, QEvent::TabletMove, 0.7, Qt::LeftButton, QPointingDevice::PointerType::Pen, QPointF(9, 9));
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_DOUBLE_EQ(tablet.FPenPressure, 0.5);
    EXPECT_FALSE(tablet.isTabletPresent());
}

} // namespace
