// The colour editor's pads at N = 256, each rendered afresh (the slider
// position changes every time, so no redraw key holds the picture back) and
// copied with its pointer to a canvas. The yardstick of each pad is a plain
// loop over the 65,536 pixels that does the pad's own per-pixel work - the
// centred vector, its length and angle on the wheels, the colour conversion
// and the bit reduction - and writes the pixel.

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "base/pixel_types.h"
#include "model/color/color_processing.h"
#include "ui/controls/color_pad.h"
#include "ui/controls/color_pad_wheels.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace color_pads_bench {
namespace {

constexpr int32_t N = 256;
constexpr int32_t SliderHeight = 20;
const TColor Face = RgbToColor(240, 240, 240);

enum TPadKind : int32_t { pkSquare, pkRGBWheel, pkRYBWheel, pkLChWheel };

std::unique_ptr<TColorPad> MakePad(int64_t kind)
{
    switch (kind) {
    case pkSquare: return std::make_unique<TColorPadSquare>(N, SliderHeight);
    case pkRGBWheel: return std::make_unique<TColorPadRGBWheel>(N, SliderHeight, Face);
    case pkRYBWheel: return std::make_unique<TColorPadRYBWheel>(N, SliderHeight, Face);
    default: return std::make_unique<TColorPadCieLChWheel>(N, SliderHeight, Face);
    }
}

void BM_ColorPadRender(benchmark::State& state)
{
    auto pad = MakePad(state.range(0));
    pad->setSelectedColorRGB(200, 120, 40);
    QImage canvas(N, N, QImage::Format_RGB32);
    int32_t step = 0;
    for (auto _ : state) {
        pad->sliderPosition = 100 + (step++ & 1) * 50;
        pad->renderMainPad(canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetItemsProcessed(state.iterations() * N * N);
}
BENCHMARK(BM_ColorPadRender)->ArgName("pad")->DenseRange(pkSquare, pkLChWheel)->Unit(benchmark::kMicrosecond);

QRgb Pixel(int32_t r, int32_t g, int32_t b)
{
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

int32_t Angle(double vx, double vy)
{
    return static_cast<int32_t>(std::trunc(std::atan2(vy, vx) / (2 * std::numbers::pi) * 360 + 360)) % 360;
}

int32_t Snap(int32_t angle)
{
    return (angle + 7) / 15 * 15 % 360;
}

// The colour of one wheel pixel as a straight function of its vector.
QRgb WheelPixel(int64_t kind, double vx, double vy, int32_t sliderPosition, const TChannelBitDepthSettings& bits)
{
    constexpr float Radius = N / 2.0f;
    constexpr float Ring = 0.8f * Radius;
    constexpr float Disk = Ring - 8;
    const auto distance = static_cast<float>(std::sqrt(vx * vx + vy * vy));
    int32_t r, g, b;
    if (distance <= Disk) {
        const int32_t angle = Angle(vx, vy);
        if (kind == pkLChWheel) {
            const double radius = distance / Disk * 145.9;
            const double radians = angle * std::numbers::pi / 180;
            TColorProcessing::CIELAB2RGB(std::trunc(sliderPosition * 100.0 / (N - 1)),
                                         static_cast<float>(std::clamp(radius * std::cos(radians), -86.18, 98.25)),
                                         static_cast<float>(std::clamp(radius * std::sin(radians), -107.86, 94.48)),
                                         r, g, b);
        } else {
            const int32_t hue = kind == pkRYBWheel ? TColorProcessing::RYBHueToRGBHue(angle) : angle;
            const auto saturation =
                std::clamp(static_cast<int32_t>(std::lround(distance * 100.0 / (Disk - 2))), 0, 100);
            TColorProcessing::HSB2RGB(hue, saturation, sliderPosition * 100 / (N - 1), r, g, b);
        }
    } else if (distance >= Ring && distance < Radius) {
        const int32_t hue = Snap(Angle(vx, vy));
        if (kind == pkLChWheel)
            TColorProcessing::CIELCh2RGB(70, 100, hue, r, g, b);
        else
            TColorProcessing::HSB2RGB(kind == pkRYBWheel ? TColorProcessing::RYBHueToRGBHue(hue) : hue, 80, 80, r,
                                      g, b);
    } else {
        return Pixel(240, 240, 240);
    }
    TColorProcessing::rebit(bits, r, g, b);
    return Pixel(r, g, b);
}

void BM_ColorPadPlainLoop(benchmark::State& state)
{
    const int64_t kind = state.range(0);
    const TChannelBitDepthSettings bits;
    QImage image(N, N, QImage::Format_RGB32);
    int32_t step = 0;
    for (auto _ : state) {
        const int32_t sliderPosition = 100 + (step++ & 1) * 50;
        const int32_t hue = sliderPosition * 359 / (N - 1);
        for (int32_t y = 0; y < N; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int32_t x = 0; x < N; ++x) {
                if (kind == pkSquare) {
                    int32_t r, g, b;
                    TColorProcessing::HSB2RGB(hue, x * 100 / N, y * 100 / N, r, g, b);
                    TColorProcessing::rebit(bits, r, g, b);
                    row[x] = Pixel(r, g, b);
                } else {
                    row[x] = WheelPixel(kind, x - N / 2.0, N / 2.0 - y, sliderPosition, bits);
                }
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * N * N);
}
BENCHMARK(BM_ColorPadPlainLoop)->ArgName("pad")->DenseRange(pkSquare, pkLChWheel)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace color_pads_bench
