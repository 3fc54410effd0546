/*
 * Reads ZIP archives and unpacks single entries to disk. Opening finds the end record, loads the
 * central directory into the entry list and then checks every local header, which also fixes where
 * each entry's data starts. Extraction relies on those offsets, so it needs an archive that opened
 * successfully. Unpacked bytes from all three compression methods pass through one sink that
 * limits size, updates the checksum, writes and reports progress. Errors travel as text, with an
 * empty string meaning success.
 */
#include "projectio/zip_reader.h"

#include "base/crc32.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "projectio/deflate64.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

#include <zlib.h>

namespace {

// Signatures are compared as little-endian numbers: the bytes 50 4B 03 04 in the file read as
// 0x04034b50.
constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndOfCentralDirectorySignature = 0x06054b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr qint64 EndRecordSize = 22;
constexpr qint64 CentralHeaderSize = 46;
constexpr qint64 LocalHeaderSize = 30;
// The comment length is a 16-bit field, so this is its largest value.
constexpr qint64 MaxCommentSize = 0xFFFF;
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflate = 8;
constexpr uint16_t MethodDeflate64 = 9;
constexpr qint64 ChunkSize = 64 * 1024;

uint16_t Get16(const char* p)
{
    // Plain char may be signed, so bytes are taken as unsigned to stop values from 0x80 up from
    // turning negative. Reading byte by byte also works at unaligned positions.
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Get32(const char* p)
{
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

QString Damaged(const QString& detail)
{
    return QStringLiteral("The archive is damaged (%1)").arg(detail);
}

QString CancelledText()
{
    return QStringLiteral("Cancelled");
}

QString DecodeName(const QByteArray& raw, uint16_t flags)
{
    if (flags & FlagUtf8Name)
        return QString::fromUtf8(raw);
    // Names without the UTF-8 flag are mostly ASCII or UTF-8 anyway; others fall back to Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(raw);
    return decoder.hasError() ? QString::fromLatin1(raw) : name;
}

bool ReadExactly(QFile& file, qint64 offset, char* buffer, qint64 length)
{
    // A short read counts as failure, so callers never see a partly filled buffer as valid.
    return file.seek(offset) && file.read(buffer, length) == length;
}

} // namespace

// Maps an entry name to a path under the destination, or to an empty string when the name is
// refused. For example, "./a//b" gives "a/b" below the folder, while "/a", "C:a" and "a\..\b" are
// refused.
QString ZipEntryTargetPath(const QString& destinationDirectory, const QString& entryName)
{
    QString name = entryName;
    // Backslashes are converted first so that the checks below see one kind of separator.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return QString();
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return QString();
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Any ".." refuses the name, even where it would stay inside, as in "a/../b".
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts << part;
    }
    // Names such as "./" leave no part, and would otherwise stand for the destination itself.
    if (parts.isEmpty())
        return QString();
    return QDir::cleanPath(destinationDirectory + QLatin1Char('/') + parts.join(QLatin1Char('/')));
}

QString TZipReader::open(const QString& fileName)
{
    close();
    FFileName = fileName;
    FFile.setFileName(fileName);
    // A pipe or a device named as an archive must not keep the program waiting.
    if (const QString refusal = OpenUserFileForReading(FFile); !refusal.isEmpty())
        return QStringLiteral("Cannot open %1: %2").arg(fileName, refusal);
    FFileSize = FFile.size();
    const QString error = readCentralDirectory();
    // After a failed read the entries gathered so far are discarded, so no half-read list remains.
    if (!error.isEmpty())
        close();
    return error;
}

void TZipReader::close()
{
    FFile.close();
    FEntries.clear();
    FFileSize = 0;
    FDataLimit = 0;
}

QString TZipReader::readCentralDirectory()
{
    if (FFileSize < EndRecordSize)
        return QStringLiteral("Not a ZIP archive: %1").arg(FFileName);
    // The end record sits at the very end, followed only by its comment, so at most 22 + 65535 =
    // 65557 bytes need searching.
    const qint64 tailSize = std::min(FFileSize, EndRecordSize + MaxCommentSize);
    const qint64 tailStart = FFileSize - tailSize;
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (!ReadExactly(FFile, tailStart, tail.data(), tailSize))
        return QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());

