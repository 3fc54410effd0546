#pragma once

// Destination offset -> source position in 20.12 fixed point for one scale,
// cached so that repeated scaled copies at the same zoom skip the divisions.

#include <cstdint>
#include <vector>

class TScaleMap
{
public:
    // Reallocates for count offsets; the map is invalid until the next update.
    void reset(int32_t count);
    // Rebuilds the entries when scale differs from the one they were built for.
    void update(double scale);
    double latestScale() const { return FLatestScale; }
    int32_t count() const { return int32_t(FSourceMap.size()); }

    // Position of destination offset i: whole source offset and 1/4096 fraction.
    // Offsets outside the cached range are computed on the spot.
    void position(int64_t i, int64_t& source, int32_t& fraction) const;

    // The position of i at scale: trunc(i / scale * 4096) split into whole and fraction.
    static void compute(int64_t i, double scale, int64_t& source, int32_t& fraction);

private:
    std::vector<int64_t> FSourceMap;
    std::vector<int32_t> FDxMap;
    double FLatestScale = 0; // 0: not built
};
