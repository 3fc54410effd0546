/*
 * Writes and reads a stream of bytes as a chain of blocks, each packed by run length where
 * possible. The writer gathers bytes until a block is full or flush() is called, then writes a
 * header and the packed or raw bytes. The reader loads one block at a time and hands out its bytes
 * in pieces of any size, so reads need not match the writes. Stream offsets count file bytes,
 * headers included, and a place to seek to must be the start of a block; the writer gets one from
 * getPosition() after a flush. Failing calls answer false and leave a text in FLatestErrorMessage.
 */
#include "model/history/undo_block_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "core/text_table.h"
#include "model/history/run_length_packer.h"

namespace {

// A block starts with the kind in one byte and the raw length in four. A packed block adds four
// bytes for the packed length, then come the data bytes.
constexpr uint8_t BlockKindPacked = 1;
constexpr uint8_t BlockKindStored = 0;
constexpr int32_t BlockHeaderSize = 5;
// Upper limit of the scratch buffer that skip() reads into.
constexpr int32_t SkipPieceSize = 65536;

QString TextOf(const char16_t* key)
{
    return GetText(QString::fromUtf16(key));
}

// Lowest byte first on every platform, so the files do not depend on the byte order of the
// machine: 1000 is stored as E8 03 00 00.
void PutInt32(uint8_t* target, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        target[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The inverse of PutInt32. Damaged input can give a negative number, so callers check the range
// before they use it as a length.
int32_t GetInt32(const uint8_t* source)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(source[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// The block buffer of the reader that went last, kept for the next reader of
// the same block size: a step over many frames reads each frame with a reader
// of its own, and a fresh megabyte for each would be faulted in page by page.
struct TSpareReadBuffer
{
    std::unique_ptr<uint8_t[]> memory;
    int32_t size = 0;
};

// One buffer for each thread, so taking and keeping it needs no lock.
TSpareReadBuffer& SpareReadBuffer()
{
    thread_local TSpareReadBuffer spare;
    return spare;
}

// Moving the memory out leaves the spare empty, so a second reader alive at the same time gets
// memory of its own. A spare of another size stays where it is. The contents are whatever was
// there before.
std::unique_ptr<uint8_t[]> TakeReadBuffer(int32_t size)
{
    TSpareReadBuffer& spare = SpareReadBuffer();
    if (spare.memory && spare.size == size)
        return std::move(spare.memory);
    return std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
}

// Replaces and frees the former spare. A reader that never loaded a block has no memory to give
// and must not displace the one kept.
void KeepReadBuffer(std::unique_ptr<uint8_t[]> memory, int32_t size)
{
    if (!memory)
        return;
    TSpareReadBuffer& spare = SpareReadBuffer();
    spare.memory = std::move(memory);
    spare.size = size;
}

} // namespace

// --- Writer ---------------------------------------------------------------------------

TCompressedFileWriter::TCompressedFileWriter(int32_t blockSize)
    : FBlockSize(std::max<int32_t>(blockSize, 1))
{
}

// Flushing comes first because it needs the stream. An attached stream must therefore outlive the
// writer while bytes are still buffered, and a caller who wants to know about a failure must flush
// before, as the result is lost here.
TCompressedFileWriter::~TCompressedFileWriter()
{
    flush();
    releaseStream();
}

// FDataStream may point into the owned file, so it is cleared before the file is closed and
// deleted. An attached stream is only forgotten; it belongs to the caller.
void TCompressedFileWriter::releaseStream()
{
    FDataStream = nullptr;
    FOwnedDataStream.reset();
}

// Bytes still buffered are dropped here, not written to the former stream, so flush before opening
// another file.
bool TCompressedFileWriter::openFile(const QString& fileName, bool erase)
{
    FLatestErrorMessage.clear();
    FWriteBufferUsage = 0;
    releaseStream();

    // Unbuffered, so that a failing write shows up at the flush that caused it.
    auto file = std::make_unique<QFile>(fileName);
    // Without erase the file must exist and keeps its contents. ReadWrite is needed for that,
    // because QFile truncates a file opened with WriteOnly alone. Writing then starts at offset 0
    // unless seekToEnd() is called.
    const QIODevice::OpenMode mode = erase
        ? QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered
        : QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered;
    if (!file->open(mode)) {
        FLatestErrorMessage = file->errorString();
        return false;
    }
    FDataStream = file.get();
    FOwnedDataStream = std::move(file);
    return true;
}

void TCompressedFileWriter::attachStream(QIODevice* stream)
{
    releaseStream();
    FDataStream = stream;
}

// Success means the bytes are buffered, not that they are in the file. Data may be longer than a
// block: with a block size of 100 and 30 bytes buffered, 200 bytes go in as 70, 100 and 30, which
// writes two blocks and leaves 30 waiting.
bool TCompressedFileWriter::write(const void* data, int32_t size)
{
    FLatestErrorMessage.clear();
    if (FDataStream == nullptr) {
        FLatestErrorMessage = TextOf(u"STRING_CONST.general.error.fileNotOpened");
        return false;
    }
    if (size <= 0)
        return true;
    // Not cleared: only the bytes written are ever packed, and clearing a
    // block of a megabyte costs more than a small step's whole work.
    if (!FWriteBufferMemory)
        FWriteBufferMemory = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FBlockSize));

    const auto* source = static_cast<const uint8_t*>(data);
    int32_t remaining = size;
    while (remaining > 0) {
        // Never 0, as the block size is at least 1 and a full buffer is flushed before the next
        // round; the loop always advances.
        const int32_t piece = std::min(remaining, FBlockSize - FWriteBufferUsage);
        std::memcpy(FWriteBufferMemory.get() + FWriteBufferUsage, source, static_cast<size_t>(piece));
        FWriteBufferUsage += piece;
        source += piece;
        remaining -= piece;
        if (FWriteBufferUsage == FBlockSize && !flush())
            return false;
    }
    return true;
}

// A short write counts as a failure. The stream must be set, which callers check.
bool TCompressedFileWriter::writeToStream(const void* data, int64_t size)
{
    if (FDataStream->write(static_cast<const char*>(data), size) == size)
        return true;
    FLatestErrorMessage = FDataStream->errorString();
    return false;
}

bool TCompressedFileWriter::flush()
{
    FLatestErrorMessage.clear();
    if (FWriteBufferUsage == 0)
        return true;
    if (FDataStream == nullptr) {
        FLatestErrorMessage = TextOf(u"STRING_CONST.general.error.fileNotOpened");
        return false;
    }

    const int32_t rawLength = FWriteBufferUsage;
    // Emptied before the write, so a block that fails is not written a second time by a later
    // flush or by the destructor.
    FWriteBufferUsage = 0;
    return writeBlock(FWriteBufferMemory.get(), rawLength);
}

// Ends on a block boundary, so the next write starts a new block. Bytes already buffered must go
// out first and in order, so that case takes the ordinary way, as does a missing stream, for which
// write() sets the error.
bool TCompressedFileWriter::writeAndFlush(const void* data, int32_t size)
{
    if (FWriteBufferUsage != 0 || FDataStream == nullptr || size <= 0)
        return write(data, size) && flush();
    // The blocks write and flush would make, without copying the bytes into
    // the block buffer first: whole blocks, then the rest.
    FLatestErrorMessage.clear();
    const auto* source = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const int32_t piece = std::min(size, FBlockSize);
        if (!writeBlock(source, piece))
            return false;
        source += piece;
        size -= piece;
    }
    return true;
}

// A packed length of 0 means the packer had no memory, and the block is stored raw instead of
// failing. As an example, 1000 equal bytes pack into 8 runs, seven of 127 and one of 111, which is
// 16 bytes: the header holds kind 1, 1000 and 16, and the block takes 25 bytes in the file.
bool TCompressedFileWriter::writeBlock(const uint8_t* raw, int32_t rawLength)
{
    std::unique_ptr<uint8_t[]> packed;
    const int32_t packedLength = RleCompress(raw, rawLength, packed);

    uint8_t header[9];
    header[0] = packedLength != 0 ? BlockKindPacked : BlockKindStored;
    PutInt32(header + 1, rawLength);
    if (packedLength != 0) {
        PutInt32(header + 5, packedLength);
        return writeToStream(header, 9) && writeToStream(packed.get(), packedLength);
    }
    return writeToStream(header, BlockHeaderSize) && writeToStream(raw, rawLength);
}

// Moves the stream only. Buffered bytes are not written first and would land at the new offset, so
// flush before calling this.
bool TCompressedFileWriter::seek(int64_t offset)
{
    FLatestErrorMessage.clear();
    if (FDataStream == nullptr) {
        FLatestErrorMessage = TextOf(u"STRING_CONST.general.error.fileNotOpened");
        return false;
    }
    if (!FDataStream->seek(offset)) {
        FLatestErrorMessage = FDataStream->errorString();
        return false;
    }
    return true;
}

bool TCompressedFileWriter::seekToEnd()
{
    // The pending block belongs at the current position and may lengthen the file, so it is
    // written before the size is taken.
    if (!flush())
        return false;
    if (FDataStream == nullptr) {
        FLatestErrorMessage = TextOf(u"STRING_CONST.general.error.fileNotOpened");
        return false;
    }
    return seek(FDataStream->size());
}

// Buffered bytes are not counted. Right after a flush this is the offset at which the next block
// will start.
int64_t TCompressedFileWriter::getPosition()
{
    return FDataStream != nullptr ? FDataStream->pos() : 0;
}

// --- Reader ---------------------------------------------------------------------------

TCompressedFileReader::TCompressedFileReader(int32_t blockSize)
    : FBlockSize(std::max<int32_t>(blockSize, 1))
{
}

// The buffer goes to the spare of the thread that destroys the reader.
TCompressedFileReader::~TCompressedFileReader()
{
    KeepReadBuffer(std::move(FReadBufferMemory), FBlockSize);
}

void TCompressedFileReader::releaseStream()
{
    FDataStream = nullptr;
    FOwnedDataStream.reset();
    // A block of another stream must not be handed out.
    FReadBufferUsage = 0;
    FReadBufferIndex = 0;
}

bool TCompressedFileReader::openFile(const QString& fileName)
{
    FLatestErrorMessage.clear();
    releaseStream();
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        FLatestErrorMessage = file->errorString();
        return false;
    }
    FDataStream = file.get();
    FOwnedDataStream = std::move(file);
    return true;
}

