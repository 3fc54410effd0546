// A four-point transformation of a 1024 x 1024 selection with alpha onto a
// perspective quad of about 1200 x 1200 pixels: the perspective map plus the
// nearest-neighbour mapping into fresh colour and alpha frames, the mapping
// alone with a kept map (the live preview redrawn while the quad stands
// still), and QPainter drawing the same 32-bit image through
// QTransform::quadToQuad without smooth transformation into a cleared
// ARGB32 image of the quad's bounding box.

#include "model/image/four_point_transformation.h"
#include "model/image/four_point_transformation_processors.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/image/transformation_map.h"
#include "model/selection/transformation_mappers.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <array>
#include <memory>

// Named as well: the benchmark files may share one unity translation unit.
namespace four_point_transformation {
namespace {

constexpr int32_t SourceSize = 1024;

// Top-left, top-right, bottom-right, bottom-left: a tilted perspective quad
// whose bounding box is 1251 x 1231 pixels.
constexpr std::array<QPointF, 4> Quad = {QPointF(40, 60), QPointF(1250, 0), QPointF(1180, 1230), QPointF(0, 1120)};

uint8_t ColorAt(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x / 8 + y / 8) % 255 + 1);
}

uint8_t AlphaAt(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x * 3 + y) & 0xFF);
}

// The selection: colour indexes and alpha levels, index 0 transparent.
class TSelectionSource
{
public:
    TSelectionSource() : FPlanes(false)
    {
        FPlanes.setDimensions({fctIndexedColor, fctAlpha}, SourceSize, SourceSize, 1);
        TFrame* color = FPlanes.getFrame(fctIndexedColor, 1);
        TFrame* alpha = FPlanes.getFrame(fctAlpha, 1);
        for (int32_t y = 0; y < SourceSize; ++y)
            for (int32_t x = 0; x < SourceSize; ++x) {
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

// The quad and its map, refreshed by the perspective processor.
class TQuadProvider : public ITransformationProvider
{
public:
    TQuadProvider()
    {
        FQuad.setSourceSize(TPoint{SourceSize, SourceSize});
        FQuad.setPosition(hetTopLeft, {Quad[0].x(), Quad[0].y()});
        FQuad.setPosition(hetTopRight, {Quad[1].x(), Quad[1].y()});
        FQuad.setPosition(hetBottomRight, {Quad[2].x(), Quad[2].y()});
        FQuad.setPosition(hetBottomLeft, {Quad[3].x(), Quad[3].y()});
        FArea = FQuad.getTargetArea();
    }

    const TTransFormationMap* getTransFormationMap() const override { return &FMap; }
    TPoint getTargetPosition() const override { return FArea.getTopLeft(); }
    TRectangle getTargetLimit() const override { return TRectangle::fromValues(0, 0, FArea.width, FArea.height); }
    TRectangle getEffectiveTargetArea() const override { return FArea; }
    uint32_t getHash(bool /*moveIgnoring*/) const override { return 0; }
    void update(const TRectangle& targetLimit) override
    {
        FMap.setSize(targetLimit.width, targetLimit.height);
        FProcessor.transform(FQuad, FMap, targetLimit);
    }

private:
    TFourPointTransformation FQuad;
    TFourPointTransformationPerspectiveProcessor FProcessor;
    TTransFormationMap FMap;
    TRectangle FArea;
};

std::unique_ptr<TFramePlanes> TargetPlanes(const TRectangle& area)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    planes->setDimensions({fctIndexedColor, fctAlpha}, area.width, area.height, 1);
    return planes;
}

void BM_PerspectiveMapAndNearestMapping(benchmark::State& state)
{
    TSelectionSource source;
    TQuadProvider provider;
    const TRectangle limit = provider.getTargetLimit();
    auto target = TargetPlanes(limit);
    TNearestNeighbourTransformationMapper mapper;
    for (auto _ : state) {
        provider.update(limit);
        mapper.transform(provider, source.provider(), *target, 1);
        benchmark::DoNotOptimize(target->getFrame(fctIndexedColor, 1)->picture().getPointer());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * limit.width * limit.height);
}

void BM_NearestMappingWithKeptMap(benchmark::State& state)
{
    TSelectionSource source;
    TQuadProvider provider;
    const TRectangle limit = provider.getTargetLimit();
    provider.update(limit);
    auto target = TargetPlanes(limit);
    TNearestNeighbourTransformationMapper mapper;
    for (auto _ : state) {
        mapper.transform(provider, source.provider(), *target, 1);
        benchmark::DoNotOptimize(target->getFrame(fctIndexedColor, 1)->picture().getPointer());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * limit.width * limit.height);
}

void BM_QPainterQuadToQuad(benchmark::State& state)
{
    QImage sourceImage(SourceSize, SourceSize, QImage::Format_ARGB32);
    for (int32_t y = 0; y < SourceSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(sourceImage.scanLine(y));
        for (int32_t x = 0; x < SourceSize; ++x) {
            const uint8_t color = ColorAt(x, y);
            row[x] = qRgba(color, 255 - color, color / 2, AlphaAt(x, y));
        }
    }
    const TRectangle area = TQuadProvider().getEffectiveTargetArea();
    QPolygonF quad;
    for (const QPointF& corner : Quad)
        quad << corner - QPointF(area.left, area.top);
    QTransform transform;
    // Four corners: a polygon made from a rectangle is closed (five points), which quadToQuad refuses.
    const QPolygonF sourceQuad{QPointF(0, 0), QPointF(SourceSize, 0), QPointF(SourceSize, SourceSize),
                               QPointF(0, SourceSize)};
    const bool mapped = QTransform::quadToQuad(sourceQuad, quad, transform);
    if (!mapped) {
        state.SkipWithError("quadToQuad failed");
        return;
    }
    QImage target(area.width, area.height, QImage::Format_ARGB32);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setTransform(transform);
        painter.drawImage(0, 0, sourceImage);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * area.width * area.height);
}

BENCHMARK(BM_PerspectiveMapAndNearestMapping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NearestMappingWithKeptMap)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time: QPainter spreads the drawing over worker threads.
BENCHMARK(BM_QPainterQuadToQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace four_point_transformation
