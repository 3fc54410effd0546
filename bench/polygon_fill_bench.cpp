// Filling polygons row by row with the polygon scan line, beside QPainter
// filling the same outline (odd-even rule, no smoothing) into an 8-bit grey
// image of the same size. Both clear their 2000 x 2000 bytes first. Shapes: a
// regular octagon (few edges, long spans) and a 128-vertex star (many edges
// crossing every row). Each polygon fill should stay within 3 times its
// QPainter counterpart.

#include "model/image/polygon2d.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

// Named as well: the benchmark files may share one unity translation unit.
namespace polygon_fill {
namespace {

constexpr int32_t Size = 2000;

// Corners on a circle about the image centre; with two radii they alternate (a star).
std::vector<TFloatPoint> Corners(int32_t count, double outerRadius, double innerRadius)
{
    std::vector<TFloatPoint> corners;
    const double centre = Size / 2.0;
    for (int32_t i = 0; i < count; ++i) {
        const double radius = i % 2 == 0 ? outerRadius : innerRadius;
        const double angle = 2 * std::numbers::pi * i / count;
        corners.push_back(TFloatPoint::from(centre + radius * std::cos(angle), centre + radius * std::sin(angle)));
    }
    return corners;
}

std::vector<TFloatPoint> Octagon()
{
    return Corners(8, 999, 999);
}

std::vector<TFloatPoint> Star()
{
    return Corners(128, 999, 420);
}

void FillWithPolygon2d(benchmark::State& state, const std::vector<TFloatPoint>& corners)
{
    TPolygon2d polygon;
    for (const TFloatPoint& corner : corners)
        polygon.addDot(corner);
    polygon.close();
    std::vector<uint8_t> image(static_cast<size_t>(Size) * Size);
    for (auto _ : state) {
        std::memset(image.data(), 0, image.size());
        for (int32_t y = 0; y < Size; ++y)
            polygon.generateScanLine(y, 0, Size - 1, std::span<uint8_t>(image.data() + size_t(y) * Size, Size));
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Size * Size);
}

void FillWithQPainter(benchmark::State& state, const std::vector<TFloatPoint>& corners)
{
    QPolygonF polygon;
    for (const TFloatPoint& corner : corners)
        polygon << QPointF(corner.Fx, corner.Fy);
    QImage image(Size, Size, QImage::Format_Grayscale8);
    for (auto _ : state) {
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Size * Size);
}

void BM_PolygonFillOctagon(benchmark::State& state)
{
    FillWithPolygon2d(state, Octagon());
}
BENCHMARK(BM_PolygonFillOctagon)->Unit(benchmark::kMillisecond);

void BM_PolygonFillOctagonQPainter(benchmark::State& state)
{
    FillWithQPainter(state, Octagon());
}
BENCHMARK(BM_PolygonFillOctagonQPainter)->Unit(benchmark::kMillisecond);

void BM_PolygonFillStar128(benchmark::State& state)
{
    FillWithPolygon2d(state, Star());
}
BENCHMARK(BM_PolygonFillStar128)->Unit(benchmark::kMillisecond);

void BM_PolygonFillStar128QPainter(benchmark::State& state)
{
    FillWithQPainter(state, Star());
}
BENCHMARK(BM_PolygonFillStar128QPainter)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace polygon_fill
