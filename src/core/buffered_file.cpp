/*
 * Reads a file through a block buffer of its own, while writes go straight to the unbuffered
 * handle. While a block is loaded, the read position is the block's file position plus the index
 * in it, and the handle already stands behind the block. Positions and sizes are 32-bit, with -1
 * for "unknown" or "failed". Failures are recorded, not thrown, and the caller collects them with
 * hasError. A name has to be assigned first; that also opens the file for reading, and rewrite
 * opens it anew for writing.
 */
#include "core/buffered_file.h"

#include <QIODevice>

#include "platform/regular_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Error codes of our own for failures that the file layer does not name.
constexpr int32_t ErrorNotOpen = 103;
// Beyond 2147483647, the largest int32_t; jump also records it for a target before the start of
// the file.
constexpr int32_t ErrorTooLarge = 1001;

} // namespace

// Only bytes read from the file are ever used, so the buffer need not be cleared.
TFile::TFile() : readBuffer(std::make_unique_for_overwrite<uint8_t[]>(ReadBufferSize)) {}

TFile::~TFile()
{
    close();
}

void TFile::emptyBuffer()
{
    // The two -1 values add up to -2, so the first test in seek cannot match a position of zero or
    // more while no block is loaded.
    indexInReadBuffer = -1;
    readBufferContentSize = 0;
    readBufferFilePosition = -1;
}

void TFile::assignName(const QString& name)
{
    clearError();
    // QFile takes a new name only while it is closed.
    close();
    FFileName = name;
    fileHandle.setFileName(name);
    // For a file that does not exist yet this records an open error, which rewrite clears again
    // before it creates the file.
    reset();
}

void TFile::reset()
{
    clearError();
    fileHandle.close();
    // Only a regular file: a pipe or a device would keep every read waiting.
    if (!OpenRegularFileForReading(fileHandle, QIODevice::ReadOnly | QIODevice::Unbuffered).isOpen())
        recordError(QFileDevice::OpenError);
    emptyBuffer();
    endOfFileReached = false;
    fileSize = -1;
}

