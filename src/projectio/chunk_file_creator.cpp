/*
 * Writes chunk files by pulling each payload from a creator object in blocks until it reports zero
 * bytes. The creators serve an optional header block first, then memory or file content, and keep
 * their read positions between calls. The writer puts a zero length before the payload, measures
 * the chunk by file position and goes back to fill the length in. A failure while a chunk is being
 * written sets a flag that lasts until closeFile, which then drops the temporary file instead of
 * renaming it. Calls run openFile, writeChunk for each chunk, then closeFile.
 */
#include "projectio/chunk_file_creator.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/buffered_file.h"
#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"

// --- TChunkCreator -----------------------------------------------------------

void TChunkCreator::setHeaderDataPointer(const void* dataPointer, int32_t size)
{
    headerDataPointer = static_cast<const uint8_t*>(dataPointer);
    headerDataSize = dataPointer != nullptr ? std::max(size, 0) : 0;
    headerPosition = 0;
}

TChunkFileError TChunkCreator::getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes)
{
    // The clamp gives 0 once the block is used up and also for a negative maxLength. With a
    // 10-byte header and maxLength 4, successive calls serve 4, 4, 2 and then 0 bytes.
    numBytes = std::clamp(headerDataSize - headerPosition, 0, std::max(maxLength, 0));
    if (numBytes > 0) {
        std::memcpy(bytes, headerDataPointer + headerPosition, static_cast<size_t>(numBytes));
        headerPosition += numBytes;
    }
    return {};
}

// --- TMemoryBasedChunkCreator --------------------------------------------------

void TMemoryBasedChunkCreator::setDataPointer(const void* data, int32_t size)
{
    dataPointer = static_cast<const uint8_t*>(data);
    dataSize = data != nullptr ? std::max(size, 0) : 0;
    position = 0;
}

TChunkFileError TMemoryBasedChunkCreator::getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes)
{
    TChunkFileError error = TChunkCreator::getData(bytes, maxLength, numBytes);
    // Zero from the base class means that the header block is used up, not that the payload has
    // ended.
    if (error.failed() || numBytes > 0)
        return error;
    numBytes = std::clamp(dataSize - position, 0, std::max(maxLength, 0));
    if (numBytes > 0) {
        std::memcpy(bytes, dataPointer + position, static_cast<size_t>(numBytes));
        position += numBytes;
    }
    return {};
}

// --- TFileBasedChunkCreator ----------------------------------------------------

TFileBasedChunkCreator::TFileBasedChunkCreator() = default;
TFileBasedChunkCreator::~TFileBasedChunkCreator() = default;

void TFileBasedChunkCreator::setFile(const QString& fileName)
{
    // Dropping the stream makes the next getData past the header open the new name and start at
    // its first byte.
    fileStream.reset();
    filename = fileName;
}

TChunkFileError TFileBasedChunkCreator::getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes)
{
    TChunkFileError error = TChunkCreator::getData(bytes, maxLength, numBytes);
    if (error.failed() || numBytes > 0)
        return error;
    if (!fileStream) {
        // TFile opens for reading on assignName; a missing file leaves an error.
        auto file = std::make_unique<TFile>();
        file->assignName(filename);
        if (file->hasError())
            return {ECF_COULD_NOT_OPEN_FILE, filename};
        // Kept only after a successful open, so a failed one is tried again on the next call. The
        // stream's own position marks how far the file has been served.
        fileStream = std::move(file);
    }
    if (maxLength <= 0)
        return {};
    fileStream->read(bytes, maxLength, numBytes);
    if (fileStream->hasError()) {
        numBytes = 0;
        return {ECF_COULD_NOT_READ_FILE, filename};
    }
    return {};
}

// --- TChunkFileCreator ---------------------------------------------------------

TChunkFileCreator::TChunkFileCreator() : buffer(std::make_unique<uint8_t[]>(BufferSize)) {}

TChunkFileCreator::~TChunkFileCreator()
{
    // The result is discarded here, so a caller that needs to know whether the rename worked must
    // call closeFile itself.
    closeFile();
}

TChunkFileError TChunkFileCreator::openFile(const QString& name)
{
    closeFile();
    const QString temporary = TemporaryFileNameBeside(name);
    auto file = std::make_unique<TFile>();
    file->assignName(temporary); // opens for reading, which may fail: rewrite clears that
    file->rewrite();
    if (file->hasError()) {
        file->close();
        QFile::remove(temporary);
        ForgetTemporaryFile(temporary);
        return {ECF_COULD_NOT_OPEN_FILE, name};
    }
    // Set only once the temporary file is open, so a failed open leaves the writer without a file.
    fileStream = std::move(file);
    fileName = name;
    temporaryFileName = temporary;
    writeHasFailed = false;
    return {};
}

