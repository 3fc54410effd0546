// Text tile maps (export only): a map made from the input is written and
// the text must give back its tile indexes, one line per row.

#include <QList>

#include "fileformats/text_map_file_accessor.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/tilemap/tile_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    const auto maps = FuzzTileMaps(data, size);
    if (maps.empty())
        return 0;
    const TTileMap& map = *maps.front();
    TTextMapFileAccessor accessor;
    const QString path = FuzzFolder() + QStringLiteral("/out.txm");
    FUZZ_CHECK(accessor.saveToFile(path, map));
    const QByteArray text = FuzzReadFile(path);
    FUZZ_CHECK(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.chopped(2).split('\n');
    FUZZ_CHECK(lines.size() == map.height());
    for (int32_t y = 0; y < map.height(); ++y) {
        FUZZ_CHECK(y == map.height() - 1 || lines[y].endsWith('\r'));
        const QList<QByteArray> cells = lines[y].trimmed().split(',');
        FUZZ_CHECK(cells.size() == map.width());
        for (int32_t x = 0; x < map.width(); ++x) {
            bool number = false;
            FUZZ_CHECK(cells[x].toUInt(&number) == map.getTile(x, y)->tileIndex && number);
        }
    }
    return 0;
}
