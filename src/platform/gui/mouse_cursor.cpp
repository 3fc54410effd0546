/*
 * Sets the cursor position to itself; the cast also turns away a plain QCoreApplication.
 */
#include "platform/gui/mouse_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

void PlatformRefreshMouseCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QCursor::setPos(QCursor::pos());
}
