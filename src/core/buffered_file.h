#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// The byte-level file of the program's binary formats. Reads go through a
// 2 MiB buffer so that format readers can fetch a few bytes at a time
// cheaply; writes go straight to the file. Positions are 32-bit (files up to
// 2 GiB minus one byte). Nothing raises: a failure leaves an error code that
// the caller polls with `hasError`. The error state belongs to this file
// alone. A file is used for reading or for writing, not both at once.
class TFile
{
public:
    static constexpr int32_t ReadBufferSize = 2097152;

    TFile();
    ~TFile();

    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Binds the object to the file and opens it for reading (`reset`).
    void assignName(const QString& name);
    // Opens the file for reading at position 0.
    void reset();
    // Creates the file or truncates it to 0 bytes, open for reading and writing.
    void rewrite();

    // Buffered read: fewer bytes than asked at the end of the file. Once a read
    // finds no byte left, every read returns 0 at once until `reset`,
    // `rewrite` or `seek` clears the end-of-file flag.
    void read(void* p, int32_t numberOfBytesToRead, int32_t& bytesActuallyRead);
    // Unbuffered write at the file's current position.
    void write(const void* p, int32_t l, int32_t& ret);
    // Writes the whole stream from its start in pieces of at most 2 MiB; true
    // when every piece was written whole.
    bool write(QIODevice& memoryStream);

    void seek(int32_t pos);
    int32_t getPosition();
    void jump(int32_t offset);
    int32_t size();

    // True when an error was recorded since it was last cleared; clears it.
    bool hasError();
    // The system's reason for the last failure of the file, as a sentence.
    QString errorString() const { return fileHandle.errorString(); }

    void close();
    // Deletes the file under its assigned name; errors are ignored.
    void erase();

    const QString& fileName() const { return FFileName; }
    bool isEndOfFileReached() const { return endOfFileReached; }

private:
    void clearError() { FErrorCode = 0; }
    void recordError(int32_t code) { FErrorCode = code != 0 ? code : -1; }
    void emptyBuffer();
    bool hasBufferedBlock() const { return readBufferFilePosition >= 0; }

    QFile fileHandle;
    int32_t fileSize = -1;
    QString FFileName;
    bool endOfFileReached = false;
    int32_t indexInReadBuffer = -1;
    int32_t readBufferContentSize = 0;
    int32_t readBufferFilePosition = -1;
    // On the heap, so that a TFile on the stack stays small.
    std::unique_ptr<uint8_t[]> readBuffer;
    int32_t FErrorCode = 0;
};