// The caller keeps ownership of the stream. Without seekToStart, reading begins at its current
// position, which must be the start of a block.
void TCompressedFileReader::attachStream(QIODevice* stream, bool seekToStart)
{
    releaseStream();
    FDataStream = stream;
    if (stream != nullptr && seekToStart)
        stream->seek(0);
}

// Always answers false, so that a caller can set the message and return in one statement.
bool TCompressedFileReader::fail(const char16_t* key)
{
    FLatestErrorMessage = TextOf(key);
    return false;
}

bool TCompressedFileReader::seek(int64_t offset)
{
    FLatestErrorMessage.clear();
    if (FDataStream == nullptr)
        return fail(u"STRING_CONST.general.error.fileNotOpened");
    if (!FDataStream->seek(offset)) {
        FLatestErrorMessage = FDataStream->errorString();
        return false;
    }
    return true;
}

// Counts unpacked bytes, so the blocks have to be read and unpacked to find the place; the bytes
// are thrown away. Skipping 150000 bytes takes reads of 65536, 65536 and 18928.
bool TCompressedFileReader::skip(int32_t numBytes)
{
    if (numBytes <= 0)
        return true;
    auto piece = std::make_unique<uint8_t[]>(static_cast<size_t>(std::min(numBytes, SkipPieceSize)));
    int32_t remaining = numBytes;
    while (remaining > 0) {
        const int32_t count = std::min(remaining, SkipPieceSize);
        if (!read(piece.get(), count))
            return fail(u"STRING_CONST.general.error.unexpectedEOF");
        remaining -= count;
    }
    return true;
}

