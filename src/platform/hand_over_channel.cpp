#include "platform/hand_over_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QtEndian>

#include <algorithm>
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

// The address of a socket file; false when the name does not fit.
bool SocketAddress(const QString& socketName, sockaddr_un& address)
{
    const QByteArray path = QFile::encodeName(socketName);
    address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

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

// One accepted sender: its socket, what arrived of an unfinished frame and
// the name being received.
struct THandOverServer::TConnection
{
    int handle = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending;
    QString buffer;

    ~TConnection()
    {
        notifier.reset();
        ::close(handle);
    }
};

THandOverServer::THandOverServer() = default;

THandOverServer::~THandOverServer()
{
    close();
}

void THandOverServer::close()
{
    FConnections.clear();
    FNotifier.reset();
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
        ::unlink(QFile::encodeName(FSocketName).constData());
    }
    FSocketName.clear();
}

bool THandOverServer::listen(const QString& socketName)
{
    close();
    sockaddr_un address {};
    if (!SocketAddress(socketName, address))
        return false;
    // A socket file left by an instance that died; the caller's lock keeps
    // every other start away meanwhile.
    ::unlink(address.sun_path);
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (handle < 0)
        return false;
    // Only this user may connect, whatever the folder allows; nobody can
    // before listen.
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(handle, 16) != 0) {
        ::close(handle);
        return false;
    }
    FHandle = handle;
    FSocketName = socketName;
    FNotifier = std::make_unique<QSocketNotifier>(qintptr(FHandle), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { acceptConnections(); });
    return true;
}

bool THandOverServer::isListening() const
{
    return FHandle >= 0;
}

QString THandOverServer::socketName() const
{
    return FSocketName;
}

void THandOverServer::acceptConnections()
{
    for (;;) {
        const int handle = ::accept4(FHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (handle < 0) {
            if (errno == EINTR)
                continue;
            return; // none waiting (EAGAIN), or the peer gave up before it was taken
        }
        auto connection = std::make_unique<TConnection>();
        connection->handle = handle;
        connection->notifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Read);
        TConnection* accepted = connection.get();
        QObject::connect(accepted->notifier.get(), &QSocketNotifier::activated, accepted->notifier.get(),
                         [this, accepted] { readFrames(*accepted); });
        FConnections.push_back(std::move(connection));
        readFrames(*accepted);
    }
}

void THandOverServer::readFrames(TConnection& connection)
{
    // The handlers may run an event loop: this connection is not read again
    // meanwhile.
    connection.notifier->setEnabled(false);
    bool closed = false;
    for (;;) {
        char data[512];
        const ssize_t count = ::recv(connection.handle, data, sizeof data, 0);
        if (count > 0) {
            connection.pending.append(data, qsizetype(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    qsizetype used = 0;
    while (connection.pending.size() - used >= FrameSize) {
        const char* frame = connection.pending.constData() + used;
        used += FrameSize;
        const int32_t step = qFromLittleEndian<int32_t>(frame);
        const int32_t value = qFromLittleEndian<int32_t>(frame + 4);
        const bool known = step == StepStart || step == StepCharacter || step == StepCommit;
        char reply[4];
        qToLittleEndian<int32_t>(known ? HandOverReplyAlive : 0, reply);
        // The sender waits for each answer, so the socket has room for it.
        if (::send(connection.handle, reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply))
            closed = true;
        if (step == StepStart)
            connection.buffer.clear();
        else if (step == StepCharacter)
            connection.buffer.append(QChar(char16_t(uint32_t(value) & 0xFFFF)));
        if (step == StepCommit && FFileHandler)
            FFileHandler(connection.buffer);
        else if (!known && FIdleHandler)
            FIdleHandler();
    }
    connection.pending.remove(0, used);
    if (closed)
        dropConnection(connection);
    else
        connection.notifier->setEnabled(true);
}

void THandOverServer::dropConnection(const TConnection& connection)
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
        sockaddr_un address {};
        if (!SocketAddress(socketName, address))
            return false;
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
