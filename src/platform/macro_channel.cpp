#include "platform/macro_channel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/local_socket.h"

namespace {

constexpr int32_t LengthSize = 4;

QByteArray Message(const QString& text)
{
    const QByteArray body = text.toUtf8();
    QByteArray message(LengthSize, '\0');
    qToLittleEndian<uint32_t>(uint32_t(body.size()), message.data());
    return message + body;
}

} // namespace

QString MacroSocketName(const QString& folder)
{
    return folder + QStringLiteral("/tessary.ImageServer");
}

QStringList MacroLines(const QString& request)
{
    QStringList lines = request.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A closing line break ends the last line; it opens no empty one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// One conversation: its socket, what arrived of an unfinished request and
// what is still to go out of an answer.
struct TMacroServer::TConnection
{
    int handle = -1;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    QByteArray pending;
    QByteArray answer;
    qsizetype answerSent = 0;
    // Once a request has been answered the client is a working one: it may
    // then wait between its requests as long as it likes.
    bool working = false;
    // For the request under way: set at the connection and by the first
    // bytes of each later request.
    QDeadlineTimer requestDeadline;
    // Restarted by every piece of an answer the socket takes.
    QDeadlineTimer writeDeadline;
    // Inside its handlers, which may run an event loop: not to be dropped
    // from outside then.
    bool busy = false;

    bool writing() const { return answerSent < answer.size(); }

    ~TConnection()
    {
        readNotifier.reset();
        writeNotifier.reset();
        ::close(handle);
    }
};

TMacroServer::TMacroServer()
{
    FDeadlineCheck.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FDeadlineCheck, &QTimer::timeout, [this] { dropLateConnections(); });
    setSilenceTimeout(FSilenceTimeoutMs);
}

TMacroServer::~TMacroServer()
{
    close();
}

void TMacroServer::setSilenceTimeout(int32_t milliseconds)
{
    FSilenceTimeoutMs = std::max(1, milliseconds);
    FDeadlineCheck.setInterval(std::clamp(FSilenceTimeoutMs / 4, 1, 500));
}

void TMacroServer::close()
{
    FDeadlineCheck.stop();
    FConnections.clear();
    FAcceptor.close();
}

bool TMacroServer::listen(const QString& socketName)
{
    close();
    return FAcceptor.listen(
        socketName, [this](int handle) { takeConnection(handle); },
        [this] { return FConnections.size() < size_t(MaxConnections); });
}

bool TMacroServer::holds(const TConnection* connection) const
{
    return std::any_of(FConnections.begin(), FConnections.end(),
                       [connection](const auto& held) { return held.get() == connection; });
}

void TMacroServer::takeConnection(int handle)
{
    auto connection = std::make_unique<TConnection>();
    connection->handle = handle;
    connection->requestDeadline.setRemainingTime(FSilenceTimeoutMs);
    connection->readNotifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Read);
    connection->writeNotifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Write);
    connection->writeNotifier->setEnabled(false);
    TConnection* accepted = connection.get();
    QObject::connect(accepted->readNotifier.get(), &QSocketNotifier::activated, accepted->readNotifier.get(),
                     [this, accepted] { readRequests(*accepted); });
    QObject::connect(accepted->writeNotifier.get(), &QSocketNotifier::activated, accepted->writeNotifier.get(),
                     [this, accepted] { answerWritten(*accepted); });
    FConnections.push_back(std::move(connection));
    if (!FDeadlineCheck.isActive())
        FDeadlineCheck.start();
    if (FOpenHandler)
        FOpenHandler();
    if (holds(accepted))
        readRequests(*accepted);
    dropOldestSilentConnectionWhenTooMany();
}

void TMacroServer::dropOldestSilentConnectionWhenTooMany()
{
    // A client that sent its request at once has been answered by now, so
    // only those yet to speak make way for the newcomers.
    const auto silent = std::count_if(FConnections.begin(), FConnections.end(),
                                      [](const auto& connection) { return !connection->working; });
    if (silent <= MaxSilentConnections)
        return;
    const auto oldest = std::find_if(FConnections.begin(), FConnections.end(),
                                     [](const auto& connection) { return !connection->working && !connection->busy; });
    // The acceptor is taking connections already: it is not resumed from in here.
    if (oldest != FConnections.end())
        forgetConnection(**oldest);
}

