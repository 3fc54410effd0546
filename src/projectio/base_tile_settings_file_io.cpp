/*
 * Copies the 16-bit user codes of a tile library to and from a flat binary file. Both directions
 * walk the library by index, so a code belongs to its tile by position alone, and the returned
 * text is empty on success.
 */
#include "projectio/base_tile_settings_file_io.h"

#include <QFile>

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"

QString TBaseTileSettingsFileIo::saveToFile(const QString& fileName, const ITileLibrary& tiles)
{
    QByteArray bytes;
    const int32_t count = tiles.getTileCount();
    bytes.reserve(static_cast<qsizetype>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t code = tiles.getTile(i)->code();
        // Low byte first: code 0x1234 becomes the bytes 34 12, which loadFromToFile joins again as
        // low | (high << 8).
        bytes.append(static_cast<char>(code & 0xFF));
        bytes.append(static_cast<char>(code >> 8));
    }
    return WriteFileReplacing(fileName, bytes);
}

QString TBaseTileSettingsFileIo::loadFromToFile(const QString& fileName, ITileLibrary& tiles)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, refusal);
    const int32_t count = tiles.getTileCount();
    // Never more than the library needs, whatever the file's length.
    const QByteArray bytes = file.read(static_cast<qint64>(count) * 2);
    // The division drops half a code: 5 bytes read give 2 codes, and the file is then reported as
    // ending early.
    const int32_t available = static_cast<int32_t>(bytes.size() / 2);
    for (int32_t i = 0; i < available; ++i) {
        const auto low = static_cast<uint8_t>(bytes[2 * i]);
        const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
        tiles.getTile(i)->setCode(static_cast<uint16_t>(low | (high << 8)));
    }
    if (available < count)
        return FileErrorText(GetText(QStringLiteral("STRING_CONST.0037")), fileName, FileEndsEarlyText());
    return {};
}
