// Construct 2 and 3 tile-map exports (no reader): maps made from the input
// are written one per file and as a layer dictionary; every document must
// parse as JSON and its cell texts give back each map's cells.

#include <QJsonDocument>
#include <QJsonObject>

#include "fileformats/construct_json_map_file_accessor.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/tilemap/tile_map.h"

namespace {

// The cells of a cell text: runs "[<count>x]<index>[h][v]" or "[<count>x]-1".
std::vector<TTileReference> DecodeCells(const QString& text)
{
    std::vector<TTileReference> cells;
    // For example, "3x5h,-1,7" gives three mirrored cells of tile 5, an empty cell and one of tile
    // 7, five in all. An empty text still yields one empty run, which fails the number check
    // below.
    for (QStringView run : QStringView(text).split(u',')) {
        int64_t count = 1;
        if (const qsizetype times = run.indexOf(u'x'); times >= 0) {
            bool number = false;
            count = run.left(times).toLongLong(&number);
            // A count of 1 is refused, so a single cell must come without a prefix. The upper
            // bound of 1048576 keeps a wrong count from filling memory.
            FUZZ_CHECK(number && count > 1 && count <= int64_t{1} << 20);
            run = run.mid(times + 1);
        }
        // A run of -1 leaves this initial value as it is, and it is later compared with the map's
        // empty tile.
        TTileReference cell{};
        if (run != u"-1") {
            // Mirror letters are taken off the end before the number is parsed, as toUInt fails on
            // letters: "12hv" loses v, then h, and leaves 12.
            while (run.endsWith(u'v') || run.endsWith(u'h')) {
                (run.endsWith(u'v') ? cell.orientation.mirrorY : cell.orientation.mirrorX) = true;
                run.chop(1);
            }
            bool number = false;
            const uint32_t index = run.toUInt(&number);
            // Index 0 is refused because empty cells must be written as -1; the upper limit makes
            // the cast to 16 bits lossless.
            FUZZ_CHECK(number && index > 0 && index <= 0xFFFF);
            cell.tileIndex = uint16_t(index);
        }
        cells.insert(cells.end(), size_t(count), cell);
    }
    return cells;
}

void CheckMapJson(const QJsonObject& json, const TTileMap& map)
{
    const QJsonObject data = json.value(QStringLiteral("data")).toObject();
    FUZZ_CHECK(data.value(QStringLiteral("w")).toInt() == map.width());
    FUZZ_CHECK(data.value(QStringLiteral("h")).toInt() == map.height());
    const std::vector<TTileReference> cells = DecodeCells(data.value(QStringLiteral("d")).toString());
    // The count is checked before the loop, which indexes the cells row by row: in a map 10 wide,
    // x = 3, y = 2 is cell 23.
    FUZZ_CHECK(cells.size() == size_t(map.width()) * size_t(map.height()));
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x) {
            // A copy, so that clearing the flags below leaves the map itself unchanged for later
            // checks.
            TTileReference expected = *map.getTile(x, y);
            // The empty tile carries no mirror flags.
            if (expected.tileIndex == 0)
                expected.orientation = {};
            FUZZ_CHECK(cells[size_t(y) * size_t(map.width()) + size_t(x)] == expected);
        }
}

QJsonObject ParseObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Printed before the check, so that the parser's message is out when the check fails.
    if (error.error != QJsonParseError::NoError)
        std::fprintf(stderr, "JSON: %s\n", qPrintable(error.errorString()));
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
    return document.object();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    const auto maps = FuzzTileMaps(data, size);
    if (maps.empty())
        return 0;
    // The list only borrows the maps; they stay owned by the container above, which must live as
    // long as the list is used.
    QList<TTileMap*> list;
    for (const auto& map : maps)
        list.append(map.get());
    // All exporters write to this one path, so each file is read and checked before the next save.
    const QString path = FuzzFolder() + QStringLiteral("/out.json");

    TConstruct2JsonMapFileAccessor c2;
    TConstruct3JsonMapFileAccessor c3;
    for (TConstructJsonMapFileAccessor* single : {static_cast<TConstructJsonMapFileAccessor*>(&c2),
                                                  static_cast<TConstructJsonMapFileAccessor*>(&c3)}) {
        single->setTileLibrary(FuzzTileLibrary(16, 8, 5));
        // The single-map exporters are given just the first map; the dictionary exporters below
        // get the whole list.
        FUZZ_CHECK(single->saveToFile(path, *list.front()));
        CheckMapJson(ParseObject(FuzzReadFile(path)), *list.front());
    }

    TConstruct2JsonMapLayerDictionaryFileAccessor d2;
    TConstruct3JsonMapLayerDictionaryFileAccessor d3;
    for (TConstructJsonMapFileAccessor* dictionary : {static_cast<TConstructJsonMapFileAccessor*>(&d2),
                                                      static_cast<TConstructJsonMapFileAccessor*>(&d3)}) {
        dictionary->setTileLibrary(FuzzTileLibrary(16, 8, 5));
        FUZZ_CHECK(dictionary->saveToFile(path, list));
        const QJsonObject layers = ParseObject(FuzzReadFile(path)).value(QStringLiteral("data")).toObject();
        FUZZ_CHECK(layers.size() == list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Each layer's value is a string that holds a JSON document of its own, hence the
            // second parse. A missing name gives an empty text, which fails to parse.
            const QString text = layers.value(QStringLiteral("Layer_%1").arg(i)).toString();
            // Layers are numbered from the end of the list: with three maps, Layer_0 is list[2]
            // and Layer_2 is list[0].
            CheckMapJson(ParseObject(text.toUtf8()), *list[list.size() - 1 - i]);
        }
    }
    return 0;
}