TChunkFileError TChunkFileCreator::closeFile()
{
    if (!fileStream)
        return {};
    // Closed before the removal or rename below, since some platforms refuse both on an open file.
    fileStream->close();
    fileStream.reset();
    // Copied before the member is cleared, because the rename and its error still need the name.
    const QString target = fileName;
    fileName.clear();
    if (writeHasFailed) {
        // The caller has the write error; the old target stays whole.
        QFile::remove(temporaryFileName);
        ForgetTemporaryFile(temporaryFileName);
        return {};
    }
    if (!ReplaceFileWithTemporary(temporaryFileName, target).isEmpty())
        return {ECF_COULD_NOT_WRITE_FILE, target};
    return {};
}

int64_t TChunkFileCreator::getCurrentPosition()
{
    if (!fileStream)
        return -1;
    return fileStream->getPosition();
}

TChunkFileError TChunkFileCreator::setCurrentPosition(int64_t position)
{
    if (!fileStream)
        return {ECF_FILE_NOT_OPENED, QString()};
    // seek takes 32 bits, so a larger position is refused before the cast could change it.
    if (position < 0 || position > std::numeric_limits<int32_t>::max())
        return {ECF_FAILED, QString()};
    fileStream->seek(static_cast<int32_t>(position));
    const bool failed = fileStream->hasError();
    if (failed || fileStream->getPosition() != position)
        return {ECF_FAILED, QString()};
    return {};
}

TChunkFileError TChunkFileCreator::writeFailed()
{
    writeHasFailed = true;
    return {ECF_COULD_NOT_WRITE_FILE, fileName};
}

TChunkFileError TChunkFileCreator::writeBytes(const void* bytes, int32_t count)
{
    int32_t written = 0;
    fileStream->write(bytes, count, written);
    // A short write counts as a failure even when the stream reports no error.
    if (fileStream->hasError() || written != count)
        return writeFailed();
    return {};
}

TChunkFileError TChunkFileCreator::writeChunk(const QByteArray& name, TChunkCreator& chunkCreator)
{
    if (!fileStream)
        return {ECF_FILE_NOT_OPENED, QString()};
    if (name.size() != 4)
        return {ECF_WRONG_CHUNK_NAME, QString::fromLatin1(name)};

    const int64_t start = getCurrentPosition();
    if (start < 0) {
        writeHasFailed = true;
        return {ECF_FAILED, QString()};
    }
    chunkCreator.setPosition(static_cast<int32_t>(start));

    const uint8_t placeholder[4] = {0, 0, 0, 0};
    TChunkFileError error = writeBytes(name.constData(), 4);
    if (!error.failed())
        error = writeBytes(placeholder, 4);
    while (!error.failed()) {
        int32_t numBytes = 0;
        error = chunkCreator.getData(buffer.get(), BufferSize, numBytes);
        if (error.failed() || numBytes <= 0)
            break;
        error = writeBytes(buffer.get(), std::min(numBytes, BufferSize));
    }
    if (error.failed()) {
        // The chunk is incomplete: the whole file counts as failed.
        writeHasFailed = true;
        return error;
    }

    const int64_t end = getCurrentPosition();
    // The name and length take 8 bytes, so even an empty payload ends at start + 8.
    if (end < start + 8) {
        writeHasFailed = true;
        return {ECF_FAILED, QString()};
    }
    // TFile keeps files below 2 GiB, so the length fits.
    const auto chunkLength = static_cast<uint32_t>(end - start);
    chunkCreator.setLength(static_cast<int32_t>(chunkLength));
    // Lowest byte first, whatever the machine's byte order. A payload of 300 bytes gives a
    // chunkLength of 308, stored as 52, 1, 0, 0.
    const uint8_t lengthBytes[4] = {static_cast<uint8_t>(chunkLength), static_cast<uint8_t>(chunkLength >> 8),
                                    static_cast<uint8_t>(chunkLength >> 16), static_cast<uint8_t>(chunkLength >> 24)};
    // The length field follows the 4-byte name. Going back to end afterwards lets the next chunk
    // be appended instead of overwriting this payload.
    error = setCurrentPosition(start + 4);
    if (!error.failed())
        error = writeBytes(lengthBytes, 4);
    if (!error.failed())
        error = setCurrentPosition(end);
    // setCurrentPosition does not set the flag itself, so a failed jump is recorded here;
    // otherwise closeFile would put a file with a bad length in the target's place.
    if (error.failed())
        writeHasFailed = true;
    return error;
}
