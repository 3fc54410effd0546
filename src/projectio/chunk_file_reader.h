#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "projectio/chunk_file_error.h"

class TFile;

// Reads a chunk file (format in chunk_file_creator.h). Reading at or past the
// end of the file is no error and leaves the destination as it was, so
// callers bound their loops by getFileSize.
class TChunkFileReader
{
public:
    TChunkFileReader();
    virtual ~TChunkFileReader();

    TChunkFileReader(const TChunkFileReader&) = delete;
    TChunkFileReader& operator=(const TChunkFileReader&) = delete;

    TChunkFileError openFile(const QString& fileName);
    TChunkFileError closeFile();

    // Fewer than 4 bytes left: the name holds only the bytes that were there
    // (empty at the end of the file), so it matches no chunk name.
    TChunkFileError getChunkName(QByteArray& name);
    // As getChunkName, then back by 4 bytes when no error occurred.
    TChunkFileError peekChunkName(QByteArray& name);
    // Fewer than 4 bytes left: 0, which no chunk written by us has.
    TChunkFileError getChunkLength(int32_t& length);

    virtual TChunkFileError getData(uint8_t* bytes, int32_t maxLength);

    // -1 without a file.
    int64_t getCurrentPosition();
    TChunkFileError setCurrentPosition(int64_t position);
    // 0 without a file.
    int64_t getFileSize();
    // Bytes between the position and the end of the file; 0 without a file.
    int64_t getBytesLeft();
    const QString& getFileName() const { return fileName; }

protected:
    // Reads what is there of maxLength bytes and tells how many that was.
    TChunkFileError readAvailable(uint8_t* bytes, int32_t maxLength, int32_t& bytesRead);

private:
    std::unique_ptr<TFile> fileStream;
    QString fileName;
};

// A view of one chunk inside an open reader; reusable, each initialize reads
// the next chunk header.
class TChunkReader
{
public:
    TChunkReader() = default;
    virtual ~TChunkReader() = default;

    TChunkReader(const TChunkReader&) = delete;
    TChunkReader& operator=(const TChunkReader&) = delete;

    // Reads the header at the reader's position and leaves it at the first
    // payload byte. A length that cannot be a chunk of this file (below the
    // 8 header bytes, or past the end of the file) is a read error, so that
    // a damaged file can neither stall nor overrun a loop over its chunks.
    virtual TChunkFileError initialize(TChunkFileReader& reader);
    virtual TChunkFileError getData(uint8_t* bytes, int32_t maxLength);

    const QByteArray& getName() const { return chunkName; }
    int32_t getLength() const { return length; }
    int32_t getPosition() const { return filePosition; }

protected:
    int32_t filePosition = -1;
    int32_t length = 0;
    QByteArray chunkName;
    TChunkFileReader* chunkFileReader = nullptr;
};

class TFileBasedChunkReader : public TChunkReader
{
public:
    // Copies the payload bytes of the current chunk not read yet into the
    // file, which replaces an existing one only once it is complete. The
    // reader is then at the end of the chunk.
    TChunkFileError store(const QString& fileName);
};
