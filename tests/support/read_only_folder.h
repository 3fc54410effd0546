#pragma once

// A folder no file can be made in, or a file no save may replace, for a test
// that must see a save or a start refused. Root writes whatever the mode, so
// the immutable flag is set too where one may; both go when the object does.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

class TReadOnlyFolder
{
public:
    explicit TReadOnlyFolder(const QString& path, bool folder = true)
        : FPath(QFile::encodeName(path)), FFolder(folder)
    {
        ::chmod(FPath.constData(), folder ? 0555 : 0444);
        if (::geteuid() == 0)
            setImmutable(true);
    }
    ~TReadOnlyFolder()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        ::chmod(FPath.constData(), FFolder ? 0700 : 0600);
    }

    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    // Whether a file can no longer be made in it.
    bool holds() const
    {
        const QByteArray probe = FPath + "/probe";
        const int handle = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (handle < 0)
            return true;
        ::close(handle);
        ::unlink(probe.constData());
        return false;
    }

private:
    void setImmutable(bool on) const
    {
        const int handle = ::open(FPath.constData(), O_RDONLY | (FFolder ? O_DIRECTORY : 0));
        if (handle < 0)
            return;
        int flags = 0;
        if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            (void)::ioctl(handle, FS_IOC_SETFLAGS, &flags);
        }
        ::close(handle);
    }

    QByteArray FPath;
    bool FFolder;
};

// A file of mode 0444 that a save must not replace (for root as well).
class TReadOnlyFile : public TReadOnlyFolder
{
public:
    explicit TReadOnlyFile(const QString& path) : TReadOnlyFolder(path, false) {}
};
