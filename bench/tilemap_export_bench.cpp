// Tile-map export to TMX and to the Construct 3 layer dictionary: four layers
// of a 256 x 256 map (65,536 cells each, runs of 1 to 8 equal cells, some
// mirrored) and a library of 1,024 tiles of 16 x 16, written to a file.
// Yardsticks in the same run: writing the same bytes raw (the file floor),
// and serialising the same cells with a plain writer (Qt's XML writer over a
// plain gid buffer for TMX; Qt's JSON document of the cells as number arrays
// for Construct).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <memory>
#include <random>
#include <vector>

#include "fileformats/construct_json_map_file_accessor.h"
#include "fileformats/tmx_file_accessor.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

namespace
{

constexpr int32_t MapSide = 256;
constexpr int32_t Layers = 4;
constexpr int32_t Tiles = 1024;
constexpr int32_t TileSide = 16;

struct TExportData
{
    std::shared_ptr<TTileLibrary> library;
    std::vector<std::unique_ptr<TTileMap>> maps;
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
        std::mt19937 random(7);
        for (int32_t layer = 0; layer < Layers; ++layer) {
            auto map = std::make_unique<TTileMap>();
            map->resize(MapSide, MapSide);
            map->setName(QStringLiteral("Layer %1").arg(layer));
            int32_t run = 0;
            TTileReference cell{};
            for (int32_t y = 0; y < MapSide; ++y)
                for (int32_t x = 0; x < MapSide; ++x) {
                    if (run == 0) {
                        run = 1 + int32_t(random() % 8);
                        cell.tileIndex = uint16_t(random() % Tiles);
                        cell.orientation = TTileOrientation{random() % 5 == 0, random() % 7 == 0};
                    }
                    map->setTile(x, y, cell);
                    --run;
                }
            result.list.append(map.get());
            result.maps.push_back(std::move(map));
        }
        return result;
    }();
    return data;
}

void WriteRaw(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

void ReportBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["file_kB"] = double(bytes) / 1024.0;
}

// --- TMX ------------------------------------------------------------------------------------

QByteArray TmxBytes()
{
    TTmxFileAccessor tmx;
    tmx.setTileLibrary(Data().library);
    return tmx.toXml(Data().list);
}

void BM_TmxExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.tmx"));
    TTmxFileAccessor tmx;
    tmx.setTileLibrary(Data().library);
    for (auto _ : state)
        if (!tmx.saveToFile(file, Data().list))
            state.SkipWithError("TMX export failed");
    ReportBytes(state, QFile(file).size());
}
BENCHMARK(BM_TmxExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TmxSameBytesRaw(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.tmx"));
    const QByteArray bytes = TmxBytes();
    for (auto _ : state)
        WriteRaw(file, bytes);
    ReportBytes(state, bytes.size());
}
BENCHMARK(BM_TmxSameBytesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same layers as a plain XML document: gids straight from the cells,
// base64 by Qt, no tile set, written with a plain file write.
void BM_TmxPlainXmlWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.tmx"));
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray xml;
        QXmlStreamWriter writer(&xml);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("map"));
        QByteArray gids(qsizetype(MapSide) * MapSide * 4, Qt::Uninitialized);
        for (qsizetype i = Data().list.size() - 1; i >= 0; --i) {
            const TTileMap& map = *Data().list[i];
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
            writer.writeStartElement(QStringLiteral("layer"));
            writer.writeAttribute(QStringLiteral("name"), map.name());
            writer.writeTextElement(QStringLiteral("data"), QString::fromLatin1(gids.toBase64()));
            writer.writeEndElement();
        }
        writer.writeEndDocument();
        WriteRaw(file, xml);
        size = xml.size();
    }
    ReportBytes(state, size);
}
BENCHMARK(BM_TmxPlainXmlWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Construct 3 layer dictionary --------------------------------------------------------------

void BM_ConstructDictionaryExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.json"));
    TConstruct3JsonMapLayerDictionaryFileAccessor construct;
    construct.setTileLibrary(Data().library);
    for (auto _ : state)
        if (!construct.saveToFile(file, Data().list))
            state.SkipWithError("Construct export failed");
    ReportBytes(state, QFile(file).size());
}
BENCHMARK(BM_ConstructDictionaryExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConstructDictionarySameBytesRaw(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.json"));
    TConstruct3JsonMapLayerDictionaryFileAccessor construct;
    construct.setTileLibrary(Data().library);
    const QByteArray bytes = construct.writeDictionaryJson(Data().list);
    for (auto _ : state)
        WriteRaw(file, bytes);
    ReportBytes(state, bytes.size());
}
BENCHMARK(BM_ConstructDictionarySameBytesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cells through Qt's JSON document: one array of tile numbers per
// layer (mirrors as the two top bits), compact.
void BM_ConstructPlainJsonWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.json"));
    qsizetype size = 0;
    for (auto _ : state) {
        QJsonObject data;
        for (qsizetype i = Data().list.size() - 1, n = 0; i >= 0; --i, ++n) {
            const TTileMap& map = *Data().list[i];
            QJsonArray cells;
            for (int32_t y = 0; y < MapSide; ++y)
                for (int32_t x = 0; x < MapSide; ++x) {
                    const TTileReference cell = *map.getTile(x, y);
                    cells.append(int(cell.tileIndex) | (cell.orientation.mirrorX ? 1 << 16 : 0)
                                 | (cell.orientation.mirrorY ? 1 << 17 : 0));
                }
            data.insert(QStringLiteral("Layer_%1").arg(n),
                        QJsonObject{{QStringLiteral("w"), MapSide}, {QStringLiteral("h"), MapSide},
                                    {QStringLiteral("d"), cells}});
        }
        const QByteArray json =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
        WriteRaw(file, json);
        size = json.size();
    }
    ReportBytes(state, size);
}
BENCHMARK(BM_ConstructPlainJsonWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
