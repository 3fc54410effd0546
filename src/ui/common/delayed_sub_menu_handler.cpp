/*
 * Turns a left press held on a control into a delayed popup menu by way of one single-shot timer.
 * The event filter arms it on the press and disarms it on the release; if it fires first, the
 * handler sends the control a synthetic release and shows the menu. That release passes through
 * the same filter, so a flag keeps it from disarming while the opening runs. There is one set of
 * state, so a press on another attached control replaces the one pending.
 */
#include "ui/common/delayed_sub_menu_handler.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

namespace {

const char AttachedMenuProperty[] = "delayedSubMenu";

} // namespace

TDelayedSubMenuHandler::TDelayedSubMenuHandler(QObject* parent) : QObject(parent)
{
    FSubMenuOpenTimer.setSingleShot(true);
    FSubMenuOpenTimer.setInterval(OpenDelayMs);
    connect(&FSubMenuOpenTimer, &QTimer::timeout, this, [this] { subMenuOpenTimerTimer(); });
    FMenuPopup = [](QMenu& menu, const QPoint& screenPosition) { menu.exec(screenPosition); };
}

void TDelayedSubMenuHandler::enableSubMenuDelayedOpen(QWidget* initiatingControl, QMenu* menuToUse)
{
    FMenuOpeningInProgess = false;
    FSubMenuOpeningControl = initiatingControl;
    FSubMenuToOpenDelayed = menuToUse;
    FSubMenuOpenTimer.start();
}

void TDelayedSubMenuHandler::disableSubMenuDelayedOpen()
{
    if (FMenuOpeningInProgess)
        return;
    FSubMenuOpenTimer.stop();
    FSubMenuOpeningControl = nullptr;
    FSubMenuToOpenDelayed = nullptr;
}

void TDelayedSubMenuHandler::attach(QWidget* control, QMenu* menu)
{
    // Stored as QObject* because the filter reads it back as that type before casting to QMenu.
    control->setProperty(AttachedMenuProperty, QVariant::fromValue(static_cast<QObject*>(menu)));
    control->installEventFilter(this);
}

bool TDelayedSubMenuHandler::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    auto* control = qobject_cast<QWidget*>(watched);
    if (control != nullptr && (press || event->type() == QEvent::MouseButtonRelease)
        && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* menu = qobject_cast<QMenu*>(control->property(AttachedMenuProperty).value<QObject*>());
        if (!press)
            disableSubMenuDelayedOpen();
        else if (menu != nullptr)
            enableSubMenuDelayedOpen(control, menu);
    }
    // The base filter returns false, so the control still gets its press and release.
    return QObject::eventFilter(watched, event);
}

void TDelayedSubMenuHandler::subMenuOpenTimerTimer()
{
    FMenuOpeningInProgess = true;
    FSubMenuOpenTimer.stop();
    const QPointer<QWidget> control = FSubMenuOpeningControl;
    const QPointer<QMenu> menu = FSubMenuToOpenDelayed;
    if (control != nullptr && menu != nullptr) {
        // Worked out before the release is sent, since the click may free the control.
        const QPoint position = control->mapToGlobal(QPoint(control->width(), 0));
        QToolTip::hideText();
        // The release ends the pressed look and counts as the click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), control->mapToGlobal(QPointF(0, 0)),
                            Qt::LeftButton, Qt::NoButton, QApplication::keyboardModifiers());
        QApplication::sendEvent(control, &release);
        // The click may have freed the menu or the control.
        if (menu != nullptr) {
            FMenuPopup(*menu, position);
        }
    }
    // Cleared first, because disableSubMenuDelayedOpen returns at once while the flag is set.
    FMenuOpeningInProgess = false;
    disableSubMenuDelayedOpen();
}
