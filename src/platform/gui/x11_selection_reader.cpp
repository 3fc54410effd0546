#include "platform/gui/x11_selection_reader.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/gui/x11_connection.h"

#if QT_CONFIG(xcb)
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

#if QT_CONFIG(xcb)

namespace {

struct TReplyFree
{
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using TOwnedReply = std::unique_ptr<T, TReplyFree>;

// Waits this long for the X server before checking on the transfer again,
// and tells the progress (which lets the windows answer) at this pace: well
// within a frame of the screen.
constexpr int PollIntervalMs = 15;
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

} // namespace

// The reader's connection, window and clock, shared by its transfers.
struct TX11SelectionReader::TConnection
{
    TConnection() = default;
    ~TConnection()
    {
        if (connection != nullptr)
            xcb_disconnect(connection);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    bool tellProgress(const TTransferProgress& progress, int32_t percent)
    {
        if (!progress || clock.elapsed() - lastToldMs < PollIntervalMs)
            return true;
        lastToldMs = clock.elapsed();
        return progress(percent);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t owner = XCB_WINDOW_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t incremental = XCB_ATOM_NONE;
    QElapsedTimer clock;
    // Progress is told at this pace across the transfers, so that the
    // windows keep answering however many of them follow each other.
    int64_t lastToldMs = 0;
};

namespace {

using TReaderState = TX11SelectionReader::TConnection;

// One transfer: the owner's answer, then, for an incremental transfer, each
// piece the owner puts into the property.
class TSelectionRequest
{
public:
    TSelectionRequest(TReaderState& reader, const TSelectionTransfer::TByteBound& bound, int64_t answerLimitMs)
        : FReader(reader), FTransfer(SelectionSilenceLimitMs, reader.clock.elapsed(), bound)
    {
        FTransfer.setAnswerLimit(answerLimitMs);
    }

    TSelectionReading run(const TTransferProgress& progress)
    {
        xcb_connection_t* x = FReader.connection;
        const int descriptor = xcb_get_file_descriptor(x);
        while (!FTransfer.finished()) {
            // A quick owner keeps the events coming: the progress is told between them too.
            const int64_t drainEndMs = FReader.clock.elapsed() + PollIntervalMs;
            bool drained = false;
            while (!FTransfer.finished() && !drained && FReader.clock.elapsed() < drainEndMs) {
                xcb_generic_event_t* event = xcb_poll_for_event(x);
                drained = event == nullptr;
                if (event != nullptr)
                    handle(*event);
                std::free(event);
            }
            if (xcb_connection_has_error(x) != 0)
                FTransfer.ownerGone();
            FTransfer.checkSilence(FReader.clock.elapsed());
            if (FTransfer.finished())
                break;
            if (!FReader.tellProgress(progress, FTransfer.percent())) {
                FTransfer.cancel();
                break;
            }
            pollfd wait{descriptor, POLLIN, 0};
            if (drained)
                poll(&wait, 1, PollIntervalMs);
        }
        const TSelectionTransfer::TState state = FTransfer.state();
        return {state, FTransfer.takeData(), FTransfer.head()};
    }

private:
    void handle(const xcb_generic_event_t& event)
    {
        switch (event.response_type & 0x7F) {
        case 0:
            // The owner's window was gone before it could be watched.
            if (reinterpret_cast<const xcb_generic_error_t&>(event).resource_id == FReader.owner)
                FTransfer.ownerGone();
            break;
        case XCB_SELECTION_NOTIFY:
            answered(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == FReader.window && notify.atom == FReader.property
                && notify.state == XCB_PROPERTY_NEW_VALUE && FTransfer.state() == TSelectionTransfer::TState::Receiving) {
                QByteArray chunk;
                if (readProperty(chunk, nullptr))
                    FTransfer.chunkArrived(chunk, FReader.clock.elapsed());
                else
                    FTransfer.ownerGone();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == FReader.owner)
                FTransfer.ownerGone();
            break;
        default:
            break;
        }
    }

    void answered(const xcb_selection_notify_event_t& notify)
    {
        if (notify.requestor != FReader.window)
            return;
        QByteArray value;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (notify.property == XCB_ATOM_NONE || !readProperty(value, &type)) {
            FTransfer.refused();
            return;
        }
        if (type != FReader.incremental) {
            FTransfer.answeredWhole(value);
            return;
        }
        // The value is a lower bound of the size; reading it deleted the
        // property, which asks the owner for the first piece.
        uint32_t expected = 0;
        if (value.size() >= 4)
            std::memcpy(&expected, value.constData(), sizeof expected);
        FTransfer.answeredIncrementally(expected, FReader.clock.elapsed());
        xcb_flush(FReader.connection);
    }

    // The property's value, deleted once read; no more than one unit beyond
    // the room the transfer has left, so that an overlong value is never
    // taken whole.
    bool readProperty(QByteArray& value, xcb_atom_t* type)
    {
        xcb_connection_t* x = FReader.connection;
        const int64_t room = std::max<int64_t>(FTransfer.room(), 0);
        const auto units = static_cast<uint32_t>(std::min<int64_t>(room / 4 + 1, WholePropertyUnits));
        const TOwnedReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x, xcb_get_property(x, 1, FReader.window, FReader.property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
            nullptr));
        if (reply == nullptr)
            return false;
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
        // What is left beyond the room makes the value too large all the same.
        if (reply->bytes_after > 0) {
            value.append(QByteArray(static_cast<qsizetype>(std::min<uint32_t>(reply->bytes_after, 4)), '\0'));
            xcb_delete_property(x, FReader.window, FReader.property);
        }
        if (type != nullptr)
            *type = reply->type;
        xcb_flush(x);
        return true;
    }

    TReaderState& FReader;
    TSelectionTransfer FTransfer;
};

// The names of the owner's forms fill this many bytes at most (as many
// atoms as a quarter million types).
constexpr int64_t MostTargetsBytes = int64_t{1} << 20;
// How long an owner that did not answer counts as silent without being asked.
constexpr int64_t SilentOwnerRememberedMs = 10000;

} // namespace

TX11SelectionReader::TX11SelectionReader(const QByteArray& selection)
{
    // Only where the program itself runs on an X server.
    if (X11Connection() == nullptr)
        return;
    const QByteArray display = qgetenv("DISPLAY");
    auto opened = std::make_unique<TConnection>();
    TReaderState& state = *opened;
    state.connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    xcb_connection_t* x = state.connection;
    if (xcb_connection_has_error(x) != 0)
        return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    if (screens.rem <= 0)
        return;
    state.selection = InternAtom(x, selection);
    state.property = InternAtom(x, QByteArrayLiteral("TESSARY_SELECTION"));
    state.incremental = InternAtom(x, QByteArrayLiteral("INCR"));
    const TOwnedReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, state.selection), nullptr));
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE)
        return;
    state.owner = owner->owner;
    state.window = xcb_generate_id(x);
    const uint32_t ownEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, state.window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownEvents);
    // Told when the owner's window goes, with the owner's program.
    const uint32_t ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, state.owner, XCB_CW_EVENT_MASK, &ownerEvents);
    xcb_flush(x);
    state.clock.start();
    FConnection = std::move(opened);
}

