// The palette generator at its largest (64 hues of 50 luminosity steps,
// 2-bit channels, hue and saturation nudged by up to 20 to avoid repeats)
// against a plain loop that makes the same HSL-to-RGB and rebit calls with
// nothing else around them: the generator's own bookkeeping (the repeat
// check, the table, the ranges) is what the ratio shows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/pixel_types.h"
#include "model/color/color_processing.h"
#include "model/color/palette_generator.h"

namespace {

// Times a full palette generation and, for comparison, a bare loop over the same colour
// conversions. Both benchmarks start from the one generator setup built here. GeneratorCandidates
// replays the search for that setup and lists each HSL triple tried, rejected ones included. The
// plain loop converts that list, while the generator benchmark only reports its length, so the
// replay has to follow the generator's search order for the two times to be comparable.
TPaletteGenerator LargestGenerator()
{
    TPaletteGenerator generator;
    generator.hueSteps = 64;
    generator.luminositySteps = 50;
    generator.redBits = 2;
    generator.greenBits = 2;
    generator.blueBits = 2;
    generator.hueDelta = 20;
    generator.saturationDelta = 20;
    // GeneratorCandidates does not read this flag and skips repeats regardless, so its list fits
    // this setup only while the flag is true.
    generator.preventDuplicates = true;
    return generator;
}

struct TCandidate
{
    int32_t hue;
    int32_t saturation;
    int32_t luminosity;
};

// Nearest offsets come first, the negative one before the positive, with one extra negative at the
// end: delta 2 gives 0, -1, 1, -2, 2, -3.
std::vector<int32_t> Offsets(int32_t delta)
{
    std::vector<int32_t> offsets{0};
    for (int32_t d = 1; d <= delta; ++d) {
        offsets.push_back(-d);
        offsets.push_back(d);
    }
    offsets.push_back(-(delta + 1));
    return offsets;
}

int32_t Step(int32_t first, int32_t last, int32_t index, int32_t steps)
{
    // Fewer than two steps would divide by zero. Otherwise index 0 gives first and steps - 1 gives
    // last, with fractions cut toward zero: 0 to 100 in 50 steps puts index 1 at 100 / 49 = 2.04,
    // so 2.
    return steps < 2 ? first
                     : static_cast<int32_t>(std::trunc(first + static_cast<double>(last - first) * index / (steps - 1)));
}

// The candidates the generator converts, in its order (worked out once, untimed).
std::vector<TCandidate> GeneratorCandidates(const TPaletteGenerator& g)
{
    std::vector<TCandidate> candidates;
    const int32_t grays = std::min(g.numGraysWanted, 1 << std::max({g.redBits, g.greenBits, g.blueBits}));
    int32_t count = grays;
    const std::vector<int32_t> hueOffsets = Offsets(g.hueDelta);
    const std::vector<int32_t> saturationOffsets = Offsets(g.saturationDelta);
    // Grays already count towards the 256 entries, and both loops stop once the count reaches 256.
    for (int32_t a = 0; a < g.hueSteps && count <= 255; ++a) {
        const int32_t hue = Step(g.minHue, g.maxHue, a, g.hueSteps);
        // Starts empty for each hue, so a colour may recur under another hue.
        std::vector<uint32_t> produced;
        for (int32_t b = 0; b < g.luminositySteps && count <= 255; ++b) {
            const int32_t luminosity = Step(g.minLuminosity, g.maxLuminosity, b, g.luminositySteps);
            bool stored = false;
            for (const int32_t d : hueOffsets) {
                // Wraps around the circle: 10 - 20 becomes 350 and 350 + 20 becomes 10, while
                // exactly 360 stays.
                const int32_t h = hue + d < 0 ? hue + d + 360 : (hue + d > 360 ? hue + d - 360 : hue + d);
                for (const int32_t e : saturationOffsets) {
                    const int32_t s = std::clamp(g.saturation + e, 0, 100);
                    // Recorded before the repeat check, because a rejected candidate costs a
                    // conversion too.
                    candidates.push_back({h, s, luminosity});
                    int32_t r = 0, gr = 0, bl = 0;
                    TColorProcessing::HSL2RGB(h, s, luminosity, r, gr, bl);
                    const uint32_t packed = (static_cast<uint32_t>(TColorProcessing::rebit(r, g.redBits)) << 16)
                                            | (static_cast<uint32_t>(TColorProcessing::rebit(gr, g.greenBits)) << 8)
                                            | static_cast<uint32_t>(TColorProcessing::rebit(bl, g.blueBits));
                    // Black is refused like a repeat. If every offset pair fails, this luminosity
                    // step adds no entry.
                    if (packed == 0 || std::find(produced.begin(), produced.end(), packed) != produced.end())
                        continue;
                    produced.push_back(packed);
                    ++count;
                    stored = true;
                    break;
                }
                if (stored)
                    break;
            }
        }
    }
    return candidates;
}

void BM_PaletteGenerator64x50(benchmark::State& state)
{
    const TPaletteGenerator generator = LargestGenerator();
    TRGBTable8 table{};
    TGradientRangesArray ranges{};
    int32_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.generate(table, ranges, count));
        benchmark::ClobberMemory();
    }
    // Runs after the timed loop, so the replay adds nothing to the measurement.
    state.counters["candidates"] = static_cast<double>(GeneratorCandidates(generator).size());
}
BENCHMARK(BM_PaletteGenerator64x50)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PaletteGeneratorYardstickPlainLoop(benchmark::State& state)
{
    const TPaletteGenerator generator = LargestGenerator();
    const std::vector<TCandidate> candidates = GeneratorCandidates(generator);
    for (auto _ : state) {
        uint32_t sink = 0;
        for (const TCandidate& c : candidates) {
            int32_t r = 0, g = 0, b = 0;
            TColorProcessing::HSL2RGB(c.hue, c.saturation, c.luminosity, r, g, b);
            // Summing the results keeps the compiler from dropping the conversions.
            sink += static_cast<uint32_t>(TColorProcessing::rebit(r, generator.redBits))
                    + static_cast<uint32_t>(TColorProcessing::rebit(g, generator.greenBits))
                    + static_cast<uint32_t>(TColorProcessing::rebit(b, generator.blueBits));
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["candidates"] = static_cast<double>(candidates.size());
}
BENCHMARK(BM_PaletteGeneratorYardstickPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
