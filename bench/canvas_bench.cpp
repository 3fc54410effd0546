// A canvas view of 1600 x 900 visible canvas pixels over a 1920 x 1080 project
// of eight layers with alpha planes, each measured beside its yardstick in the
// same run:
// - a 64 x 64 change at zoom 8 (view-port and screen bitmap, 1 MiB of screen
//   bytes) beside a memcpy of 1 MiB and a full redraw of the view;
// - the view port scaled to the screen bitmap with the checkerboard laid
//   under it, at zoom 1 and 8, beside QPainter drawing the same image without
//   smoothing over a checkerboard into a QImage;
// - the paint event's copy of 512 x 512 screen pixels beside a memcpy of them.

#include "canvas/drawing_area_frame.h"
#include "canvas/screen_bitmap.h"
#include "core/current_project.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_application.h"
#include "bench_services.h"

namespace {

constexpr int32_t ProjectWidth = 1920;
constexpr int32_t ProjectHeight = 1080;
constexpr int32_t LayerCount = 8;
constexpr int32_t ViewWidth = 1600;
constexpr int32_t ViewHeight = 900;

// Random colours; alpha in runs of 32 pixels that are fully transparent,
// fully opaque or partly covering, a third each.
TProject& BusyProject()
{
    EnsureBlendModesAndEffectStacks();
    static std::unique_ptr<TProject> project = [] {
        auto made = std::make_unique<TProject>(true);
        TProjectLayerStack& stack = *made->layerStack();
        for (int32_t l = 1; l < LayerCount; ++l)
            stack.appendLayer(TProjectLayer::ltMultiFrame);
        made->setSize(ProjectWidth, ProjectHeight, 1);
        made->enableAlpha(true, 8);
        std::mt19937 random(900);
        std::uniform_int_distribution<int32_t> anyByte(0, 255);
        std::uniform_int_distribution<int32_t> runKind(0, 2);
        for (int32_t l = 0; l < LayerCount; ++l) {
            TProjectLayer& layer = *stack.layer(l);
            layer.setVisible(true);
            TFrame& colors = *layer.framePlanes()->getFrame(fctIndexedColor, 1);
            TFrame& alpha = *layer.framePlanes()->getFrame(fctAlpha, 1);
            TRGBTable8 table{};
            for (TRGBTableEntry& entry : table)
                entry = TRGBTableEntry{uint8_t(anyByte(random)), uint8_t(anyByte(random)), uint8_t(anyByte(random)), 0};
            colors.setPalette(table, fpsOverrideBackup);
            uint8_t* colorBytes = colors.picture().getPointer(0);
            uint8_t* alphaBytes = alpha.picture().getPointer(0);
            const int64_t pixels = int64_t{ProjectWidth} * ProjectHeight;
            for (int64_t p = 0; p < pixels; ++p)
                colorBytes[p] = uint8_t(anyByte(random));
            for (int64_t p = 0; p < pixels; p += 32) {
                const int32_t kind = runKind(random);
                for (int64_t i = p; i < p + 32 && i < pixels; ++i)
                    alphaBytes[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + anyByte(random) % 254);
            }
        }
        return made;
    }();
    return *project;
}

// A work view showing the busy project with 1600 x 900 visible canvas pixels.
std::unique_ptr<TDrawingAreaFrame> MakeView(double zoom)
{
    BenchApplication();
    CurrentProject = &BusyProject();
    auto view = std::make_unique<TDrawingAreaFrame>(nullptr, QStringLiteral("workWindow"));
    view->applyStandardConfiguration();
    view->initialize();
    view->resize(ViewWidth + 200, ViewHeight + 200);
    view->show();
    view->layout()->activate();
    const TRectangle visible = view->getVisibleCanvasArea();
    view->resize(view->width() + ViewWidth - visible.width, view->height() + ViewHeight - visible.height);
    view->layout()->activate();
    QApplication::processEvents();
    view->setZoomFactor(zoom);
    view->renderCanvas(-1);
    return view;
}

void CopyBytes(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// --- A 64 x 64 change at zoom 8 -------------------------------------------------------------

void BM_CanvasChangeAtZoom8(benchmark::State& state)
{
    auto view = MakeView(8);
    const TRectangle shown = view->viewPortProject();
    TRectangleList change;
    change.add(TRectangle::fromValues(shown.left + 40, shown.top + 30, 64, 64));
    for (auto _ : state) {
        view->renderCanvas(&change, change, -1);
        benchmark::ClobberMemory();
    }
    QApplication::processEvents();
}
BENCHMARK(BM_CanvasChangeAtZoom8)->Unit(benchmark::kMicrosecond);

void BM_CanvasChangeYardstickMemcpy1MiB(benchmark::State& state)
{
    CopyBytes(state, 512 * 512 * 4);
}
BENCHMARK(BM_CanvasChangeYardstickMemcpy1MiB)->Unit(benchmark::kMicrosecond);

void BM_CanvasChangeYardstickFullRedrawAtZoom8(benchmark::State& state)
{
    auto view = MakeView(8);
    for (auto _ : state) {
        view->renderCanvas(-1);
        benchmark::ClobberMemory();
    }
    QApplication::processEvents();
}
BENCHMARK(BM_CanvasChangeYardstickFullRedrawAtZoom8)->Unit(benchmark::kMicrosecond);

// --- View port to screen with the checkerboard ------------------------------------------------

void BM_ViewPortToScreen(benchmark::State& state)
{
    auto view = MakeView(double(state.range(0)));
    TRectangleList whole;
    whole.add(view->viewPortProject());
    for (auto _ : state) {
        view->renderCanvas(nullptr, whole, -1); // overlays only: scaled from the view-port bitmap
        benchmark::ClobberMemory();
    }
    QApplication::processEvents();
}
BENCHMARK(BM_ViewPortToScreen)->Arg(1)->Arg(8)->ArgName("zoom")->Unit(benchmark::kMicrosecond);

// The same pixels as a premultiplied image drawn by QPainter, unsmoothed, over a checkerboard.
void BM_ViewPortToScreenYardstickQPainter(benchmark::State& state)
{
    const int32_t zoom = int32_t(state.range(0));
    auto view = MakeView(zoom);
    const TBaseBitmap& port = *view->projectViewPortBitmap();
    QImage source(port.getWidth(), port.getHeight(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < port.getHeight(); ++y)
        port.getPixels(0, y, port.getWidth(), reinterpret_cast<TPixel*>(source.scanLine(y)));
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect target(0, 0, std::min(ViewWidth, port.getWidth() * zoom),
                       std::min(ViewHeight, port.getHeight() * zoom));
    const QRect sourceRect(0, 0, target.width() / zoom, target.height() / zoom);
    QImage checkerboard(target.size(), QImage::Format_RGB32);
    {
        QPainter painter(&checkerboard);
        for (int32_t y = 0; y < target.height(); y += 8)
            for (int32_t x = 0; x < target.width(); x += 8)
                painter.fillRect(x, y, 8, 8, ((x ^ y) & 8) ? QColor(128, 128, 128) : QColor(192, 192, 192));
    }
    QImage screen(target.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.drawImage(0, 0, checkerboard);
        painter.drawImage(target, source, sourceRect);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ViewPortToScreenYardstickQPainter)->Arg(1)->Arg(8)->ArgName("zoom")->Unit(benchmark::kMicrosecond);

// --- The paint event's copy ----------------------------------------------------------------

void BM_PaintEventCopy512(benchmark::State& state)
{
    BenchApplication();
    TScreenBitmap screen;
    screen.resize(1700, 1000, true);
    screen.fill(TPixel::fromDword(0xFF336699u));
    QImage backingStore(512, 512, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&backingStore);
        screen.copyToPainter(painter, 0, 0, 100, 100, 512, 512);
        painter.end();
        benchmark::DoNotOptimize(backingStore.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512 * 512 * 4);
}
BENCHMARK(BM_PaintEventCopy512)->Unit(benchmark::kMicrosecond);

void BM_PaintEventCopyYardstickMemcpy(benchmark::State& state)
{
    CopyBytes(state, 512 * 512 * 4);
}
BENCHMARK(BM_PaintEventCopyYardstickMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
