#include "model/color/nearest_color_search.h"

#include "model/color/color_processing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// Bounds of CIEDE2000. With Y = dC'/SC and Z = dH'/SH the distance squared is
// (dL'/SL)^2 + Y^2 + Z^2 + RT Y Z, and:
// - Y^2 + Z^2 + RT Y Z >= Y^2 + Z^2 - |RT| |Y Z| >= (1 - |RT| / 2)(Y^2 + Z^2);
// - SH <= SC (T stays below 1.58), so Y^2 + Z^2 >= (dC'^2 + dH'^2) / SC^2;
// - dC'^2 + dH'^2 is the squared distance of (a', b): (1 + G)^2 da^2 + db^2;
// - |RT| = RC |sin(2 d-theta)|, where d-theta fades with the distance of the
//   mean hue from 275 degrees. a' = a (1 + G) with 0 <= G <= 0.5 keeps a hue
//   in its quadrant and moves it by at most 11.55 degrees, which bounds the
//   mean hue from the plain hues of (a, b).

namespace {

constexpr double Pow25To7 = 6103515625.0; // 25^7

// Bounds are compared with this much room, so that rounding in a bound or a
// distance never skips a candidate that ties with the best.
constexpr double BoundSlack = 1e-9;

// The coarse bounds and the lightness window are computed in single
// precision: more room.
constexpr double CoarseRelativeSlack = 1e-3;
constexpr double CoarseSlack = 1e-6;

constexpr double RotationFloor = 1 - 0.8660254037844386; // 1 - sin(60 degrees)

constexpr double Pi = 3.14159265358979323846;

// Squares keep the order of non-negative values (rounding too), so bounds
// compare squared without a root.
double squared(double x)
{
    return x * x;
}

double seventhPower(double x)
{
    const double cubed = x * x * x;
    return cubed * cubed * x;
}

float seventhPower(float x)
{
    const float cubed = x * x * x;
    return cubed * cubed * x;
}

double plainHue(float cieA, float cieB)
{
    // As CIEDE2000 takes the angle, so that a hue of 0 and 360 agree with it.
    double hue = std::atan2(static_cast<double>(cieB), static_cast<double>(cieA)) * 180.0 / Pi;
    if (hue < 0)
        hue += 360;
    return hue;
}

// sin(2 d-theta) at k or more degrees between the mean hue and 275 degrees,
// for k = 0..180 (d-theta falls as the mean hue moves away).
const std::array<double, 181>& rotationSines()
{
    static const auto table = [] {
        std::array<double, 181> sines{};
        for (size_t k = 0; k < sines.size(); ++k) {
            const double offset = static_cast<double>(k) / 25;
            const double dTheta = 30 * std::exp(-offset * offset);
            sines[k] = std::sin(2 * dTheta * Pi / 180.0);
        }
        return sines;
    }();
    return table;
}

// An upper bound of |sin(2 d-theta)| for two colours of plain hues hue1 and
// hue2: every mean hue their primed hues can give is considered.
double maxRotationSine(double hue1, double hue2)
{
    constexpr double Shift = 23.2; // the two hues together move by at most 23.1 degrees
    const double difference = std::abs(hue1 - hue2);
    const double sum = hue1 + hue2;
    double nearest = 1e9; // degrees from 275 to the nearest possible mean hue
    const auto consider = [&](double lo, double hi) {
        nearest = std::min(nearest, lo > 275 ? lo - 275 : hi < 275 ? 275 - hi : 0.0);
    };
    if (difference - Shift <= 180) // the mean of the two
        consider((sum - Shift) / 2, (sum + Shift) / 2);
    if (difference + Shift >= 180) { // the mean across 0 degrees
        if (sum - Shift < 360)
            consider((sum - Shift + 360) / 2, (sum + Shift + 360) / 2);
        if (sum + Shift >= 360)
            consider((sum - Shift - 360) / 2, (sum + Shift - 360) / 2);
    }
    const std::array<double, 181>& sines = rotationSines();
    return sines[static_cast<size_t>(std::min(nearest, 180.0))];
}

} // namespace

