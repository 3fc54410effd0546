#include "core/scratch_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/abandoned_folder.h"

namespace {

// Folders named before the names carried their owner go once unused this long.
constexpr qint64 UnownedFolderAgeSeconds = 60 * 60;

// Saves may run beside the user-interface thread, so the list is guarded.
// Neither is ever destroyed: the emergency backups at exit still save.
std::mutex& ScratchFoldersGuard()
{
    static std::mutex* const guard = new std::mutex;
    return *guard;
}

std::vector<QString>& ScratchFolders()
{
    static std::vector<QString>* const folders = new std::vector<QString>;
    return *folders;
}

QString CleanAbsolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

TScratchFolder::TScratchFolder(const QString& prefix)
    : FFolder(QDir(QDir::tempPath())
                  .filePath(prefix + u'-' + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")))
{
    if (!FFolder.isValid())
        return;
    // Held until the folder goes, and dropped by the system if this process dies.
    FLock = LockFolderForUse(FFolder.path());
    const std::lock_guard lock(ScratchFoldersGuard());
    ScratchFolders().push_back(CleanAbsolutePath(FFolder.path()));
}

TScratchFolder::~TScratchFolder()
{
    if (FLock >= 0)
        ::close(FLock);
    if (!FFolder.isValid())
        return;
    const std::lock_guard lock(ScratchFoldersGuard());
    auto& folders = ScratchFolders();
    const auto found = std::find(folders.begin(), folders.end(), CleanAbsolutePath(FFolder.path()));
    if (found != folders.end())
        folders.erase(found);
}

bool IsInScratchFolder(const QString& fileName)
{
    const QString path = CleanAbsolutePath(fileName);
    const std::lock_guard lock(ScratchFoldersGuard());
    return std::any_of(ScratchFolders().begin(), ScratchFolders().end(), [&](const QString& folder) {
        return path.startsWith(folder + QLatin1Char('/'));
    });
}

int32_t RemoveAbandonedScratchFolders(const QString& temporaryFolder)
{
    static const QRegularExpression owned(QStringLiteral("^tessary-[a-z]+-(\\d{1,10})-[^/]{6}$"));
    static const QRegularExpression unowned(QStringLiteral("^tessary-(save|load|brushes)-[^/-]{6}$"));
    const QString folder = temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder;
    int32_t removed = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The shared temporary folder holds every program's folders: only
        // ours are worth a pattern match.
        if (!name.startsWith(u"tessary-"))
            continue;
        const QRegularExpressionMatch match = owned.match(name);
        if (!match.hasMatch() && !unowned.match(name).hasMatch())
            continue;
        const int64_t owner = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (RemoveFolderIfAbandoned(folder + u'/' + name, owner, UnownedFolderAgeSeconds))
            ++removed;
    }
    return removed;
}
