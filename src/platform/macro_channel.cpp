#include "platform/macro_channel.h"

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

// One conversation: its socket and what arrived of an unfinished request.
struct TMacroServer::TConnection
{
    int handle = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending;

    ~TConnection()
    {
        notifier.reset();
        ::close(handle);
    }
};

TMacroServer::TMacroServer() = default;

TMacroServer::~TMacroServer()
{
    close();
}

void TMacroServer::close()
{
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

void TMacroServer::takeConnection(int handle)
{
    auto connection = std::make_unique<TConnection>();
    connection->handle = handle;
    connection->notifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Read);
    TConnection* accepted = connection.get();
    QObject::connect(accepted->notifier.get(), &QSocketNotifier::activated, accepted->notifier.get(),
                     [this, accepted] { readRequests(*accepted); });
    FConnections.push_back(std::move(connection));
    if (FOpenHandler)
        FOpenHandler();
    readRequests(*accepted);
}

void TMacroServer::readRequests(TConnection& connection)
{
    // A macro may run an event loop (a project switch): this connection is
    // not read again meanwhile.
    connection.notifier->setEnabled(false);
    bool closed = false;
    while (!closed) {
        char data[4096];
        const ssize_t count = ::recv(connection.handle, data, sizeof data, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        connection.pending.append(data, qsizetype(count));
        closed = !answerRequests(connection);
    }
    if (closed)
        dropConnection(connection);
    else
        connection.notifier->setEnabled(true);
}

bool TMacroServer::answerRequests(TConnection& connection)
{
    qsizetype used = 0;
    bool open = true;
    while (open && connection.pending.size() - used >= LengthSize) {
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
        const QByteArray message = Message(answer);
        // The client waits for its answer before it sends more; a client
        // that does not read it is dropped rather than waited for.
        qsizetype sent = 0;
        while (sent < message.size()) {
            const ssize_t count = ::send(connection.handle, message.constData() + sent, size_t(message.size() - sent),
                                         MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                open = false;
                break;
            }
            sent += count;
        }
    }
    connection.pending.remove(0, used);
    return open;
}

void TMacroServer::dropConnection(const TConnection& connection)
{
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
                                    [&connection](const auto& held) { return held.get() == &connection; });
    if (found == FConnections.end())
        return;
    // Not from inside its own notifier's signal: the notifier goes later.
    QSocketNotifier* notifier = (*found)->notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    FConnections.erase(found);
    if (FCloseHandler)
        FCloseHandler();
    FAcceptor.resume();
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
