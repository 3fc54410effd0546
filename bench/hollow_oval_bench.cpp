// The outline of an oval of 2000 x 1000 turned by 30 degrees, stamped with a
// 1 x 1 brush through the paint-mode draw handler (outline calculation and
// stamping, as the oval tool renders it), beside QPainter drawing the same
// turned ellipse with a cosmetic pen and no smoothing into an 8-bit grey
// image of the same size. The stamped outline should stay within 4 times its
// QPainter counterpart.

#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "tools/framework/brush_shapes.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "bench_services.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace hollow_oval {
namespace {

constexpr int32_t OvalWidth = 2000;
constexpr int32_t OvalHeight = 1000;
constexpr double Angle = 30;
constexpr int32_t ImageWidth = 2300;
constexpr int32_t ImageHeight = 1600;

void EnsureServices()
{
    EnsureEventBusAndTexts();
    InstallPaintModeSettings();
}

void BM_HollowOvalStampedWithBrush(benchmark::State& state)
{
    EnsureServices();
    TProject project;
    if (!project.setSize(ImageWidth, ImageHeight, 1))
        std::abort();
    project.setActiveFrameIndex(1);
    project.backupActiveFrameData();
    TBitmapBrush brush;
    if (!brush.createRectangle(1, 1))
        std::abort();
    brush.setColors(200, 0);
    TPaintModeDrawHandler handler;
    handler.setPaintModeSettings(PaintModeSettings());
    handler.setForegroundColor(200);
    handler.prepare(&project, &brush, {0, 0}, PMPaint, false, false);

    const TFloatPoint centre = TFloatPoint::from(ImageWidth / 2.0, ImageHeight / 2.0);
    const double radians = Angle * std::numbers::pi / 180;
    const TFloatPoint target =
        TFloatPoint::from(centre.Fx + 100 * std::cos(radians), centre.Fy - 100 * std::sin(radians));
    TBrushOval oval;
    oval.project = &project;
    oval.paintModeDrawHandler = &handler;
    oval.brush = &brush;
    oval.setDimensions(OvalWidth, OvalHeight, centre, target);
    int64_t dots = 0;
    for (auto _ : state) {
        handler.prepareStroke();
        oval.prepare();
        const TRectangle area = oval.draw();
        benchmark::DoNotOptimize(area);
        dots = oval.dotCount();
    }
    state.counters["dots"] = static_cast<double>(dots);
}
BENCHMARK(BM_HollowOvalStampedWithBrush)->Unit(benchmark::kMillisecond);

void BM_HollowOvalQPainterCosmeticPen(benchmark::State& state)
{
    QImage image(ImageWidth, ImageHeight, QImage::Format_Grayscale8);
    image.fill(0);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        painter.translate(ImageWidth / 2.0, ImageHeight / 2.0);
        painter.rotate(-Angle);
        painter.drawEllipse(QRectF(-OvalWidth / 2.0, -OvalHeight / 2.0, OvalWidth, OvalHeight));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_HollowOvalQPainterCosmeticPen)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace hollow_oval
