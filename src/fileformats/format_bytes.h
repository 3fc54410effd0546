#pragma once

// Small pieces the byte-level format readers and writers share: a bounds-
// checked reader over a byte buffer, little- and big-endian appenders, the
// "text [file]" error form, whole-file reads and a progress job that ends
// however the operation leaves.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace formatbytes {

// The text of the id followed by " [" + file name + "]".
QString TextWithFile(const char* textId, const QString& fileName);
// The text of the id alone.
QString Text(const char* textId);

class TByteReader;
// The text of the id for data that could not be read; when the reader ran past
// the end of its bytes, with the reason that the file ends early.
QString ReadFailure(const char* textId, const TByteReader& reader);
// ReadFailure with " [" + file name + "]" after the text.
QString ReadFailureWithFile(const char* textId, const QString& fileName, const TByteReader& reader);

// The whole file (at most maxBytes; -1 for no limit). False when it cannot be
// opened or read.
bool ReadFile(const QString& fileName, QByteArray& bytes, qint64 maxBytes = -1);

// Reads numbers from a byte buffer. Reading past the end yields zeros and
// clears ok(); callers check ok() after a group of reads.
class TByteReader
{
public:
    TByteReader(const QByteArray& bytes) : FData(reinterpret_cast<const uint8_t*>(bytes.constData())), FSize(bytes.size()) {}
    // The reader keeps a pointer into the bytes: no temporaries.
    TByteReader(QByteArray&&) = delete;
    TByteReader(const uint8_t* data, int64_t size) : FData(data), FSize(size) {}

    bool ok() const { return FOk; }
    int64_t pos() const { return FPos; }
    int64_t size() const { return FSize; }
    int64_t remaining() const { return FPos < FSize ? FSize - FPos : 0; }
    bool atEnd() const { return FPos >= FSize; }
    // Moves to an absolute position; false (and not ok) outside 0..size.
    bool seek(int64_t position);
    bool skip(int64_t count) { return seek(FPos + count); }

    uint8_t u8();
    uint16_t u16le();
    uint16_t u16be();
    uint32_t u32le();
    uint32_t u32be();
    // count bytes from the position, or null (and not ok) when fewer remain.
    const uint8_t* take(int64_t count);
    // The bytes from the position on.
    const uint8_t* here() const { return FData + (FPos < FSize ? FPos : FSize); }

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPos = 0;
    bool FOk = true;
};

inline void PutU8(QByteArray& out, uint32_t v) { out.append(char(v & 0xFF)); }
inline void PutU16LE(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void PutU16BE(QByteArray& out, uint32_t v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}
inline void PutU32LE(QByteArray& out, uint32_t v)
{
    PutU16LE(out, v & 0xFFFF);
    PutU16LE(out, v >> 16);
}
inline void PutU32BE(QByteArray& out, uint32_t v)
{
    PutU16BE(out, v >> 16);
    PutU16BE(out, v & 0xFFFF);
}
// Overwrites four bytes at position.
void SetU32LE(QByteArray& out, qsizetype position, uint32_t v);
void SetU32BE(QByteArray& out, qsizetype position, uint32_t v);

// Reports 1 to the progress id on creation and -1 on destruction.
class TProgressScope
{
public:
    explicit TProgressScope(int32_t progressId);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
    // row x 100 / count.
    void row(int64_t row, int64_t count) const;

private:
    int32_t FId;
};

} // namespace formatbytes
