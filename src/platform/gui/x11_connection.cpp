/*
 * Looks up Qt's own xcb connection, giving null wherever a step fails.
 */
#include "platform/gui/x11_connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

xcb_connection_t* X11Connection()
{
#if QT_CONFIG(xcb)
    // Null without an application object, or under a plain QCoreApplication.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}
