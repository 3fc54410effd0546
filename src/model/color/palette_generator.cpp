#include "model/color/palette_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rounding.h"
#include "model/color/color_processing.h"

namespace {

// 0, -1, +1, -2, +2, ... +delta, then -(delta + 1) as the last try.
std::vector<int32_t> NudgeOrder(int32_t delta)
{
    std::vector<int32_t> offsets{0};
    for (int32_t d = 1; d <= delta; ++d) {
        offsets.push_back(-d);
        offsets.push_back(d);
    }
    offsets.push_back(-(std::max(delta, 0) + 1));
    return offsets;
}

// The value of step `index` of `steps` from `first` to `last`, truncated.
int32_t StepValue(int32_t first, int32_t last, int32_t index, int32_t steps)
{
    if (steps < 2)
        return first;
    return static_cast<int32_t>(std::trunc(first + static_cast<double>(last - first) * index / (steps - 1)));
}

} // namespace

int32_t TPaletteGenerator::generate(TRGBTable8& rgbTable) const
{
    TGradientRangesArray ranges;
    int32_t count = 0;
    return generate(rgbTable, ranges, count);
}

int32_t TPaletteGenerator::generate(TRGBTable8& rgbTable, TGradientRangesArray& gradientRanges,
                                    int32_t& numGradients) const
{
    rgbTable.fill(TRGBTableEntry{});
    gradientRanges.fill(TGradientRange{});

    // Greys: entry 0 black, entry 1 white, then darker towards entry n - 1.
    const int32_t maxBits = std::clamp(std::max({redBits, greenBits, blueBits}), 0, 8);
    const int32_t grays = std::clamp(numGraysWanted, 1, 1 << maxBits);
    for (int32_t i = grays - 1; i >= 1; --i) {
        const auto level = static_cast<int32_t>(RoundHalfAwayFromZero(255.0 / (grays - 1) * i));
        TRGBTableEntry& entry = rgbTable[static_cast<size_t>(grays - i)];
        entry.red = static_cast<uint8_t>(TColorProcessing::rebit(level, redBits));
        entry.green = static_cast<uint8_t>(TColorProcessing::rebit(level, greenBits));
        entry.blue = static_cast<uint8_t>(TColorProcessing::rebit(level, blueBits));
    }
    int32_t count = grays;
    gradientRanges[0] = {1, grays - 1};
    numGradients = 1;

    // The colours the current hue stored, in an open-addressed table: at
    // most 256 colours in 1024 slots, so a test costs a hash and a probe or
    // two, no more than the conversion it follows (most candidates of a long
    // run are repeats). Black is never stored, so 0 marks a free slot. Small
    // enough to clear for every hue, where a table of every 24-bit colour
    // would fault in 2 MB at each call (the start-up's default palette).
    constexpr size_t ProducedSlots = 1024;
    std::array<uint32_t, ProducedSlots> produced{};
    const auto slotOf = [&produced](uint32_t colour) {
        size_t slot = (colour * 2654435761U) >> 22;
        while (produced[slot] != 0 && produced[slot] != colour)
            slot = (slot + 1) & (ProducedSlots - 1);
        return slot;
    };
    const std::vector<int32_t> hueOffsets = NudgeOrder(hueDelta);
    const std::vector<int32_t> saturationOffsets = NudgeOrder(saturationDelta);
    // Hues that add nothing still take a range: stop when the ranges are full.
    const auto maxRanges = static_cast<int32_t>(gradientRanges.size());
    for (int32_t a = 0; a < hueSteps && count <= 255 && numGradients < maxRanges; ++a) {
        const int32_t hue = StepValue(minHue, maxHue, a, hueSteps);
        // Duplicates are avoided within one hue only.
        produced.fill(0);
        const int32_t rangeStart = count;
        for (int32_t b = 0; b < luminositySteps && count <= 255; ++b) {
            const int32_t luminosity = StepValue(minLuminosity, maxLuminosity, b, luminositySteps);
            bool stored = false;
            for (const int32_t d : hueOffsets) {
                int32_t h = hue + d;
                if (h < 0)
                    h += 360;
                else if (h > 360)
                    h -= 360;
                for (const int32_t e : saturationOffsets) {
                    const int32_t s = std::clamp(saturation + e, 0, 100);
                    int32_t r = 0;
                    int32_t g = 0;
                    int32_t bl = 0;
                    TColorProcessing::HSL2RGB(h, s, luminosity, r, g, bl);
                    r = TColorProcessing::rebit(r, redBits);
                    g = TColorProcessing::rebit(g, greenBits);
                    bl = TColorProcessing::rebit(bl, blueBits);
                    const uint32_t packed = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8)
                                            | static_cast<uint32_t>(bl);
                    if (packed == 0)
                        continue;
                    uint32_t& slot = produced[slotOf(packed)];
                    if (preventDuplicates && slot == packed)
                        continue;
                    slot = packed;
                    TRGBTableEntry& entry = rgbTable[static_cast<size_t>(count)];
                    entry.red = static_cast<uint8_t>(r);
                    entry.green = static_cast<uint8_t>(g);
                    entry.blue = static_cast<uint8_t>(bl);
                    ++count;
                    stored = true;
                    break;
                }
                if (stored)
                    break;
            }
        }
        gradientRanges[static_cast<size_t>(numGradients)] = {rangeStart, count - 1};
        ++numGradients;
    }
    return count;
}
