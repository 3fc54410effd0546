#include "platform/local_socket.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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

} // namespace

int ListenOnLocalSocket(const QString& socketName)
{
    sockaddr_un address {};
    if (!SocketAddress(socketName, address))
        return -1;
    // A socket file left by an instance that died; the callers make sure no
    // live instance listens there.
    ::unlink(address.sun_path);
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (handle < 0)
        return -1;
    // Only this user may connect, whatever the folder allows; nobody can
    // before listen.
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(handle, 16) != 0) {
        const int error = errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    return handle;
}

TBlockingLocalSocket::~TBlockingLocalSocket()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

bool TBlockingLocalSocket::connectTo(const QString& socketName)
{
    sockaddr_un address {};
    if (!SocketAddress(socketName, address))
        return false;
    FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FHandle < 0)
        return false;
    return ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool TBlockingLocalSocket::transfer(char* data, size_t size, int32_t timeoutMs, bool sending)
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

namespace {

// Out of descriptors: try accepting again after this long.
constexpr int32_t AcceptRetryMs = 200;

} // namespace

TLocalSocketAcceptor::TLocalSocketAcceptor()
{
    FRetry.setSingleShot(true);
    QObject::connect(&FRetry, &QTimer::timeout, [this] { resume(); });
}

TLocalSocketAcceptor::~TLocalSocketAcceptor()
{
    close();
}

bool TLocalSocketAcceptor::listen(const QString& socketName, TAcceptHandler accepted, TRoomCheck hasRoom)
{
    close();
    const int handle = ListenOnLocalSocket(socketName);
    if (handle < 0)
        return false;
    FHandle = handle;
    FSocketName = socketName;
    FAccepted = std::move(accepted);
    FHasRoom = std::move(hasRoom);
    FNotifier = std::make_unique<QSocketNotifier>(qintptr(FHandle), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { acceptConnections(); });
    return true;
}

void TLocalSocketAcceptor::close()
{
    FRetry.stop();
    FNotifier.reset();
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
        ::unlink(QFile::encodeName(FSocketName).constData());
    }
    FSocketName.clear();
}

void TLocalSocketAcceptor::acceptConnections()
{
    while (FHandle >= 0) {
        if (FHasRoom && !FHasRoom()) {
            // The rest wait in the backlog until a place frees.
            pause(-1);
            return;
        }
        const int handle = ::accept4(FHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (handle < 0) {
            if (errno == EINTR)
                continue;
            // Out of descriptors the socket stays readable: without a pause
            // the loop would spin on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pause(AcceptRetryMs);
            return; // none waiting (EAGAIN), or the peer gave up before it was taken
        }
        if (FAccepted)
            FAccepted(handle);
        else
            ::close(handle);
    }
}

void TLocalSocketAcceptor::pause(int32_t retryMs)
{
    if (FNotifier)
        FNotifier->setEnabled(false);
    if (retryMs >= 0)
        FRetry.start(retryMs);
}

void TLocalSocketAcceptor::resume()
{
    if (!FNotifier || FRetry.isActive() || (FHasRoom && !FHasRoom()))
        return;
    FNotifier->setEnabled(true);
    // Connections that waited meanwhile raise no new notice by themselves.
    acceptConnections();
}
