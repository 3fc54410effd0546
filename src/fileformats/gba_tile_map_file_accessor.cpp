/*
 * Loads and saves a tile map as an 8-byte header followed by rows of two-byte cells. Both
 * directions work through a buffer of one row and take the bytes apart by hand, so the result does
 * not depend on the byte order of the machine. Loading writes straight into the caller's map,
 * whose own width and height decide how many bytes are read. Saving checks the indexes before it
 * opens anything, then writes through TSafeFileWriter and commits as the last step.
 */
#include "fileformats/gba_tile_map_file_accessor.h"

#include <QFile>

#include <vector>

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/tile_map.h"

namespace {

constexpr qint64 HeaderSize = 8;
constexpr uint16_t MirrorXBit = 0x400;
constexpr uint16_t MirrorYBit = 0x800;

void PutLittleEndian32(char* target, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        target[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Stops at the first index above the limit. Saving relies on it because packing masks the index:
// 1024 would otherwise come out as tile 0.
bool HoldsLargeIndex(const TTileMap& map)
{
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x)
            if (map.getTile(x, y)->tileIndex > TGBATileMapFileAccessor::MaxTileIndex)
                return true;
    return false;
}

} // namespace

bool TGBATileMapFileAccessor::getInfo(const QString&)
{
    return true;
}

QString TGBATileMapFileAccessor::getFileExtension() const
{
    return QStringLiteral("map");
}

QString TGBATileMapFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.gbamap"));
}

QString TGBATileMapFileAccessor::getFileTypeId() const
{
    return QStringLiteral("gbamap");
}

bool TGBATileMapFileAccessor::loadFromFile(const QString& fileName, TTileMap& map)
{
    FLastError.clear();
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        setError(QStringLiteral("STRING_CONST.001A"), fileName, refusal);
        return false;
    }
    // A file of exactly 8 bytes passes here and fails at the first row, unless the map has no
    // cells.
    if (file.size() < HeaderSize || !file.seek(HeaderSize) || file.pos() != HeaderSize) {
        setError(QStringLiteral("STRING_CONST.0037"), fileName, FileEndsEarlyText());
        return false;
    }
    const qint64 rowBytes = qint64{map.width()} * 2;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < map.height(); ++y) {
        // A map of width 0 has no row bytes, so the read is skipped and loading succeeds.
        if (rowBytes > 0 && file.read(reinterpret_cast<char*>(row.data()), rowBytes) != rowBytes) {
            setError(QStringLiteral("STRING_CONST.0037"), fileName, FileEndsEarlyText());
            return false;
        }
        for (int32_t x = 0; x < map.width(); ++x) {
            // Low byte first: the bytes 05 0C give 0x0C05, which is tile 5 mirrored in both
            // directions.
            const auto entry = static_cast<uint16_t>(row[size_t(x) * 2] | (row[size_t(x) * 2 + 1] << 8));
            map.setTile(x, y, static_cast<uint16_t>(entry & MaxTileIndex),
                        TTileOrientation{(entry & MirrorXBit) != 0, (entry & MirrorYBit) != 0});
        }
    }
    return true;
}

bool TGBATileMapFileAccessor::saveToFile(const QString& fileName, const TTileMap& map)
{
    FLastError.clear();
    if (HoldsLargeIndex(map)) {
        setError(QStringLiteral("STRING_CONST.saving.error.gbaTileIndexTooLarge"), fileName);
        return false;
    }
    TSafeFileWriter writer(fileName);
    if (!writer.open()) {
        setError(QStringLiteral("STRING_CONST.001A"), fileName, writer.failureReason());
        return false;
    }
    char header[HeaderSize];
    PutLittleEndian32(header, map.width());
    PutLittleEndian32(header + 4, map.height());
    bool written = writer.write(header, HeaderSize);
    // One entry per cell of the row, however wide the map.
    std::vector<char> row(static_cast<size_t>(map.width()) * 2);
    for (int32_t y = 0; y < map.height() && written; ++y) {
        for (int32_t x = 0; x < map.width(); ++x) {
            const TTileReference cell = *map.getTile(x, y);
            // Tile 5 with only mirrorX gives 0x405, stored as the bytes 05 04.
            const uint16_t entry = static_cast<uint16_t>((cell.tileIndex & MaxTileIndex)
                                                         | (cell.orientation.mirrorX ? MirrorXBit : 0)
                                                         | (cell.orientation.mirrorY ? MirrorYBit : 0));
            row[size_t(x) * 2] = static_cast<char>(entry & 0xFF);
            row[size_t(x) * 2 + 1] = static_cast<char>(entry >> 8);
        }
        // An empty row counts as written; a failed write ends the outer loop through its
        // condition.
        written = row.empty() || writer.write(row.data(), qint64(row.size()));
    }
    // commit() is reached only when the header and the rows were all written, and an empty text
    // from it means success. On either failure the writer is cancelled before the error is set.
    if (!written || !writer.commit().isEmpty()) {
        writer.cancel();
        setError(QStringLiteral("STRING_CONST.001F"), fileName);
        return false;
    }
    return true;
}

bool TGBATileMapFileAccessor::loadFromFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}

bool TGBATileMapFileAccessor::saveToFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}
