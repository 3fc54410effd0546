// The rotating backup copies of the project file.

#include <QFile>

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "model/project/project.h"

namespace {

QString BackupFileName(const QString& projectFileName, int32_t number)
{
    return RemoveFileExtension(projectFileName) + QStringLiteral("-backup#") + QString::number(number)
           + QStringLiteral(".tsr");
}

} // namespace

QString TProject::rotateBackups()
{
    return rotateBackups(std::chrono::steady_clock::now());
}

QString TProject::rotateBackups(std::chrono::steady_clock::time_point now)
{
    const int32_t count = FProjectSettings->autoBackupFiles();
    if (count < 1 || !hasProjectFile())
        return {};
    const auto interval = std::chrono::minutes(std::max(0, FProjectSettings->autoBackupTime()));
    if (FLastBackupTime.has_value() && now - *FLastBackupTime < interval)
        return {};
    for (int32_t n = count; n >= 1; --n) {
        const QString source = n == 1 ? FFilename : BackupFileName(FFilename, n - 1);
        if (!QFile::exists(source))
            continue;
        // Stop at the first failure: going on would overwrite the copy that could not move.
        // The copies are the program's own files beside the project.
        const TOwnFilesScope ownCopies;
        const QString error = CopyFileReplacing(source, BackupFileName(FFilename, n));
        if (!error.isEmpty())
            return error;
    }
    FLastBackupTime = now;
    return {};
}
