// Tile-map export of one 1024 x 1024-cell map (runs of 1 to 12 equal cells,
// about one cell in seven empty, some mirrored on either or both axes) and a
// library of 1,024 tiles of 16 x 16, each document built in memory.
// Yardsticks in the same run:
// - TMX: the cells as 32-bit little-endian gids in one buffer, base64-encoded
//   by Qt.
// - Construct: the cells printed as comma-separated decimal numbers with
//   std::to_chars into one buffer (index, mirror X as bit 16, mirror Y as
//   bit 17).
// Read each export against its yardstick: the target is at most 3 times it.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <charconv>
#include <memory>
#include <random>

#include "fileformats/construct_json_map_file_accessor.h"
#include "fileformats/tmx_file_accessor.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

namespace
{

constexpr int32_t MapSide = 1024;
constexpr int32_t Tiles = 1024;
constexpr int32_t TileSide = 16;

struct TExportData
{
    std::shared_ptr<TTileLibrary> library;
    std::unique_ptr<TTileMap> map;
    QList<TTileMap*> list;
};

const TExportData& Data()
{
    static const TExportData data = [] {
        TExportData result;
        result.library = std::make_shared<TTileLibrary>();
        result.library->initialize(TileSide, TileSide, false);
        for (int32_t i = 1; i < Tiles; ++i)
            result.library->addTile(std::make_unique<TTile>(TileSide, TileSide, false));
        result.library->setTilesPerLine(32);
        result.library->setImageFileName(QStringLiteral("tiles.png"));
        for (int32_t i = 1; i < Tiles; i += 37)
            result.library->getTile(i)->setCode(uint16_t(i));

        result.map = std::make_unique<TTileMap>();
        if (!result.map->resize(MapSide, MapSide))
            std::abort();
        result.map->setName(QStringLiteral("Ground"));
        result.map->setOpacity(80);
        std::mt19937 random(7);
        int32_t run = 0;
        TTileReference cell{};
        for (int32_t y = 0; y < MapSide; ++y)
            for (int32_t x = 0; x < MapSide; ++x) {
                if (run == 0) {
                    run = 1 + int32_t(random() % 12);
                    cell.tileIndex = random() % 7 == 0 ? 0 : uint16_t(1 + random() % (Tiles - 1));
                    cell.orientation = TTileOrientation{random() % 5 == 0, random() % 7 == 0};
                }
                result.map->setTile(x, y, cell);
                --run;
            }
        result.list.append(result.map.get());
        return result;
    }();
    return data;
}

void ReportBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["out_kB"] = double(bytes) / 1024.0;
}

// --- TMX ----------------------------------------------------------------------------------------

void BM_TmxExport(benchmark::State& state)
{
    TTmxFileAccessor tmx;
    tmx.setTileLibrary(Data().library);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray xml = tmx.toXml(Data().list);
        benchmark::DoNotOptimize(xml.constData());
        size = xml.size();
    }
    ReportBytes(state, size);
}
BENCHMARK(BM_TmxExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TmxBaselineBase64Gids(benchmark::State& state)
{
    const TTileMap& map = *Data().map;
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray gids(qsizetype(MapSide) * MapSide * 4, Qt::Uninitialized);
        char* out = gids.data();
        for (int32_t y = 0; y < MapSide; ++y)
            for (int32_t x = 0; x < MapSide; ++x) {
                const TTileReference cell = *map.getTile(x, y);
                uint32_t gid = cell.tileIndex == 0 ? 0u : cell.tileIndex + 1u;
                gid |= cell.orientation.mirrorX ? 0x80000000u : 0u;
                gid |= cell.orientation.mirrorY ? 0x40000000u : 0u;
                for (int b = 0; b < 4; ++b)
                    *out++ = char((gid >> (8 * b)) & 0xFF);
            }
        const QByteArray text = gids.toBase64();
        benchmark::DoNotOptimize(text.constData());
        size = text.size();
    }
    ReportBytes(state, size);
}
BENCHMARK(BM_TmxBaselineBase64Gids)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Construct ----------------------------------------------------------------------------------

template <typename TAccessor> void ConstructExport(benchmark::State& state, bool dictionary)
{
    TAccessor construct;
    construct.setTileLibrary(Data().library);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray json =
            dictionary ? construct.writeDictionaryJson(Data().list) : construct.writeMapJson(*Data().map);
        benchmark::DoNotOptimize(json.constData());
        size = json.size();
    }
    ReportBytes(state, size);
}

void BM_Construct3MapExport(benchmark::State& state)
{
    ConstructExport<TConstruct3JsonMapFileAccessor>(state, false);
}
BENCHMARK(BM_Construct3MapExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same map as the one member of a layer dictionary: its text once more as an escaped string.
void BM_Construct3DictionaryExport(benchmark::State& state)
{
    ConstructExport<TConstruct3JsonMapLayerDictionaryFileAccessor>(state, true);
}
BENCHMARK(BM_Construct3DictionaryExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConstructBaselineCommaSeparatedCells(benchmark::State& state)
{
    const TTileMap& map = *Data().map;
    qsizetype size = 0;
    for (auto _ : state) {
        // Six digits and a comma at most per cell.
        QByteArray text(qsizetype(MapSide) * MapSide * 7, Qt::Uninitialized);
        char* out = text.data();
        char* const end = out + text.size();
        for (int32_t y = 0; y < MapSide; ++y)
            for (int32_t x = 0; x < MapSide; ++x) {
                const TTileReference cell = *map.getTile(x, y);
                const uint32_t value = uint32_t{cell.tileIndex} | (cell.orientation.mirrorX ? 1u << 16 : 0u)
                                       | (cell.orientation.mirrorY ? 1u << 17 : 0u);
                if (out != text.data())
                    *out++ = ',';
                out = std::to_chars(out, end, value).ptr;
            }
        text.truncate(out - text.data());
        benchmark::DoNotOptimize(text.constData());
        size = text.size();
    }
    ReportBytes(state, size);
}
BENCHMARK(BM_ConstructBaselineCommaSeparatedCells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