    // The last end record whose comment fits in the file.
    qint64 end = -1;
    // Scanning backwards finds the last candidate first. Starting 22 bytes before the end keeps
    // every field read inside the buffer.
    for (qint64 pos = tailSize - EndRecordSize; pos >= 0; --pos) {
        const char* p = tail.constData() + pos;
        if (Get32(p) == EndOfCentralDirectorySignature && pos + EndRecordSize + Get16(p + 20) <= tailSize) {
            end = pos;
            break;
        }
    }
    if (end < 0)
        return QStringLiteral("Not a ZIP archive: %1").arg(FFileName);
    const char* record = tail.constData() + end;
    const qint64 endOffset = tailStart + end;
    const uint16_t disk = Get16(record + 4);
    const uint16_t directoryDisk = Get16(record + 6);
    const uint16_t entriesOnDisk = Get16(record + 8);
    const uint16_t entryCount = Get16(record + 10);
    const uint32_t directorySize = Get32(record + 12);
    const uint32_t directoryOffset = Get32(record + 16);
    // The Zip64 locator is 20 bytes long and directly precedes the end record, so it can be looked
    // for only if that many bytes lie before it in the tail.
    if (end >= 20 && Get32(record - 20) == Zip64LocatorSignature)
        return QStringLiteral("Zip64 archives are not supported");
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entryCount)
        return QStringLiteral("Archives on several disks are not supported");
    // The sum is made in 64 bits, since two 32-bit values could wrap and pass the test.
    if (static_cast<uint64_t>(directoryOffset) + directorySize > static_cast<uint64_t>(endOffset))
        return Damaged(QStringLiteral("central directory beyond the end record"));
    // Every entry takes at least 46 bytes, so three entries need 138. This also bounds the reserve
    // below by the real directory size.
    if (static_cast<uint64_t>(entryCount) * CentralHeaderSize > directorySize)
        return Damaged(QStringLiteral("entry count does not fit the central directory"));

    QByteArray directory(static_cast<qsizetype>(directorySize), Qt::Uninitialized);
    if (!ReadExactly(FFile, directoryOffset, directory.data(), directorySize))
        return QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());
    // Entry data must end where the directory begins; the later range checks all use this limit.
    FDataLimit = directoryOffset;

    qint64 pos = 0;
    FEntries.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        // The fixed part must be inside the buffer before its fields are read; the variable part
        // is checked once its three lengths are known.
        if (pos + CentralHeaderSize > directory.size())
            return Damaged(QStringLiteral("central directory truncated"));
        const char* p = directory.constData() + pos;
        if (Get32(p) != CentralHeaderSignature)
            return Damaged(QStringLiteral("bad central directory entry"));
        TZipEntry entry;
        entry.FFlags = Get16(p + 8);
        entry.FMethod = Get16(p + 10);
        entry.FCrc32 = Get32(p + 16);
        entry.FCompressedSize = Get32(p + 20);
        entry.FSize = Get32(p + 24);
        const qint64 nameLength = Get16(p + 28);
        const qint64 extraLength = Get16(p + 30);
        const qint64 commentLength = Get16(p + 32);
        entry.FLocalHeaderOffset = Get32(p + 42);
        // An entry with a 5-byte name and no extra field or comment advances by 46 + 5 = 51 bytes.
        const qint64 next = pos + CentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > directory.size())
            return Damaged(QStringLiteral("central directory truncated"));
        // A field with all bits set says that the true value is in a Zip64 extra field, which
        // isn't read here.
        if (entry.FCompressedSize == 0xFFFFFFFFu || entry.FSize == 0xFFFFFFFFu
            || entry.FLocalHeaderOffset == 0xFFFFFFFFu)
            return QStringLiteral("Zip64 archives are not supported");
        if (entry.FLocalHeaderOffset + LocalHeaderSize > FDataLimit)
            return Damaged(QStringLiteral("entry offset beyond the data"));
        entry.FName = DecodeName(directory.mid(pos + CentralHeaderSize, nameLength), entry.FFlags);
        FEntries.push_back(std::move(entry));
        pos = next;
    }
    return checkEntriesApart();
}

