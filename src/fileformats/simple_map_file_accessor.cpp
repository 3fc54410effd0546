/*
 * Stores one tile map as an 8-byte header followed by the cells, row by row, four bytes each.
 * getInfo recognises a file by its first four bytes. Loading skips the header and takes the
 * dimensions from the map it is given, so the caller must size the map beforehand. Saving writes
 * the map's memory as one block through TSafeFileWriter.
 */
#include "fileformats/simple_map_file_accessor.h"

#include <QFile>

#include <cstring>

#include "base/memory.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/tile_map.h"

namespace {

// Four signature bytes, then width and height as 16-bit words.
constexpr int64_t HeaderSize = 8;
constexpr char Magic[4] = {'S', 'T', 'M', 'P'};

constexpr int64_t CellSize = 4;
// saveToFile writes the cells straight from memory, which works only while a cell in memory is as
// large as one in the file.
static_assert(sizeof(TTileReference) == CellSize);

int64_t CellBytes(const TTileMap& map)
{
    // Widened before multiplying, as large dimensions would overflow 32 bits.
    return int64_t{map.width()} * map.height() * CellSize;
}

// Cell x of a row as the file stores it: little-endian index, then the mirror
// X and mirror Y bytes, any non-zero byte meaning mirrored.
TTileReference CellAt(const QByteArray& row, int32_t x)
{
    // Read as unsigned bytes, so that values from 0x80 up are not sign-extended in the index. The
    // bytes 34 12 00 01 give index 0x1234, mirrored in Y only.
    const auto* cell = reinterpret_cast<const uint8_t*>(row.constData()) + int64_t{x} * CellSize;
    return TTileReference{uint16_t(cell[0] | (cell[1] << 8)), TTileOrientation{cell[2] != 0, cell[3] != 0}};
}

} // namespace

// False with an empty FLastError means the file is of another kind; false with a text means it
// could not be opened.
bool TSimpleMapFileAccessor::getInfo(const QString& fileName)
{
    FLastError.clear();
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        FLastError = GetText(QStringLiteral("STRING_CONST.0037")) + QStringLiteral("\r\n") + refusal;
        return false;
    }
    char bytes[4] = {};
    return file.read(bytes, 4) == 4 && std::memcmp(bytes, Magic, 4) == 0;
}

QString TSimpleMapFileAccessor::getFileExtension() const
{
    return QStringLiteral("stm");
}

QString TSimpleMapFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.stm"));
}

QString TSimpleMapFileAccessor::getFileTypeId() const
{
    return QStringLiteral("stm");
}

bool TSimpleMapFileAccessor::loadFromFile(const QString& fileName, TTileMap& map)
{
    FLastError.clear();
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        setError(QStringLiteral("STRING_CONST.001A"), fileName, refusal);
        return false;
    }
    if (!file.seek(HeaderSize) || file.pos() != HeaderSize) {
        setError(QStringLiteral("STRING_CONST.0037"), fileName, FileEndsEarlyText());
        return false;
    }
    // Row by row, each cell through its fields: a mirror byte may hold any
    // value, which the map's Boolean flags cannot take raw.
    const int32_t width = map.width();
    QByteArray row;
    // A map without cells reads nothing and loads successfully.
    for (int32_t y = 0; y < map.height() && width > 0; ++y) {
        row = file.read(int64_t{width} * CellSize);
        // Only whole cells count: a read of 10 bytes yields 2 cells and drops the remainder.
        const int32_t cellsRead = int32_t(row.size() / CellSize);
        for (int32_t x = 0; x < cellsRead; ++x)
            map.setTile(x, y, CellAt(row, x));
        // The cells read so far have already been set, so after this failure the map holds a
        // mixture of new and old tiles.
        if (cellsRead < width) {
            setError(QStringLiteral("STRING_CONST.0037"), fileName, FileEndsEarlyText());
            return false;
        }
    }
    return true;
}

bool TSimpleMapFileAccessor::saveToFile(const QString& fileName, const TTileMap& map)
{
    FLastError.clear();
    TSafeFileWriter writer(fileName);
    if (!writer.open()) {
        setError(QStringLiteral("STRING_CONST.001A"), fileName, writer.failureReason());
        return false;
    }
    const auto width = static_cast<uint16_t>(map.width() & 0xFFFF);
    const auto height = static_cast<uint16_t>(map.height() & 0xFFFF);
    // Both words are little-endian: a width of 300 is stored as 2C 01.
    const char header[HeaderSize] = {Magic[0], Magic[1], Magic[2], Magic[3],
                                     static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                                     static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    const int64_t cellBytes = CellBytes(map);
    // The order matters: each step runs only if the one before succeeded, and commit, which
    // returns an empty text on success, comes last. An empty map skips the cell block, so its
    // memory is not asked for a first cell.
    if (!writer.write(header, HeaderSize)
        || (cellBytes > 0 && !writer.write(reinterpret_cast<const char*>(map.memory().getPointer(0)), cellBytes))
        || !writer.commit().isEmpty()) {
        writer.cancel();
        setError(QStringLiteral("STRING_CONST.001F"), fileName);
        return false;
    }
    return true;
}

// Lists of maps are refused here and in the saving counterpart, with FLastError left unchanged.
bool TSimpleMapFileAccessor::loadFromFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}

bool TSimpleMapFileAccessor::saveToFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}
