// STM tile maps, at the size the file's header states (the reader fills a
// map of the caller's size); a map read is saved again and must load back
// to the same cells.

#include "fileformats/simple_map_file_accessor.h"
#include "fuzz_support.h"
#include "model/tilemap/tile_map.h"

namespace {

constexpr int64_t MaxCells = int64_t{1} << 18;

bool SameCells(const TTileMap& a, const TTileMap& b)
{
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (!(*a.getTile(x, y) == *b.getTile(x, y)))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    if (size < 8)
        return 0;
    const int32_t width = data[4] | (data[5] << 8);
    const int32_t height = data[6] | (data[7] << 8);
    if (int64_t{width} * height > MaxCells)
        return 0;
    const QString path = FuzzFile(QStringLiteral("in.stm"), data, size);
    TSimpleMapFileAccessor accessor;
    accessor.getInfo(path);
    TTileMap map;
    if (!map.resize(width, height) || !accessor.loadFromFile(path, map))
        return 0;
    const QString copy = FuzzFolder() + QStringLiteral("/copy.stm");
    FUZZ_CHECK(accessor.saveToFile(copy, map));
    TTileMap back;
    FUZZ_CHECK(back.resize(width, height) && accessor.loadFromFile(copy, back));
    FUZZ_CHECK(SameCells(map, back));
    return 0;
}
