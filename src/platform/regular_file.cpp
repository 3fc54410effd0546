#include "platform/regular_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

TFileRefusal RefusalOf(mode_t mode)
{
    if (S_ISREG(mode))
        return TFileRefusal::none;
    if (S_ISDIR(mode))
        return TFileRefusal::folder;
    if (S_ISFIFO(mode))
        return TFileRefusal::namedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return TFileRefusal::device;
    if (S_ISSOCK(mode))
        return TFileRefusal::socket;
    return TFileRefusal::otherKind;
}

TFileOpening Refused(TFileRefusal refusal)
{
    return TFileOpening{refusal, QString()};
}

TFileOpening SystemRefusal(int code)
{
    return TFileOpening{TFileRefusal::system, QString::fromLocal8Bit(std::strerror(code))};
}

int NoFollowFlag(TLinkHandling links)
{
    return links == TLinkHandling::refuse ? O_NOFOLLOW : 0;
}

// A link met where links are refused is a file of another kind, not a fault.
TFileOpening OpeningRefusal(int code, TLinkHandling links)
{
    if (code == ELOOP && links == TLinkHandling::refuse)
        return Refused(TFileRefusal::otherKind);
    return SystemRefusal(code);
}

// Takes over the handle when it is a regular file, with blocking writes.
TFileOpening AdoptRegularHandle(QFile& file, int handle, QIODevice::OpenMode mode)
{
    struct stat status{};
    if (::fstat(handle, &status) != 0) {
        const int code = errno;
        ::close(handle);
        return SystemRefusal(code);
    }
    if (const TFileRefusal refusal = RefusalOf(status.st_mode); refusal != TFileRefusal::none) {
        ::close(handle);
        return Refused(refusal);
    }
    // Regular files never wait; the flag goes only for good order.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return TFileOpening{TFileRefusal::system, file.errorString()};
    }
    return {};
}

} // namespace

TFileOpening OpenRegularFileForAppending(QFile& file, TLinkHandling links)
{
    if (file.isOpen())
        file.close();
    const QByteArray name = QFile::encodeName(file.fileName());
    if (name.isEmpty())
        return SystemRefusal(ENOENT);
    // Without waiting: a pipe without a reader would hold open() for ever.
    const int handle = ::open(name.constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | NoFollowFlag(links), 0666);
    if (handle < 0)
        return OpeningRefusal(errno, links);
    return AdoptRegularHandle(file, handle, QIODevice::WriteOnly | QIODevice::Append);
}

TFileOpening OpenRegularFileForReading(QFile& file, QIODevice::OpenMode mode, TLinkHandling links)
{
    if (file.isOpen())
        file.close();
    const QByteArray name = QFile::encodeName(file.fileName());
    if (name.isEmpty())
        return SystemRefusal(ENOENT);
    // A socket cannot be opened at all, so its kind is told by the name first.
    struct stat status{};
    const int looked = links == TLinkHandling::follow ? ::stat(name.constData(), &status)
                                                      : ::lstat(name.constData(), &status);
    if (looked != 0)
        return SystemRefusal(errno);
    if (const TFileRefusal refusal = RefusalOf(status.st_mode); refusal != TFileRefusal::none)
        return Refused(refusal);

    const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | NoFollowFlag(links));
    if (handle < 0)
        return OpeningRefusal(errno, links);
    return AdoptRegularHandle(file, handle, mode | QIODevice::ReadOnly);
}