void TNearestColorSearch::update(const TRGBTable8& entries)
{
    bool changed = !FFilled;
    for (int32_t i = 0; i < 256; ++i) {
        if (FFilled && FColors[i] == entries[i])
            continue;
        const TRGBTableEntry& entry = entries[i];
        TColorProcessing::RGB2CIELAB(entry.red, entry.green, entry.blue, FL[i], FA[i], FB[i]);
        FHue[i] = plainHue(FA[i], FB[i]);
        FChroma[i] = std::sqrt(static_cast<double>(FA[i]) * FA[i] + static_cast<double>(FB[i]) * FB[i]);
        FColors[i] = entry;
        changed = true;
    }
    FFilled = true;
    if (!changed)
        return;
    for (int32_t i = 0; i < 256; ++i)
        FOrder[i] = static_cast<uint8_t>(i);
    std::sort(FOrder.begin(), FOrder.end(), [this](uint8_t x, uint8_t y) {
        return FL[x] < FL[y] || (FL[x] == FL[y] && x < y);
    });
    for (int32_t pos = 0; pos < 256; ++pos) {
        const int32_t i = FOrder[pos];
        FSortedIndex[pos] = i;
        FSortedL[pos] = FL[i];
        FSortedA[pos] = FA[i];
        FSortedB[pos] = FB[i];
        FSortedChroma[pos] = static_cast<float>(FChroma[i]);
        FSortedHue[pos] = static_cast<float>(FHue[i]);
    }
    int32_t pos = 0;
    for (int32_t bucket = 0; bucket < LightnessBuckets; ++bucket) {
        while (pos < 256 && FSortedL[pos] * LightnessBucketScale < static_cast<float>(bucket))
            ++pos;
        FBucketStart[bucket] = pos;
    }
}

TNearestColorSearch::TProbe TNearestColorSearch::probeOf(float cieL, float cieA, float cieB)
{
    TProbe probe;
    probe.l = cieL;
    probe.a = cieA;
    probe.b = cieB;
    probe.chroma = std::sqrt(static_cast<double>(cieA) * cieA + static_cast<double>(cieB) * cieB);
    probe.hue = plainHue(cieA, cieB);
    return probe;
}

double TNearestColorSearch::distance(const TProbe& probe, int32_t entry) const
{
    return TColorProcessing::getDistanceDeltaE2000(probe.l, probe.a, probe.b, FL[entry], FA[entry], FB[entry]);
}

// One pass over all entries that runs on vectors: the key of an entry is
// its squared distance with the last 8 bits replaced by its position (the
// bits of a non-negative float order like the float), so the smallest key
// names the closest entry, or one as good as closest to the seventh digit.
int32_t TNearestColorSearch::closestByEuclid(const TProbe& probe, TSpan span, int32_t lo, int32_t hi,
                                             int32_t colorToSkip) const
{
    constexpr uint32_t None = 0xFFFFFFFFu;
    const float pl = probe.l, pa = probe.a, pb = probe.b;
    uint32_t smallest = None;
    for (int32_t pos = span.begin; pos < span.end; ++pos) {
        const float dl = FSortedL[pos] - pl, da = FSortedA[pos] - pa, db = FSortedB[pos] - pb;
        const uint32_t key = (std::bit_cast<uint32_t>(dl * dl + da * da + db * db) & 0xFFFFFF00u)
                             | static_cast<uint32_t>(pos);
        const int32_t i = FSortedIndex[pos];
        // Bitwise, not logical: the loop must not branch. Entries left out get the key None.
        const uint32_t left = static_cast<uint32_t>((i < lo) | (i > hi) | (i == colorToSkip));
        smallest = std::min(smallest, key | (0u - left));
    }
    return smallest == None ? -1 : FOrder[smallest & 0xFFu];
}

