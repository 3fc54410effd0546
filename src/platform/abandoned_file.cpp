#include "platform/abandoned_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool RemoveEmptyFileIfAbandoned(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat opened{};
    bool abandoned = ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::getuid()
                     && opened.st_size == 0 && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    // Looked at again with the lock held: the writer may have filled it, or
    // put its content in its place, just before.
    struct stat now{};
    abandoned = abandoned && ::fstat(handle, &opened) == 0 && opened.st_size == 0
                && ::lstat(name.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
    // Removed while locked: a writer that was only slow to take the lock
    // gets it once the name is gone, and its content takes the name anew.
    const bool removed = abandoned && ::unlink(name.constData()) == 0;
    ::close(handle);
    return removed;
}
