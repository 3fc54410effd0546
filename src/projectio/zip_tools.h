#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

// Packs files into a new ZIP archive and unpacks an archive into a folder;
// the project file container is written and read only through these two.
// No state; each call reports progress 1 and then -1 under the module's job.
class TZipTools
{
public:
    // The most bytes an entry may unpack to; none for an entry that is not
    // taken from the archive.
    using TEntryLimit = std::function<std::optional<uint64_t>(const QString& entryName)>;

    // Entries are named by the file-name part of each path, deflated, in list
    // order. The archive replaces `filename` only once it is complete. With
    // `moveFiles` the sources are deleted once the archive is in place.
    // Empty on success, otherwise the zip failure text and the reason.
    static QString zipFiles(const QString& filename, const QStringList& files, bool moveFiles);

    // Extracts the listed entries in list order, or every entry without a
    // list, into `destinationDirectory`. Stops at the first failure; what was
    // extracted before it stays. An entry declaring more than
    // `maxEntrySize` bytes is refused. Empty on success, otherwise the unzip
    // failure text and the reason.
    static QString unzipFiles(const QString& filename, const QString& destinationDirectory,
                              const std::optional<QStringList>& files = std::nullopt,
                              uint64_t maxEntrySize = std::numeric_limits<uint64_t>::max());

    // Extracts, in archive order, only the entries `limitOf` takes, each
    // bounded by its limit. Refused before anything is written: an entry
    // declaring more than its limit, a name taken twice, and entries that
    // together would not fit the free space of the folder. The progress
    // follows the bytes written; a cancel from the progress display stops
    // the work and sets `cancelled`. Empty on success, otherwise the unzip
    // failure text and the reason.
    static QString unzipEntries(const QString& filename, const QString& destinationDirectory,
                                const TEntryLimit& limitOf, bool* cancelled = nullptr);

    // Tests: the free space every folder reports, in bytes, until set back
    // to none.
    static void setFreeSpaceForTesting(std::optional<uint64_t> bytes);
};
