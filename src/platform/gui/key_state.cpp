#include "platform/gui/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

TKeyStateTracker* ActiveTracker = nullptr;

} // namespace

bool IsEscapeHeld()
{
    return ActiveTracker && ActiveTracker->isEscapeDown();
}

bool IsControlHeld()
{
    if (!qGuiApp)
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

TKeyStateTracker::TKeyStateTracker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    ActiveTracker = this;
}

TKeyStateTracker::~TKeyStateTracker()
{
    if (ActiveTracker == this)
        ActiveTracker = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TKeyStateTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            FEscapeDown = true;
        break;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            FEscapeDown = false;
        break;
    }
    case QEvent::ApplicationDeactivate:
        // The release would go to another program; do not report a stuck key.
        FEscapeDown = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
