/*
 * Talks to the X11 window manager through window properties and messages: it rewrites a window's
 * owner hint, finds out how wide the frame around a window is or will be, and tells which corner a
 * window's position refers to. The helpers read properties as lists of 32-bit values, where an
 * empty list stands for missing, mistyped or failed. The public functions check for a connection
 * and for existing native windows before they call winId(). Without xcb support they return fixed
 * fallback values.
 */
#include "platform/gui/window_manager_hints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "platform/gui/x11_connection.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace {

#if QT_CONFIG(xcb)

// xcb allocates replies with malloc, so they must go to free and not to delete.
struct TFreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using TReply = std::unique_ptr<T, TFreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // Waits for the server's reply. The 0 asks for the atom to be created when it does not exist,
    // so XCB_ATOM_NONE here means the request failed.
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    return reply->atom;
}

// The 32-bit values of a property, empty when it is missing or of another type.
std::vector<uint32_t> PropertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type)
{
    // Reads from the start and at most 1024 values, as the length is counted in 32-bit units.
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (reply == nullptr || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes are 4 values. The copy is needed because the reply is freed
    // on return.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// Takes the first screen of the connection, or XCB_WINDOW_NONE when there is none.
xcb_window_t RootWindow(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0)
        return XCB_WINDOW_NONE;
    return screens.data->root;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
{
    const std::vector<uint32_t> values = PropertyValues(connection, window, extents, XCB_ATOM_CARDINAL);
    if (values.size() != 4)
        return std::nullopt;
    // QMargins wants left, top, right, bottom, so the middle two change places: 2, 3, 30, 4
    // becomes left 2, top 30, right 3, bottom 4.
    return QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                    static_cast<int>(values[3]));
}

// The window manager counts the screen's pixels; the program's own are
// larger by the display scale, and Qt rounds its frame geometry the same way.
// The screen's ratio: a window that was never exposed reports 1.
QMargins InWindowPixels(const QMargins& native, const QWindow& window)
{
    const QScreen* screen = window.screen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : window.devicePixelRatio();
    // Also keeps a ratio of zero or below out of the division.
    if (ratio <= 0 || qFuzzyCompare(ratio, 1.0))
        return native;
    // At a ratio of 1.5, a title bar of 45 screen pixels becomes 30.
    const auto scaled = [ratio](int value) { return qRound(value / ratio); };
    return {scaled(native.left()), scaled(native.top()), scaled(native.right()), scaled(native.bottom())};
}

#endif

} // namespace

bool RenewTransientParentHint(const QWindow& window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    const QWindow* owner = window.transientParent();
    // winId() would create a missing native window: ask for the handles first.
    if (connection == nullptr || owner == nullptr || window.handle() == nullptr || owner->handle() == nullptr)
        return false;
    const auto ownerId = static_cast<xcb_window_t>(owner->winId());
    // The same value written again still notifies the window manager.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    // xcb only buffers requests; without the flush the hint could stay unsent until something else
    // flushes.
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

// Uses the frame extents already set on the window, else asks the window manager to estimate them
// and polls for the answer. Empty margins mean that nothing was learned, though a window without a
// frame may give the same.
QMargins ExpectedFrameMargins(const QWindow& window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || window.handle() == nullptr)
        return {};
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (const std::optional<QMargins> known = FrameExtents(connection, id, extents))
        return InWindowPixels(*known, window);
    const xcb_window_t root = RootWindow(connection);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<uint32_t> supported =
        PropertyValues(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // Without this check, a window manager that does not know the request would cost the whole
    // wait below for nothing.
    if (request == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Goes to the root window with the substructure masks, since the window manager is the client
    // that listens for these there.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The window manager answers by setting the property, usually at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const std::optional<QMargins> answered = FrameExtents(connection, id, extents))
            return InWindowPixels(*answered, window);
        // Blocks the calling thread: 20 tries with 5 ms each make about 100 ms at worst, plus the
        // round trips.
        QThread::msleep(5);
    }
    return {};
#else
    Q_UNUSED(window);
    return {};
#endif
}

// True when a requested position means the corner of the frame, false when it means the window's
// own contents, as static gravity has it. When nothing can be read, the answer is true.
bool WindowManagerPlacesFrameCorner(const QWindow& window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || window.handle() == nullptr)
        return true;
    // WM_SIZE_HINTS: flags first, the window gravity 18th; without its flag the gravity is north-west.
    constexpr size_t GravityIndex = 17;
    constexpr uint32_t GravityGiven = 1u << 9;
    constexpr uint32_t StaticGravity = 10;
    const std::vector<uint32_t> hints = PropertyValues(connection, static_cast<xcb_window_t>(window.winId()),
                                                       XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    // The size test comes first, so that neither hints[0] nor hints[17] is read from a list of
    // fewer than 18 values.
    if (hints.size() <= GravityIndex || (hints[0] & GravityGiven) == 0)
        return true;
    return hints[GravityIndex] != StaticGravity;
#else
    Q_UNUSED(window);
    return true;
#endif
}
