// A freehand stroke of 1,000 moves of a 16 x 16 brush over a 1920 x 1080
// project of eight layers, drawn through the drawing framework into a work
// view at zoom 8 and a preview at 1:1. Each move is timed from the mouse move
// to both screen bitmaps being up to date; the 99th percentile is reported
// beside the yardstick measured in the same run: a full redraw of both views
// (its median, and its own 99th percentile for the noise of a shared
// machine) and beside a 60 Hz frame, 16.7 ms. The same stroke runs again with
// pattern drawing on (2 x 2 cells).

#include "canvas/canvas_element_stack.h"
#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/shared_drawing_state.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_interoperator_canvas_overlay.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/tool_registration.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench_application.h"
#include "bench_services.h"

namespace {

// Builds a busy project, two views and the drawing framework in one fixture, then times full
// redraws and simulated cursor moves on it. RunStroke makes a new TStrokeFixture for each
// benchmark, calls fullRedrawMs before strokeP99Ms, and turns the returned and stored figures into
// counters. The current project, brush, framework and tool manager are reached through globals, so
// the constructor sets them in order of need and the destructor takes down the tool manager,
// framework, views and project pointer. For the same reason two fixtures must not be alive
// together.
constexpr int32_t ProjectWidth = 1920;
constexpr int32_t ProjectHeight = 1080;
constexpr int32_t LayerCount = 8;
constexpr int32_t BrushSize = 16;
constexpr int32_t MoveCount = 1000;
constexpr double FrameAt60HzMs = 1000.0 / 60.0;

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a difference cannot be negative; as a double it keeps
// fractions, 250 microseconds giving 0.25.
double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The services a stroke reaches for, at the start of every run.
void EnsureServices()
{
    BenchApplication();
    EnsureBlendModesAndEffectStacks();
    InstallPaintModeSettings();
    // Static because the global pointer set next must stay valid after this function returns; both
    // benchmarks share the one object.
    static TSharedGlobalUIValues uiValues;
    SharedGlobalUIValues = &uiValues;
    InitializeBitmapBrush();
    TProjectPartFactories factories;
    factories.canvasElements = [](TProject&) -> std::unique_ptr<IProjectCanvasElements> {
        auto stack = std::make_unique<TCanvasElementStack>();
        stack->addElement(std::make_unique<TToolInteroperatorCanvasOverlay>(
            TToolInteroperatorCanvasOverlay::ToolInteroperatorId,
            TToolInteroperatorCanvasOverlay::ToolInteroperatorZOrder));
        return stack;
    };
    // Installed before the fixture builds its project, so that the project can get its canvas
    // elements from this factory.
    SetProjectPartFactories(factories);
}

// Random colours and, on every layer, alpha in runs of opaque, clear and partly covering pixels.
std::unique_ptr<TProject> BusyProject()
{
    auto project = std::make_unique<TProject>();
    TProjectLayerStack& stack = *project->layerStack();
    // Starts at 1 because a new project already has a layer: seven are appended, and the fill loop
    // below then reaches layers 0 to 7.
    for (int32_t l = 1; l < LayerCount; ++l)
        stack.appendLayer(TProjectLayer::ltMultiFrame);
    project->setSize(ProjectWidth, ProjectHeight, 1);
    project->enableAlpha(true, 8);
    // The fixed seed gives both benchmarks the same picture, so their figures can be compared.
    std::mt19937 random(24);
    std::uniform_int_distribution<int32_t> anyByte(0, 255);
    for (int32_t l = 0; l < LayerCount; ++l) {
        TProjectLayer& layer = *stack.layer(l);
        layer.setVisible(true);
        uint8_t* colors = layer.framePlanes()->getFrame(fctIndexedColor, 1)->picture().getPointer(0);
        uint8_t* alpha = layer.framePlanes()->getFrame(fctAlpha, 1)->picture().getPointer(0);
        // The loops below write 1920 * 1080 = 2,073,600 bytes straight on from row 0, which relies
        // on the rows lying one after another without padding.
        const int64_t pixels = int64_t{ProjectWidth} * ProjectHeight;
        for (int64_t p = 0; p < pixels; ++p)
            colors[p] = uint8_t(anyByte(random));
        for (int64_t p = 0; p < pixels; p += 32) {
            // One draw decides a whole run of 32 pixels: 86 of the 256 byte values divide by 3 and
            // give 0, the others give 255.
            const uint8_t value = uint8_t(anyByte(random) % 3 == 0 ? 0 : 255);
            for (int64_t i = p; i < std::min(p + 32, pixels); ++i)
                alpha[i] = value;
        }
    }
    // Done after the pixel loops, so that the backup is taken from the finished picture.
    project->setActiveFrameIndex(1);
    project->backupActiveFrameData();
    return project;
}

// Returns a view that is laid out and has been drawn once, so first-time work stays outside the
// timings.
std::unique_ptr<TDrawingAreaFrame> MakeView(const QString& id, int32_t width, int32_t height, double zoom)
{
    auto view = std::make_unique<TDrawingAreaFrame>(nullptr, id);
    view->applyStandardConfiguration();
    view->initialize();
    view->resize(width, height);
    view->show();
    // The layout is activated and pending events are handled first, so that zoom and rendering
    // work with the view's final size.
    view->layout()->activate();
    QApplication::processEvents();
    view->setZoomFactor(zoom);
    view->renderCanvas(-1);
    return view;
}

// Holds everything one run needs, plus the figures that the timing methods leave behind for
// RunStroke. The project is declared first and so is destroyed last, after the views.
struct TStrokeFixture
{
    std::unique_ptr<TProject> project;
    std::unique_ptr<TDrawingAreaFrame> work;
    std::unique_ptr<TDrawingAreaFrame> preview;
    bool painted = false;
    double medianMs = 0;
    double redrawP99Ms = 0;

