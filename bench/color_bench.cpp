// Remapping a true-colour picture to a palette through the colour table's
// nearest-colour search, and the pieces that search is made of. The remaps
// run twice: one getNearestColor per pixel (the table's answer cache only)
// and through a memo for the whole picture. The yardstick is the plainest
// remap there is: every pixel measured against every entry by Euclidean RGB
// distance. The whole-picture remap is checked, pixel by pixel, against a
// walk that measures every entry by CIEDE2000.

#include "model/color/cie_lab_cache.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/color/nearest_color_memo.h"
#include "model/image/bitmap.h"
#include "model/image/frame.h"
#include "model/imaging/color_quantization.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t ImageWidth = 1920;
constexpr int32_t ImageHeight = 1080;
// Must not exceed the 2,073,600 pixels of the picture, or some colours would find no place in it.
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
    // Built on the first call and shared by all benchmarks here, so they answer the same
    // questions. Each benchmark fetches it before its timed loop, which keeps the building out of
    // the measurement. The fixed seed repeats the same picture from run to run.
    static const RemapInput input = [] {
        RemapInput made;
        std::mt19937 random(20261212);
        std::uniform_int_distribution<uint32_t> anyColor(0, 0xFFFFFF);
        for (TRGBTableEntry& entry : made.palette) {
            // The colour is split from the top down: 0x123456 gives red 0x12, green 0x34 and blue
            // 0x56. Palette entries are not checked for duplicates.
            const uint32_t c = anyColor(random);
            entry = TRGBTableEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c), 0};
        }
        std::unordered_set<uint32_t> seen;
        std::vector<uint32_t> colors;
        // Draws until enough different colours are found. A repeated draw is dropped, so the loop
        // may take slightly more than 50,000 turns.
        while (colors.size() < DistinctColors) {
            const uint32_t c = anyColor(random);
            if (seen.insert(c).second)
                colors.push_back(c);
        }
        made.pixels.resize(static_cast<size_t>(ImageWidth) * ImageHeight);
        // The first 50,000 pixels take each colour once, which guarantees that none is missing;
        // the rest pick at random. The shuffle then spreads that opening block over the whole
        // picture.
        for (size_t i = 0; i < made.pixels.size(); ++i)
            made.pixels[i] = i < colors.size() ? colors[i] : colors[random() % colors.size()];
        std::shuffle(made.pixels.begin(), made.pixels.end(), random);
        return made;
    }();
    return input;
}

// Asks the table once for each pixel, in picture order. The indexes must already have the size of
// the pixels. The sum gives the caller one value that depends on every answer, to keep the work
// from being optimised away and to compare with remapWithMemo.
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
    // The memo lives for this one call, so a later call starts with an empty one and gains only
    // from what the table and the Lab cache have kept.
    TNearestColorMemo memo(table, -1);
    memo.nearestOfColors(pixels.data(), pixels.size(), indexes.data());
    // Summed in a second pass, since the memo answers the whole picture at once; the result is
    // comparable with that of remap.
    uint64_t checksum = 0;
    for (const uint8_t index : indexes)
        checksum += index;
    return checksum;
}

// The nearest entry by squared RGB distance, every entry measured; the
// lowest index wins ties.
uint64_t remapByEuclideanRgb(const TRGBTable8& palette, const std::vector<uint32_t>& pixels,
                             std::vector<uint8_t>& indexes)
{
    uint64_t checksum = 0;
    for (size_t p = 0; p < pixels.size(); ++p) {
        // Red needs no mask because the top byte of a pixel is 0.
        const int32_t r = static_cast<int32_t>(pixels[p] >> 16), g = static_cast<int32_t>((pixels[p] >> 8) & 255),
                      b = static_cast<int32_t>(pixels[p] & 255);
        int32_t best = INT_MAX;
        uint8_t answer = 0;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
            // At most 3 * 255 * 255 = 195,075, which fits easily in 32 bits. Differences of 3, -4
            // and 12 give 9 + 16 + 144 = 169. The square root is left out because it would not
            // change the order.
            const int32_t distance = dr * dr + dg * dg + db * db;
            if (distance < best) {
                best = distance;
                answer = static_cast<uint8_t>(i);
            }
        }
        indexes[p] = answer;
        checksum += answer;
    }
    return checksum;
}

// The answer of a walk that measures every entry by CIEDE2000, for every
// pixel (each distinct colour walked once).
const std::vector<uint8_t>& exactAnswers()
{
    // Walked once and kept for later callers. The benchmarks ask for it only after their timed
    // loops, so the walk over 50,000 colours with 256 entries each does not count in their times.
    static const std::vector<uint8_t> answers = [] {
        const RemapInput& input = remapInput();
        std::array<float, 256> entryL{}, entryA{}, entryB{};
        for (int32_t i = 0; i < 256; ++i) {
            const TRGBTableEntry& entry = input.palette[i];
            // The palette is converted once up front. The uncached conversion is used because
            // callers have already torn down the Lab cache when they get here.
            TColorProcessing::RGB2CIELABUncached(entry.red, entry.green, entry.blue, entryL[i], entryA[i], entryB[i]);
        }
        std::unordered_map<uint32_t, uint8_t> walked;
        std::vector<uint8_t> made(input.pixels.size());
        for (size_t p = 0; p < input.pixels.size(); ++p) {
            const uint32_t c = input.pixels[p];
            // One lookup serves both cases: a new colour gets a placeholder 0 that the walk below
            // overwrites, and a known one already holds its answer.
            auto [found, isNew] = walked.try_emplace(c, 0);
            if (isNew) {
                float l, a, b;
                TColorProcessing::RGB2CIELABUncached(static_cast<int32_t>(c >> 16), static_cast<int32_t>((c >> 8) & 255),
                                                     static_cast<int32_t>(c & 255), l, a, b);
                // Starts above any distance that occurs, so the first entry always replaces it.
                // The strict comparison below leaves ties with the lowest index.
                double best = 100000;
                for (int32_t i = 0; i < 256; ++i) {
                    const double distance =
                        TColorProcessing::getDistanceDeltaE2000(l, a, b, entryL[i], entryA[i], entryB[i]);
                    if (distance < best) {
                        best = distance;
                        found->second = static_cast<uint8_t>(i);
                    }
                }
            }
            made[p] = found->second;
        }
        return made;
    }();
    return answers;
}

