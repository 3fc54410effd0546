#pragma once

// Names that are not regular files, made in a test's folder: a named pipe
// (nobody writes to it, so opening it for reading would wait for ever), a
// listening local socket, a link that points to itself, and the system's
// own character device.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace special_files {

inline QString CharacterDevice()
{
    return QStringLiteral("/dev/null");
}

inline bool MakeNamedPipe(const QString& name)
{
    return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
}

// The socket stays bound while the object lives.
class TBoundSocket
{
public:
    explicit TBoundSocket(const QString& name)
    {
        const QByteArray path = QFile::encodeName(name);
        FHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (FHandle < 0 || path.size() >= qsizetype(sizeof(address.sun_path)))
            return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        FBound = ::bind(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                 && ::listen(FHandle, 1) == 0;
    }
    ~TBoundSocket()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TBoundSocket(const TBoundSocket&) = delete;
    TBoundSocket& operator=(const TBoundSocket&) = delete;

    bool isBound() const { return FBound; }

private:
    int FHandle = -1;
    bool FBound = false;
};

// A link to itself: the system refuses to open it ("Too many levels of
// symbolic links"), whoever runs the test, also the superuser, whom no
// permission keeps from reading.
inline bool MakeSelfLink(const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    return ::symlink(path.constData(), path.constData()) == 0;
}

// Watches a named pipe while a test has something read what lies in its
// place. A reader still waiting on the pipe after `patience` is let go (a
// writer comes and goes, so the reader finds the pipe empty) and the watch
// says so: a reader that would wait for ever fails its test instead of
// hanging it.
class TPipeWatch
{
public:
    explicit TPipeWatch(const QString& name, std::chrono::milliseconds patience = std::chrono::seconds(3))
        : FPath(QFile::encodeName(name)), FThread([this, patience] { watch(patience); })
    {
    }
    ~TPipeWatch()
    {
        {
            const std::lock_guard lock(FMutex);
            FStopped = true;
        }
        FStop.notify_all();
        FThread.join();
    }
    TPipeWatch(const TPipeWatch&) = delete;
    TPipeWatch& operator=(const TPipeWatch&) = delete;

    bool letAWaitingReaderGo() const { return FLetGo; }

private:
    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(FMutex);
        if (FStop.wait_for(lock, patience, [this] { return FStopped; }))
            return;
        do {
            // Opening for writing without waiting succeeds only while a reader has the pipe open.
            const int handle = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (handle >= 0) {
                struct stat status {};
                if (::fstat(handle, &status) == 0 && S_ISFIFO(status.st_mode))
                    FLetGo = true;
                ::close(handle);
            }
        } while (!FStop.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStopped; }));
    }

    QByteArray FPath;
    std::mutex FMutex;
    std::condition_variable FStop;
    bool FStopped = false;
    std::atomic<bool> FLetGo = false;
    std::thread FThread;
};

} // namespace special_files
