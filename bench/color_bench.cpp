// Remapping a true-colour picture to a palette through the colour table's
// nearest-colour search, and the pieces that search is made of. The remaps
// run twice: one getNearestColor per pixel (the table's bounded answer cache
// only: the baseline) and through a memo for the whole picture.

#include "model/color/cie_lab_cache.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/color/nearest_color_memo.h"
#include "model/image/bitmap.h"
#include "model/image/frame.h"
#include "model/imaging/color_quantization.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t ImageWidth = 1920;
constexpr int32_t ImageHeight = 1080;
constexpr size_t DistinctColors = 50000;

struct RemapInput
{
    TRGBTable8 palette{};
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

// 50,000 distinct random colours scattered over a full-HD picture (every
// colour used at least once, in random order), and a 256-colour palette of
// random colours.
const RemapInput& remapInput()
{
    static const RemapInput input = [] {
        RemapInput made;
        std::mt19937 random(20261212);
        std::uniform_int_distribution<uint32_t> anyColor(0, 0xFFFFFF);
        for (TRGBTableEntry& entry : made.palette) {
            const uint32_t c = anyColor(random);
            entry = TRGBTableEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c), 0};
        }
        std::unordered_set<uint32_t> seen;
        std::vector<uint32_t> colors;
        while (colors.size() < DistinctColors) {
            const uint32_t c = anyColor(random);
            if (seen.insert(c).second)
                colors.push_back(c);
        }
        made.pixels.resize(static_cast<size_t>(ImageWidth) * ImageHeight);
        for (size_t i = 0; i < made.pixels.size(); ++i)
            made.pixels[i] = i < colors.size() ? colors[i] : colors[random() % colors.size()];
        std::shuffle(made.pixels.begin(), made.pixels.end(), random);
        return made;
    }();
    return input;
}

uint64_t remap(TColorTable& table, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& indexes)
{
    uint64_t checksum = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        indexes[i] = table.getNearestColor(pixels[i], -1);
        checksum += indexes[i];
    }
    return checksum;
}

uint64_t remapWithMemo(const TColorTable& table, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& indexes)
{
    TNearestColorMemo memo(table, -1);
    uint64_t checksum = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t c = pixels[i];
        indexes[i] = memo.nearest(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
        checksum += indexes[i];
    }
    return checksum;
}