// The bucket of a lightness narrows the positions to those of its bucket;
// a binary search without branches finds the place among them. Buckets are
// compared after scaling, which keeps the order of the values: an entry of
// a lower bucket has a lower lightness.
int32_t TNearestColorSearch::firstNotBefore(float value, bool orEqual) const
{
    const float scaled = value * LightnessBucketScale;
    int32_t pos = 0;
    int32_t end = 256;
    if (scaled >= 0) {
        const auto bucket = static_cast<int32_t>(std::min(scaled, static_cast<float>(LightnessBuckets - 1)));
        pos = FBucketStart[bucket];
        end = bucket + 1 < LightnessBuckets ? FBucketStart[bucket + 1] : 256;
    }
    const auto before = [&](float at) { return (at < value) | (orEqual & (at == value)); };
    int32_t count = end - pos;
    while (count > 0) {
        const int32_t half = count / 2;
        const bool right = before(FSortedL[pos + half]);
        pos = right ? pos + half + 1 : pos;
        count = right ? count - half - 1 : half;
    }
    return pos;
}

TNearestColorSearch::TSpan TNearestColorSearch::lightnessSpan(float lowest, float highest) const
{
    return {firstNotBefore(lowest, false), firstNotBefore(highest, true)};
}

// |dL| / SL <= distance with SL <= 1 + 0.015 |L-bar - 50| and |L-bar - 50| <=
// |L - 50| + |dL| / 2 (L the probe's) gives |dL| (1 - 0.0075 distance) <=
// distance (1 + 0.015 |L - 50|).
TNearestColorSearch::TSpan TNearestColorSearch::lightnessWindow(float cieL, double distance) const
{
    const double shrink = 1 - 0.0075 * distance;
    if (shrink < 0.01)
        return {0, 256};
    const double reach =
        distance * (1 + 0.015 * std::abs(static_cast<double>(cieL) - 50)) / shrink * (1 + CoarseRelativeSlack)
        + CoarseSlack;
    const auto lowest = static_cast<float>(cieL - reach);
    const auto highest = static_cast<float>(cieL + reach);
    return lightnessSpan(lowest, highest);
}

// Without roots or tables, so that the loop runs on vectors: SL <= 1 + 0.015
// |L-bar - 50| (the root in SL is at least |L-bar - 50|); for the x under the
// root of G (x lies in 0..1), x <= root x <= (1 + x) / 2 gives (1 - x) / 4 <=
// G <= (1 - x) / 2, which bounds the stretch of a' from below and, through
// C-bar' <= (1 + G) C-bar, SC from above; |RT| <= 2 sin(2 d-theta), taken at
// its largest unless every mean hue the two colours can give lies 25 or 50
// degrees away from 275 (the same reasoning as maxRotationSine).
void TNearestColorSearch::coarseBoundsSquared(const TProbe& probe, TSpan span, std::array<float, 256>& out) const
{
    constexpr float Shift = 23.2f;
    constexpr float FarAway = 1e9f;
    // 1 - RT / 2 at its smallest: anywhere, from 25 and from 50 degrees.
    const auto nearRotationFloor = static_cast<float>(RotationFloor);
    constexpr float MidRotationFloor = 1 - 0.3758f; // sin(2 x 30 / e) below 0.3758
    constexpr float FarRotationFloor = 1 - 0.0192f; // sin(2 x 30 / e^4) below 0.0192
    const float pl = probe.l, pa = probe.a, pb = probe.b;
    const auto pc = static_cast<float>(probe.chroma);
    const auto ph = static_cast<float>(probe.hue);
    const auto pow25To7 = static_cast<float>(Pow25To7);
    for (int32_t i = span.begin; i < span.end; ++i) {
        const float dl = FSortedL[i] - pl;
        const float offset = std::abs((FSortedL[i] + pl) * 0.5f - 50.0f);
        const float lightness = dl / (1.0f + 0.015f * offset);
        const float meanChroma = (FSortedChroma[i] + pc) * 0.5f;
        const float meanChroma7 = seventhPower(meanChroma);
        const float rootless = 1.0f - meanChroma7 / (meanChroma7 + pow25To7);
        const float chromaWeight = 1.0f + 0.045f * (1.0f + 0.5f * rootless) * meanChroma;
        const float da = (FSortedA[i] - pa) * (1.0f + 0.25f * rootless), db = FSortedB[i] - pb;

        const auto hue = FSortedHue[i];
        const float difference = std::abs(hue - ph);
        const float sum = hue + ph;
        // Bitwise, not logical: the loop must not branch.
        const bool meanPossible = difference - Shift <= 180.0f;
        const bool upperPossible = (difference + Shift >= 180.0f) & (sum - Shift < 360.0f);
        const bool lowerPossible = (difference + Shift >= 180.0f) & (sum + Shift >= 360.0f);
        const float fromMean = std::abs(sum * 0.5f - 275.0f) + (meanPossible ? 0.0f : FarAway);
        const float fromUpper = std::abs(sum * 0.5f - 95.0f) + (upperPossible ? 0.0f : FarAway);
        const float fromLower = std::abs(sum * 0.5f - 455.0f) + (lowerPossible ? 0.0f : FarAway);
        const float nearest = std::min(fromMean, std::min(fromUpper, fromLower)) - Shift * 0.5f;
        const float rotationFloor = nearest >= 50.0f ? FarRotationFloor
                                                     : (nearest >= 25.0f ? MidRotationFloor : nearRotationFloor);
        out[i] = lightness * lightness + rotationFloor * (da * da + db * db) / (chromaWeight * chromaWeight);
    }
}

