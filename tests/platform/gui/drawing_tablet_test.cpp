#include "platform/gui/drawing_tablet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>

#include <vector>

namespace {

// Pen devices live no longer than the test: Qt must not outlive them at exit.
struct TPens
{
    QPointingDevice stylus{QStringLiteral("pen"), 1, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen, QInputDevice::Capability::Pressure, 1, 3};
    QPointingDevice eraser{QStringLiteral("eraser"), 2, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Pressure, 1, 3};
};
TPens* Pens = nullptr;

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
    void tabletEvent(QTabletEvent* event) override
    {
        ++received;
        event->ignore();
    }
};

bool SendTablet(QWidget& receiver, QEvent::Type type, double pressure, Qt::MouseButtons buttons,
                QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen)
{
    QTabletEvent event(type, Pen(pointer), QPointF(2, 2), QPointF(2, 2), pressure, 0, 0, 0, 0, 0,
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
    SendTablet(widget, QEvent::TabletMove, 0.75, Qt::LeftButton | Qt::RightButton,
               QPointingDevice::PointerType::Eraser);
    EXPECT_TRUE(tablet.isButtonDown(pbEraser));
    EXPECT_TRUE(tablet.isButtonDown(pbFirstPenButton));
    SendTablet(widget, QEvent::TabletRelease, 0, Qt::NoButton);
    EXPECT_FALSE(tablet.FPenOnSurface);
    EXPECT_EQ(reported, (std::vector<double>{0.5, 0.75, 0}));

    SendTablet(widget, QEvent::TabletMove, 0.3, Qt::LeftButton);
    QTabletEvent leave(QEvent::TabletLeaveProximity, Pen(QPointingDevice::PointerType::Pen), QPointF(), QPointF(), 0,
                       0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(tablet.isPenInProximity());
    EXPECT_FALSE(tablet.FPenOnSurface);
    EXPECT_DOUBLE_EQ(tablet.FPenPressure, 0);
    EXPECT_TRUE(tablet.isTabletPresent());
}

} // namespace