TX11SelectionReader::~TX11SelectionReader()
{
    if (FConnection == nullptr)
        return;
    xcb_destroy_window(FConnection->connection, FConnection->window);
    xcb_flush(FConnection->connection);
}

bool TX11SelectionReader::connected() const
{
    return FConnection != nullptr;
}

TSelectionReading TX11SelectionReader::read(const QByteArray& target, const TTransferProgress& progress,
                                            const TSelectionTransfer::TByteBound& bound)
{
    return request(target, progress, bound, SelectionSilenceLimitMs);
}

TSelectionReading TX11SelectionReader::request(const QByteArray& target, const TTransferProgress& progress,
                                               const TSelectionTransfer::TByteBound& bound, int64_t answerLimitMs)
{
    if (FConnection == nullptr)
        return {};
    TReaderState& state = *FConnection;
    const xcb_atom_t targetAtom = InternAtom(state.connection, target);
    if (targetAtom == XCB_ATOM_NONE)
        return {};
    // A property left from a transfer that stopped is no answer to this one.
    xcb_delete_property(state.connection, state.window, state.property);
    xcb_convert_selection(state.connection, state.window, state.selection, targetAtom, state.property,
                          XCB_CURRENT_TIME);
    xcb_flush(state.connection);
    return TSelectionRequest(state, bound, answerLimitMs).run(progress);
}

TSelectionTargets TX11SelectionReader::targets(const TTransferProgress& progress, int64_t answerLimitMs)
{
    if (FConnection == nullptr)
        return {};
    TReaderState& state = *FConnection;
    // One paste asks for the forms more than once (for the text, then for
    // the picture): an owner that has just stayed silent for the whole
    // limit is not waited for again at once, until the clipboard changes
    // (a window's number is given again once its program ended). A shorter
    // ask that went unanswered says nothing of a slow owner.
    static QElapsedTimer silentSince;
    static xcb_window_t silentOwner = [] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { silentSince.invalidate(); });
        return XCB_WINDOW_NONE;
    }();
    if (state.owner == silentOwner && silentSince.isValid() && silentSince.elapsed() < SilentOwnerRememberedMs)
        return {TSelectionTransfer::TState::Unanswered, {}};
    const TSelectionReading reading = request(QByteArrayLiteral("TARGETS"), progress,
                                              [](const QByteArray&) { return MostTargetsBytes; }, answerLimitMs);
    TSelectionTargets targets{reading.state, {}};
    if (reading.state == TSelectionTransfer::TState::Unanswered && answerLimitMs >= SelectionTargetsAnswerLimitMs) {
        silentOwner = state.owner;
        silentSince.start();
    }
    if (reading.state != TSelectionTransfer::TState::Received)
        return targets;
    std::vector<xcb_atom_t> atoms(static_cast<size_t>(reading.data.size()) / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), reading.data.constData(), atoms.size() * sizeof(xcb_atom_t));
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    // Every name is asked for before the first answer is awaited: one
    // round trip for all of them, however many the owner lists.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (const xcb_atom_t atom : atoms)
        cookies.push_back(xcb_get_atom_name(state.connection, atom));
    for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
        const TOwnedReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(state.connection, cookie, nullptr));
        if (name != nullptr)
            targets.names.append(QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                   xcb_get_atom_name_name_length(name.get())));
        if (!state.tellProgress(progress, 1)) {
            targets.state = TSelectionTransfer::TState::Cancelled;
            break;
        }
    }
    return targets;
}

#else

struct TX11SelectionReader::TConnection
{
};

TX11SelectionReader::TX11SelectionReader(const QByteArray&) {}

TX11SelectionReader::~TX11SelectionReader() = default;

bool TX11SelectionReader::connected() const
{
    return false;
}

TSelectionTargets TX11SelectionReader::targets(const TTransferProgress&, int64_t)
{
    return {};
}

TSelectionReading TX11SelectionReader::read(const QByteArray&, const TTransferProgress&,
                                            const TSelectionTransfer::TByteBound&)
{
    return {};
}

#endif
