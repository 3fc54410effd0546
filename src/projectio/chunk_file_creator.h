#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "projectio/chunk_file_error.h"

class TFile;

// A chunk file is a plain sequence of chunks: a 4-character name, a signed
// 32-bit little-endian length that counts the 8 header bytes too, then the
// payload. No file header, padding or checksum.

// Source of one chunk's payload while it is written: first the optional
// header block, then whatever a subclass serves after it.
class TChunkCreator
{
public:
    TChunkCreator() = default;
    virtual ~TChunkCreator() = default;

    TChunkCreator(const TChunkCreator&) = delete;
    TChunkCreator& operator=(const TChunkCreator&) = delete;

    // Not copied, not owned; restarts the block. Null with size 0 removes it.
    void setHeaderDataPointer(const void* dataPointer, int32_t size);

    // Copies at most maxLength bytes into bytes; numBytes 0 ends the payload.
    // A call that serves header bytes serves no data bytes.
    virtual TChunkFileError getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes);

    // Filled in by the writer: where the chunk went and how long it became.
    void setPosition(int32_t position) { filePosition = position; }
    int32_t getPosition() const { return filePosition; }
    void setLength(int32_t value) { length = value; }
    int32_t getLength() const { return length; }

protected:
    const uint8_t* headerDataPointer = nullptr;
    int32_t headerDataSize = 0;
    int32_t headerPosition = 0;
    int32_t filePosition = -1;
    int32_t length = 0;
};

// Serves a memory block it does not own.
class TMemoryBasedChunkCreator : public TChunkCreator
{
public:
    // Restarts the block from its first byte. The header block keeps its own
    // progress: reusing the creator with a header needs setHeaderDataPointer.
    void setDataPointer(const void* dataPointer, int32_t size);

    TChunkFileError getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes) override;

private:
    const uint8_t* dataPointer = nullptr;
    int32_t dataSize = 0;
    int32_t position = 0;
};

// Serves the whole content of a file, opened only when its first byte is
// needed.
class TFileBasedChunkCreator : public TChunkCreator
{
public:
    TFileBasedChunkCreator();
    ~TFileBasedChunkCreator() override;

    // Closes a file opened earlier and remembers the new name.
    void setFile(const QString& fileName);

    TChunkFileError getData(uint8_t* bytes, int32_t maxLength, int32_t& numBytes) override;

private:
    QString filename;
    std::unique_ptr<TFile> fileStream;
};

// The chunk file writer. The file is written beside the target under a
// temporary name and renamed over it by closeFile, so an existing file stays
// whole until the new one is complete.
class TChunkFileCreator
{
public:
    static constexpr int32_t BufferSize = 128000;

    TChunkFileCreator();
    ~TChunkFileCreator();

    TChunkFileCreator(const TChunkFileCreator&) = delete;
    TChunkFileCreator& operator=(const TChunkFileCreator&) = delete;

    TChunkFileError openFile(const QString& fileName);
    // Appends one chunk at the current position; the length is patched in
    // after the payload, so payload sizes need not be known in advance.
    TChunkFileError writeChunk(const QByteArray& name, TChunkCreator& chunkCreator);
    // Renames the finished file over the target. After a failed write the
    // temporary file is dropped and the old target stays as it was. Fails
    // only when the rename fails.
    TChunkFileError closeFile();

    // -1 when no file is open.
    int64_t getCurrentPosition();
    TChunkFileError setCurrentPosition(int64_t position);

private:
    TChunkFileError writeBytes(const void* bytes, int32_t count);
    TChunkFileError writeFailed();

    std::unique_ptr<uint8_t[]> buffer;
    std::unique_ptr<TFile> fileStream;
    QString fileName;
    QString temporaryFileName;
    bool writeHasFailed = false;
};
