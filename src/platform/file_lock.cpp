#include "platform/file_lock.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int32_t RetryPauseMs = 20;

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
    const int handle = ::open(QFile::encodeName(FFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            FHandle = handle;
            return true;
        }
        const qint64 left = timeoutMs - waited.elapsed();
        if ((errno != EWOULDBLOCK && errno != EINTR) || left <= 0) {
            ::close(handle);
            return false;
        }
        ::usleep(useconds_t(std::min<qint64>(left, RetryPauseMs)) * 1000);
    }
}

void TFileLock::unlock()
{
    // The file stays: removing it would let a waiting start lock a file that
    // is no longer the one the next start opens.
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}
