/*
 * Turns tile maps into run-length cell text wrapped in compact JSON, and writes the result to a
 * file. A save first checks that its overload fits the format and that a tile library is set. The
 * format's writeMapJson then builds a head with the sizes, and MapJson adds the cells and the
 * closing. The dictionary formats inherit that single-map text and embed it once per map as an
 * escaped string. The outcome is a bool, with the reason in FLastError once the overload check has
 * passed.
 */
#include "fileformats/construct_json_map_file_accessor.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <charconv>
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

// The text appended as a JSON string, quotes included. The single-map texts
// are printable ASCII, where only the quote and the backslash are escaped;
// anything else goes through Qt's JSON writer.
void AppendJsonString(QByteArray& json, const QByteArray& text)
{
    // With a signed char, bytes from 0x80 up are negative and fail the first test; with an
    // unsigned one they fail the second, so UTF-8 text leaves the fast path on every platform.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable) {
        // The string is wrapped in an array to form a whole document. Compact output is then
        // ["..."], and dropping the first and last byte leaves the quoted string.
        const QByteArray array = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
        json.append(array.constData() + 1, array.size() - 2);
        return;
    }
    json += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '"' || text[i] == '\\') {
            json.append(text.constData() + from, i - from);
            json += '\\';
            // The quote or backslash itself is not copied yet; it opens the next stretch. For a"b
            // this appends a, then a backslash, and the final append adds "b.
            from = i;
        }
    json.append(text.constData() + from, text.size() - from);
    json += '"';
}

// One run, after a "," unless it is the first.
void AppendRun(QByteArray& text, bool first, const TTileReference& cell, int64_t count)
{
    // At most ",", 19 digits, "x", 5 digits and "hv": the buffer always holds a run
    // (the wrapping index only tells the compiler so).
    std::array<char, 48> piece;
    size_t used = 0;
    const auto put = [&](char c) { piece[used++ % piece.size()] = c; };
    const auto putNumber = [&](int64_t value) {
        // to_chars writes no terminator; the pointer it returns marks the new end of the piece.
        used = size_t(std::to_chars(piece.data() + used, piece.data() + piece.size(), value).ptr - piece.data());
    };
    if (!first)
        put(',');
    if (count > 1) {
        putNumber(count);
        put('x');
    }
    // An empty cell is written without its mirror flags. Three cells of tile 5 mirrored in X give
    // "3x5h", three empty ones "3x-1".
    if (cell.tileIndex == 0) {
        put('-');
        put('1');
    } else {
        putNumber(cell.tileIndex);
        if (cell.orientation.mirrorX)
            put('h');
        if (cell.orientation.mirrorY)
            put('v');
    }
    text.append(piece.data(), qsizetype(used));
}

// Appends the cells as runs, which ignore row ends. A 3 by 2 map with rows 5 5 0 and 0 0 7 gives
// "2x5,3x-1,7".
void AppendMapData(QByteArray& text, const TTileMap& map)
{
    // The text may already hold the JSON head, so the first run is recognised by the text not
    // having grown since here, not by its being empty.
    const qsizetype start = text.size();
    TTileReference run{};
    int64_t count = 0;
    // The width is tested too, so that no cell of a map without columns is asked for.
    for (int32_t y = 0; y < map.height() && map.width() > 0; ++y) {
        const TTileReference* row = map.getTile(0, y);
        for (int32_t x = 0; x < map.width(); ++x) {
            if (count > 0 && row[x] == run) {
                ++count;
                continue;
            }
            if (count > 0)
                AppendRun(text, text.size() == start, run, count);
            run = row[x];
            count = 1;
        }
    }
    // A run is written when a different cell follows it, so the last one is still pending here. A
    // map without cells has none and adds nothing.
    if (count > 0)
        AppendRun(text, text.size() == start, run, count);
}

// The single-map text: the head, the cells, the closing.
QByteArray MapJson(const QByteArray& head, const TTileMap& map)
{
    // The head must end inside the opened "d" string: the closing ends that string, then the data
    // object, then the outer object.
    QByteArray json = head;
    AppendMapData(json, map);
    json += "\"}}";
    return json;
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
    AppendMapData(text, map);
    return text;
}

QByteArray TConstructJsonMapFileAccessor::writeDictionaryJson(const QList<TTileMap*>& maps) const
{
    QByteArray json = "{\r\n    \"c2dictionary\": true,\r\n    \"data\": {";
    int32_t layer = 0;
    // With maps A, B, C the members are Layer_0 = C, Layer_1 = B and Layer_2 = A. Entries are
    // dereferenced unchecked, so the list must hold no null.
    for (qsizetype i = maps.size() - 1; i >= 0; --i, ++layer) {
        json += layer == 0 ? "\r\n" : ",\r\n";
        json += "        \"Layer_" + Number(layer) + "\": ";
        AppendJsonString(json, writeMapJson(*maps[i]));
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
    // A refusal by format leaves FLastError empty, unlike the failures below.
    if (isDictionary())
        return false;
    // writeMapJson uses the library without a check of its own, so this test has to come first.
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
    // The 64-bit factors keep the pixel sizes below from overflowing: 16-pixel tiles and 100
    // columns give 1600.
    const int64_t tileWidth = FTileLibrary->getTileWidth();
    const int64_t tileHeight = FTileLibrary->getTileHeight();
    // The sizes in "w" are pixels, those in "data" are cells.
    return MapJson("{\"c2\":true,\"w\":{\"x\":0,\"y\":0,\"w\":" + Number(tileWidth * map.width()) + ",\"h\":"
                       + Number(tileHeight * map.height()) + ",\"zi\":0,\"hX\":0,\"hY\":0},\"data\":{\"w\":"
                       + Number(map.width()) + ",\"h\":" + Number(map.height()) + ",\"d\":\"",
                   map);
}

TConstruct2JsonMapLayerDictionaryFileAccessor::TConstruct2JsonMapLayerDictionaryFileAccessor()
{
    // This replaces the set made by the base constructor, so the library requirement has to be
    // repeated.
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
    // Unlike the c2 text, the data here also carries the size of one tile, as "tw" and "th".
    return MapJson("{\"c3\":true,\"w\":{\"x\":0,\"y\":0,\"w\":" + Number(tileWidth * map.width()) + ",\"h\":"
                       + Number(tileHeight * map.height()) + ",\"zi\":0,\"oX\":0,\"oY\":0,\"fx\":[]},\"data\":{\"tw\":"
                       + Number(tileWidth) + ",\"th\":" + Number(tileHeight)
                       + ",\"tox\":0,\"toy\":0,\"tsx\":0,\"tsy\":0,\"w\":" + Number(map.width()) + ",\"h\":"
                       + Number(map.height()) + ",\"d\":\"",
                   map);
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
