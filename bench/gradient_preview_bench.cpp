// A gradient preview as the gradient editor shows it: 1024 x 64 pixels,
// pixel size 2, dithered with the 8 x 8 Bayer pattern. The yardstick is a
// loop that asks the gradient for each pixel's slot (`getSlotHalftone`) and
// writes its colour; a second one asks once per 2 x 2 cell, as the preview
// itself does.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

#include "base/pixel_types.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "ui/controls/gradient_preview_renderer.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace gradient_preview_bench {
namespace {

constexpr int32_t Width = 1024;
constexpr int32_t Height = 64;
constexpr int32_t PixelSize = 2;

// 16 slots: a key slot every fourth, automatic slots between.
struct TBenchGradient
{
    TBenchGradient()
    {
        TRGBTable8 table{};
        for (int32_t i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        for (int32_t i = 0; i < 16; ++i) {
            TGradientSlot* slot = gradient.addSlot();
            slot->isKeyIndex = i % 4 == 0 || i == 15;
            slot->paletteIndex = slot->isKeyIndex ? i * 16 : -1;
        }
        gradient.updateSlotLinks();
        gradient.update(table);
        bayer.setBayer8();
    }
    TGradient gradient{fctIndexedColor};
    THalftonePattern bayer;
};

QRgb PixelOf(const TGradientSlot* slot)
{
    const TRGBTableEntry& c = slot->colorFromPalette;
    return 0xFF000000u | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

void BM_GradientPreviewBayer8(benchmark::State& state)
{
    TBenchGradient bench;
    QImage bitmap;
    for (auto _ : state) {
        TGradientPreviewRenderer::renderPreview(bitmap, QSize(Width, Height), bench.gradient, &bench.bayer,
                                                pdHorizontal, QPoint(PixelSize, PixelSize), false, 0);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_GradientPreviewBayer8)->Unit(benchmark::kMicrosecond);

void BM_GradientPreviewHalftoneLoop(benchmark::State& state)
{
    TBenchGradient bench;
    QImage bitmap(Width, Height, QImage::Format_RGB32);
    const int32_t lastColumn = Width / PixelSize - 1;
    for (auto _ : state) {
        for (int32_t y = 0; y < Height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
            for (int32_t x = 0; x < Width; ++x) {
                const int32_t cx = x / PixelSize;
                row[x] = PixelOf(bench.gradient.getSlotHalftone(static_cast<double>(cx) / lastColumn, cx,
                                                                y / PixelSize, &bench.bayer));
            }
        }
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_GradientPreviewHalftoneLoop)->Unit(benchmark::kMicrosecond);

void BM_GradientPreviewHalftoneLoopPerCell(benchmark::State& state)
{
    TBenchGradient bench;
    QImage bitmap(Width, Height, QImage::Format_RGB32);
    const int32_t lastColumn = Width / PixelSize - 1;
    for (auto _ : state) {
        for (int32_t cy = 0; cy < Height / PixelSize; ++cy)
            for (int32_t cx = 0; cx < Width / PixelSize; ++cx) {
                const QRgb color = PixelOf(
                    bench.gradient.getSlotHalftone(static_cast<double>(cx) / lastColumn, cx, cy, &bench.bayer));
                for (int32_t dy = 0; dy < PixelSize; ++dy) {
                    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(cy * PixelSize + dy));
                    for (int32_t dx = 0; dx < PixelSize; ++dx)
                        row[cx * PixelSize + dx] = color;
                }
            }
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_GradientPreviewHalftoneLoopPerCell)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace gradient_preview_bench
