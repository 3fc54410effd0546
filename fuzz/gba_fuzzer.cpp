// GBA screen maps, at the size the file's header states (the reader fills a
// map of the caller's size); a map read is saved again and must load back to
// the same cells.

#include "fileformats/gba_tile_map_file_accessor.h"
#include "fuzz_support.h"
#include "model/tilemap/tile_map.h"

namespace {

constexpr int64_t MaxCells = int64_t{1} << 18;

int64_t U32(const uint8_t* p)
{
    return int64_t{p[0]} | (int64_t{p[1]} << 8) | (int64_t{p[2]} << 16) | (int64_t{p[3]} << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    if (size < 8)
        return 0;
    const int64_t width = U32(data);
    const int64_t height = U32(data + 4);
    if (width > MaxCells || height > MaxCells || width * height > MaxCells)
        return 0;
    const QString path = FuzzFile(QStringLiteral("in.map"), data, size);
    TGBATileMapFileAccessor accessor;
    accessor.getInfo(path);
    TTileMap map;
    if (!map.resize(int32_t(width), int32_t(height)) || !accessor.loadFromFile(path, map))
        return 0;
    const QString copy = FuzzFolder() + QStringLiteral("/copy.map");
    FUZZ_CHECK(accessor.saveToFile(copy, map));
    TTileMap back;
    FUZZ_CHECK(back.resize(map.width(), map.height()) && accessor.loadFromFile(copy, back));
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x)
            FUZZ_CHECK(*back.getTile(x, y) == *map.getTile(x, y));
    return 0;
}
