#include "platform/file_lock.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int32_t RetryPauseMs = 20;

std::atomic<int> InjectedLockError{0};

int TryExclusiveLock(int handle)
{
    if (const int injected = InjectedLockError.load(); injected != 0) {
        errno = injected;
        return -1;
    }
    return ::flock(handle, LOCK_EX | LOCK_NB);
}

enum class TLockWait : uint8_t { taken, heldElsewhere, failed };

// Only EWOULDBLOCK tells of another holder; any other failure (ENOLCK on a
// file system without locks) is the file system's and ends the wait at once.
TLockWait WaitForLock(int handle, int32_t timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (TryExclusiveLock(handle) == 0)
            return TLockWait::taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return TLockWait::failed;
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            return TLockWait::heldElsewhere;
        ::usleep(useconds_t(std::min<qint64>(left, RetryPauseMs)) * 1000);
    }
}

QString SystemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why open() refused the name: with links not followed, a link in its place
// reads as "too many levels of links", which names no link the user made.
QString OpeningFailure(const QByteArray& name, int code)
{
    struct stat status{};
    if (code == ELOOP && ::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link is in its place");
    return SystemReason(code);
}

} // namespace

TFileLock::TFileLock(QString fileName) : FFileName(std::move(fileName))
{
}

TFileLock::~TFileLock()
{
    unlock();
}

bool TFileLock::tryLock(int32_t timeoutMs)
{
    if (isLocked())
        return true;
    FError.clear();
    FHeldElsewhere = false;
    const QByteArray name = QFile::encodeName(FFileName);
    // Read-only is enough for a lock, and an earlier start's file that is not
    // writable still serves. Never waits: a pipe in its place is refused.
    const int handle = ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (handle < 0) {
        FError = OpeningFailure(name, errno);
        return false;
    }
    struct stat status{};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        FError = QStringLiteral("it is not a regular file");
        ::close(handle);
        return false;
    }
    switch (WaitForLock(handle, timeoutMs)) {
    case TLockWait::taken:
        FHandle = handle;
        return true;
    case TLockWait::heldElsewhere:
        FHeldElsewhere = true;
        break;
    case TLockWait::failed:
        FError = SystemReason(errno);
        break;
    }
    ::close(handle);
    return false;
}

void TFileLock::unlock()
{
    // The file stays: removing it would let a waiting start lock a file that
    // is no longer the one the next start opens.
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

void SetInjectedLockErrorForTesting(int errorNumber)
{
    InjectedLockError = errorNumber;
}