// Each entry owns the bytes from its local header to the end of its data. A
// byte claimed twice (several directory entries on one local entry, or data
// running into the next entry) would let a small archive unpack to many
// times its size, so such archives are refused as damaged.
QString TZipReader::checkEntriesApart()
{
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    extents.reserve(FEntries.size());
    for (TZipEntry& entry : FEntries) {
        char header[LocalHeaderSize];
        if (!ReadExactly(FFile, static_cast<qint64>(entry.FLocalHeaderOffset), header, LocalHeaderSize)
            || Get32(header) != LocalHeaderSignature)
            return Damaged(QStringLiteral("bad local header of \"%1\"").arg(entry.FName));
        // The local header has its own name and extra lengths, which may differ from the
        // directory's, so the data start has to be worked out from it. A header at 100 with a
        // 5-byte name and no extra field puts the data at 100 + 30 + 5 = 135.
        entry.FDataOffset = entry.FLocalHeaderOffset + LocalHeaderSize + Get16(header + 26) + Get16(header + 28);
        // The second test subtracts only after the first has shown that the offset is within the
        // limit, so the difference can't wrap.
        if (entry.FDataOffset > FDataLimit || entry.FCompressedSize > FDataLimit - entry.FDataOffset)
            return Damaged(QStringLiteral("data of \"%1\" beyond the archive").arg(entry.FName));
        extents.emplace_back(entry.FLocalHeaderOffset, entry.FDataOffset + entry.FCompressedSize);
    }
    // Once sorted by start, comparing neighbours is enough to find any overlap. Extents 0 to 50
    // and 40 to 90 collide because 40 < 50, while one starting exactly at 50 is accepted.
    std::sort(extents.begin(), extents.end());
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first < extents[i - 1].second)
            return Damaged(QStringLiteral("entries overlap"));
    return QString();
}

const TZipEntry* TZipReader::findEntry(const QString& name) const
{
    // The match is exact, and the first of several equal names wins. The pointer refers into
    // FEntries, so it stops being valid when the archive is closed or reopened.
    for (const TZipEntry& entry : FEntries)
        if (entry.FName == name)
            return &entry;
    return nullptr;
}