void TFile::rewrite()
{
    clearError();
    fileHandle.close();
    // Opened for reading through its handle, the file is bound by name again.
    fileHandle.setFileName(FFileName);
    if (!fileHandle.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        recordError(fileHandle.error());
    emptyBuffer();
    endOfFileReached = false;
    // The file is empty now; a size cached from before must not survive.
    fileSize = -1;
}

// Copies piece by piece and refills the buffer when it is used up. Bytes copied before an error or
// the end stay counted in bytesActuallyRead. The end is noticed only by asking beyond it: reading
// 10 bytes of a 10-byte file leaves the flag unset, and the next read returns 0 bytes and sets it.
void TFile::read(void* p, int32_t numberOfBytesToRead, int32_t& bytesActuallyRead)
{
    clearError();
    bytesActuallyRead = 0;
    if (numberOfBytesToRead <= 0 || endOfFileReached)
        return;
    if (!fileHandle.isOpen()) {
        recordError(ErrorNotOpen);
        return;
    }
    auto* destination = static_cast<uint8_t*>(p);
    while (bytesActuallyRead < numberOfBytesToRead) {
        const int32_t fileLength = size();
        if (fileLength < 0)
            return; // error recorded by size()
        // Tested before a used-up block is dropped, so at the end of the file the block stays
        // loaded and seek can still step back inside it.
        if (hasBufferedBlock()
            && int64_t{readBufferFilePosition} + indexInReadBuffer >= fileLength) {
            endOfFileReached = true;
            return;
        }
        if (indexInReadBuffer >= readBufferContentSize)
            emptyBuffer();
        if (!hasBufferedBlock()) {
            // Taken before the read, which moves the handle on to the end of the block.
            const qint64 position = fileHandle.pos();
            const qint64 count = fileHandle.read(reinterpret_cast<char*>(readBuffer.get()), ReadBufferSize);
            if (count < 0) {
                recordError(fileHandle.error());
                return;
            }
            if (count == 0) {
                // Nothing at this position (the file is shorter than it was).
                endOfFileReached = true;
                return;
            }
            readBufferFilePosition = static_cast<int32_t>(position);
            readBufferContentSize = static_cast<int32_t>(count);
            indexInReadBuffer = 0;
        }
        // Limited by what the caller still wants and by what the block still holds: with 300 bytes
        // wanted and 120 left in the block, 120 are copied and the loop refills.
        const int32_t piece = std::min(numberOfBytesToRead - bytesActuallyRead,
                                       readBufferContentSize - indexInReadBuffer);
        std::memcpy(destination + bytesActuallyRead, readBuffer.get() + indexInReadBuffer,
                    static_cast<size_t>(piece));
        indexInReadBuffer += piece;
        bytesActuallyRead += piece;
    }
}

void TFile::write(const void* p, int32_t l, int32_t& ret)
{
    ret = 0;
    // The write may make the file longer, so size() has to ask the handle again.
    fileSize = -1;
    if (l <= 0)
        return;
    if (!fileHandle.isOpen() || !fileHandle.isWritable()) {
        recordError(ErrorNotOpen);
        return;
    }
    // pos() is 64-bit, so the sum cannot overflow before it is compared.
    if (fileHandle.pos() + l > std::numeric_limits<int32_t>::max()) {
        recordError(ErrorTooLarge);
        return;
    }
    const qint64 written = fileHandle.write(static_cast<const char*>(p), l);
    if (written < 0) {
        recordError(fileHandle.error());
        return;
    }
    ret = static_cast<int32_t>(written);
    if (written != l)
        recordError(fileHandle.error());
}

// Copies the whole stream from its start, wherever it stood, in blocks of at most ReadBufferSize.
// An empty stream succeeds without writing. On failure the blocks already written stay in the
// file; if the stream itself fails, false is the only sign, as no error code is recorded.
bool TFile::write(QIODevice& memoryStream)
{
    std::vector<char> block(ReadBufferSize);
    if (!memoryStream.seek(0))
        return false;
    const qint64 total = memoryStream.size();
    qint64 written = 0;
    while (written < total) {
        const int32_t piece = static_cast<int32_t>(std::min<qint64>(total - written, ReadBufferSize));
        if (memoryStream.read(block.data(), piece) != piece)
            return false;
        int32_t ret = 0;
        write(block.data(), piece, ret);
        written += ret;
        if (ret != piece)
            return false;
    }
    return true;
}

void TFile::seek(int32_t pos)
{
    if (int64_t{readBufferFilePosition} + indexInReadBuffer == pos)
        return;
    // A target inside the loaded block only moves the index: with 500 bytes loaded from position
    // 1000, seek(1200) sets it to 200 and leaves the handle alone.
    if (readBufferContentSize > 0 && readBufferFilePosition <= pos
        && int64_t{pos} < int64_t{readBufferFilePosition} + readBufferContentSize) {
        indexInReadBuffer = pos - readBufferFilePosition;
        endOfFileReached = false;
        return;
    }
    if (!fileHandle.isOpen())
        recordError(ErrorNotOpen);
    else if (pos < 0 || !fileHandle.seek(pos))
        recordError(fileHandle.error());
    // The block has to go first, so that getPosition below asks the handle and not the old block.
    emptyBuffer();
    endOfFileReached = false;
    const int32_t position = getPosition();
    const int32_t length = size();
    if (position >= 0 && length >= 0 && position >= length)
        endOfFileReached = true;
}

int32_t TFile::getPosition()
{
    // The handle's own position would be too far on: with 500 bytes loaded from 0 and 10 of them
    // used, the answer is 10 while the handle stands at 500.
    if (hasBufferedBlock())
        return readBufferFilePosition + indexInReadBuffer;
    if (!fileHandle.isOpen()) {
        recordError(ErrorNotOpen);
        return -1;
    }
    const qint64 position = fileHandle.pos();
    if (position > std::numeric_limits<int32_t>::max()) {
        recordError(ErrorTooLarge);
        return -1;
    }
    return static_cast<int32_t>(position);
}

void TFile::jump(int32_t offset)
{
    const int32_t position = getPosition();
    if (position < 0)
        return;
    // Added in 64 bits, so a large offset cannot wrap round. A target out of range is recorded and
    // the position stays.
    const int64_t target = int64_t{position} + offset;
    if (target < 0 || target > std::numeric_limits<int32_t>::max()) {
        recordError(ErrorTooLarge);
        return;
    }
    seek(static_cast<int32_t>(target));
}

int32_t TFile::size()
{
    // The length is kept after the first query, as read asks for it on every pass of its loop. A
    // failure is not kept, so the next call tries again.
    if (fileSize == -1) {
        if (!fileHandle.isOpen()) {
            recordError(ErrorNotOpen);
            return -1;
        }
        const qint64 length = fileHandle.size();
        if (length > std::numeric_limits<int32_t>::max()) {
            recordError(ErrorTooLarge);
            return -1;
        }
        fileSize = static_cast<int32_t>(length);
    }
    return fileSize;
}

bool TFile::hasError()
{
    // Asking clears the code: a second call returns false until something fails again.
    const bool result = FErrorCode != 0;
    FErrorCode = 0;
    return result;
}

void TFile::close()
{
    fileHandle.close();
    // A block left loaded would still answer getPosition for the closed file.
    emptyBuffer();
}

void TFile::erase()
{
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
}
