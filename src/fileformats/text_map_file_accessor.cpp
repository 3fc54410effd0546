/*
 * Builds the whole text of one tile map in memory and hands it to WriteFileReplacing, whose
 * returned text becomes FLastError and means success when empty. The loading methods and the list
 * form of saveToFile return false at once, and getInfo returns true without looking at the file.
 */
#include "fileformats/text_map_file_accessor.h"

#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/tile_map.h"

bool TTextMapFileAccessor::getInfo(const QString&)
{
    return true;
}

QString TTextMapFileAccessor::getFileExtension() const
{
    return QStringLiteral("txm");
}

QString TTextMapFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.txtmap"));
}

QString TTextMapFileAccessor::getFileTypeId() const
{
    return QStringLiteral("txtmap");
}

bool TTextMapFileAccessor::loadFromFile(const QString&, TTileMap&)
{
    return false;
}

QByteArray TTextMapFileAccessor::toText(const TTileMap& map)
{
    QByteArray text;
    // A guess of three digits and a comma per tile plus two bytes per line: 10 x 2 tiles reserve
    // 84 bytes. Larger indexes still fit, because the array grows.
    text.reserve(qsizetype(map.width()) * map.height() * 4 + map.height() * 2);
    for (int32_t y = 0; y < map.height(); ++y) {
        for (int32_t x = 0; x < map.width(); ++x) {
            if (x > 0)
                text += ',';
            text += QByteArray::number(map.getTile(x, y)->tileIndex);
        }
        text += "\r\n";
    }
    return text;
}

bool TTextMapFileAccessor::saveToFile(const QString& fileName, const TTileMap& map)
{
    FLastError = WriteFileReplacing(fileName, toText(map));
    return FLastError.isEmpty();
}

bool TTextMapFileAccessor::loadFromFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}

bool TTextMapFileAccessor::saveToFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}