// Fresh table and fresh CIE-Lab cache: every question is new.
void BM_RemapFullHdCold(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    for (auto _ : state) {
        InitializeCieLabCache();
        TColorTable table;
        table.setPalette(input.palette);
        benchmark::DoNotOptimize(remap(table, input.pixels, indexes));
        state.PauseTiming();
        TearDownCieLabCache();
        state.ResumeTiming();
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(input.pixels.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemapFullHdCold)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same table again after one full pass: only what the caches kept helps.
void BM_RemapFullHdWarm(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    InitializeCieLabCache();
    TColorTable table;
    table.setPalette(input.palette);
    remap(table, input.pixels, indexes);
    for (auto _ : state)
        benchmark::DoNotOptimize(remap(table, input.pixels, indexes));
    state.counters["cachedAnswers"] = static_cast<double>(table.nearestColorCacheCount());
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(input.pixels.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    TearDownCieLabCache();
}
BENCHMARK(BM_RemapFullHdWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same remaps through a memo for the call: each distinct colour is searched once.
void BM_RemapFullHdMemoCold(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    for (auto _ : state) {
        InitializeCieLabCache();
        TColorTable table;
        table.setPalette(input.palette);
        benchmark::DoNotOptimize(remapWithMemo(table, input.pixels, indexes));
        state.PauseTiming();
        TearDownCieLabCache();
        state.ResumeTiming();
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(input.pixels.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemapFullHdMemoCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RemapFullHdMemoWarm(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    InitializeCieLabCache();
    TColorTable table;
    table.setPalette(input.palette);
    const uint64_t first = remapWithMemo(table, input.pixels, indexes);
    // The answers must be those of the per-pixel searches.
    if (remap(table, input.pixels, indexes) != first)
        state.SkipWithError("memo and per-pixel answers differ");
    for (auto _ : state)
        benchmark::DoNotOptimize(remapWithMemo(table, input.pixels, indexes));
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(input.pixels.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    TearDownCieLabCache();
}
BENCHMARK(BM_RemapFullHdMemoWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole-image entry point: a full-HD 24-bit bitmap onto a frame's palette.
void BM_MapBitmapToFramePalette(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    if (!bitmap.setSize(ImageWidth, ImageHeight)) {
        state.SkipWithError("no bitmap");
        return;
    }
    for (int32_t y = 0; y < ImageHeight; ++y) {
        uint8_t* row = bitmap.scanLine(y);
        for (int32_t x = 0; x < ImageWidth; ++x, row += 3) {
            const uint32_t c = input.pixels[static_cast<size_t>(y) * ImageWidth + x];
            row[0] = static_cast<uint8_t>(c);
            row[1] = static_cast<uint8_t>(c >> 8);
            row[2] = static_cast<uint8_t>(c >> 16);
        }
    }
    TFrame frame;
    if (!frame.resize(ImageWidth, ImageHeight)) {
        state.SkipWithError("no frame");
        return;
    }
    frame.setPalette(input.palette, fpsOverrideBackup);
    InitializeCieLabCache();
    for (auto _ : state)
        MapBitmapToFramePalette(bitmap, frame);
    TearDownCieLabCache();
}
BENCHMARK(BM_MapBitmapToFramePalette)->Unit(benchmark::kMillisecond)->Iterations(3);

// A picture with few colours (all its answers fit in the table's cache).
void BM_RemapFullHdWarmFewColors(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint32_t> pixels(input.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = input.pixels[i % 5000];
    std::vector<uint8_t> indexes(pixels.size());
    InitializeCieLabCache();
    TColorTable table;
    table.setPalette(input.palette);
    remap(table, pixels, indexes);
    for (auto _ : state)
        benchmark::DoNotOptimize(remap(table, pixels, indexes));
    TearDownCieLabCache();
}
BENCHMARK(BM_RemapFullHdWarmFewColors)->Unit(benchmark::kMillisecond);

// One uncached search: the answer cache is emptied before every question.
void BM_NearestColorSearchUncached(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    InitializeCieLabCache();
    TColorTable table;
    table.setPalette(input.palette);
    size_t i = 0;
    for (auto _ : state) {
        table.invalidateCaches();
        benchmark::DoNotOptimize(table.getNearestColor(input.pixels[i++ % DistinctColors], -1));
    }
    TearDownCieLabCache();
}
BENCHMARK(BM_NearestColorSearchUncached);

// The pieces: CIEDE2000 alone, and a Lab conversion without cache.
void BM_DeltaE2000(benchmark::State& state)
{
    float l = 50, a = 20, b = -30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TColorProcessing::getDistanceDeltaE2000(l, a, b, 61.5f, -12.25f, 40.75f));
        a += 0.01f;
    }
}
BENCHMARK(BM_DeltaE2000);

void BM_RgbToLabUncached(benchmark::State& state)
{
    TearDownCieLabCache();
    int32_t c = 0;
    for (auto _ : state) {
        float l, a, b;
        TColorProcessing::RGB2CIELAB(c & 255, (c >> 8) & 255, (c >> 16) & 255, l, a, b);
        benchmark::DoNotOptimize(l);
        c += 7919;
    }
}
BENCHMARK(BM_RgbToLabUncached);

void BM_PerceivedDistanceCacheHit(benchmark::State& state)
{
    InitializeCieLabCache();
    TColorProcessing::getPerceivedDistance(10, 20, 30, 40, 50, 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(TColorProcessing::getPerceivedDistance(10, 20, 30, 40, 50, 60));
    TearDownCieLabCache();
}
BENCHMARK(BM_PerceivedDistanceCacheHit);

} // namespace
