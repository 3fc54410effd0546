#include "platform/gui/drawing_tablet.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>

#include <algorithm>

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

bool TQtDrawingTablet::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletEnterProximity:
        FTabletSeen = true;
        FInProximity = true;
        break;
    case QEvent::TabletLeaveProximity:
        FInProximity = false;
        FPenOnSurface = false;
        FButtonState = 0;
        setPressure(0);
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        const auto* tablet = static_cast<QTabletEvent*>(event);
        FTabletSeen = true;
        FInProximity = true;
        FPenOnSurface = event->type() != QEvent::TabletRelease && tablet->buttons().testFlag(Qt::LeftButton);
        uint8_t state = 0;
        if (tablet->pointerType() == QPointingDevice::PointerType::Eraser)
            state |= 1u << pbEraser;
        if (FPenOnSurface)
            state |= 1u << pbTip;
        if (tablet->buttons().testFlag(Qt::RightButton))
            state |= 1u << pbFirstPenButton;
        if (tablet->buttons().testFlag(Qt::MiddleButton))
            state |= 1u << pbSecondPenButton;
        FButtonState = state;
        setPressure(FPenOnSurface ? tablet->pressure() : 0.0);
        break;
    }
    default:
        break;
    }
    // Never accepted here: Qt then delivers the matching mouse event.
    return QObject::eventFilter(watched, event);
}
