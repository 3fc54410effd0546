/*
 * Reads chunk files through one shared file position: the file reader fetches names, lengths and
 * raw bytes, and a chunk reader takes a header from it and passes payload reads on. A chunk reader
 * holds only a pointer to the file reader, so any read or seek there moves both, and the file
 * reader must stay alive while the chunk reader is used. After initialize, store can copy the rest
 * of a chunk into another file in blocks, committing it only when all of it was written.
 */
#include "projectio/chunk_file_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/buffered_file.h"
#include "core/safe_file_writer.h"

// --- TChunkFileReader ----------------------------------------------------------

TChunkFileReader::TChunkFileReader() = default;

TChunkFileReader::~TChunkFileReader()
{
    closeFile();
}

TChunkFileError TChunkFileReader::openFile(const QString& name)
{
    closeFile();
    auto file = std::make_unique<TFile>();
    file->assignName(name);
    // size() also fails for files of 2 GiB and more, which no chunk file is.
    if (file->hasError() || file->size() < 0 || file->hasError())
        return {ECF_COULD_NOT_OPEN_FILE, name};
    // Set only after the checks passed, so a failed open leaves the reader without a file.
    fileStream = std::move(file);
    fileName = name;
    return {};
}

TChunkFileError TChunkFileReader::closeFile()
{
    if (fileStream) {
        fileStream->close();
        fileStream.reset();
    }
    fileName.clear();
    return {};
}

TChunkFileError TChunkFileReader::readAvailable(uint8_t* bytes, int32_t maxLength, int32_t& bytesRead)
{
    bytesRead = 0;
    if (!fileStream)
        return {ECF_FILE_NOT_OPENED, QString()};
    if (maxLength <= 0)
        return {};
    fileStream->read(bytes, maxLength, bytesRead);
    if (fileStream->hasError())
        return {ECF_COULD_NOT_READ_FILE, fileName};
    return {};
}

TChunkFileError TChunkFileReader::getData(uint8_t* bytes, int32_t maxLength)
{
    int32_t bytesRead = 0;
    // The count is dropped, so a caller of getData cannot tell a short read from a full one and
    // has to check getBytesLeft beforehand, as store does.
    return readAvailable(bytes, maxLength, bytesRead);
}

TChunkFileError TChunkFileReader::getChunkName(QByteArray& name)
{
    char bytes[4] = {0, 0, 0, 0};
    int32_t bytesRead = 0;
    const TChunkFileError error = readAvailable(reinterpret_cast<uint8_t*>(bytes), 4, bytesRead);
    name = QByteArray(bytes, bytesRead);
    return error;
}

TChunkFileError TChunkFileReader::peekChunkName(QByteArray& name)
{
    TChunkFileError error = getChunkName(name);
    // Steps back by the number of bytes actually read, so a peek near the end also returns to
    // where it began: with 3 bytes left it goes back 3.
    if (!error.failed())
        error = setCurrentPosition(getCurrentPosition() - name.size());
    return error;
}

TChunkFileError TChunkFileReader::getChunkLength(int32_t& length)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    int32_t bytesRead = 0;
    const TChunkFileError error = readAvailable(bytes, 4, bytesRead);
    // Lowest byte first: 20, 1, 0, 0 gives 20 + 256 = 276. The parts are unsigned so that a top
    // byte of 128 or more can be shifted by 24 without signed overflow.
    const uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16
                           | uint32_t{bytes[3]} << 24;
    // A value with the top bit set becomes negative here, and initialize then refuses it as below
    // 8.
    length = bytesRead == 4 ? static_cast<int32_t>(value) : 0;
    return error;
}

int64_t TChunkFileReader::getCurrentPosition()
{
    if (!fileStream)
        return -1;
    return fileStream->getPosition();
}

TChunkFileError TChunkFileReader::setCurrentPosition(int64_t position)
{
    if (!fileStream)
        return {ECF_FILE_NOT_OPENED, QString()};
    if (position < 0 || position > std::numeric_limits<int32_t>::max())
        return {ECF_FAILED, QString()};
    fileStream->seek(static_cast<int32_t>(position));
    const bool failed = fileStream->hasError();
    // Reading the position back catches a seek that ended elsewhere without reporting an error.
    if (failed || fileStream->getPosition() != position)
        return {ECF_FAILED, QString()};
    return {};
}

int64_t TChunkFileReader::getFileSize()
{
    if (!fileStream)
        return 0;
    return std::max(fileStream->size(), 0);
}

int64_t TChunkFileReader::getBytesLeft()
{
    if (!fileStream)
        return 0;
    // A position beyond the end gives 0, not a negative count.
    return std::max<int64_t>(getFileSize() - getCurrentPosition(), 0);
}

// --- TChunkReader --------------------------------------------------------------

TChunkFileError TChunkReader::initialize(TChunkFileReader& reader)
{
    // Set before any check, so these members describe this attempt even when the header turns out
    // bad; read the payload only after a success.
    chunkFileReader = &reader;
    filePosition = static_cast<int32_t>(reader.getCurrentPosition());
    length = 0;
    TChunkFileError error = reader.getChunkName(chunkName);
    if (error.failed())
        return error;
    error = reader.getChunkLength(length);
    if (error.failed())
        return error;
    // The header has been consumed by now, so only length - 8 bytes must remain: a length of 108
    // needs 100. Testing for less than 8 first also keeps the subtraction from overflowing on a
    // very negative length.
    if (length < 8 || length - 8 > reader.getBytesLeft())
        return {ECF_COULD_NOT_READ_FILE, reader.getFileName()};
    return {};
}

TChunkFileError TChunkReader::getData(uint8_t* bytes, int32_t maxLength)
{
    if (chunkFileReader == nullptr)
        return {ECF_FILE_NOT_OPENED, QString()};
    return chunkFileReader->getData(bytes, maxLength);
}

// --- TFileBasedChunkReader -----------------------------------------------------

TChunkFileError TFileBasedChunkReader::store(const QString& fileName)
{
    if (chunkFileReader == nullptr)
        return {ECF_FILE_NOT_OPENED, QString()};
    TSafeFileWriter output(fileName);
    if (!output.open())
        return {ECF_COULD_NOT_OPEN_FILE, fileName};

    // A payload header block the caller has read already is not copied.
    int64_t remaining = int64_t{length} + filePosition - chunkFileReader->getCurrentPosition();
    // Never more than the file holds: a short read would copy stale bytes.
    if (remaining > chunkFileReader->getBytesLeft()) {
        output.cancel();
        return {ECF_COULD_NOT_READ_FILE, chunkFileReader->getFileName()};
    }
    constexpr int32_t BlockSize = 128000;
    // A small payload gets a block of just its size. With nothing left to copy the block is empty,
    // the loop is skipped and the output goes straight to commit.
    std::vector<uint8_t> block(static_cast<size_t>(std::clamp<int64_t>(remaining, 0, BlockSize)));
    while (remaining > 0) {
        // A payload of 300000 bytes is copied as 128000, 128000 and 44000.
        const auto piece = static_cast<int32_t>(std::min<int64_t>(remaining, BlockSize));
        const TChunkFileError error = chunkFileReader->getData(block.data(), piece);
        if (error.failed()) {
            output.cancel();
            return error;
        }
        if (!output.write(reinterpret_cast<const char*>(block.data()), piece)) {
            output.cancel();
            return {ECF_COULD_NOT_WRITE_FILE, fileName};
        }
        remaining -= piece;
    }
    if (!output.commit().isEmpty())
        return {ECF_COULD_NOT_WRITE_FILE, fileName};
    return {};
}
