/*
 * Runs the archive reader and writer as single calls that return one error text, empty on success.
 * Both unzip calls first collect the chosen entries and check their declared sizes, then share one
 * extraction step that compares the total with the free space and counts the written bytes for the
 * progress display. The collected pointers lead into the reader's entry table, so the reader stays
 * open until the extraction is over. The error text also steers each call: the next step runs only
 * while it is empty.
 */
#include "projectio/zip_tools.h"

#include "core/progress.h"
#include "core/text_table.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t MiB = 1 << 20;

std::optional<uint64_t>& FreeSpaceForTesting()
{
    static std::optional<uint64_t> bytes;
    return bytes;
}

// The bytes the folder's file system has free for this user; none when unknown.
std::optional<uint64_t> FreeSpaceOf(const QString& folder)
{
    if (FreeSpaceForTesting())
        return FreeSpaceForTesting();
    const QStorageInfo storage(folder);
    // A negative count means unknown as well; the cast below would turn -1 into a huge free space.
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return static_cast<uint64_t>(storage.bytesAvailable());
}

int32_t ModuleProgressId()
{
    // Created at the first call and then kept, so the jobs of this module all report under one id.
    static const int32_t id = CreateProgressId();
    return id;
}

// Ends the progress job however the operation leaves.
class TProgressJob
{
public:
    TProgressJob() { ReportProgress(ModuleProgressId(), 1); }
    ~TProgressJob() { ReportProgress(ModuleProgressId(), -1); }
    // A copy would send the closing -1 a second time.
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

QString TooLargeText(const TZipEntry& entry)
{
    return QStringLiteral("The entry \"%1\" declares %2 bytes, more than it can hold").arg(entry.FName).arg(entry.FSize);
}

// Extracts the entries in order once they fit the folder's free space,
// reporting the bytes written as the module's progress.
QString ExtractChosen(TZipReader& reader, const std::vector<const TZipEntry*>& chosen, const QString& folder,
                      bool* cancelled)
{
    uint64_t total = 0;
    for (const TZipEntry* entry : chosen)
        total += entry->FSize;
    // The folder comes first, because the storage lookup below needs an existing path. It
    // therefore stays behind when the space check refuses.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder %1").arg(folder);
    // The need is rounded up and the free space down, so the two numbers never read alike: 1.5 MiB
    // needed against 1.2 MiB free gives 2 MB and 1 MB. An unknown free space lets the extraction
    // go ahead.
    if (const std::optional<uint64_t> available = FreeSpaceOf(folder); available && total > *available)
        return QStringLiteral("The entries need %1 MB, but %2 has only %3 MB free")
            .arg((total + MiB - 1) / MiB)
            .arg(folder)
            .arg(*available / MiB);
    uint64_t done = 0;
    uint64_t lastReport = 0;
    reader.setOnWritten([&](uint64_t bytes) {
        done += bytes;
        // At most one report per MiB written. A cancel is seen only in such a report, so an
        // extraction of less than 1 MiB in all never asks for one.
        if (done - lastReport < MiB)
            return true;
        lastReport = done;
        // Maps the bytes to 1..99: with 10 MiB in total, 5 MiB done gives 1 + 49 = 50. The max
        // keeps a total of 0 from becoming the divisor.
        const auto percent = static_cast<int32_t>(1 + done * 98 / std::max<uint64_t>(total, 1));
        if (ReportProgress(ModuleProgressId(), std::min(percent, 99)) != ProgressCancelRequested)
            return true;
        if (cancelled != nullptr)
            *cancelled = true;
        return false;
    });
    QString error;
    for (const TZipEntry* entry : chosen) {
        error = reader.extract(*entry, folder);
        if (!error.isEmpty())
            break;
    }
    // The callback refers to locals of this function, and the reader outlives them.
    reader.setOnWritten({});
    return error;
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
                              const std::optional<QStringList>& files, uint64_t maxEntrySize)
{
    TProgressJob job;
    TZipReader reader;
    QString error = reader.open(filename);
    if (error.isEmpty()) {
        std::vector<const TZipEntry*> chosen;
        // The entries listed before a missing one are still extracted.
        QString missing;
        // An empty list differs from no list: it chooses nothing, so only the folder is created.
        if (files) {
            for (const QString& name : *files) {
                const TZipEntry* entry = reader.findEntry(name);
                if (entry == nullptr) {
                    missing = QStringLiteral("The archive has no entry \"%1\"").arg(name);
                    break;
                }
                chosen.push_back(entry);
            }
        } else {
            for (const TZipEntry& entry : reader.entries())
                chosen.push_back(&entry);
        }
        // Sizes are checked before the first extraction, so one oversized entry keeps the whole
        // selection from being written.
        for (const TZipEntry* entry : chosen)
            if (error.isEmpty() && entry->FSize > maxEntrySize)
                error = TooLargeText(*entry);
        if (error.isEmpty())
            error = ExtractChosen(reader, chosen, destinationDirectory, nullptr);
        if (error.isEmpty())
            error = missing;
    }
    reader.close();
    if (!error.isEmpty())
        return GetText(QStringLiteral("STRING_CONST.general.error.unzipFailed")) + error;
    return QString();
}

QString TZipTools::unzipEntries(const QString& filename, const QString& destinationDirectory,
                                const TEntryLimit& limitOf, bool* cancelled)
{
    TProgressJob job;
    TZipReader reader;
    QString error = reader.open(filename);
    std::vector<const TZipEntry*> chosen;
    QSet<QString> names;
    for (const TZipEntry& entry : reader.entries()) {
        if (!error.isEmpty())
            break;
        const std::optional<uint64_t> limit = limitOf(entry.FName);
        if (!limit)
            continue;
        if (entry.FSize > *limit)
            error = TooLargeText(entry);
        else if (names.contains(entry.FName))
            error = QStringLiteral("The archive holds \"%1\" twice").arg(entry.FName);
        // A refused entry is added too, but its error then keeps ExtractChosen from running.
        names.insert(entry.FName);
        chosen.push_back(&entry);
    }
    // `cancelled` is only ever set to true on the way, so the caller has to start it as false.
    if (error.isEmpty())
        error = ExtractChosen(reader, chosen, destinationDirectory, cancelled);
    reader.close();
    if (!error.isEmpty())
        return GetText(QStringLiteral("STRING_CONST.general.error.unzipFailed")) + error;
    return QString();
}

void TZipTools::setFreeSpaceForTesting(std::optional<uint64_t> bytes)
{
    FreeSpaceForTesting() = bytes;
}
