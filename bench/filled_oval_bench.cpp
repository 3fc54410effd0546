// A filled oval of 2000 x 1000 turned by 30 degrees as the filled oval tool
// makes it: the shape marks its pixels in the modification map and the fill
// handler paints them with PMPaint into the frame. Beside it QPainter fills
// the same turned ellipse without smoothing into an 8-bit grey image of the
// same size. Both clear their target first and alternate the colour. The
// filled shape should stay within 3 times QPainter.

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "tools/framework/filled_two_dimension_shape.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <numbers>

// Named as well: the benchmark files may share one unity translation unit.
namespace filled_oval_bench {
namespace {

constexpr int32_t Size = 2048;
constexpr double Center = Size / 2.0;
constexpr double Angle = 30;

struct TOvalBench
{
    TOvalBench()
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        SharedGlobalUIValues = &uiValues;
        InstallPaintModeSettings();
        project.setSize(Size, Size, 1);
        project.setActiveFrameIndex(1);
        project.backupActiveFrameData();
    }
    ~TOvalBench()
    {
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
    }

    TSharedGlobalUIValues uiValues;
    TProject project;
};

void BM_FilledRotatedOval2000x1000(benchmark::State& state)
{
    TOvalBench bench;
    TProject& project = bench.project;
    TFrame& frame = *project.getSelectedFramePlane(fctIndexedColor);
    TBooleanMap& map = *project.modificationMap();
    TFloodFillHandler handler;
    handler.setProject(&project);
    handler.setPaintMode(PMPaint);
    handler.setFillMode(ftPaintMode);
    handler.setOpacity255(255);
    handler.setPaintModeSettings(PaintModeSettings());
    const double radians = Angle * std::numbers::pi / 180;
    const TFloatPoint center = TFloatPoint::from(Center, Center);
    const TFloatPoint target = TFloatPoint::from(Center + 100 * std::cos(radians), Center - 100 * std::sin(radians));
    uint8_t color = 1;
    for (auto _ : state) {
        map.clear();
        TFilledRotatedOval oval; // new each time: nothing is cached between fills
        oval.setDimensions(2000, 1000, center, target);
        oval.setFillHandler(&handler);
        oval.setFillMap(&map);
        handler.setForegroundColor(color);
        oval.prepare();
        oval.draw(frame, nullptr);
        color = color == 1 ? 2 : 1;
        benchmark::DoNotOptimize(frame.getPixel(Size / 2, Size / 2));
    }
    if (frame.getPixel(Size / 2, Size / 2) == 0)
        state.SkipWithError("nothing was filled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledRotatedOval2000x1000)->Unit(benchmark::kMillisecond);

void BM_FilledRotatedOval2000x1000QPainter(benchmark::State& state)
{
    QImage image(Size, Size, QImage::Format_Grayscale8);
    int color = 1;
    for (auto _ : state) {
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(color, color, color));
        painter.translate(Center, Center);
        painter.rotate(-Angle);
        painter.drawEllipse(QRectF(-1000, -500, 2000, 1000));
        painter.end();
        color = color == 1 ? 2 : 1;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledRotatedOval2000x1000QPainter)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace filled_oval_bench
