#pragma once

#include "base/types.h"

#include <array>
#include <cstdint>

// Exact nearest-entry searches by CIEDE2000 over one 256-entry palette,
// without answer caching. Keeps each entry's CIE-Lab value (as RGB2CIELAB
// gives it), chroma and hue angle, also ordered by lightness. A search takes
// the entry nearest in Lab as the distance to beat, looks only at entries
// whose lightness is close enough to beat it, and measures with
// getDistanceDeltaE2000 only those that lower bounds of the distance do not
// rule out. The answers are those of a walk that measures every entry in
// order.
class TNearestColorSearch
{
public:
    // Brings the kept values up to date with the entries, converting only
    // the entries that changed since the last update.
    void update(const TRGBTable8& entries);

    // The ordered walk from `first` to `last` (down when last < first),
    // colorToSkip left out: a candidate is taken when it is strictly nearer
    // than startDistance and every candidate taken before it. Returns the
    // last one taken, -1 when none is.
    int32_t walkNearest(uint8_t r, uint8_t g, uint8_t b, int32_t first, int32_t last, int32_t colorToSkip,
                        double startDistance) const;

    // Flags every entry (but colorToSkip) within `tolerance` of the entry
    // startIndex; flags[startIndex] is left as it is.
    void flagWithin(uint8_t startIndex, double tolerance, int32_t colorToSkip, TByteArray8& flags) const;

    // Whether a search for the colour would still measure the entry when
    // `distance` is the distance to beat, for tests: true whenever the
    // entry's getDistanceDeltaE2000 from the colour is at most `distance`.
    bool wouldMeasure(int32_t entry, float cieL, float cieA, float cieB, double distance) const;

private:
    // A colour being searched for, with what the bounds need of it.
    struct TProbe
    {
        float l = 0, a = 0, b = 0;
        double chroma = 0; // of (a, b)
        double hue = 0;    // angle of (a, b), degrees 0..360
    };

    // Positions in lightness order: [begin, end).
    struct TSpan
    {
        int32_t begin = 0;
        int32_t end = 0;
    };

    static TProbe probeOf(float cieL, float cieA, float cieB);
    double distance(const TProbe& probe, int32_t entry) const;
    // The entry at the positions of the span and in lo..hi (but colorToSkip)
    // nearest by Euclidean Lab distance, -1 when there is none.
    int32_t closestByEuclid(const TProbe& probe, TSpan span, int32_t lo, int32_t hi, int32_t colorToSkip) const;
    // The first position whose lightness is above `value` (at or above
    // unless orEqual); 256 when there is none.
    int32_t firstNotBefore(float value, bool orEqual) const;
    // Positions of the entries of lightness lowest..highest.
    TSpan lightnessSpan(float lowest, float highest) const;
    // Positions of the entries whose lightness alone does not put them
    // farther than `distance`.
    TSpan lightnessWindow(float cieL, double distance) const;
    // Squared coarse bounds at the positions of the span, cheap enough for
    // many entries at once.
    void coarseBoundsSquared(const TProbe& probe, TSpan span, std::array<float, 256>& out) const;
    // Of the distance squared.
    double fineBoundSquared(const TProbe& probe, int32_t entry) const;
    // Entries of lo..hi (but colorToSkip) that no bound puts farther than
    // `distance`, in walk order (down when `down`); returns how many.
    int32_t candidatesWithin(const TProbe& probe, int32_t lo, int32_t hi, bool down, int32_t colorToSkip,
                             double distance, std::array<uint8_t, 256>& out) const;

    // By entry index.
    std::array<float, 256> FL{};
    std::array<float, 256> FA{};
    std::array<float, 256> FB{};
    std::array<double, 256> FHue{};
    std::array<double, 256> FChroma{}; // of (a, b)
    // The same by position in lightness order.
    std::array<uint8_t, 256> FOrder{};        // entry index at each position
    std::array<int32_t, 256> FSortedIndex{}; // the same, wide enough for vector compares
    std::array<float, 256> FSortedL{};
    std::array<float, 256> FSortedA{};
    std::array<float, 256> FSortedB{};
    std::array<float, 256> FSortedChroma{};
    std::array<float, 256> FSortedHue{};
    // Lightness buckets of 1 / LightnessBucketScale: the first position
    // whose scaled lightness reaches each bucket.
    static constexpr int32_t LightnessBuckets = 512;
    static constexpr float LightnessBucketScale = 5.0f;
    std::array<int32_t, LightnessBuckets> FBucketStart{};

    TRGBTable8 FColors{}; // what the values were converted from
    bool FFilled = false; // all 256 converted at least once
};