// A device may deliver fewer bytes than asked for, so this goes on until all have arrived. The end
// of the stream and a read error both give false.
bool TCompressedFileReader::readFromStream(void* data, int64_t size)
{
    auto* target = static_cast<char*>(data);
    int64_t got = 0;
    while (got < size) {
        const int64_t count = FDataStream->read(target + got, size - got);
        if (count <= 0)
            return false;
        got += count;
    }
    return true;
}

bool TCompressedFileReader::loadNextBlock()
{
    uint8_t header[BlockHeaderSize];
    if (!readFromStream(header, BlockHeaderSize))
        return fail(u"STRING_CONST.general.error.unexpectedEOF");
    const int32_t rawLength = GetInt32(header + 1);
    // The raw length must fit the read buffer, so a reader needs a block size no smaller than the
    // blocks in the file.
    if (rawLength < 0 || rawLength > FBlockSize)
        return fail(u"STRING_CONST.general.error.compressionTypeMismatch");

    // Not cleared: only the bytes of the block read are handed out.
    if (!FReadBufferMemory)
        FReadBufferMemory = TakeReadBuffer(FBlockSize);
    // The old block counts as used up from here on. If loading fails halfway, no bytes of a
    // half-filled buffer can be handed out.
    FReadBufferUsage = 0;
    FReadBufferIndex = 0;

    if (header[0] == BlockKindPacked) {
        uint8_t lengthBytes[4];
        if (!readFromStream(lengthBytes, 4))
            return fail(u"STRING_CONST.general.error.unexpectedEOF");
        const int32_t packedLength = GetInt32(lengthBytes);
        // No token yields less than one raw byte per two packed bytes; a larger
        // length is damage and must not decide how much memory is taken.
        if (packedLength < 1 || packedLength > 2 * static_cast<int64_t>(rawLength))
            return fail(u"STRING_CONST.general.error.decompressionFailed");
        auto packed = std::make_unique<uint8_t[]>(static_cast<size_t>(packedLength));
        if (!readFromStream(packed.get(), packedLength))
            return fail(u"STRING_CONST.general.error.unexpectedEOF");
        // A block that unpacks to fewer bytes than it claims is damaged too.
        if (RleDecompress(packed.get(), packedLength, FReadBufferMemory.get(), rawLength) != rawLength)
            return fail(u"STRING_CONST.general.error.decompressionFailed");
    } else if (!readFromStream(FReadBufferMemory.get(), rawLength)) {
        return fail(u"STRING_CONST.general.error.unexpectedEOF");
    }

    // Set only once the whole block is in place, which makes its bytes available to read().
    FReadBufferUsage = rawLength;
    return true;
}

// Crosses block borders as needed: with blocks of 100 bytes, a read of 150 takes 100 from the
// first and 50 from the second, and the next read goes on at index 50. After a failure the target
// may already hold part of the data.
bool TCompressedFileReader::read(void* data, int32_t size)
{
    FLatestErrorMessage.clear();
    if (FDataStream == nullptr)
        return fail(u"STRING_CONST.general.error.fileNotOpened");

    auto* target = static_cast<uint8_t*>(data);
    int32_t remaining = std::max(size, 0);
    while (remaining > 0) {
        // An empty block leaves the count below at 0, and the next round simply loads another.
        if (FReadBufferIndex >= FReadBufferUsage && !loadNextBlock())
            return false;
        const int32_t count = std::min(remaining, FReadBufferUsage - FReadBufferIndex);
        std::memcpy(target, FReadBufferMemory.get() + FReadBufferIndex, static_cast<size_t>(count));
        FReadBufferIndex += count;
        target += count;
        remaining -= count;
    }
    return true;
}