// Walks the length of the first list, so the second must be at least as long; both hold one index
// for each pixel of the picture.
size_t countDiffering(const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& expected)
{
    size_t differing = 0;
    for (size_t p = 0; p < indexes.size(); ++p)
        differing += indexes[p] != expected[p] ? 1 : 0;
    return differing;
}

void BM_RemapFullHdYardstickEuclideanRgb(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(remapByEuclideanRgb(input.palette, input.pixels, indexes));
}
BENCHMARK(BM_RemapFullHdYardstickEuclideanRgb)->Unit(benchmark::kMillisecond)->Iterations(3);

// Fresh table and fresh CIE-Lab cache: every question is new.
void BM_RemapFullHdCold(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    for (auto _ : state) {
        // Setting up the cache and the table is part of the measured time; only the teardown is
        // taken out. The cache must exist before the searches and must go before the next turn, or
        // that turn would not start cold.
        InitializeCieLabCache();
        TColorTable table;
        table.setPalette(input.palette);
        benchmark::DoNotOptimize(remap(table, input.pixels, indexes));
        state.PauseTiming();
        TearDownCieLabCache();
        state.ResumeTiming();
    }
    // The check runs after the loop, outside the measurement, and sees the indexes of the last
    // iteration.
    if (countDiffering(indexes, exactAnswers()) != 0)
        state.SkipWithError("answers differ from the walk over every entry");
    // The library multiplies the value by the iterations and divides by the time: 2,073,600
    // pixels, three iterations and 1.5 seconds would give 4,147,200 pixels a second.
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
    // An untimed pass over the same pixels, so that the timed one meets filled caches.
    remap(table, input.pixels, indexes);
    for (auto _ : state)
        benchmark::DoNotOptimize(remap(table, input.pixels, indexes));
    // Shows how many answers the table holds after the passes, to set against the 50,000 distinct
    // colours asked for.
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
        // The timer stops only for the teardown, as in BM_RemapFullHdCold, so the two cold times
        // can be compared.
        state.PauseTiming();
        TearDownCieLabCache();
        state.ResumeTiming();
    }
    if (countDiffering(indexes, exactAnswers()) != 0)
        state.SkipWithError("answers differ from the walk over every entry");
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(input.pixels.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemapFullHdMemoCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// Table and Lab cache stay alive through all iterations, but remapWithMemo makes a new memo each
// time. What is measured is therefore filling a memo from warm caches, not reading from a full
// one.
void BM_RemapFullHdMemoWarm(benchmark::State& state)
{
    const RemapInput& input = remapInput();
    std::vector<uint8_t> indexes(input.pixels.size());
    InitializeCieLabCache();
    TColorTable table;
    table.setPalette(input.palette);
    // The memo pass and the per-pixel pass below also warm the caches before the timing starts.
    // Their sums are compared here; the comparison pixel by pixel is in BM_RemapFullHdMemoCold.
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
    // The format is set before the size, so that the rows are made for three bytes a pixel.
    bitmap.setPixelFormat(pf24bit);
    if (!bitmap.setSize(ImageWidth, ImageHeight)) {
        state.SkipWithError("no bitmap");
        return;
    }
    for (int32_t y = 0; y < ImageHeight; ++y) {
        // The row pointer is fetched anew for each line, so the code does not depend on how the
        // lines lie in memory.
        uint8_t* row = bitmap.scanLine(y);
        for (int32_t x = 0; x < ImageWidth; ++x, row += 3) {
            const uint32_t c = input.pixels[static_cast<size_t>(y) * ImageWidth + x];
            // The bytes go in as blue, green, red: 0x123456 is stored as 0x56, 0x34, 0x12.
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
    // One Lab cache serves all three iterations, so the later ones can use what the first has left
    // in it.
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
    // Repeats the first 5,000 pixels of the shuffled picture about 415 times, which leaves at most
    // 5,000 distinct colours.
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
        // Emptying the caches happens inside the timed loop, so its cost is part of the result.
        // The Lab cache is set up separately and stays in place.
        table.invalidateCaches();
        // Steps through the first 50,000 pixels and then starts again. These come from the
        // shuffled picture, so some colours repeat among them.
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
        // Moves one input a little each turn, so that the compiler cannot compute the distance
        // once and reuse it.
        a += 0.01f;
    }
}
BENCHMARK(BM_DeltaE2000);

void BM_RgbToLabUncached(benchmark::State& state)
{
    // RGB2CIELAB is the general conversion, so the cache is removed first to measure it without
    // one. Benchmarks that need the cache set it up themselves, so none depends on what this one
    // leaves behind.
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
    // Asks for the pair once before the timing, so that the loop repeats a question already
    // answered. The cache must be set up before this call.
    TColorProcessing::getPerceivedDistance(10, 20, 30, 40, 50, 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(TColorProcessing::getPerceivedDistance(10, 20, 30, 40, 50, 60));
    TearDownCieLabCache();
}
BENCHMARK(BM_PerceivedDistanceCacheHit);

} // namespace
