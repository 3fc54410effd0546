// The brush container window re-laying its 255 cells over 100 window sizes,
// against setGeometry on 255 plain widgets in the same grid; and 100 frames
// of a 64 x 64 brush turned through space into 320 x 200 frames, against the
// four-point transformation mapping the same quads alone.

#include <benchmark/benchmark.h>

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_application.h"
#include "bench_services.h"
#include "model/image/four_point_transformation.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/transformation_mappers.h"
#include "model/selection/transformation_providers.h"
#include "projectio/brush_container.h"
#include "tools/framework/brush_animation_3d_renderer.h"
#include "ui/panels/brush_container_commands.h"
#include "ui/panels/dlg_brush_container.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace brush_container_bench {
namespace {

constexpr int32_t Sizes = 100;

// A different size for each step, shared by the window and its yardstick so that both pass through
// the same sequence. The width grows by 7 and the height jumps within 300 to 699: step 30 gives
// 410 x 690, and step 31 gives 417 x 303 because 403 wraps to 3.
QSize WindowSize(int32_t step)
{
    return {200 + step * 7, 300 + (step * 13) % 400};
}

void BM_BrushContainerRelayout(benchmark::State& state)
{
    // Widgets can only be made once the application exists, so this comes first.
    BenchApplication();
    EnsureEventBusAndTexts();
    if (GlobalBrushContainer() == nullptr)
        CreateBrushContainer();
    TBrushContainer& global = *GlobalBrushContainer();
    // The container is global and may hold entries from an earlier run, so it is emptied and then
    // filled again to the same state.
    global.clear();
    TBitmapBrush brush;
    brush.resize(8, 8, 1, TPlaneTypeSet{fctIndexedColor});
    // Fills the container until it takes no more; the null answer is what ends the loop.
    while (global.addEntry(brush) != nullptr) {
    }
    TDlgBrushContainer window(nullptr);
    window.show();
    window.loadBrushContainerData();
    for (auto _ : state)
        // A resize of the shown window re-lays its cells.
        for (int32_t step = 0; step < Sizes; ++step)
            window.resize(WindowSize(step));
}
BENCHMARK(BM_BrushContainerRelayout)->Unit(benchmark::kMillisecond);

void BM_BrushContainerRelayoutYardstickPlainWidgets(benchmark::State& state)
{
    BenchApplication();
    QWidget parent;
    std::vector<QWidget*> cells;
    // The parent owns the cells and deletes them with itself. They are made before the parent is
    // shown, because Qt does not show children added to a visible parent by itself.
    for (int32_t i = 0; i < GetBrushContainerSlotCount(); ++i)
        cells.push_back(new QWidget(&parent));
    parent.show();
    for (auto _ : state)
        for (int32_t step = 0; step < Sizes; ++step) {
            const QSize size = WindowSize(step);
            parent.resize(size);
            // The slot size, the columns and the positions are computed inside the timed loop, so
            // the yardstick includes the grid arithmetic as well as the setGeometry calls.
            const int32_t cell = TBrushContainerCommands::slotSizeFor(40);
            const int32_t columns = TBrushContainerCommands::columnsFor(size.width(), cell);
            for (int32_t i = 0; i < int32_t(cells.size()); ++i) {
                const TPoint at = TBrushContainerCommands::slotPosition(i, cell, columns);
                cells[size_t(i)]->setGeometry(at.x, at.y, cell, cell);
            }
        }
}
BENCHMARK(BM_BrushContainerRelayoutYardstickPlainWidgets)->Unit(benchmark::kMillisecond);

std::unique_ptr<TBitmapBrush> Brush64()
{
    auto brush = std::make_unique<TBitmapBrush>();
    brush->resize(64, 64, 1, TPlaneTypeSet{fctIndexedColor});
    brush->setBrushType(BtPicture);
    brush->setTransparentColor(0);
    // For coordinates 0 to 63, x ^ y also stays within 0 to 63, so the pixels take the values 1 to
    // 64. None is 0, the transparent colour, so the whole square is drawn.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            brush->getFrame(fctIndexedColor, 1)->setPixel(x, y, uint8_t(1 + (x ^ y) % 200));
    return brush;
}

// The settings shared by the renderer and the mapping yardstick. Frames 1 to 100 match the 100
// frames BM_Brush3dAnimation100Frames gives its project; change the two together.
T3dAnimationSettings Turn()
{
    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    settings.lastFrame = 100;
    settings.endRotation = {30, 300, 20};
    settings.endPosition = {40, -20, 200};
    settings.perspective = true;
    return settings;
}

void BM_Brush3dAnimation100Frames(benchmark::State& state)
{
    EnsureEventBusAndTexts();
    TProject project(true);
    project.setSize(320, 200, 100);
    project.layerStack()->activeLayer()->setTransparentColor(0);
    const std::unique_ptr<TBitmapBrush> brush = Brush64();
    // Each iteration takes a new renderer through start, all its frames and finish, while the
    // project and the brush are made once and reused.
    for (auto _ : state) {
        T3dBrushAnimationRenderer renderer;
        renderer.start(project, *brush, Turn());
        while (renderer.renderNextFrame()) {
        }
        renderer.finish();
    }
}
BENCHMARK(BM_Brush3dAnimation100Frames)->Unit(benchmark::kMillisecond);

// Repeats only the geometry and the pixel mapping of the animation, without a project to write to.
// Provider, mapper and target are set up by hand, and source and target planes are reused for all
// 100 quads.
void BM_Brush3dAnimationYardstickMappingAlone(benchmark::State& state)
{
    const std::unique_ptr<TBitmapBrush> brush = Brush64();
    const T3dAnimationSettings settings = Turn();
    // The middle of the 320 x 200 frame, around which the projected quads are placed.
    const TFloatPoint centre = TFloatPoint::from(160, 100);
    const TRectangle area = TRectangle::fromValues(0, 0, 320, 200);
    TStandardFrameProvider frames;
    frames.setSourceFramePlanes(&brush->framePlanes(), false);
    frames.refresh();
    TFramePlanes target(false);
    TNearestNeighbourTransformationMapper mapper;
    for (auto _ : state)
        for (int32_t count = 0; count < 100; ++count) {
            const TBrush2dPos quad =
                T3dBrushAnimationRenderer::renderQuad(64, 64, settings, count).to2d(500).toFramePositions(centre);
            TFourPointTransformation transformation;
            // Starts from the 64 x 64 brush size; the four calls below then move each corner to
            // its projected place, which makes the quad a free one.
            transformation.initialize(quad.topLeft, TPoint{64, 64}, TPoint{64, 64});
            transformation.setPosition(hetTopLeft, quad.topLeft);
            transformation.setPosition(hetTopRight, quad.topRight);
            transformation.setPosition(hetBottomRight, quad.bottomRight);
            transformation.setPosition(hetBottomLeft, quad.bottomLeft);
            TFreeFourPointTransformationProvider provider(transformation, ttPerspective);
            provider.update(area, true);
            const TTransFormationMap* map = provider.getTransFormationMap();
            // A quad that yields no map has nothing to draw, so the target keeps its earlier size
            // and content.
            if (map == nullptr || map->isEmpty())
                continue;
            // The target takes the size of the map, not of the frame, so it can change from quad
            // to quad.
            target.setDimensions(TPlaneTypeSet{fctIndexedColor}, map->width(), map->height(), 1);
            mapper.transform(provider, frames, target, 1);
        }
}
BENCHMARK(BM_Brush3dAnimationYardstickMappingAlone)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brush_container_bench
