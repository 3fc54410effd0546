// Composing indexed layers with alpha planes into one 32-bit bitmap, as the
// layer renderer does: one alpha adapter per layer, combined row by row into
// the target. Beside it, the pieces it is made of (reading the adapter, the
// combining core) and a plain memcpy of the output bitmap as the floor.

#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
constexpr int32_t LayerCount = 8;
constexpr int64_t PixelCount = int64_t{Width} * Height;

// One layer: random colours, and alpha in runs of 32 pixels that are fully
// transparent, fully opaque or partly covering, a third each.
struct Layer
{
    TFrame colors;
    TFrame alpha;
};

const std::vector<std::unique_ptr<Layer>>& layers()
{
    static const std::vector<std::unique_ptr<Layer>> made = [] {
        std::vector<std::unique_ptr<Layer>> result;
        std::mt19937 random(1080);
        std::uniform_int_distribution<int32_t> anyByte(0, 255);
        std::uniform_int_distribution<int32_t> runKind(0, 2);
        for (int32_t l = 0; l < LayerCount; ++l) {
            auto layer = std::make_unique<Layer>();
            layer->colors.resize(Width, Height);
            layer->alpha.resize(Width, Height);
            TRGBTable8 table{};
            for (TRGBTableEntry& entry : table)
                entry = TRGBTableEntry{static_cast<uint8_t>(anyByte(random)), static_cast<uint8_t>(anyByte(random)),
                                       static_cast<uint8_t>(anyByte(random)), 0};
            layer->colors.setPalette(table, fpsOverrideBackup);
            layer->alpha.setGrayPalette(8);
            uint8_t* colors = layer->colors.picture().getPointer(0);
            uint8_t* alpha = layer->alpha.picture().getPointer(0);
            for (int64_t p = 0; p < PixelCount; ++p)
                colors[p] = static_cast<uint8_t>(anyByte(random));
            for (int64_t p = 0; p < PixelCount; p += 32) {
                const int32_t kind = runKind(random);
                for (int64_t i = p; i < p + 32 && i < PixelCount; ++i)
                    alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(1 + anyByte(random) % 254);
            }
            result.push_back(std::move(layer));
        }
        return result;
    }();
    return made;
}

std::vector<std::unique_ptr<TIndexedBitmapAlphaTransparency>> adapters()
{
    std::vector<std::unique_ptr<TIndexedBitmapAlphaTransparency>> result;
    for (const auto& layer : layers())
        result.push_back(std::make_unique<TIndexedBitmapAlphaTransparency>(layer->colors, layer->alpha));
    return result;
}

void reportFrames(benchmark::State& state, int64_t layerPixelsPerFrame)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/pixel/layer"] = benchmark::Counter(
        static_cast<double>(state.iterations() * layerPixelsPerFrame),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole frame: clear the target, then combine all eight layers.
void BM_ComposeEightLayers(benchmark::State& state)
{
    const auto sources = adapters();
    TBaseBitmap target;
    target.resize(Width, Height, true);
    for (auto _ : state) {
        target.fill(TPixel::fromDword(0));
        for (const auto& source : sources)
            target.combinePixels(0, 0, Width, Height, *source, 0, 0, 255);
        benchmark::DoNotOptimize(target.getMemory()->getPointer(0));
        benchmark::ClobberMemory();
    }
    reportFrames(state, PixelCount * LayerCount);
}
BENCHMARK(BM_ComposeEightLayers)->Unit(benchmark::kMillisecond);

// memcpy of the 32-bit output bitmap: the floor of any pass over it.
void BM_CopyOutputBitmap(benchmark::State& state)
{
    std::vector<uint32_t> source(static_cast<size_t>(PixelCount), 0xFF102030u);
    std::vector<uint32_t> target(static_cast<size_t>(PixelCount));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), target.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportFrames(state, PixelCount);
}
BENCHMARK(BM_CopyOutputBitmap)->Unit(benchmark::kMillisecond);

// The read side alone: every row of the eight adapters into a row buffer.
void BM_ReadEightAlphaAdapters(benchmark::State& state)
{
    const auto sources = adapters();
    std::vector<TPixel> row(Width);
    for (auto _ : state) {
        for (const auto& source : sources)
            for (int32_t y = 0; y < Height; ++y) {
                source->getPixels(0, y, Width, row.data());
                benchmark::DoNotOptimize(row.data());
            }
        benchmark::ClobberMemory();
    }
    reportFrames(state, PixelCount * LayerCount);
}
BENCHMARK(BM_ReadEightAlphaAdapters)->Unit(benchmark::kMillisecond);

// The combining core alone, on rows already read from the adapters.
void BM_CombineCoreEightLayers(benchmark::State& state)
{
    const auto sources = adapters();
    std::vector<std::vector<TPixel>> overlays(LayerCount, std::vector<TPixel>(Width));
    for (int32_t l = 0; l < LayerCount; ++l)
        sources[l]->getPixels(0, Height / 2, Width, overlays[l].data());
    TBaseBitmap combiner;
    std::vector<TPixel> base(Width);
    for (auto _ : state) {
        for (int32_t y = 0; y < Height; ++y) {
            std::memset(base.data(), 0, base.size() * sizeof(TPixel));
            for (int32_t l = 0; l < LayerCount; ++l)
                combiner.combinePixels(Width, base.data(), overlays[l].data(), 255);
            benchmark::DoNotOptimize(base.data());
        }
        benchmark::ClobberMemory();
    }
    reportFrames(state, PixelCount * LayerCount);
}
BENCHMARK(BM_CombineCoreEightLayers)->Unit(benchmark::kMillisecond);

} // namespace
