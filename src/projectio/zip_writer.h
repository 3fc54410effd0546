#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TSafeFileWriter;

// Writes a new ZIP archive with deflated entries. Everything goes through a
// safe writer to a temporary file beside the target, which replaces the target
// only when `close` has written the central directory; until then an older
// archive of that name stays whole. No Zip64: an archive or entry beyond 4 GiB, or more
// than 65535 entries, is refused.
class TZipWriter
{
public:
    explicit TZipWriter(const QString& fileName);
    ~TZipWriter();

    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Each returns an empty text on success, otherwise the reason.
    QString open();
    QString addFile(const QString& sourceFileName, const QString& entryName);
    QString close();

private:
    struct TEntry
    {
        QByteArray FName;
        uint16_t FTime = 0;
        uint16_t FDate = 0;
        uint32_t FCrc32 = 0;
        uint32_t FCompressedSize = 0;
        uint32_t FSize = 0;
        uint32_t FOffset = 0;
    };

    QString fail(const QString& reason);
    QString writeCentralDirectory();

    QString FFileName;
    std::unique_ptr<TSafeFileWriter> FFile;
    std::vector<TEntry> FEntries;
};
