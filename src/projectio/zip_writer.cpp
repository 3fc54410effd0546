/*
 * Builds a ZIP archive front to back: each added file becomes a local header, raw deflate data and
 * a remembered entry, and closing turns the remembered entries into the central directory. CRC and
 * sizes are known only after compression, so the local header is written with zeros and patched in
 * place. The calls must run in the order open, addFile for each file, close. The first failure
 * while adding drops the output object, and later addFile and close calls only report that the
 * archive is not open. Sizes are counted in 64 bits and checked before they are narrowed to the
 * format's 32.
 */
#include "projectio/zip_writer.h"

#include "base/crc32.h"
#include "core/safe_file_writer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace {

// Put32 writes the low byte first, so this appears in the file as 50 4B 03 04, which starts with
// the letters PK.
constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndOfCentralDirectorySignature = 0x06054b50;
constexpr uint16_t VersionNeeded = 20;
// Unix host, so that extractors apply the file mode in the external attributes.
constexpr uint16_t VersionMadeBy = (3 << 8) | 20;
constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint16_t MethodDeflate = 8;
// The upper 16 bits hold the Unix mode: a regular file with rw-r--r--.
constexpr uint32_t RegularFileAttributes = 0100644u << 16;
constexpr qint64 ChunkSize = 256 * 1024;
// Project saves and ZIP exports deflate at level 3, the last of zlib's quick
// levels: on project entries and raw frames it takes about the time of
// level 1 for archives about 15 % smaller, and less than half the time of
// the default level 6 for archives 13-50 % larger.
constexpr int CompressionLevel = 3;
// Zip64 uses this very value as a marker that the real number is stored elsewhere, so the checks
// refuse it along with everything above.
constexpr uint64_t Max32 = 0xFFFFFFFFu;