void TMacroServer::readRequests(TConnection& connection)
{
    // A macro may run an event loop (a project switch): this connection is
    // not read again meanwhile.
    connection.readNotifier->setEnabled(false);
    connection.busy = true;
    // Whole requests already received are answered before more is read.
    bool closed = !answerRequests(connection);
    while (!closed && !connection.writing()) {
        char data[4096];
        const ssize_t count = ::recv(connection.handle, data, sizeof data, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // A working client's next request has the silence time to arrive whole.
        if (connection.pending.isEmpty() && connection.working)
            connection.requestDeadline.setRemainingTime(FSilenceTimeoutMs);
        connection.pending.append(data, qsizetype(count));
        closed = !answerRequests(connection);
    }
    connection.busy = false;
    if (closed) {
        dropConnection(connection);
        return;
    }
    // While its answer goes out the client sends nothing more that is read.
    connection.writeNotifier->setEnabled(connection.writing());
    connection.readNotifier->setEnabled(!connection.writing());
}

bool TMacroServer::answerRequests(TConnection& connection)
{
    qsizetype used = 0;
    bool open = true;
    while (open && !connection.writing() && connection.pending.size() - used >= LengthSize) {
        const uint32_t length = qFromLittleEndian<uint32_t>(connection.pending.constData() + used);
        if (length > uint32_t(MaxRequestBytes)) {
            open = false;
            break;
        }
        if (connection.pending.size() - used - LengthSize < qsizetype(length))
            break;
        const QString request = QString::fromUtf8(connection.pending.constData() + used + LengthSize, qsizetype(length));
        used += LengthSize + qsizetype(length);
        QString answer;
        if (request.isEmpty())
            answer = FReadHandler ? FReadHandler() : QString();
        else
            answer = FMacroHandler ? FMacroHandler(MacroLines(request)) : QString();
        connection.working = true;
        connection.answer = Message(answer);
        connection.answerSent = 0;
        connection.writeDeadline.setRemainingTime(FWriteTimeoutMs);
        open = sendAnswer(connection);
    }
    connection.pending.remove(0, used);
    // Bytes of the next request have arrived already: its time runs from now.
    if (used > 0)
        connection.requestDeadline = connection.pending.isEmpty() ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                                  : QDeadlineTimer(FSilenceTimeoutMs);
    return open;
}

bool TMacroServer::sendAnswer(TConnection& connection)
{
    while (connection.writing()) {
        const ssize_t count = ::send(connection.handle, connection.answer.constData() + connection.answerSent,
                                     size_t(connection.answer.size() - connection.answerSent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true; // the rest goes once the client has read some
        if (count <= 0)
            return false;
        connection.answerSent += count;
        connection.writeDeadline.setRemainingTime(FWriteTimeoutMs);
    }
    connection.answer.clear();
    connection.answerSent = 0;
    return true;
}

void TMacroServer::answerWritten(TConnection& connection)
{
    if (!sendAnswer(connection)) {
        dropConnection(connection);
        return;
    }
    if (connection.writing())
        return;
    connection.writeNotifier->setEnabled(false);
    // Requests that came meanwhile are answered now.
    readRequests(connection);
}

void TMacroServer::dropLateConnections()
{
    std::vector<TConnection*> late;
    for (const auto& connection : FConnections)
        if (!connection->busy
            && (connection->writing() ? connection->writeDeadline.hasExpired()
                                      : connection->requestDeadline.hasExpired()))
            late.push_back(connection.get());
    for (TConnection* connection : late) {
        if (!holds(connection))
            continue; // went while an earlier one was served
        // A request may wait unread while the program was busy: it is taken first.
        if (!connection->writing()) {
            readRequests(*connection);
            if (!holds(connection) || connection->writing() || !connection->requestDeadline.hasExpired())
                continue;
        }
        dropConnection(*connection);
    }
}

void TMacroServer::dropConnection(const TConnection& connection)
{
    if (forgetConnection(connection))
        FAcceptor.resume();
}

bool TMacroServer::forgetConnection(const TConnection& connection)
{
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
                                    [&connection](const auto& held) { return held.get() == &connection; });
    if (found == FConnections.end())
        return false;
    // Not from inside its own notifier's signal: the notifiers go later.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&(*found)->readNotifier, &(*found)->writeNotifier}) {
        QSocketNotifier* released = notifier->release();
        released->setEnabled(false);
        released->deleteLater();
    }
    FConnections.erase(found);
    if (FConnections.empty())
        FDeadlineCheck.stop();
    if (FCloseHandler)
        FCloseHandler();
    return true;
}

std::optional<QString> SendMacro(const QString& socketName, const QString& macro, int32_t timeoutMs)
{
    TBlockingLocalSocket socket;
    if (!socket.connectTo(socketName))
        return std::nullopt;
    QByteArray request = Message(macro);
    if (!socket.transfer(request.data(), size_t(request.size()), timeoutMs, true))
        return std::nullopt;
    char length[LengthSize];
    if (!socket.transfer(length, LengthSize, timeoutMs, false))
        return std::nullopt;
    const uint32_t answerLength = qFromLittleEndian<uint32_t>(length);
    if (answerLength > uint32_t(TMacroServer::MaxRequestBytes) * 64)
        return std::nullopt;
    QByteArray answer(qsizetype(answerLength), '\0');
    if (!socket.transfer(answer.data(), size_t(answer.size()), timeoutMs, false))
        return std::nullopt;
    return QString::fromUtf8(answer);
}
