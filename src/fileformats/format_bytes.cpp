/*
 * Helpers for parsing and building file formats in memory: error texts, file loading, a
 * bounds-checked byte reader, 32-bit patches and progress reports. A failure of the reader sticks:
 * FOk is cleared and further bytes read as 0, so a parser can make a series of reads and check
 * once, and ReadFailure words its error by the same state.
 */
#include "fileformats/format_bytes.h"

#include <QFile>

#include <algorithm>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/text_table.h"

namespace formatbytes {

QString TextWithFile(const char* textId, const QString& fileName)
{
    return Text(textId) + QStringLiteral(" [") + fileName + QStringLiteral("]");
}

QString Text(const char* textId)
{
    return GetText(QString::fromLatin1(textId));
}

QString ReadFailure(const char* textId, const TByteReader& reader)
{
    return reader.ok() ? Text(textId) : WithEndsEarly(Text(textId));
}

QString ReadFailureWithFile(const char* textId, const QString& fileName, const TByteReader& reader)
{
    const QString text = TextWithFile(textId, fileName);
    return reader.ok() ? text : WithEndsEarly(text);
}

// A negative maxBytes asks for the whole file. After a short read the result is false, yet bytes
// holds what was read.
bool ReadFile(const QString& fileName, QByteArray& bytes, qint64 maxBytes)
{
    QFile file(fileName);
    if (!OpenUserFileForReading(file).isEmpty())
        return false;
    const qint64 wanted = maxBytes < 0 ? file.size() : std::min(maxBytes, file.size());
    bytes = file.read(wanted);
    return bytes.size() == wanted;
}

// Standing exactly at the end is allowed. A bad position parks the reader there, so that later
// byte reads fail too.
bool TByteReader::seek(int64_t position)
{
    if (position < 0 || position > FSize) {
        FOk = false;
        FPos = FSize;
        return false;
    }
    FPos = position;
    return true;
}

uint8_t TByteReader::u8()
{
    if (FPos >= FSize) {
        FOk = false;
        return 0;
    }
    return FData[FPos++];
}

uint16_t TByteReader::u16le()
{
    const uint16_t low = u8();
    return uint16_t(low | (u8() << 8));
}

// The first byte goes into a named variable because C++ does not fix the order of two calls joined
// by an operator such as |.
uint16_t TByteReader::u16be()
{
    const uint16_t high = u8();
    return uint16_t((high << 8) | u8());
}

uint32_t TByteReader::u32le()
{
    const uint32_t low = u16le();
    return low | (uint32_t{u16le()} << 16);
}

uint32_t TByteReader::u32be()
{
    const uint32_t high = u16be();
    return (high << 16) | u16be();
}

// All or nothing: either a pointer into the reader's own data, not a copy, or null with the reader
// moved to the end.
const uint8_t* TByteReader::take(int64_t count)
{
    if (count < 0 || count > remaining()) {
        FOk = false;
        FPos = FSize;
        return nullptr;
    }
    const uint8_t* result = FData + FPos;
    FPos += count;
    return result;
}

void SetU32LE(QByteArray& out, qsizetype position, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[position + i] = char((v >> (8 * i)) & 0xFF);
}

void SetU32BE(QByteArray& out, qsizetype position, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[position + i] = char((v >> (8 * (3 - i))) & 0xFF);
}

TProgressScope::TProgressScope(int32_t progressId) : FId(progressId)
{
    ReportProgress(FId, 1);
}

TProgressScope::~TProgressScope()
{
    ReportProgress(FId, -1);
}

// Row 5 of 20 reports 25. A count of 0 reports nothing, which avoids the division by zero.
void TProgressScope::row(int64_t row, int64_t count) const
{
    if (count > 0)
        ReportProgress(FId, int32_t(row * 100 / count));
}

} // namespace formatbytes