void Put16(QByteArray& out, uint16_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void Put32(QByteArray& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

// MS-DOS date and time of the file's last change; clamped to the range the format holds.
void DosDateTime(const QDateTime& stamp, uint16_t& time, uint16_t& date)
{
    QDateTime local = stamp.isValid() ? stamp.toLocalTime() : QDateTime::currentDateTime();
    const QDate d = local.date();
    const QTime t = local.time();
    int year = d.year();
    // The year field counts from 1980, so an older stamp becomes midnight of 1 January 1980.
    if (year < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // Seven bits hold the year: 1980 + 127 = 2107.
    year = std::min(year, 2107);
    // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 0x586F.
    date = static_cast<uint16_t>(((year - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in steps of two, so 59 is stored as 29 and reads back as 58.
    time = static_cast<uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

} // namespace

TZipWriter::TZipWriter(const QString& fileName) : FFileName(fileName) {}

// The safe writer removes its temporary file when it goes unfinished.
TZipWriter::~TZipWriter() = default;

QString TZipWriter::fail(const QString& reason)
{
    // Callers build the reason from errorString() before this line, after which the object is
    // gone.
    FFile.reset();
    return reason;
}

QString TZipWriter::open()
{
    // Entries left from an earlier run would otherwise enter the new directory with offsets into
    // another file.
    FEntries.clear();
    FFile = std::make_unique<TSafeFileWriter>(FFileName);
    if (!FFile->open())
        return fail(QStringLiteral("Cannot create %1: %2").arg(FFileName, FFile->errorString()));
    return QString();
}

QString TZipWriter::addFile(const QString& sourceFileName, const QString& entryName)
{
    if (!FFile)
        return QStringLiteral("The archive is not open");
    if (FEntries.size() >= 0xFFFF)
        return fail(QStringLiteral("Too many files for one archive"));

    QFile source(sourceFileName);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(sourceFileName, source.errorString()));

    TEntry entry;
    entry.FName = entryName.toUtf8();
    // The limit counts UTF-8 bytes, not characters, because the header's length field has 16 bits.
    if (entry.FName.isEmpty() || entry.FName.size() > 0xFFFF)
        return fail(QStringLiteral("Invalid entry name for %1").arg(sourceFileName));
    DosDateTime(QFileInfo(source).lastModified(), entry.FTime, entry.FDate);
    const qint64 headerOffset = FFile->size();
    if (static_cast<uint64_t>(headerOffset) >= Max32)
        return fail(QStringLiteral("The archive grows beyond 4 GiB"));
    entry.FOffset = static_cast<uint32_t>(headerOffset);

    // CRC and sizes are filled in once the data is written.
    QByteArray header;
    Put32(header, LocalHeaderSignature);
    Put16(header, VersionNeeded);
    Put16(header, FlagUtf8Name);
    Put16(header, MethodDeflate);
    Put16(header, entry.FTime);
    Put16(header, entry.FDate);
    // Places for CRC, compressed size and size. They begin at offset 14, behind 4 bytes of
    // signature and five 16-bit fields.
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, static_cast<uint16_t>(entry.FName.size()));
    Put16(header, 0);
    header.append(entry.FName);
    if (!FFile->write(header))
        return fail(QStringLiteral("Cannot write %1: %2").arg(FFileName, FFile->errorString()));

    z_stream stream{};
    // Negative window bits ask zlib for raw deflate without its own header and checksum, as a ZIP
    // entry requires. Once this succeeds, failures leave the loops through `error` instead of
    // returning, so that deflateEnd still releases zlib's memory.
    if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(QStringLiteral("Cannot start compression"));
    uint32_t crc = Crc32Start;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    QString error;
    std::vector<char> input(ChunkSize), output(ChunkSize);
    bool finished = false;
    while (!finished && error.isEmpty()) {
        const qint64 count = source.read(input.data(), ChunkSize);
        if (count < 0) {
            error = QStringLiteral("Cannot read %1: %2").arg(sourceFileName, source.errorString());
            break;
        }
        crc = UpdateCrc32(crc, input.data(), count);
        size += static_cast<uint64_t>(count);
        // A read of 0 bytes is the end of the source and makes deflate finish. An empty file comes
        // here in its first round and still gets a complete deflate stream.
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(count);
        // A full output buffer means that deflate may hold more, so it is called again. If nothing
        // was left it answers Z_BUF_ERROR, which is not fatal; hence only Z_STREAM_ERROR counts as
        // a failure.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(ChunkSize);
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                error = QStringLiteral("Compression failed");
                break;
            }
            const qint64 produced = ChunkSize - stream.avail_out;
            compressedSize += static_cast<uint64_t>(produced);
            if (!FFile->write(output.data(), produced)) {
                error = QStringLiteral("Cannot write %1: %2").arg(FFileName, FFile->errorString());
                break;
            }
            if (result == Z_STREAM_END)
                finished = true;
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    if (!error.isEmpty())
        return fail(error);
    if (size >= Max32 || compressedSize >= Max32 || static_cast<uint64_t>(FFile->size()) >= Max32)
        return fail(QStringLiteral("%1 is too large for the archive").arg(sourceFileName));

    entry.FCrc32 = FinishCrc32(crc);
    entry.FSize = static_cast<uint32_t>(size);
    entry.FCompressedSize = static_cast<uint32_t>(compressedSize);
    QByteArray sizes;
    Put32(sizes, entry.FCrc32);
    Put32(sizes, entry.FCompressedSize);
    Put32(sizes, entry.FSize);
    if (!FFile->writeAt(headerOffset + 14, sizes.constData(), sizes.size()))
        return fail(QStringLiteral("Cannot write %1: %2").arg(FFileName, FFile->errorString()));
    FEntries.push_back(std::move(entry));
    return QString();
}

QString TZipWriter::writeCentralDirectory()
{
    const uint64_t start = static_cast<uint64_t>(FFile->size());
    QByteArray directory;
    for (const TEntry& entry : FEntries) {
        Put32(directory, CentralHeaderSignature);
        Put16(directory, VersionMadeBy);
        Put16(directory, VersionNeeded);
        Put16(directory, FlagUtf8Name);
        Put16(directory, MethodDeflate);
        Put16(directory, entry.FTime);
        Put16(directory, entry.FDate);
        Put32(directory, entry.FCrc32);
        Put32(directory, entry.FCompressedSize);
        Put32(directory, entry.FSize);
        Put16(directory, static_cast<uint16_t>(entry.FName.size()));
        Put16(directory, 0); // extra field
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, RegularFileAttributes);
        Put32(directory, entry.FOffset);
        directory.append(entry.FName);
    }
    if (start >= Max32 || start + static_cast<uint64_t>(directory.size()) >= Max32)
        return QStringLiteral("The archive grows beyond 4 GiB");
    // Taken before the end record joins the same buffer, since the size must cover the central
    // headers alone.
    const auto directorySize = static_cast<uint32_t>(directory.size());
    Put32(directory, EndOfCentralDirectorySignature);
    // The number of this disk and of the disk where the directory starts, then the entry counts of
    // this disk and of the whole archive.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, static_cast<uint16_t>(FEntries.size()));
    Put16(directory, static_cast<uint16_t>(FEntries.size()));
    Put32(directory, directorySize);
    Put32(directory, static_cast<uint32_t>(start));
    Put16(directory, 0);
    if (!FFile->write(directory))
        return QStringLiteral("Cannot write %1: %2").arg(FFileName, FFile->errorString());
    return QString();
}

QString TZipWriter::close()
{
    if (!FFile)
        return QStringLiteral("The archive is not open");
    // Without entries this still writes an end record of 22 bytes, which is a valid empty archive.
    QString error = writeCentralDirectory();
    if (error.isEmpty()) {
        error = FFile->commit();
        if (!error.isEmpty())
            error = QStringLiteral("Cannot write %1: %2").arg(FFileName, error);
    }
    FFile.reset();
    return error;
}