    explicit TStrokeFixture(bool patternDrawing)
    {
        EnsureServices();
        project = BusyProject();
        if (patternDrawing) {
            TPatternRepeatSettings settings = project->getPatternDrawProcessor()->getSettings();
            settings.patternRepeatX = 2;
            settings.patternRepeatY = 2;
            project->getPatternDrawProcessor()->updateSettings(settings, *project);
            project->enablePatternDrawing(true);
        }
        // Set before the framework and the views are created, since they may look up the current
        // project through this global.
        CurrentProject = project.get();
        CurrentBitmapBrush->createRectangle(BrushSize, BrushSize);
        // Colour index 7 is what strokeP99Ms looks for at the end to prove that the stroke was
        // painted.
        CurrentBitmapBrush->setColors(7, 0);
        InitializeDrawingFramework();
        work = MakeView(QStringLiteral("workWindow"), 1800, 1100, 8);
        preview = MakeView(QStringLiteral("previewWindow"), 800, 600, 1);
        DrawingFramework()->setMagnifyFrame(work.get());
        DrawingFramework()->setAnimationFrame(preview.get());
        DrawingFramework()->setActiveDrawingArea(work.get());
        TToolCreationTable table;
        RegisterCanvasTools(table);
        InitializeToolManager(*DrawingFramework(), table);
        ToolManager()->setActiveTool(tlPaintContinuous);
    }
    ~TStrokeFixture()
    {
        // Reverse of the constructor: the tool manager was given the framework, and the framework
        // was given both views, so each goes before what it refers to. The project itself outlives
        // this body.
        FinalizeToolManager();
        FinalizeDrawingFramework();
        preview.reset();
        work.reset();
        CurrentProject = nullptr;
    }

    // Draws both views completely 100 times, returns the median and leaves the high percentile in
    // redrawP99Ms.
    double fullRedrawMs()
    {
        std::vector<double> times;
        for (int i = 0; i < 100; ++i) {
            const Clock::time_point start = Clock::now();
            work->renderCanvas(-1);
            preview->renderCanvas(-1);
            times.push_back(MillisecondsSince(start));
        }
        std::sort(times.begin(), times.end());
        // With 100 samples the index is 99, the slowest redraw; the median below is the sample at
        // index 50.
        redrawP99Ms = times[static_cast<size_t>(times.size() * 0.99)];
        return times[times.size() / 2];
    }