// Unpacks one entry under the destination, creating folders as needed. Name, folder and header
// checks come before the output is opened, and the file is committed only after size and checksum
// agree.
QString TZipReader::extract(const TZipEntry& entry, const QString& destinationDirectory)
{
    if (!FFile.isOpen())
        return QStringLiteral("The archive is not open");
    const QString target = ZipEntryTargetPath(destinationDirectory, entry.FName);
    if (target.isEmpty())
        return QStringLiteral("Refused entry name \"%1\": it leaves the target folder").arg(entry.FName);

    // An existing link in the folder must not carry the file elsewhere either.
    const QString folder = entry.isDirectory() ? target : QFileInfo(target).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder %1").arg(folder);
    // Canonical paths have links resolved but are empty for paths that don't exist, so this has to
    // follow mkpath. The added slash in the comparison keeps "/outer" from counting as inside
    // "/out".
    const QString root = QFileInfo(destinationDirectory).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || (realFolder != root && !realFolder.startsWith(root + QLatin1Char('/'))))
        return QStringLiteral("Refused entry name \"%1\": it leaves the target folder").arg(entry.FName);
    // A directory entry is finished once its folder exists; its data is not read.
    if (entry.isDirectory())
        return QString();

    if (entry.FFlags & FlagEncrypted)
        return QStringLiteral("Encrypted entry \"%1\" is not supported").arg(entry.FName);
    if (entry.FMethod != MethodStored && entry.FMethod != MethodDeflate && entry.FMethod != MethodDeflate64)
        return QStringLiteral("Unsupported compression method %1 in entry \"%2\"").arg(entry.FMethod).arg(entry.FName);
    // Stored data is copied unchanged, so the two sizes must be equal.
    if (entry.FMethod == MethodStored && entry.FCompressedSize != entry.FSize)
        return Damaged(QStringLiteral("sizes of stored entry \"%1\" differ").arg(entry.FName));

    if (!FFile.seek(static_cast<qint64>(entry.FDataOffset)))
        return QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());

    TSafeFileWriter out(target);
    if (!out.open())
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    uint32_t crc = Crc32Start;
    uint64_t written = 0;
    QString writeError;
    // Returning false stops the unpacking, with the reason left in writeError.
    auto sink = [&](const uint8_t* data, size_t length) {
        // Tested before writing, so written never exceeds the entry size and the subtraction can't
        // wrap. With size 100 and 90 written, a block of 11 is refused.
        if (length > entry.FSize - written) {
            writeError = Damaged(QStringLiteral("\"%1\" holds more data than its size").arg(entry.FName));
            return false;
        }
        crc = UpdateCrc32(crc, data, static_cast<int64_t>(length));
        written += length;
        if (!out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length))) {
            writeError = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
            return false;
        }
        // The callback gets the length of this block, not a running total, and cancels by
        // returning false.
        if (FOnWritten && !FOnWritten(length)) {
            writeError = CancelledText();
            return false;
        }
        return true;
    };

    QString error;
    // Counts compressed bytes not yet read from the file, which keeps reads from running into the
    // next entry.
    uint64_t remaining = entry.FCompressedSize;
    std::vector<char> input(ChunkSize);
    if (entry.FMethod == MethodStored) {
        while (remaining > 0 && error.isEmpty()) {
            const qint64 want = static_cast<qint64>(std::min<uint64_t>(remaining, ChunkSize));
            if (FFile.read(input.data(), want) != want)
                error = QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());
            else if (!sink(reinterpret_cast<const uint8_t*>(input.data()), static_cast<size_t>(want)))
                error = writeError;
            remaining -= static_cast<uint64_t>(want);
        }
    } else if (entry.FMethod == MethodDeflate) {
        z_stream stream{};
        // Negative window bits select raw deflate, because ZIP entries carry no zlib header or
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return QStringLiteral("Cannot start decompression");
        std::vector<uint8_t> output(ChunkSize);
        bool ended = false;
        while (!ended && error.isEmpty()) {
            // The input buffer is refilled only when used up; doing so earlier would overwrite
            // bytes that inflate has yet to read.
            if (stream.avail_in == 0 && remaining > 0) {
                const qint64 want = static_cast<qint64>(std::min<uint64_t>(remaining, ChunkSize));
                if (FFile.read(input.data(), want) != want) {
                    error = QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());
                    break;
                }
                remaining -= static_cast<uint64_t>(want);
                stream.next_in = reinterpret_cast<Bytef*>(input.data());
                stream.avail_in = static_cast<uInt>(want);
            }
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(ChunkSize);
            // No progress without input left means the stream was cut short.
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0) {
                error = Damaged(QStringLiteral("compressed data of \"%1\" ends early").arg(entry.FName));
                break;
            }
            // Z_BUF_ERROR is tolerated here because it only means that no progress was possible in
            // this call; the next round supplies fresh output space and, if needed, more input.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                error = Damaged(QStringLiteral("compressed data of \"%1\" is invalid").arg(entry.FName));
                break;
            }
            // With 60000 of the 65536 output bytes still free, 5536 were produced.
            const size_t produced = static_cast<size_t>(ChunkSize - stream.avail_out);
            if (produced > 0 && !sink(output.data(), produced))
                error = writeError;
            // Set after the output is handed on, since the call that reports the end can also
            // deliver the last bytes.
            ended = result == Z_STREAM_END;
        }
        // The error exits in the loop use break rather than return, so that zlib's state is
        // released here.
        inflateEnd(&stream);
    } else {
        // Unlike the other two methods, this one loads the entry's whole compressed data into
        // memory at once.
        QByteArray compressed(static_cast<qsizetype>(entry.FCompressedSize), Qt::Uninitialized);
        if (FFile.read(compressed.data(), compressed.size()) != compressed.size()) {
            error = QStringLiteral("Cannot read %1: %2").arg(FFileName, FFile.errorString());
        } else {
            error = InflateDeflate64(reinterpret_cast<const uint8_t*>(compressed.constData()),
                                     static_cast<size_t>(compressed.size()), entry.FSize, sink);
            // If the sink stopped the decoder, its own text, such as a write error or
            // cancellation, takes precedence over what the decoder returned.
            if (!writeError.isEmpty())
                error = writeError;
            else if (!error.isEmpty())
                error = Damaged(QStringLiteral("\"%1\": %2").arg(entry.FName, error));
        }
    }
    // The sink already refuses surplus data, so only a shortfall is left to detect.
    if (error.isEmpty() && written != entry.FSize)
        error = Damaged(QStringLiteral("\"%1\" is shorter than its size").arg(entry.FName));
    if (error.isEmpty() && FinishCrc32(crc) != entry.FCrc32)
        error = Damaged(QStringLiteral("CRC mismatch in \"%1\"").arg(entry.FName));
    // Every failure after the output was set up for unpacking ends here, so the result is
    // discarded instead of replacing the target.
    if (!error.isEmpty()) {
        out.cancel();
        return error;
    }
    // Commit can still fail, and its text becomes the result of the extraction.
    return out.commit();
}
