/*
 * Gives the process a work folder of its own under the cache folder, made on first request and
 * reused while it exists. The folder's path and lock handle live in function-level statics that
 * creation, removal and the sweep of abandoned folders share. A cache folder override has to be
 * set before the first request, because a folder already made is returned without looking at it
 * again. Removal runs at normal exit; what a killed process leaves is for a later sweep.
 */
#include "platform/private_work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/abandoned_folder.h"
#include "platform/known_folders.h"

namespace {

QString& CacheOverride()
{
    static QString folder;
    return folder;
}

// Folders named before the names carried their owner go once unused this long.
constexpr int64_t UnownedFolderAgeSeconds = 60 * 60;

QString& CurrentFolder()
{
    static QString folder;
    return folder;
}

// The lock on the current folder, held while the folder is in use.
int& CurrentFolderLock()
{
    static int handle = -1;
    return handle;
}

QString WorkFoldersParent()
{
    return SystemCacheFolder() + QStringLiteral("/tessary");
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
    // A lone "/" is kept: chopping it too would leave an empty path and select the temp folder
    // instead.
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
    // If the folder was deleted while the program ran, a new one is made under another name.
    if (!CurrentFolder().isEmpty() && QDir(CurrentFolder()).exists())
        return CurrentFolder();

    const QString parent = WorkFoldersParent();
    if (!QDir().mkpath(parent)) {
        if (errorText != nullptr)
            *errorText = QStringLiteral("Cannot create the folder %1.").arg(parent);
        return QString();
    }
    // The name carries the owner's process id, and the owner locks the
    // folder, so that a start can remove what a killed instance left.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/run-")
                                           + QString::number(QCoreApplication::applicationPid())
                                           + QStringLiteral("-XXXXXX"));
    // mkdtemp makes the folder with mode 0700 under a name nobody used before.
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Read errno at once, before another library call can change it.
        if (errorText != nullptr)
            *errorText = ErrnoText();
        return QString();
    }
    // The static registers the handler once, however many folders are made. CurrentFolder's string
    // was constructed earlier in this call, so at exit the handler runs before that string is
    // destroyed.
    static const bool removalRegistered = std::atexit(RemoveAtExit) == 0;
    (void)removalRegistered;
    CurrentFolder() = QFile::decodeName(pattern);
    CurrentFolderLock() = LockFolderForUse(CurrentFolder());
    return CurrentFolder();
}

void RemovePrivateWorkFolder()
{
    if (CurrentFolder().isEmpty())
        return;
    // The lock is let go only after the removal, so the folder does not lose it while its files
    // are being deleted. Clearing the path makes a second call, such as the one at exit, do
    // nothing.
    QDir(CurrentFolder()).removeRecursively();
    CurrentFolder().clear();
    if (CurrentFolderLock() >= 0)
        ::close(CurrentFolderLock());
    CurrentFolderLock() = -1;
}

int32_t RemoveAbandonedWorkFolders()
{
    // "run-4711-a1B2c3" carries an owner, 4711; "run-a1B2c3" does not. Names of neither form are
    // left alone.
    static const QRegularExpression owned(QStringLiteral("^run-(\\d{1,10})-[^/]{6}$"));
    static const QRegularExpression unowned(QStringLiteral("^run-[^/-]{6}$"));
    const QString parent = WorkFoldersParent();
    int32_t removed = 0;
    for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = owned.match(name);
        if (!match.hasMatch() && !unowned.match(name).hasMatch())
            continue;
        const QString path = parent + u'/' + name;
        if (path == CurrentFolder())
            continue;
        // Ten digits at most fit easily into 64 bits. 0 stands for a name without an owner.
        const int64_t owner = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (RemoveFolderIfAbandoned(path, owner, UnownedFolderAgeSeconds))
            ++removed;
    }
    return removed;
}

bool CreateFileExclusively(const QString& path, QString* errorText)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name exists, even as a symbolic link, so an existing
    // file is never opened or truncated. Success leaves an empty file that only this user can read
    // and write.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errorText != nullptr)
            *errorText = QStringLiteral("%1: %2").arg(path, ErrnoText());
        return false;
    }
    ::close(fd);
    return true;
}
