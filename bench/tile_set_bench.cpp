// The tile set window's sheet: 4,096 tiles of 16 x 16 seen through a
// 1200 x 800 view. One changed tile is drawn again against a complete
// drawing of the visible rows; the complete drawing against QPainter drawing
// the same tiles from indexed QImages into a QImage.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include <memory>
#include <vector>

#include "model/image/frame.h"
#include "model/project/item_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"
#include "ui/panels/tile_sheet.h"

namespace
{

constexpr int32_t TileSide = 16;
constexpr int32_t TileCount = 4096;
constexpr int32_t ViewWidth = 1200;
constexpr int32_t ViewHeight = 800;
constexpr int32_t Columns = ViewWidth / TileSide;
// The rows the view shows and one below (the first row has none above).
constexpr int32_t BandRows = ViewHeight / TileSide + 1;

std::unique_ptr<TProject> MakeProject()
{
    TTileMapEngine::installFactory();
    auto project = std::make_unique<TProject>(true);
    project->setSize(64, 64, 1);
    project->projectType = ptTileMap;
    project->initTileMappingEnine(TileSide, TileSide);
    project->setActiveFrameIndex(1);
    ITileLibrary& library = *TTileMapEngine::of(*project)->tileLibrary();
    TRGBTable8& colors = *project->getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
    for (int32_t i = 0; i < 256; ++i)
        colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    // Every tile differs: a diagonal of its number over its own colour.
    for (int32_t i = library.getTileCount(); i < TileCount; ++i) {
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(static_cast<uint8_t>(i & 0xFF));
        for (int32_t d = 0; d < TileSide; ++d)
            tile->colorFrame()->setPixel(d, d, static_cast<uint8_t>(i >> 4));
        tile->resetHashes();
        library.addTile(std::move(tile));
    }
    return project;
}

struct TSheetFixture
{
    std::unique_ptr<TProject> project = MakeProject();
    TTileSheetLayout layout = TTileSheetLayout::arrange(TileCount, {TileSide, TileSide}, 0, ViewWidth);
    TItemSelection selection{TileCount};
    TTileSheetPainter painter;
};

void BM_TileSetCompleteDrawing(benchmark::State& state)
{
    TSheetFixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.painter.paint(*f.project, f.layout, f.selection, 0, BandRows, true));
    state.counters["cells"] = f.painter.drawnCells();
}
BENCHMARK(BM_TileSetCompleteDrawing)->Unit(benchmark::kMicrosecond);

void BM_TileSetOneChangedTile(benchmark::State& state)
{
    TSheetFixture f;
    f.painter.paint(*f.project, f.layout, f.selection, 0, BandRows, true);
    TTile& tile = *TTileMapEngine::of(*f.project)->tileLibrary()->getTile(100);
    uint8_t color = 1;
    for (auto _ : state) {
        tile.colorFrame()->setPixel(3, 5, color);
        tile.resetHashes();
        color = color == 1 ? 2 : 1;
        benchmark::DoNotOptimize(f.painter.paint(*f.project, f.layout, f.selection, 0, BandRows, false));
    }
    state.counters["cells"] = f.painter.drawnCells();
}
BENCHMARK(BM_TileSetOneChangedTile)->Unit(benchmark::kMicrosecond);

// The same tiles as indexed QImages with the project's colours, drawn by
// QPainter into a QImage of the band.
void BM_TileSetYardstickQPainter(benchmark::State& state)
{
    TSheetFixture f;
    const TRGBTable8& colors = *f.project->getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
    QList<QRgb> table;
    for (const TRGBTableEntry& entry : colors)
        table.append(qRgb(entry.red, entry.green, entry.blue));
    ITileLibrary& library = *TTileMapEngine::of(*f.project)->tileLibrary();
    const int32_t cells = std::min(TileCount, Columns * BandRows);
    std::vector<QImage> tiles;
    for (int32_t i = 0; i < cells; ++i) {
        const TFrame& frame = *library.getTile(i)->colorFrame();
        QImage image(TileSide, TileSide, QImage::Format_Indexed8);
        image.setColorTable(table);
        for (int32_t y = 0; y < TileSide; ++y)
            frame.getPixels(0, y, image.scanLine(y), TileSide);
        tiles.push_back(std::move(image));
    }
    QImage sheet(Columns * TileSide, BandRows * TileSide, QImage::Format_ARGB32);
    for (auto _ : state) {
        QPainter painter(&sheet);
        for (int32_t i = 0; i < cells; ++i)
            painter.drawImage(i % Columns * TileSide, i / Columns * TileSide, tiles[size_t(i)]);
        painter.end();
        benchmark::DoNotOptimize(sheet.bits());
    }
}
BENCHMARK(BM_TileSetYardstickQPainter)->Unit(benchmark::kMicrosecond);

} // namespace
