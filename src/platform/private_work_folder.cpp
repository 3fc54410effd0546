#include "platform/private_work_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/known_folders.h"

namespace {

QString& CacheOverride()
{
    static QString folder;
    return folder;
}

QString& CurrentFolder()
{
    static QString folder;
    return folder;
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void RemoveAtExit()
{
    RemovePrivateWorkFolder();
}

} // namespace

QString SystemCacheFolder()
{
    if (!CacheOverride().isEmpty())
        return CacheOverride();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder.isEmpty() ? SystemTempFolder() : folder;
}

void SetCacheFolderOverride(const QString& folder)
{
    CacheOverride() = folder;
}

QString PrivateWorkFolder(QString* errorText)
{
    if (!CurrentFolder().isEmpty() && QDir(CurrentFolder()).exists())
        return CurrentFolder();

    const QString parent = SystemCacheFolder() + QStringLiteral("/tessary");
    if (!QDir().mkpath(parent)) {
        if (errorText != nullptr)
            *errorText = QStringLiteral("Cannot create the folder %1.").arg(parent);
        return QString();
    }
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/run-XXXXXX"));
    // mkdtemp makes the folder with mode 0700 under a name nobody used before.
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (errorText != nullptr)
            *errorText = ErrnoText();
        return QString();
    }
    static const bool removalRegistered = std::atexit(RemoveAtExit) == 0;
    (void)removalRegistered;
    CurrentFolder() = QFile::decodeName(pattern);
    return CurrentFolder();
}

void RemovePrivateWorkFolder()
{
    if (CurrentFolder().isEmpty())
        return;
    QDir(CurrentFolder()).removeRecursively();
    CurrentFolder().clear();
}

bool CreateFileExclusively(const QString& path, QString* errorText)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errorText != nullptr)
            *errorText = QStringLiteral("%1: %2").arg(path, ErrnoText());
        return false;
    }
    ::close(fd);
    return true;
}
