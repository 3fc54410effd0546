#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One entry of the central directory, as checked by TZipReader::open.
struct TZipEntry
{
    QString FName;
    uint16_t FFlags = 0;
    uint16_t FMethod = 0;
    uint32_t FCrc32 = 0;
    uint64_t FCompressedSize = 0;
    uint64_t FSize = 0;
    uint64_t FLocalHeaderOffset = 0;
    // Where the entry's data begins, behind its local header.
    uint64_t FDataOffset = 0;

    bool isDirectory() const { return FName.endsWith(QLatin1Char('/')); }
};

// Reads a ZIP archive and extracts its entries (stored, deflate, Deflate64).
// Every size, count and offset of the archive is checked against the file
// before use, entries may not share bytes, and entry data must match its
// size and CRC: an entry never writes more than the size it declares.
// Single-disk archives without Zip64 and without encryption.
class TZipReader
{
public:
    // Empty on success, otherwise the reason.
    QString open(const QString& fileName);
    void close();

    const std::vector<TZipEntry>& entries() const { return FEntries; }
    // The first entry of that exact name, or null.
    const TZipEntry* findEntry(const QString& name) const;

    // Writes the entry below destinationDirectory, creating the folders of
    // its path and replacing an existing file. A name that is absolute or
    // climbs out of the folder is refused. Empty on success.
    QString extract(const TZipEntry& entry, const QString& destinationDirectory);

    // Told the bytes of every block written while extracting; answering
    // false stops the extraction with the text "Cancelled".
    void setOnWritten(std::function<bool(uint64_t bytes)> onWritten) { FOnWritten = std::move(onWritten); }

private:
    QString readCentralDirectory();
    QString checkEntriesApart();

    QString FFileName;
    QFile FFile;
    qint64 FFileSize = 0;
    // Entry data ends before the central directory.
    uint64_t FDataLimit = 0;
    std::vector<TZipEntry> FEntries;
    std::function<bool(uint64_t bytes)> FOnWritten;
};

// The path below `destinationDirectory` for an entry name, with "\" taken as
// a folder separator; empty when the name is absolute, empty, has a drive
// letter or a ".." step.
QString ZipEntryTargetPath(const QString& destinationDirectory, const QString& entryName);
