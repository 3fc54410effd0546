/*
 * Keeps two lookup maps behind one global object so that colour maths done once need not be
 * repeated. A caller asks a get method first, computes the value itself on a miss and hands it to
 * the matching set method. Both maps are keyed by packed colour values, and the global object
 * exists only from initialisation to teardown.
 */
#include "model/color/cie_lab_cache.h"

#include "model/color/color_processing.h"

#include <memory>

namespace {

std::unique_ptr<TCieLabCache> globalCache;

} // namespace

TCieLabCache::TCieLabCache()
{
    FRgbToCieLabHashMap.reserve(MaxEntries);
    FCieLabDistanceHashMap.reserve(MaxEntries);
}

int64_t TCieLabCache::distanceKey(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2)
{
    // Both values are widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. Colour values 1 and 2 give 0x100000002, swapped they give 0x200000001.
    const uint64_t first = TColorProcessing::RGBToColorRGB(r1, g1, b1);
    const uint64_t second = TColorProcessing::RGBToColorRGB(r2, g2, b2);
    return static_cast<int64_t>((first << 32) + second);
}

bool TCieLabCache::getCieLABValue(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA,
                                  float& cieB) const
{
    const auto found = FRgbToCieLabHashMap.find(TColorProcessing::RGBToColorRGB(r, g, b));
    // On a miss the three outputs keep whatever the caller had in them.
    if (found == FRgbToCieLabHashMap.end())
        return false;
    cieL = found->second.l;
    cieA = found->second.a;
    cieB = found->second.b;
    return true;
}

void TCieLabCache::setCieLABValue(int32_t r, int32_t g, int32_t b, float cieL, float cieA, float cieB)
{
    // The test comes before the store, so a map can reach 1001 entries; the next store, even of a
    // known key, then starts from an empty map.
    if (FRgbToCieLabHashMap.size() > MaxEntries)
        FRgbToCieLabHashMap.clear();
    FRgbToCieLabHashMap.putValue(TColorProcessing::RGBToColorRGB(r, g, b), TLABTableEntry{cieL, cieA, cieB});
}

bool TCieLabCache::getCieLABDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                     int32_t b2, double& distance) const
{
    const auto found = FCieLabDistanceHashMap.find(distanceKey(r1, g1, b1, r2, g2, b2));
    if (found == FCieLabDistanceHashMap.end())
        return false;
    distance = found->second;
    return true;
}

void TCieLabCache::setCieLABDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                     int32_t b2, double distance)
{
    if (FCieLabDistanceHashMap.size() > MaxEntries)
        FCieLabDistanceHashMap.clear();
    FCieLabDistanceHashMap.putValue(distanceKey(r1, g1, b1, r2, g2, b2), distance);
}

TCieLabCache* GlobalCieLabCache()
{
    return globalCache.get();
}

void InitializeCieLabCache()
{
    // A second call replaces the cache and leaves pointers fetched earlier dangling.
    globalCache = std::make_unique<TCieLabCache>();
}

void TearDownCieLabCache()
{
    globalCache.reset();
}
