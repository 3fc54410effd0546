#include "platform/hand_over_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int32_t FrameSize = 8;
constexpr int32_t StepStart = 0;
constexpr int32_t StepCharacter = 1;
constexpr int32_t StepCommit = 2;
const QString SocketFileName = QStringLiteral("tessary-8.socket");
const QString LockFileName = QStringLiteral("tessary-8.lock");

// A folder only this user can enter: ours and mode 0700.
bool IsPrivateFolder(const QString& folder)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0077) == 0;
}

} // namespace

QString HandOverFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/tessary-") + QString::number(::geteuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Someone else's folder under our name would let them answer for us.
    return IsPrivateFolder(folder) ? folder : QString();
}

QString HandOverSocketName(const QString& folder)
{
    return folder + u'/' + SocketFileName;
}

QString HandOverLockName(const QString& folder)
{
    return folder + u'/' + LockFileName;
}

THandOverServer::THandOverServer() : FServer(std::make_unique<QLocalServer>())
{
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this] { acceptConnections(); });
}

THandOverServer::~THandOverServer() = default;

bool THandOverServer::listen(const QString& socketName)
{
    QLocalServer::removeServer(socketName);
    return FServer->listen(socketName);
}

bool THandOverServer::isListening() const
{
    return FServer->isListening();
}

QString THandOverServer::socketName() const
{
    return FServer->fullServerName();
}

void THandOverServer::acceptConnections()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readFrames(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrames(socket);
    }
}

void THandOverServer::readFrames(QLocalSocket* socket)
{
    // The name being received lives with its connection.
    QString buffer = socket->property("handOverBuffer").toString();
    while (socket->bytesAvailable() >= FrameSize) {
        char frame[FrameSize];
        socket->read(frame, FrameSize);
        const int32_t step = qFromLittleEndian<int32_t>(frame);
        const int32_t value = qFromLittleEndian<int32_t>(frame + 4);
        const bool known = step == StepStart || step == StepCharacter || step == StepCommit;
        char reply[4];
        qToLittleEndian<int32_t>(known ? HandOverReplyAlive : 0, reply);
        socket->write(reply, sizeof reply);
        socket->flush();
        if (step == StepStart)
            buffer.clear();
        else if (step == StepCharacter)
            buffer.append(QChar(char16_t(uint32_t(value) & 0xFFFF)));
        socket->setProperty("handOverBuffer", buffer);
        if (step == StepCommit && FFileHandler)
            FFileHandler(buffer);
        else if (!known && FIdleHandler)
            FIdleHandler();
    }
}

namespace {

// A connected stream socket with deadlines on every send and receive.
class TBlockingSocket
{
public:
    ~TBlockingSocket()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }

    // errno tells why it failed.
    bool connectTo(const QString& socketName)
    {
        const QByteArray path = QFile::encodeName(socketName);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FHandle < 0)
            return false;
        return ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    // The answer to the frame; nothing when the receiver did not answer in time.
    std::optional<int32_t> send(int32_t step, int32_t value, int32_t timeoutMs)
    {
        char frame[FrameSize];
        qToLittleEndian<int32_t>(step, frame);
        qToLittleEndian<int32_t>(value, frame + 4);
        if (!transfer(frame, FrameSize, timeoutMs, true))
            return std::nullopt;
        char reply[4];
        if (!transfer(reply, sizeof reply, timeoutMs, false))
            return std::nullopt;
        return qFromLittleEndian<int32_t>(reply);
    }

private:
    bool transfer(char* data, size_t size, int32_t timeoutMs, bool sending)
    {
        size_t done = 0;
        while (done < size) {
            pollfd waitFor {FHandle, short(sending ? POLLOUT : POLLIN), 0};
            const int ready = ::poll(&waitFor, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t count = sending ? ::send(FHandle, data + done, size - done, MSG_NOSIGNAL)
                                          : ::recv(FHandle, data + done, size - done, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += size_t(count);
        }
        return true;
    }

    int FHandle = -1;
};

} // namespace

THandOverResult SendToRunningInstance(const QString& socketName, const QString& fileName, int32_t timeoutMs)
{
    TBlockingSocket socket;
    if (!socket.connectTo(socketName))
        return horNoInstance; // missing, or refused: a socket nobody listens on any more
    if (socket.send(StepStart, 0, timeoutMs) != HandOverReplyAlive)
        return horNotAnswering;
    if (fileName.isEmpty())
        return horHandedOver;
    // The instance is alive; a transfer that breaks off now still counts as
    // handed over, as a second window would not help the user.
    if (socket.send(StepStart, 0, timeoutMs) != HandOverReplyAlive)
        return horHandedOver;
    for (const QChar unit : fileName)
        if (socket.send(StepCharacter, unit.unicode(), timeoutMs) != HandOverReplyAlive)
            return horHandedOver;
    socket.send(StepCommit, 0, timeoutMs);
    return horHandedOver;
}
