#include "projectio/zip_tools.h"

#include "core/progress.h"
#include "core/text_table.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_writer.h"

#include <QFile>
#include <QFileInfo>

namespace {

int32_t ModuleProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// Ends the progress job however the operation leaves.
class TProgressJob
{
public:
    TProgressJob() { ReportProgress(ModuleProgressId(), 1); }
    ~TProgressJob() { ReportProgress(ModuleProgressId(), -1); }
    TProgressJob(const TProgressJob&) = delete;
    TProgressJob& operator=(const TProgressJob&) = delete;
};

QString ZipFilesUnguarded(const QString& filename, const QStringList& files)
{
    TZipWriter writer(filename);
    QString error = writer.open();
    for (const QString& path : files) {
        if (!error.isEmpty())
            break;
        error = writer.addFile(path, QFileInfo(path).fileName());
    }
    return error.isEmpty() ? writer.close() : error;
}

} // namespace

QString TZipTools::zipFiles(const QString& filename, const QStringList& files, bool moveFiles)
{
    TProgressJob job;
    const QString error = ZipFilesUnguarded(filename, files);
    if (!error.isEmpty())
        return GetText(QStringLiteral("STRING_CONST.general.error.zipFailed")) + error;
    // Sources go only once the archive holding them is in place, so a failure loses nothing.
    if (moveFiles)
        for (const QString& path : files)
            QFile::remove(path);
    return QString();
}

QString TZipTools::unzipFiles(const QString& filename, const QString& destinationDirectory,
                              const std::optional<QStringList>& files)
{
    TProgressJob job;
    TZipReader reader;
    QString error = reader.open(filename);
    if (error.isEmpty()) {
        if (files) {
            for (const QString& name : *files) {
                const TZipEntry* entry = reader.findEntry(name);
                error = entry ? reader.extract(*entry, destinationDirectory)
                              : QStringLiteral("The archive has no entry \"%1\"").arg(name);
                if (!error.isEmpty())
                    break;
            }
        } else {
            for (const TZipEntry& entry : reader.entries()) {
                error = reader.extract(entry, destinationDirectory);
                if (!error.isEmpty())
                    break;
            }
        }
    }
    reader.close();
    if (!error.isEmpty())
        return GetText(QStringLiteral("STRING_CONST.general.error.unzipFailed")) + error;
    return QString();
}
