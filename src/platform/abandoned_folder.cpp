/*
 * Marks working folders as in use with an exclusive flock on the folder itself, and deletes
 * leftover ones whose lock is free. The lock lasts as long as the open handle, so a caller given
 * the handle must keep it open while working.
 */
#include "platform/abandoned_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process_launcher.h"

namespace {

int OpenFolder(const QString& path)
{
    // O_CLOEXEC keeps a program started from this process from inheriting the handle, and with it
    // the lock.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

int LockFolderForUse(const QString& path)
{
    const int handle = OpenFolder(path);
    if (handle >= 0)
        (void)::flock(handle, LOCK_EX | LOCK_NB);
    return handle;
}

bool RemoveFolderIfAbandoned(const QString& path, int64_t ownerProcessId, int64_t unownedAgeSeconds)
{
    if (ownerProcessId > 0 && IsProcessRunning(ownerProcessId))
        return false;
    const int handle = OpenFolder(path);
    if (handle < 0)
        return false;
    struct stat info{};
    const bool ours = ::fstat(handle, &info) == 0 && info.st_uid == ::getuid();
    // The lock is free only when no process uses the folder, even one whose
    // process id this one cannot see.
    bool abandoned = ours && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    // The age must exceed the limit: with 3600, a folder changed exactly 3600 seconds ago stays.
    if (abandoned && ownerProcessId <= 0)
        abandoned = QDateTime::currentSecsSinceEpoch() - static_cast<int64_t>(info.st_mtime) > unownedAgeSeconds;
    const bool removed = abandoned && QDir(path).removeRecursively();
    ::close(handle);
    return removed;
}
