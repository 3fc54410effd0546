#include "platform/gui/x11_selection_reader.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/gui/x11_connection.h"

#if QT_CONFIG(xcb)
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

#if QT_CONFIG(xcb)

namespace {

struct TReplyFree
{
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using TOwnedReply = std::unique_ptr<T, TReplyFree>;

struct TConnectionCloser
{
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Waits this long for the X server before checking on the transfer again.
constexpr int PollIntervalMs = 50;
// Every value a property can hold, in 32-bit units.
constexpr uint32_t WholePropertyUnits = UINT32_MAX / 4;

xcb_atom_t InternAtom(xcb_connection_t* connection, const QByteArray& name)
{
    const TOwnedReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr));
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    return reply->atom;
}

// One transfer to a window of its own: the owner's answer, then, for an
// incremental transfer, each piece the owner puts into the property.
class TSelectionRequest
{
public:
    TSelectionRequest(xcb_connection_t* connection, xcb_window_t window, xcb_window_t owner, xcb_atom_t property,
                      xcb_atom_t incremental)
        : FConnection(connection),
          FWindow(window),
          FOwner(owner),
          FProperty(property),
          FIncremental(incremental),
          FTransfer(SelectionSilenceLimitMs, 0)
    {
        FClock.start();
    }

    TSelectionReading run(const TTransferProgress& progress)
    {
        const int descriptor = xcb_get_file_descriptor(FConnection);
        while (!FTransfer.finished()) {
            // A quick owner keeps the events coming: the progress is told between them too.
            const int64_t drainEndMs = FClock.elapsed() + PollIntervalMs;
            bool drained = false;
            while (!FTransfer.finished() && !drained && FClock.elapsed() < drainEndMs) {
                xcb_generic_event_t* event = xcb_poll_for_event(FConnection);
                drained = event == nullptr;
                if (event != nullptr)
                    handle(*event);
                std::free(event);
            }
            if (xcb_connection_has_error(FConnection) != 0)
                FTransfer.ownerGone();
            FTransfer.checkSilence(FClock.elapsed());
            if (FTransfer.finished())
                break;
            if (progress && FClock.elapsed() - FLastToldMs >= PollIntervalMs) {
                FLastToldMs = FClock.elapsed();
                if (!progress(FTransfer.percent())) {
                    FTransfer.cancel();
                    break;
                }
            }
            pollfd wait{descriptor, POLLIN, 0};
            if (drained)
                poll(&wait, 1, PollIntervalMs);
        }
        return {FTransfer.state(), FTransfer.takeData()};
    }

private:
    void handle(const xcb_generic_event_t& event)
    {
        switch (event.response_type & 0x7F) {
        case 0:
            // The owner's window was gone before it could be watched.
            if (reinterpret_cast<const xcb_generic_error_t&>(event).resource_id == FOwner)
                FTransfer.ownerGone();
            break;
        case XCB_SELECTION_NOTIFY:
            answered(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == FWindow && notify.atom == FProperty && notify.state == XCB_PROPERTY_NEW_VALUE
                && FTransfer.state() == TSelectionTransfer::TState::Receiving) {
                QByteArray chunk;
                if (readProperty(chunk, nullptr))
                    FTransfer.chunkArrived(chunk, FClock.elapsed());
                else
                    FTransfer.ownerGone();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == FOwner)
                FTransfer.ownerGone();
            break;
        default:
            break;
        }
    }

    void answered(const xcb_selection_notify_event_t& notify)
    {
        if (notify.requestor != FWindow)
            return;
        QByteArray value;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (notify.property == XCB_ATOM_NONE || !readProperty(value, &type)) {
            FTransfer.refused();
            return;
        }
        if (type != FIncremental) {
            FTransfer.answeredWhole(value);
            return;
        }
        // The value is a lower bound of the size; reading it deleted the
        // property, which asks the owner for the first piece.
        uint32_t expected = 0;
        if (value.size() >= 4)
            std::memcpy(&expected, value.constData(), sizeof expected);
        FTransfer.answeredIncrementally(expected, FClock.elapsed());
        xcb_flush(FConnection);
    }

    // The property's whole value, deleted once read.
    bool readProperty(QByteArray& value, xcb_atom_t* type)
    {
        const TOwnedReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 1, FWindow, FProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, WholePropertyUnits),
            nullptr));
        if (reply == nullptr)
            return false;
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
        if (type != nullptr)
            *type = reply->type;
        xcb_flush(FConnection);
        return true;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FWindow;
    xcb_window_t FOwner;
    xcb_atom_t FProperty;
    xcb_atom_t FIncremental;
    TSelectionTransfer FTransfer;
    QElapsedTimer FClock;
    int64_t FLastToldMs = 0;
};

} // namespace

TSelectionReading ReadX11Selection(const QByteArray& selection, const QByteArray& target,
                                   const TTransferProgress& progress)
{
    // Only where the program itself runs on an X server.
    if (X11Connection() == nullptr)
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    const std::unique_ptr<xcb_connection_t, TConnectionCloser> connection(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr));
    xcb_connection_t* x = connection.get();
    if (xcb_connection_has_error(x) != 0)
        return {};
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    if (screens.rem <= 0)
        return {};
    const xcb_atom_t selectionAtom = InternAtom(x, selection);
    const xcb_atom_t targetAtom = InternAtom(x, target);
    const xcb_atom_t property = InternAtom(x, QByteArrayLiteral("TESSARY_SELECTION"));
    const xcb_atom_t incremental = InternAtom(x, QByteArrayLiteral("INCR"));
    const TOwnedReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selectionAtom), nullptr));
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE || targetAtom == XCB_ATOM_NONE)
        return {};
    const xcb_window_t window = xcb_generate_id(x);
    const uint32_t ownEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownEvents);
    // Told when the owner's window goes, with the owner's program.
    const uint32_t ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, owner->owner, XCB_CW_EVENT_MASK, &ownerEvents);
    xcb_convert_selection(x, window, selectionAtom, targetAtom, property, XCB_CURRENT_TIME);
    xcb_flush(x);
    TSelectionReading reading =
        TSelectionRequest(x, window, owner->owner, property, incremental).run(progress);
    xcb_destroy_window(x, window);
    xcb_flush(x);
    return reading;
}

#else

TSelectionReading ReadX11Selection(const QByteArray&, const QByteArray&, const TTransferProgress&)
{
    return {};
}

#endif
