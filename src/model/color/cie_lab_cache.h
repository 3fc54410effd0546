#pragma once

#include "base/hash_map.h"
#include "base/types.h"

#include <cstddef>
#include <cstdint>

// Remembers CIE-Lab triples per colour value and CIEDE2000 distances per
// ordered colour pair. Each map is emptied when a store finds it holding more
// than 1000 entries: emptying instead of evicting keeps it small and simple.
// No locks: user-interface thread only.
class TCieLabCache
{
public:
    static constexpr size_t MaxEntries = 1000;

    TCieLabCache();

    bool getCieLABValue(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB) const;
    void setCieLABValue(int32_t r, int32_t g, int32_t b, float cieL, float cieA, float cieB);
    bool getCieLABDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                           double& distance) const;
    void setCieLABDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                           double distance);

    size_t valueCount() const { return FRgbToCieLabHashMap.size(); }
    size_t distanceCount() const { return FCieLabDistanceHashMap.size(); }

    // (colour value 1 << 32) + colour value 2: the pair is ordered.
    static int64_t distanceKey(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2);

private:
    THashMap<uint32_t, TLABTableEntry> FRgbToCieLabHashMap;
    THashMap<int64_t, double> FCieLabDistanceHashMap;
};

// The one global cache, alive between InitializeCieLabCache and
// TearDownCieLabCache; null outside that time, when the colour functions
// compute without caching.
TCieLabCache* GlobalCieLabCache();
void InitializeCieLabCache();
void TearDownCieLabCache();
