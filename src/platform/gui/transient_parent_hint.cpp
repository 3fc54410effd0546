#include "platform/gui/transient_parent_hint.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#endif

bool RenewTransientParentHint(const QWindow& window)
{
#if QT_CONFIG(xcb)
    const QWindow* owner = window.transientParent();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Other platforms may offer the interface too (offscreen) without X11 windows.
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    // winId() would create a missing native window: ask for the handles first.
    if (connection == nullptr || owner == nullptr || window.handle() == nullptr || owner->handle() == nullptr)
        return false;
    const auto ownerId = static_cast<xcb_window_t>(owner->winId());
    // The same value written again still notifies the window manager.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}
