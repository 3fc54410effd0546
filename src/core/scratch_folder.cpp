#include "core/scratch_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Saves may run beside the user-interface thread, so the list is guarded.
std::mutex& ScratchFoldersGuard()
{
    static std::mutex guard;
    return guard;
}

std::vector<QString>& ScratchFolders()
{
    static std::vector<QString> folders;
    return folders;
}

QString CleanAbsolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

TScratchFolder::TScratchFolder(const QString& prefix)
    : FFolder(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("-XXXXXX")))
{
    if (!FFolder.isValid())
        return;
    const std::lock_guard lock(ScratchFoldersGuard());
    ScratchFolders().push_back(CleanAbsolutePath(FFolder.path()));
}

TScratchFolder::~TScratchFolder()
{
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
