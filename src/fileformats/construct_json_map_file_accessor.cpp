#include "fileformats/construct_json_map_file_accessor.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map.h"

namespace {

QByteArray Number(int64_t value)
{
    return QByteArray::number(value);
}

// The text as a JSON string, quotes included.
QByteArray JsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void AppendCell(QByteArray& text, const TTileReference& cell, int64_t count)
{
    if (!text.isEmpty())
        text += ',';
    if (count > 1)
        text += Number(count) + 'x';
    if (cell.tileIndex == 0) {
        text += "-1";
        return;
    }
    text += Number(cell.tileIndex);
    if (cell.orientation.mirrorX)
        text += 'h';
    if (cell.orientation.mirrorY)
        text += 'v';
}

} // namespace

TConstructJsonMapFileAccessor::TConstructJsonMapFileAccessor()
{
    FOptions = TAccessorOptionsSet{tmfaRequiresLibrary};
}

bool TConstructJsonMapFileAccessor::getInfo(const QString&)
{
    return true;
}

QString TConstructJsonMapFileAccessor::getFileExtension() const
{
    return QStringLiteral("json");
}

bool TConstructJsonMapFileAccessor::loadFromFile(const QString&, TTileMap&)
{
    return false;
}

bool TConstructJsonMapFileAccessor::loadFromFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}

QByteArray TConstructJsonMapFileAccessor::encodeMapData(const TTileMap& map)
{
    QByteArray text;
    TTileReference run{};
    int64_t count = 0;
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x) {
            const TTileReference cell = *map.getTile(x, y);
            if (count > 0 && cell == run) {
                ++count;
                continue;
            }
            if (count > 0)
                AppendCell(text, run, count);
            run = cell;
            count = 1;
        }
    if (count > 0)
        AppendCell(text, run, count);
    return text;
}

QByteArray TConstructJsonMapFileAccessor::writeDictionaryJson(const QList<TTileMap*>& maps) const
{
    QByteArray json = "{\r\n    \"c2dictionary\": true,\r\n    \"data\": {";
    int32_t layer = 0;
    for (qsizetype i = maps.size() - 1; i >= 0; --i, ++layer) {
        json += layer == 0 ? "\r\n" : ",\r\n";
        json += "        \"Layer_" + Number(layer) + "\": "
                + JsonString(QString::fromUtf8(writeMapJson(*maps[i])));
    }
    json += maps.isEmpty() ? "}\r\n}" : "\r\n    }\r\n}";
    return json;
}

bool TConstructJsonMapFileAccessor::writeFile(const QString& fileName, const QByteArray& content)
{
    FLastError = WriteFileReplacing(fileName, content);
    return FLastError.isEmpty();
}

bool TConstructJsonMapFileAccessor::saveToFile(const QString& fileName, const TTileMap& map)
{
    FLastError.clear();
    if (isDictionary())
        return false;
    if (!FTileLibrary) {
        setError(QStringLiteral("STRING_CONST.001F"), fileName);
        return false;
    }
    try {
        return writeFile(fileName, writeMapJson(map));
    } catch (const std::exception& exception) {
        FLastError = QString::fromLocal8Bit(exception.what());
        return false;
    }
}

bool TConstructJsonMapFileAccessor::saveToFile(const QString& fileName, const QList<TTileMap*>& maps)
{
    FLastError.clear();
    if (!isDictionary())
        return false;
    if (!FTileLibrary || maps.contains(nullptr)) {
        setError(QStringLiteral("STRING_CONST.001F"), fileName);
        return false;
    }
    try {
        return writeFile(fileName, writeDictionaryJson(maps));
    } catch (const std::exception& exception) {
        FLastError = QString::fromLocal8Bit(exception.what());
        return false;
    }
}

QString TConstruct2JsonMapFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.c2jsonTileMap"));
}

QString TConstruct2JsonMapFileAccessor::getFileTypeId() const
{
    return QStringLiteral("c2jsonTileMap");
}

QByteArray TConstruct2JsonMapFileAccessor::writeMapJson(const TTileMap& map) const
{
    const int64_t tileWidth = FTileLibrary->getTileWidth();
    const int64_t tileHeight = FTileLibrary->getTileHeight();
    return "{\"c2\":true,\"w\":{\"x\":0,\"y\":0,\"w\":" + Number(tileWidth * map.width()) + ",\"h\":"
           + Number(tileHeight * map.height()) + ",\"zi\":0,\"hX\":0,\"hY\":0},\"data\":{\"w\":"
           + Number(map.width()) + ",\"h\":" + Number(map.height()) + ",\"d\":\"" + encodeMapData(map) + "\"}}";
}

TConstruct2JsonMapLayerDictionaryFileAccessor::TConstruct2JsonMapLayerDictionaryFileAccessor()
{
    FOptions = TAccessorOptionsSet{tmfaRequiresLibrary, tmfaSupportsLayers};
}

QString TConstruct2JsonMapLayerDictionaryFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.c2jsonTileMapLayerDictionary"));
}

QString TConstruct2JsonMapLayerDictionaryFileAccessor::getFileTypeId() const
{
    return QStringLiteral("c2jsonTileMapLayerDictionary");
}

QString TConstruct3JsonMapFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.c3jsonTileMap"));
}

QString TConstruct3JsonMapFileAccessor::getFileTypeId() const
{
    return QStringLiteral("c3jsonTileMap");
}

QByteArray TConstruct3JsonMapFileAccessor::writeMapJson(const TTileMap& map) const
{
    const int64_t tileWidth = FTileLibrary->getTileWidth();
    const int64_t tileHeight = FTileLibrary->getTileHeight();
    return "{\"c3\":true,\"w\":{\"x\":0,\"y\":0,\"w\":" + Number(tileWidth * map.width()) + ",\"h\":"
           + Number(tileHeight * map.height()) + ",\"zi\":0,\"oX\":0,\"oY\":0,\"fx\":[]},\"data\":{\"tw\":"
           + Number(tileWidth) + ",\"th\":" + Number(tileHeight) + ",\"tox\":0,\"toy\":0,\"tsx\":0,\"tsy\":0,\"w\":"
           + Number(map.width()) + ",\"h\":" + Number(map.height()) + ",\"d\":\"" + encodeMapData(map) + "\"}}";
}

TConstruct3JsonMapLayerDictionaryFileAccessor::TConstruct3JsonMapLayerDictionaryFileAccessor()
{
    FOptions = TAccessorOptionsSet{tmfaRequiresLibrary, tmfaSupportsLayers};
}

QString TConstruct3JsonMapLayerDictionaryFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.c3jsonTileMapLayerDictionary"));
}

QString TConstruct3JsonMapLayerDictionaryFileAccessor::getFileTypeId() const
{
    return QStringLiteral("c3jsonTileMapLayerDictionary");
}