// Tighter and dearer than the coarse bound: dC' is taken exactly, dH'^2 as
// what the squared distance of (a', b) leaves, SH is bounded with the
// largest T, and of Y^2 + Z^2 - |RT| Y Z the smallest value that Z at or
// above its bound allows.
double TNearestColorSearch::fineBoundSquared(const TProbe& probe, int32_t entry) const
{
    constexpr double LargestHueWeight = 1.573; // T of CIEDE2000 peaks at 1.5725
    const double lightness = TColorProcessing::getDistanceDeltaE2000LightnessBound(probe.l, FL[entry]);
    const double a1 = probe.a, b1 = probe.b, a2 = FA[entry], b2 = FB[entry];
    const double meanChroma = (probe.chroma + FChroma[entry]) / 2;
    const double meanChroma7 = seventhPower(meanChroma);
    const double stretch = 1 + 0.5 * (1 - std::sqrt(meanChroma7 / (meanChroma7 + Pow25To7)));
    const double c1p = std::sqrt(stretch * stretch * a1 * a1 + b1 * b1);
    const double c2p = std::sqrt(stretch * stretch * a2 * a2 + b2 * b2);
    const double meanCp = (c1p + c2p) / 2;
    const double meanCp7 = seventhPower(meanCp);
    const double rotation = 2 * std::sqrt(meanCp7 / (meanCp7 + Pow25To7)) * maxRotationSine(probe.hue, FHue[entry]);

    const double dCp = c2p - c1p;
    const double da = stretch * (a2 - a1), db = b2 - b1;
    const double squared = da * da + db * db;
    // Room for rounding where the two nearly cancel.
    const double dHpSquared = std::max(0.0, squared - dCp * dCp - 1e-9 * (squared + 1));
    const double y = std::abs(dCp) / (1 + 0.045 * meanCp);
    const double z = std::sqrt(dHpSquared) / (1 + 0.015 * meanCp * LargestHueWeight);
    const double chromaAndHue = z >= rotation * y / 2 ? y * y + z * z - rotation * y * z
                                                      : y * y * (1 - rotation * rotation / 4);
    return lightness * lightness + chromaAndHue;
}