    // The moves go back and forth inside the work view, one project pixel each.
    double strokeP99Ms()
    {
        const TRectangle shown = work->viewPortProject();
        // Keeps a brush width free at both sides. The lower bound of 2 keeps the modulo and
        // divisions below from dividing by zero in a very narrow view.
        const int32_t span = std::max(2, shown.width - 2 * BrushSize);
        // A triangle wave over 2 * span moves, one row lower after each round trip. With a shown
        // width of 225, span is 193: move 200 is on its way back at offset 386 - 200 = 186, and
        // move 386 starts again at offset 0 on the next row.
        auto at = [&](int32_t i) {
            const int32_t step = i % (2 * span);
            const int32_t x = shown.left + BrushSize + (step < span ? step : 2 * span - step);
            const int32_t y = shown.top + shown.height / 2 + (i / (2 * span)) % 8;
            // Half a pixel is added to aim at pixel centres; the cast to int32_t further down cuts
            // it off again.
            return TFloatPoint::from(x + 0.5, y + 0.5);
        };
        TDrawingFramework& framework = *DrawingFramework();
        // Pressing and releasing the button stay outside the samples, so only moves are counted.
        framework.cursorDown(embLeft, {}, at(0), work->projectToCanvas(at(0)));
        std::vector<double> times;
        for (int32_t i = 1; i <= MoveCount; ++i) {
            const TFloatPoint position = at(i);
            const Clock::time_point start = Clock::now();
            framework.cursorMove({}, position, work->projectToCanvas(position));
            times.push_back(MillisecondsSince(start));
        }
        framework.cursorUp(embLeft, {}, at(MoveCount), work->projectToCanvas(at(MoveCount)));
        const TPoint last{static_cast<int32_t>(at(MoveCount).Fx), static_cast<int32_t>(at(MoveCount).Fy)};
        // Reads the pixel under the last move back from the project, so a stroke that never
        // reached the picture is noticed.
        painted = project->getSelectedFramePlane(fctIndexedColor)->getPixel(last.x, last.y) == 7;
        std::sort(times.begin(), times.end());
        medianMs = times[times.size() / 2];
        // Index 990 of 1,000 sorted samples, which leaves nine slower moves above it.
        return times[static_cast<size_t>(times.size() * 0.99)];
    }
};

// Building the fixture lies outside the timed loop. The loop's own time mixes redraws and stroke,
// so the counters carry the results.
void RunStroke(benchmark::State& state, bool patternDrawing)
{
    TStrokeFixture fixture(patternDrawing);
    double p99 = 0;
    double redraw = 0;
    for (auto _ : state) {
        redraw = fixture.fullRedrawMs();
        p99 = fixture.strokeP99Ms();
    }
    // A stroke that does nothing would look very fast, so it is reported as an error instead.
    if (!fixture.painted)
        state.SkipWithError("the stroke painted nothing");
    state.counters["p99_move_ms"] = p99;
    state.counters["median_move_ms"] = fixture.medianMs;
    state.counters["full_redraw_ms"] = redraw;
    state.counters["full_redraw_p99_ms"] = fixture.redrawP99Ms;
    // Below 1 a slow move still beats a full redraw: 2 ms against 10 ms gives 0.2. The next
    // counter does the same with the frame time, where 5 ms gives 0.3.
    state.counters["p99_per_redraw"] = p99 / redraw;
    state.counters["p99_per_60Hz_frame"] = p99 / FrameAt60HzMs;
}

void BM_StrokeMoveLatency(benchmark::State& state)
{
    RunStroke(state, false);
}
BENCHMARK(BM_StrokeMoveLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StrokeMoveLatencyPatternDrawing(benchmark::State& state)
{
    RunStroke(state, true);
}
BENCHMARK(BM_StrokeMoveLatencyPatternDrawing)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
