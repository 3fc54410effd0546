#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

// Sequential writer and reader of the undo data files. The byte stream is cut
// into blocks of at most the block size; each block is stored as
//   kind (1 byte: 1 = run-length packed, anything else = stored as is),
//   raw length R (int32 LE), and for kind 1 the packed length P (int32 LE)
//   followed by P packed bytes, otherwise the R raw bytes.
// There is no file header; the data of several steps may follow each other,
// each starting at a block boundary.

// Raw block sizes; writer and reader of one kind of data use the same one.
inline constexpr int32_t PixelUndoBlockSize = 1000000;
inline constexpr int32_t FrameDeleteUndoBlockSize = 2000000;
inline constexpr int32_t TileMapUndoBlockSize = 128000;

class TFileWriter
{
public:
    virtual ~TFileWriter() = default;

    virtual bool openFile(const QString& fileName, bool erase) = 0;
    virtual bool write(const void* data, int32_t size) = 0;
    virtual bool flush() = 0;
    // Writes the bytes and flushes: the same file as `write` then `flush`.
    virtual bool writeAndFlush(const void* data, int32_t size) { return write(data, size) && flush(); }
    virtual bool seek(int64_t offset) = 0;
    virtual bool seekToEnd() = 0;
    virtual int64_t getPosition() = 0;
    virtual QString getLatestErrorMessage() = 0;
};

class TFileReader
{
public:
    virtual ~TFileReader() = default;

    virtual bool openFile(const QString& fileName) = 0;
    virtual bool seek(int64_t offset) = 0;
    virtual bool skip(int32_t numBytes) = 0;
    virtual bool read(void* data, int32_t size) = 0;
    virtual QString getLatestErrorMessage() = 0;
};

class TCompressedFileWriter : public TFileWriter
{
public:
    explicit TCompressedFileWriter(int32_t blockSize);
    // Flushes the last partial block (its result is lost), then closes an
    // owned file.
    ~TCompressedFileWriter() override;

    TCompressedFileWriter(const TCompressedFileWriter&) = delete;
    TCompressedFileWriter& operator=(const TCompressedFileWriter&) = delete;

    // Drops waiting bytes unwritten and closes a file opened before. With
    // `erase` the file is created empty, otherwise an existing file is
    // opened for writing at its start.
    bool openFile(const QString& fileName, bool erase) override;
    // Writes to the caller's open device from its current position; the
    // writer never closes or frees it.
    void attachStream(QIODevice* stream);

    bool write(const void* data, int32_t size) override;
    bool flush() override;
    // With no bytes waiting, packs straight from the caller's bytes without
    // calling `write`: a writer made to fail its writes must fail this too.
    bool writeAndFlush(const void* data, int32_t size) override;
    // Callers seek only while no bytes are waiting.
    bool seek(int64_t offset) override;
    bool seekToEnd() override;
    // Waiting bytes are not counted: ask right after flush or seekToEnd.
    int64_t getPosition() override;
    QString getLatestErrorMessage() override { return FLatestErrorMessage; }

private:
    void releaseStream();
    bool writeToStream(const void* data, int64_t size);
    // Packs one block of raw bytes and writes it with its header.
    bool writeBlock(const uint8_t* raw, int32_t rawLength);

    QIODevice* FDataStream = nullptr;
    // Set when the writer opened the file itself and so closes it.
    std::unique_ptr<QIODevice> FOwnedDataStream;
    std::unique_ptr<uint8_t[]> FWriteBufferMemory;
    int32_t FWriteBufferUsage = 0;
    int32_t FBlockSize;
    QString FLatestErrorMessage;
};

class TCompressedFileReader : public TFileReader
{
public:
    explicit TCompressedFileReader(int32_t blockSize);
    ~TCompressedFileReader() override;

    TCompressedFileReader(const TCompressedFileReader&) = delete;
    TCompressedFileReader& operator=(const TCompressedFileReader&) = delete;

    bool openFile(const QString& fileName) override;
    // Reads the caller's open device, from its start when asked; never
    // closed or freed by the reader.
    void attachStream(QIODevice* stream, bool seekToStart);

    // A block already loaded stays: position the reader before the first read.
    bool seek(int64_t offset) override;
    bool skip(int32_t numBytes) override;
    // On failure the bytes delivered so far stay in `data` and the position
    // inside the stream is undefined.
    bool read(void* data, int32_t size) override;
    QString getLatestErrorMessage() override { return FLatestErrorMessage; }

private:
    void releaseStream();
    bool readFromStream(void* data, int64_t size);
    bool loadNextBlock();
    bool fail(const char16_t* key);

    QIODevice* FDataStream = nullptr;
    std::unique_ptr<QIODevice> FOwnedDataStream;
    std::unique_ptr<uint8_t[]> FReadBufferMemory;
    int32_t FReadBufferUsage = 0;
    int32_t FReadBufferIndex = 0;
    int32_t FBlockSize;
    QString FLatestErrorMessage;
};