int32_t TNearestColorSearch::candidatesWithin(const TProbe& probe, int32_t lo, int32_t hi, bool down,
                                              int32_t colorToSkip, double distance,
                                              std::array<uint8_t, 256>& out) const
{
    const TSpan span = lightnessWindow(probe.l, distance);
    std::array<float, 256> bounds;
    coarseBoundsSquared(probe, span, bounds);
    const auto limit = static_cast<float>(distance * distance * (1 + CoarseRelativeSlack) + CoarseSlack);
    int32_t count = 0;
    for (int32_t pos = span.begin; pos < span.end; ++pos) {
        const int32_t i = FOrder[pos];
        out[count] = static_cast<uint8_t>(i);
        // Bitwise, not logical: most entries fail, unpredictably.
        count += (bounds[pos] <= limit) & (i >= lo) & (i <= hi) & (i != colorToSkip);
    }
    // Few candidates, nearly always: an insertion sort.
    for (int32_t n = 1; n < count; ++n) {
        const uint8_t value = out[n];
        int32_t at = n;
        for (; at > 0 && (down ? out[at - 1] < value : out[at - 1] > value); --at)
            out[at] = out[at - 1];
        out[at] = value;
    }
    return count;
}

int32_t TNearestColorSearch::walkNearest(uint8_t r, uint8_t g, uint8_t b, int32_t first, int32_t last,
                                         int32_t colorToSkip, double startDistance) const
{
    float cieL, cieA, cieB;
    TColorProcessing::RGB2CIELABUncached(r, g, b, cieL, cieA, cieB);
    const TProbe probe = probeOf(cieL, cieA, cieB);
    const int32_t lo = std::min(first, last), hi = std::max(first, last);
    // The seed, any candidate, sets the distance to beat. Entries far off in
    // lightness are rarely closest.
    constexpr float SeedReach = 12;
    int32_t seed = closestByEuclid(probe, lightnessSpan(cieL - SeedReach, cieL + SeedReach), lo, hi, colorToSkip);
    if (seed < 0)
        seed = closestByEuclid(probe, {0, 256}, lo, hi, colorToSkip);
    if (seed < 0)
        return -1;

    // Exact: a skipped candidate is farther than the seed or startDistance, so it is not at the minimum (or could
    // never be taken); every tie at the minimum is still measured in walk order, and the first wins.
    const double seedDistance = distance(probe, seed);
    double threshold = std::min(startDistance, seedDistance);
    std::array<uint8_t, 256> candidates;
    const int32_t count = candidatesWithin(probe, lo, hi, last < first, colorToSkip, threshold, candidates);
    double bestDistance = startDistance;
    int32_t answer = -1;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = candidates[n];
        if (i != seed && fineBoundSquared(probe, i) > squared(threshold + BoundSlack))
            continue;
        const double measured = i == seed ? seedDistance : distance(probe, i);
        if (measured < bestDistance) { // strict: the first candidate of the walk wins ties
            bestDistance = measured;
            answer = i;
            threshold = std::min(threshold, measured);
        }
    }
    return answer;
}

void TNearestColorSearch::flagWithin(uint8_t startIndex, double tolerance, int32_t colorToSkip,
                                     TByteArray8& flags) const
{
    const TProbe probe = probeOf(FL[startIndex], FA[startIndex], FB[startIndex]);
    std::array<uint8_t, 256> candidates;
    const int32_t count = candidatesWithin(probe, 0, 255, false, colorToSkip, tolerance, candidates);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = candidates[n];
        if (fineBoundSquared(probe, i) <= squared(tolerance + BoundSlack) && distance(probe, i) <= tolerance)
            flags[i] = 1;
    }
}

bool TNearestColorSearch::wouldMeasure(int32_t entry, float cieL, float cieA, float cieB, double distance) const
{
    const TProbe probe = probeOf(cieL, cieA, cieB);
    std::array<uint8_t, 256> candidates;
    const int32_t count = candidatesWithin(probe, entry, entry, false, -1, distance, candidates);
    return count == 1 && fineBoundSquared(probe, entry) <= squared(distance + BoundSlack);
}
