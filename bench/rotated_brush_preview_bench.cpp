// The live preview of a brush being rotated: a 512 x 512 brush with alpha on
// a quad turned by about 30 degrees. Each step turns the quad a little
// further, as a drag on the rotation handle does, rebuilds the map through
// the free four-point provider (linear) and maps the brush nearest
// neighbour into fresh colour and alpha frames of the quad's bounding box.
// The reference is QPainter drawing the same brush as a 32-bit image with
// the same rotation, without smooth transformation, into a cleared ARGB32
// image of the bounding box. A second case moves the rotated brush by whole
// pixels, which keeps the map.

#include "model/image/four_point_transformation.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/selection/transformation_mappers.h"
#include "model/selection/transformation_providers.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <memory>

// Named as well: the benchmark files may share one unity translation unit.
namespace rotated_brush_preview {
namespace {

constexpr int32_t BrushSize = 512;
constexpr double Angle = 30;
// Small turns back and forth keep the quad near its angle.
constexpr double Step = 0.25;

uint8_t ColorAt(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x / 4 + y / 4) % 255 + 1);
}

uint8_t AlphaAt(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x + 2 * y) & 0xFF);
}

class TBrushSource
{
public:
    TBrushSource() : FPlanes(false)
    {
        FPlanes.setDimensions({fctIndexedColor, fctAlpha}, BrushSize, BrushSize, 1);
        TFrame* color = FPlanes.getFrame(fctIndexedColor, 1);
        TFrame* alpha = FPlanes.getFrame(fctAlpha, 1);
        for (int32_t y = 0; y < BrushSize; ++y)
            for (int32_t x = 0; x < BrushSize; ++x) {
                color->setPixel(x, y, ColorAt(x, y));
                alpha->setPixel(x, y, AlphaAt(x, y));
            }
        FProvider = std::make_shared<TStandardFrameProvider>();
        FProvider->setSourceFramePlanes(&FPlanes, false);
        FProvider->setTransparentColorIndex(0);
        FProvider->refresh();
    }
    IFrameProvider& provider() { return *FProvider; }

private:
    TFramePlanes FPlanes;
    std::shared_ptr<TStandardFrameProvider> FProvider;
};

void BM_RotatedBrushPreviewUpdate(benchmark::State& state)
{
    TBrushSource source;
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(100.5, 100.5), {BrushSize, BrushSize}, {BrushSize, BrushSize});
    quad.rotate(Angle);
    TFreeFourPointTransformationProvider provider(quad, ttLinear);
    provider.update(TRectangle::emptyRectangle(), true);
    TFramePlanes target(false);
    TNearestNeighbourTransformationMapper mapper;
    double turn = Step;
    int64_t pixels = 0;
    for (auto _ : state) {
        quad.rotate(turn);
        turn = -turn;
        provider.update(TRectangle::emptyRectangle(), false);
        const TRectangle area = provider.getEffectiveTargetArea();
        if (target.width() != area.width || target.height() != area.height)
            target.setDimensions({fctIndexedColor, fctAlpha}, area.width, area.height, 1);
        mapper.transform(provider, source.provider(), target, 1);
        benchmark::DoNotOptimize(target.getFrame(fctIndexedColor, 1)->picture().getPointer());
        pixels += int64_t(area.width) * area.height;
    }
    state.SetItemsProcessed(pixels);
}

// The rotated brush following the cursor: whole-pixel moves keep the map,
// the preview maps the brush again.
void BM_RotatedBrushPreviewMove(benchmark::State& state)
{
    TBrushSource source;
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(100.5, 100.5), {BrushSize, BrushSize}, {BrushSize, BrushSize});
    quad.rotate(Angle);
    TFreeFourPointTransformationProvider provider(quad, ttLinear);
    provider.update(TRectangle::emptyRectangle(), true);
    const TRectangle area = provider.getEffectiveTargetArea();
    TFramePlanes target(false);
    target.setDimensions({fctIndexedColor, fctAlpha}, area.width, area.height, 1);
    TNearestNeighbourTransformationMapper mapper;
    double move = 1;
    for (auto _ : state) {
        quad.moveCorners(TFloatPoint::from(move, 0));
        move = -move;
        provider.update(TRectangle::emptyRectangle(), false);
        mapper.transform(provider, source.provider(), target, 1);
        benchmark::DoNotOptimize(target.getFrame(fctIndexedColor, 1)->picture().getPointer());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * area.width * area.height);
}

void BM_QPainterRotatedBrush(benchmark::State& state)
{
    QImage brush(BrushSize, BrushSize, QImage::Format_ARGB32);
    for (int32_t y = 0; y < BrushSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(brush.scanLine(y));
        for (int32_t x = 0; x < BrushSize; ++x) {
            const uint8_t color = ColorAt(x, y);
            row[x] = qRgba(color, 255 - color, color / 2, AlphaAt(x, y));
        }
    }
    double turn = Step;
    double angle = Angle;
    int64_t pixels = 0;
    QImage target;
    for (auto _ : state) {
        angle += turn;
        turn = -turn;
        // Counter-clockwise on screen, about the brush's centre.
        QTransform rotation;
        rotation.rotate(-angle);
        const QRectF box = rotation.mapRect(QRectF(0, 0, BrushSize, BrushSize));
        const QSize size(static_cast<int>(box.width()) + 1, static_cast<int>(box.height()) + 1);
        if (target.size() != size)
            target = QImage(size, QImage::Format_ARGB32);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setTransform(rotation * QTransform::fromTranslate(-box.left(), -box.top()));
        painter.drawImage(0, 0, brush);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
        pixels += int64_t(size.width()) * size.height();
    }
    state.SetItemsProcessed(pixels);
}

BENCHMARK(BM_RotatedBrushPreviewUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotatedBrushPreviewMove)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time: QPainter spreads the drawing over worker threads.
BENCHMARK(BM_QPainterRotatedBrush)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace rotated_brush_preview
