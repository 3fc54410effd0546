#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Packs files into a new ZIP archive and unpacks an archive into a folder;
// the project file container is written and read only through these two.
// No state; each call reports progress 1 and then -1 under the module's job.
class TZipTools
{
public:
    // Entries are named by the file-name part of each path, deflated, in list
    // order. The archive replaces `filename` only once it is complete. With
    // `moveFiles` the sources are deleted once the archive is in place.
    // Empty on success, otherwise the zip failure text and the reason.
    static QString zipFiles(const QString& filename, const QStringList& files, bool moveFiles);

    // Extracts the listed entries in list order, or every entry without a
    // list, into `destinationDirectory`. Stops at the first failure; what was
    // extracted before it stays. Empty on success, otherwise the unzip
    // failure text and the reason.
    static QString unzipFiles(const QString& filename, const QString& destinationDirectory,
                              const std::optional<QStringList>& files = std::nullopt);
};
