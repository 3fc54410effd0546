// The tile-map engine against plain memory work on the same pixels: a
// 100-cell stroke on a 256 x 256 map of 4,096 tiles (yardstick: a copy of
// the layer's pixels), rebuilding a 64 x 64 map over 100 unchanged frames
// (yardstick: comparing those pixels), and optimising 16,384 tiles.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/project/project.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_modification_recorder.h"

namespace
{

// Builds tile-map projects of chosen size and times three engine operations on them: taking over a
// painted stroke, rebuilding maps from pixels, and optimising the library. MakeProject fills the
// library through AddNumberedTiles, sets the cells of each frame's map and renders the maps, so
// the canvas starts in step with them. The two yardsticks touch no engine code; they handle plain
// buffers with as many bytes as the project's colour pixels, so their sizes must follow any change
// to the MakeProject arguments.
constexpr int32_t TileSide = 8;

// Tile i shows its number in its first two pixels, so every tile differs.
void AddNumberedTiles(ITileLibrary& library, int32_t count)
{
    // Starts behind the tiles the library already has, so count is the final total and not the
    // number added.
    for (int32_t i = library.getTileCount(); i < count; ++i) {
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(1);
        tile->colorFrame()->setPixel(0, 0, static_cast<uint8_t>(i & 0xFF));
        // The high part is moved up by 2 to stay clear of the fill value 1. Tile 300 gets 44 and
        // 3; tile 16,383 gets 255 and 65, still within a byte.
        tile->colorFrame()->setPixel(1, 0, static_cast<uint8_t>(2 + (i >> 8)));
        // The pixels were changed after the tile was created, so its hashes are reset before the
        // library takes it over.
        tile->resetHashes();
        library.addTile(std::move(tile));
    }
}

// Needs at least two tiles, because the cell formula takes a remainder by tiles - 1.
std::unique_ptr<TProject> MakeProject(int32_t cells, int32_t frames, int32_t tiles)
{
    TTileMapEngine::installFactory();
    auto project = std::make_unique<TProject>(true);
    project->setSize(cells * TileSide, cells * TileSide, frames);
    project->projectType = ptTileMap;
    project->initTileMappingEnine(TileSide, TileSide);
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    AddNumberedTiles(*engine.tileLibrary(), tiles);
    for (int32_t f = 1; f <= frames; ++f) {
        TTileMap& map = *engine.getTileMap(QString(), f);
        for (int32_t y = 0; y < cells; ++y)
            for (int32_t x = 0; x < cells; ++x)
                map.setTile(x, y, static_cast<uint16_t>(1 + (y * cells + x) % (tiles - 1)));
    }
    engine.renderMaps(false);
    return project;
}

TFrame& ColorFrame(const TProject& project, int32_t frame)
{
    return *project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame);
}

// The cells on the diagonal hold 100 different tiles, and each of those is used about 16 times
// across the 65,536 cells of the map.
void BM_TileStroke100Cells(benchmark::State& state)
{
    std::unique_ptr<TProject> project = MakeProject(256, 1, 4096);
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    TFrame& frame = ColorFrame(*project, 1);
    TBooleanMap& changes = *project->modificationMap();
    uint8_t color = 50;
    for (auto _ : state) {
        // A diagonal stroke of 100 cells, one pixel each.
        changes.clear();
        for (int32_t i = 0; i < 100; ++i) {
            frame.setPixel(i * TileSide + 4, i * TileSide + 4, color);
            changes.setValue(i * TileSide + 4, i * TileSide + 4);
        }
        // Spans exactly the painted pixels: from 4 to 99 * 8 + 4 = 796 is 793 pixels each way.
        const TRectangle area = TRectangle::fromValues(4, 4, 99 * TileSide + 1, 99 * TileSide + 1);
        // Comes before the update, which works on the propagated area and the same change map.
        engine.propagateCanvasChanges(area, project->getSizeAsRectangle(), changes, QString(), 1);
        TTileMapModificationRecorder maps;
        TTileLibraryModificationRecorder library;
        benchmark::DoNotOptimize(engine.updateAfterMapCanvasModification(engine.getPropagatedArea(area), changes,
                                                                         QString(), 1, TTileReference::NoTile, &maps,
                                                                         &library));
        // Switching colour makes every round a real change; painting the same colour again would
        // leave the pixels as they were.
        color = color == 50 ? 51 : 50;
    }
}
BENCHMARK(BM_TileStroke100Cells)->Unit(benchmark::kMicrosecond);

// Copies 2048 * 2048 bytes, about 4.2 million; ClobberMemory keeps the compiler from dropping the
// copy as unused.
void BM_TileStrokeYardstickCopyLayerPixels(benchmark::State& state)
{
    std::vector<uint8_t> source(static_cast<size_t>(256 * TileSide) * (256 * TileSide), 3);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TileStrokeYardstickCopyLayerPixels)->Unit(benchmark::kMicrosecond);

// Nothing is painted between rounds, so each one meets maps that already match their pixels.
void BM_RebuildMaps64x64Over100Frames(benchmark::State& state)
{
    std::unique_ptr<TProject> project = MakeProject(64, 100, 512);
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    for (auto _ : state)
        engine.rebuildMaps(false, nullptr, nullptr);
}
BENCHMARK(BM_RebuildMaps64x64Over100Frames)->Unit(benchmark::kMillisecond);

// The buffers are equal, so memcmp has to read all 512 * 512 bytes of each frame; a difference
// would let it stop early.
void BM_RebuildYardstickCompare100Frames(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(64 * TileSide) * (64 * TileSide);
    std::vector<std::vector<uint8_t>> frames(100, std::vector<uint8_t>(bytes, 7));
    std::vector<std::vector<uint8_t>> copies = frames;
    for (auto _ : state)
        for (size_t f = 0; f < frames.size(); ++f)
            benchmark::DoNotOptimize(std::memcmp(frames[f].data(), copies[f].data(), bytes));
}
BENCHMARK(BM_RebuildYardstickCompare100Frames)->Unit(benchmark::kMillisecond);

void BM_Optimize16384Tiles(benchmark::State& state)
{
    for (auto _ : state) {
        // Optimising changes the library, so each round needs a new project, built with the clock
        // stopped. Its 256 cells use tiles 1 to 256 only, which leaves the rest of the library as
        // unused tiles to remove.
        state.PauseTiming();
        std::unique_ptr<TProject> project = MakeProject(16, 1, ITileLibrary::MaxTileCount);
        TTileMapEngine& engine = *TTileMapEngine::of(*project);
        state.ResumeTiming();
        TTileMapModificationRecorder maps;
        TTileLibraryModificationRecorder library;
        engine.optimize({toRemoveDuplicateTiles, toRemoveUnusedTiles, toRemoveEmptyTiles}, library, maps);
    }
}
BENCHMARK(BM_Optimize16384Tiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
