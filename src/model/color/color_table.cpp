/*
 * Holds a palette of 256 colours, edits it, and answers which entry comes closest to a wanted
 * colour. Derived-colour queries (brighter, translucent, inverted and so on) compute a target
 * colour and reduce it to a palette index by a nearest-colour lookup. Those answers are cached
 * under packed 64-bit keys and hold only for the current entries, so whatever changes FRGBTable
 * must end in invalidateCaches(). Single-entry setters funnel into the integer setColorRGB(),
 * which applies the channel bit depth and clears the caches; installs, shifts and flips move raw
 * entries instead. Range edits report their moves as a swap map, giving for each index the index
 * its colour came from.
 */
#include "model/color/color_table.h"

#include "base/rounding.h"
#include "core/ui_services.h"
#include "model/color/color_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The derivations of paint modes ask few distinct questions per stroke.
constexpr size_t MaxProcessingAnswers = 10000;

// Cache key kinds, stored in bits 56-63.
constexpr uint64_t NearestByRgbKind = 1;
constexpr uint64_t NearestByHslKind = 2;
// The kinds from here on key FProcessingCache, a separate map, so reusing 1 and 2 cannot clash
// with the nearest-colour kinds above.
constexpr int32_t BrighterKind = 1;
constexpr int32_t HueShiftKind = 2;
constexpr int32_t SaturationShiftKind = 3;
constexpr uint64_t TranslucentKind = 4;

// 16 bits. Indexes 0..255 stand for themselves; any other value skips
// nothing and gets a code with bit 15 set (-1 becomes 0x8001).
uint64_t skipCode(int32_t colorToSkip)
{
    if (colorToSkip >= 0 && colorToSkip <= 255)
        return static_cast<uint32_t>(colorToSkip);
    // Negating in unsigned arithmetic keeps the most negative int32_t defined. Distinct
    // out-of-range values may share a code, which does no harm as none of them skips an entry.
    const uint32_t magnitude = colorToSkip < 0 ? 0u - static_cast<uint32_t>(colorToSkip)
                                               : static_cast<uint32_t>(colorToSkip);
    return (magnitude & 0x7FFFu) | 0x8000u;
}

// The percent of a shift takes all 32 bits (24-55) of its key, the percent of
// a translucent mix 24 bits (32-55) in two's complement: an 8-bit code would
// give +200 and -200 (or a hue shift of +180 and -180) the same key.
uint64_t shiftPercentCode(int32_t percent)
{
    // The cast to 32 bits comes first on purpose: widening -200 straight to 64 bits would
    // sign-extend it, and after the shift by 24 the ones would overwrite the kind in bits 56-63.
    return static_cast<uint32_t>(percent);
}

uint64_t translucentPercentCode(int32_t percent)
{
    // -200 becomes 0xFFFF38 and +200 becomes 0x0000C8. Without the mask the upper byte of a
    // negative percent would land in the kind bits once shifted by 32.
    return static_cast<uint32_t>(percent) & 0xFFFFFFu;
}

// Adds in 64 bits, so an extreme delta saturates at a bound instead of overflowing. Needs low <=
// high.
int32_t clampedSum(int32_t value, int32_t delta, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(value) + delta, low, high));
}

// Keeps the low eight bits and does not saturate: 256 becomes 0 and -1 becomes 255. Callers whose
// arithmetic can leave 0..255 have to clamp first.
uint8_t toByte(int32_t value)
{
    return static_cast<uint8_t>(value & 255);
}

// One sorter shared by all tables. As a function-local static it is constructed on first use, so
// installing it does not depend on the initialisation order of other globals; it is empty until
// setPaletteSorter() fills it.
TPaletteSortFunction& paletteSorter()
{
    static TPaletteSortFunction sorter;
    return sorter;
}

} // namespace

TColorTable::TColorTable() = default;

// --- State -------------------------------------------------------------------

void TColorTable::invalidateCaches()
{
    // Both maps store palette indexes that depend on all the entries, so a change to one colour
    // can outdate any answer. The search structure is only marked here and rebuilt by search()
    // when next needed.
    FNearestColorCache.clear();
    FProcessingCache.clear();
    FSearchValid = false;
}

void TColorTable::setPalette(const TRGBTable8& rgbTable)
{
    // Setting an identical palette keeps the caches warm. The comparison is bytewise and so
    // includes the padder byte.
    if (std::memcmp(rgbTable.data(), FRGBTable.data(), sizeof(TRGBTable8)) == 0)
        return;
    installRaw(rgbTable);
}

// Takes the entries as they are, without applying the channel bit depth. In gray-only mode the red
// channel is copied to the other two, so (10, 20, 30) is stored as (10, 10, 10).
void TColorTable::installRaw(const TRGBTable8& entries)
{
    FRGBTable = entries;
    if (FGrayOnly) {
        for (TRGBTableEntry& entry : FRGBTable)
            entry.green = entry.blue = entry.red;
    }
    invalidateCaches();
}

TByteArray8 TColorTable::getBrightnessValues() const
{
    TByteArray8 values{};
    for (int32_t i = 0; i < 256; ++i) {
        const TRGBTableEntry& entry = FRGBTable[i];
        values[i] = toByte(TColorProcessing::getPerceivedBrightness(entry.red, entry.green, entry.blue));
    }
    return values;
}

// Reduces the stored colours in place. FChannelBitDepthSettings is left alone, so later
// setColorRGB() calls still follow the old settings.
void TColorTable::rebitChannels(int32_t redBits, int32_t greenBits, int32_t blueBits)
{
    TColorProcessing::rebitTableChannels(FRGBTable, redBits, greenBits, blueBits);
    invalidateCaches();
}

// Bounds the cache by emptying it whole: the entry that makes the size 10001 is wiped along with
// the rest. Callers therefore return their own copy of the answer and do not read it back.
void TColorTable::storeAnswer(THashMap<int64_t, uint8_t>& cache, int64_t key, uint8_t answer)
{
    cache.putValue(key, answer);
    if (cache.size() > MaxProcessingAnswers)
        cache.clear();
}

// --- Nearest-colour searches -------------------------------------------------

const TNearestColorSearch& TColorTable::search() const
{
    // Rebuilding lazily lets a run of edits cost one update at the next query. Note that this
    // const method writes members, so const queries are not free of side effects.
    if (!FSearchValid) {
        FSearch.update(FRGBTable);
        FSearchValid = true;
    }
    return FSearch;
}

// Searches without consulting or filling FNearestColorCache. An inverted range, or a search that
// yields nothing, gives startIndex, even when that is the index to skip.
uint8_t TColorTable::findNearestColor(uint8_t r, uint8_t g, uint8_t b, uint8_t startIndex, uint8_t endIndex,
                                      int32_t colorToSkip) const
{
    if (endIndex < startIndex)
        return startIndex;
    // Walking up: the lowest index wins ties.
    const int32_t nearest = search().walkNearest(r, g, b, startIndex, endIndex, colorToSkip, 100000);
    return nearest >= 0 ? static_cast<uint8_t>(nearest) : startIndex;
}

uint8_t TColorTable::getNearestColor(uint8_t r, uint8_t g, uint8_t b, uint8_t startIndex, uint8_t endIndex,
                                     int32_t colorToSkip)
{
    // Layout from the top: kind 8 bits, start 8, end 8, skip code 16, colour 24. The fields fill
    // the 64 bits exactly, so widening one means taking bits from another.
    const auto key = static_cast<int64_t>(NearestByRgbKind << 56 | uint64_t{startIndex} << 48
                                          | uint64_t{endIndex} << 40 | skipCode(colorToSkip) << 24
                                          | TColorProcessing::RGBToColorRGB(r, g, b));
    if (uint8_t cached; FNearestColorCache.find(key, cached))
        return cached;

    const uint8_t answer = findNearestColor(r, g, b, startIndex, endIndex, colorToSkip);
    FNearestColorCache.store(key, answer);
    return answer;
}

uint8_t TColorTable::getNearestColor(uint8_t r, uint8_t g, uint8_t b, int32_t colorToSkip)
{
    return getNearestColor(r, g, b, 0, 255, colorToSkip);
}

uint8_t TColorTable::getNearestColor(const TRGBTableEntry& entry, int32_t colorToSkip)
{
    return getNearestColor(entry.red, entry.green, entry.blue, 0, 255, colorToSkip);
}

uint8_t TColorTable::getNearestColor(uint32_t colorRGB, int32_t colorToSkip)
{
    int32_t r, g, b;
    TColorProcessing::colorRGBToRGB(colorRGB, r, g, b);
    return getNearestColor(toByte(r), toByte(g), toByte(b), 0, 255, colorToSkip);
}

uint8_t TColorTable::getNearestColorHsb(int32_t h, int32_t s, int32_t b, int32_t colorToSkip)
{
    return getNearestColorHsb(h, s, b, 0, 255, colorToSkip);
}

// Converts to RGB first and matches there, unlike nearestByHsl(), which measures the distance in
// HSL itself.
uint8_t TColorTable::getNearestColorHsb(int32_t h, int32_t s, int32_t b, uint8_t startIndex, uint8_t endIndex,
                                        int32_t colorToSkip)
{
    int32_t red, green, blue;
    TColorProcessing::HSB2RGB(h, s, b, red, green, blue);
    return getNearestColor(toByte(red), toByte(green), toByte(blue), startIndex, endIndex, colorToSkip);
}

// Scans the range by Euclidean distance over hue, saturation and lightness. It shares
// FNearestColorCache with the RGB lookup; the kind in the key keeps the two apart.
uint8_t TColorTable::nearestByHsl(int32_t h, int32_t s, int32_t l, uint8_t startIndex, uint8_t endIndex,
                                  int32_t colorToSkip)
{
    // Hue 0..360 takes 9 bits, saturation and lightness 0..100 seven each.
    const uint64_t hsl = (static_cast<uint64_t>(h) & 0x1FF) << 14 | (static_cast<uint64_t>(s) & 0x7F) << 7
                         | (static_cast<uint64_t>(l) & 0x7F);
    const auto key = static_cast<int64_t>(NearestByHslKind << 56 | uint64_t{startIndex} << 48
                                          | uint64_t{endIndex} << 40 | skipCode(colorToSkip) << 24 | hsl);
    if (uint8_t cached; FNearestColorCache.find(key, cached))
        return cached;

    uint8_t answer = startIndex;
    if (endIndex >= startIndex) {
        // Larger than any distance the components can give (360, 100 and 100 make about 387), so
        // the first entry not skipped is always taken. If none is left, startIndex stands.
        double bestDistance = 1000000;
        for (int32_t i = startIndex; i <= endIndex; ++i) {
            if (i == colorToSkip)
                continue;
            int32_t eh, es, el;
            getColorHSL(static_cast<uint8_t>(i), eh, es, el);
            // The hue difference is plain: no wrap at 360.
            const double dh = eh - h, ds = es - s, dl = el - l;
            // Without a wrap, hues 359 and 1 lie 358 apart rather than 2, so reds on either side
            // of zero count as far from each other.
            const double distance = std::sqrt(dh * dh + ds * ds + dl * dl);
            // The strict comparison lets the lowest index win a tie.
            if (distance < bestDistance) {
                bestDistance = distance;
                answer = static_cast<uint8_t>(i);
            }
        }
    }
    FNearestColorCache.store(key, answer);
    return answer;
}

// The order of the tests decides the result. With colorToSkip at -1 alpha is ignored altogether,
// so even alpha 0 matches the plain r, g, b. Otherwise an alpha up to the threshold keeps the
// background index, and only the values between that and 255 are blended before matching.
uint8_t TColorTable::getNearestColorAlphaResolve(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b,
                                                 uint8_t alpha, uint8_t maxAlphaToBeTransparent,
                                                 int32_t colorToSkip)
{
    if (colorToSkip == -1 || alpha == 255)
        return getNearestColor(r, g, b, 0, 255, colorToSkip);
    if (alpha <= maxAlphaToBeTransparent)
        return backgroundColorIndex;
    const TRGBTableEntry blended = blendOverEntry(backgroundColorIndex, r, g, b, alpha);
    return getNearestColor(blended.red, blended.green, blended.blue, 0, 255, colorToSkip);
}

TRGBTableEntry TColorTable::blendOverEntry(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b,
                                           uint8_t alpha) const
{
    // Weights the new colour by alpha / 255: alpha 51 gives 0.2, so 200 over 100 becomes 80 + 40 =
    // 120. Both weights lie in 0..1, so the result stays within a byte and needs no clamp.
    const double e = alpha / 255.0;
    const TRGBTableEntry& background = FRGBTable[backgroundColorIndex];
    const auto blend = [e](uint8_t under, uint8_t over) {
        return toByte(static_cast<int32_t>(RoundHalfAwayFromZero(under * (1 - e) + over * e)));
    };
    return TRGBTableEntry{blend(background.red, r), blend(background.green, g), blend(background.blue, b), 0};
}

TByteArray8 TColorTable::getNearestColorsByTolerance(uint8_t startIndex, double tolerance, int32_t colorToSkip)
{
    TByteArray8 flags{};
    // Flagged before the search, so a tolerance of zero or less still returns the start index
    // itself.
    flags[startIndex] = 1;
    if (tolerance <= 0)
        return flags;
    search().flagWithin(startIndex, tolerance, colorToSkip, flags);
    return flags;
}

// Uncached, and falls back to 255 when the walk finds nothing.
uint8_t TColorTable::findBestMatchFromTail(uint8_t r, uint8_t g, uint8_t b) const
{
    // Walking down: the highest index wins ties.
    const int32_t nearest = search().walkNearest(r, g, b, 255, 0, -1, 16777216);
    return nearest >= 0 ? static_cast<uint8_t>(nearest) : 255;
}

// --- Derived colours ---------------------------------------------------------

uint8_t TColorTable::shiftedColor(int32_t kind, uint8_t index, int32_t percent, int32_t colorToSkip)
{
    // Layout from the top: kind 8 bits, percent 32, index 8, skip code 16.
    const auto key = static_cast<int64_t>(static_cast<uint64_t>(kind) << 56 | shiftPercentCode(percent) << 24
                                          | uint64_t{index} << 16 | skipCode(colorToSkip));
    if (const auto found = FProcessingCache.find(key); found != FProcessingCache.end())
        return found->second;

    // The percent is added as points, not applied as a ratio: lightness 40 with 20 becomes 60, and
    // 90 with 20 stops at 100. Hue 350 with 20 stops at 360 instead of reaching 10. The source
    // index stays a candidate, so a small shift can return the same index unless colorToSkip
    // excludes it.
    int32_t h, s, l;
    getColorHSL(index, h, s, l);
    switch (kind) {
    case BrighterKind: l = clampedSum(l, percent, 0, 100); break;
    case HueShiftKind: h = clampedSum(h, percent, 0, 360); break; // clamped, not wrapped
    case SaturationShiftKind: s = clampedSum(s, percent, 0, 100); break;
    default: break;
    }
    const uint8_t answer = nearestByHsl(h, s, l, 0, 255, colorToSkip);
    storeAnswer(FProcessingCache, key, answer);
    return answer;
}

uint8_t TColorTable::getBrighterColor(uint8_t index, int32_t percent, int32_t colorToSkip)
{
    return shiftedColor(BrighterKind, index, percent, colorToSkip);
}

uint8_t TColorTable::getHueShiftedColor(uint8_t index, int32_t percent, int32_t colorToSkip)
{
    return shiftedColor(HueShiftKind, index, percent, colorToSkip);
}

uint8_t TColorTable::getSaturationShiftedColor(uint8_t index, int32_t percent, int32_t colorToSkip)
{
    return shiftedColor(SaturationShiftKind, index, percent, colorToSkip);
}

// percent is the weight of index1. At 100 index1 is returned without any lookup, even if it equals
// colorToSkip; at 0 the colour of index2 is looked up, which may yield another index holding the
// same colour.
uint8_t TColorTable::getTranslucentColor(uint8_t index1, uint8_t index2, int32_t percent, int32_t colorToSkip)
{
    if (percent == 100)
        return index1;
    const auto key = static_cast<int64_t>(TranslucentKind << 56 | translucentPercentCode(percent) << 32
                                          | uint64_t{index1} << 24 | uint64_t{index2} << 16
                                          | skipCode(colorToSkip));
    if (const auto found = FProcessingCache.find(key); found != FProcessingCache.end())
        return found->second;

    const double f = percent / 100.0;
    const TRGBTableEntry& first = FRGBTable[index1];
    const TRGBTableEntry& second = FRGBTable[index2];
    const auto blend = [f](uint8_t c1, uint8_t c2) {
        // 25 percent of 200 over 100 gives 50 + 75 = 125. A percent outside 0..100 extrapolates:
        // 200 percent of the same pair gives 300, which the clamp turns into 255 where toByte()
        // alone would wrap it to 44.
        return toByte(std::clamp(static_cast<int32_t>(RoundHalfAwayFromZero(f * c1 + (1 - f) * c2)), 0, 255));
    };
    const uint8_t answer = getNearestColor(blend(first.red, second.red), blend(first.green, second.green),
                                           blend(first.blue, second.blue), 0, 255, colorToSkip);
    storeAnswer(FProcessingCache, key, answer);
    return answer;
}

// Uses the perceived brightness for all three channels, then takes the closest entry, which need
// not be gray if the palette has no suitable gray.
uint8_t TColorTable::getGrayColor(uint8_t index1, int32_t colorToSkip)
{
    const TRGBTableEntry& entry = FRGBTable[index1];
    const uint8_t level = toByte(TColorProcessing::getPerceivedBrightness(entry.red, entry.green, entry.blue));
    return getNearestColor(level, level, level, 0, 255, colorToSkip);
}

uint8_t TColorTable::getInvertedColor(uint8_t index1, int32_t colorToSkip)
{
    const TRGBTableEntry& entry = FRGBTable[index1];
    return getNearestColor(toByte(255 - entry.red), toByte(255 - entry.green), toByte(255 - entry.blue), 0, 255,
                           colorToSkip);
}

uint8_t TColorTable::getDifferenceColor(uint8_t index1, uint8_t index2, int32_t colorToSkip)
{
    const TRGBTableEntry& first = FRGBTable[index1];
    const TRGBTableEntry& second = FRGBTable[index2];
    // The bytes are promoted to int before subtracting, so 10 - 200 is -190 and the absolute value
    // 190.
    return getNearestColor(toByte(std::abs(first.red - second.red)), toByte(std::abs(first.green - second.green)),
                           toByte(std::abs(first.blue - second.blue)), 0, 255, colorToSkip);
}

// scale runs from index1 at 0 to index2 at 1, the reverse of the weight in getTranslucentColor().
// Halves round to even here: 0 and 5 at 0.5 give 2, where the translucent mix gives 3.
uint8_t TColorTable::getBetweenColor(uint8_t index1, uint8_t index2, double scale, int32_t colorToSkip)
{
    const TRGBTableEntry& first = FRGBTable[index1];
    const TRGBTableEntry& second = FRGBTable[index2];
    // A scale outside 0..1 must not wrap a channel around.
    const auto between = [scale](uint8_t c1, uint8_t c2) {
        return toByte(std::clamp(static_cast<int32_t>(RoundHalfToEven(c1 + (c2 - c1) * scale)), 0, 255));
    };
    return getNearestColor(between(first.red, second.red), between(first.green, second.green),
                           between(first.blue, second.blue), 0, 255, colorToSkip);
}

// --- Entries -----------------------------------------------------------------

void TColorTable::setColorRGB(uint8_t index, uint32_t colorRGB)
{
    int32_t r, g, b;
    TColorProcessing::colorRGBToRGB(colorRGB, r, g, b);
    setColorRGB(index, r, g, b);
}

void TColorTable::setColorRGB(uint8_t index, int32_t r, int32_t g, int32_t b)
{
    // Gray-only mode bypasses the bit depth reduction. It has to happen before the bytes are
    // stored, since rebit() changes r, g and b in place.
    if (!FChannelBitDepthSettings.isDefault() && !FGrayOnly)
        TColorProcessing::rebit(FChannelBitDepthSettings, r, g, b);
    TRGBTableEntry& entry = FRGBTable[index];
    // Channels wrap rather than saturate, so callers must pass 0..255.
    entry.red = toByte(r);
    entry.green = toByte(g);
    entry.blue = toByte(b);
    entry.padder = 0;
    invalidateCaches();
}

void TColorTable::setColorHSB(uint8_t index, int32_t h, int32_t s, int32_t v)
{
    int32_t r, g, b;
    if (FGrayOnly) {
        // Gray-only mode drops hue and saturation and keeps the brightness. Using red for all
        // three channels guarantees an exact gray.
        TColorProcessing::HSB2RGB(0, 0, v, r, g, b);
        setColorRGB(index, r, r, r);
    } else {
        TColorProcessing::HSB2RGB(h, s, v, r, g, b);
        setColorRGB(index, r, g, b);
    }
}

void TColorTable::setColorHSL(uint8_t index, int32_t h, int32_t s, int32_t l)
{
    int32_t r, g, b;
    if (FGrayOnly) {
        TColorProcessing::HSL2RGB(0, 0, l, r, g, b);
        setColorRGB(index, r, r, r);
    } else {
        TColorProcessing::HSL2RGB(h, s, l, r, g, b);
        setColorRGB(index, r, g, b);
    }
}

void TColorTable::setColorEntry(uint8_t index, const TRGBTableEntry& entry)
{
    // Goes through the channel setter, so the entry is subject to the bit depth and its padder is
    // replaced by 0.
    setColorRGB(index, entry.red, entry.green, entry.blue);
}

uint32_t TColorTable::getColorRGB(uint8_t index) const
{
    const TRGBTableEntry& entry = FRGBTable[index];
    return TColorProcessing::RGBToColorRGB(entry.red, entry.green, entry.blue);
}

void TColorTable::getColorRGB(uint8_t index, int32_t& r, int32_t& g, int32_t& b) const
{
    const TRGBTableEntry& entry = FRGBTable[index];
    r = entry.red;
    g = entry.green;
    b = entry.blue;
}

void TColorTable::getColorHSB(uint8_t index, int32_t& h, int32_t& s, int32_t& v) const
{
    const TRGBTableEntry& entry = FRGBTable[index];
    TColorProcessing::RGB2HSB(entry.red, entry.green, entry.blue, h, s, v);
}

void TColorTable::getColorHSL(uint8_t index, int32_t& h, int32_t& s, int32_t& l) const
{
    const TRGBTableEntry& entry = FRGBTable[index];
    TColorProcessing::RGB2HSL(entry.red, entry.green, entry.blue, h, s, l);
}

// Reads through the global CIE-Lab cache, which ties this getter to the user-interface thread.
void TColorTable::getColorLAB(uint8_t index, float& cieL, float& cieA, float& cieB) const
{
    const TRGBTableEntry& entry = FRGBTable[index];
    TColorProcessing::RGB2CIELAB(entry.red, entry.green, entry.blue, cieL, cieA, cieB);
}

void TColorTable::insertColor(uint8_t index, const TRGBTableEntry& rgbTableEntry)
{
    // Moves the entries from index to 254 up by one, and the colour at 255 is lost. The ranges
    // overlap with the target ahead, so the copy has to run from the end. At index 255 nothing
    // moves and the entry is simply replaced.
    std::copy_backward(FRGBTable.begin() + index, FRGBTable.end() - 1, FRGBTable.end());
    setColorEntry(index, rgbTableEntry);
}

TRGBTableEntry TColorTable::deleteColor(uint8_t index)
{
    const TRGBTableEntry removed = FRGBTable[index];
    // Moves the later entries down by one. Entry 255 is not cleared, so its colour then also
    // stands at 254; at index 255 nothing changes.
    std::copy(FRGBTable.begin() + index + 1, FRGBTable.end(), FRGBTable.begin() + index);
    invalidateCaches();
    return removed;
}

void TColorTable::copy(uint8_t source, uint8_t dest)
{
    setColorEntry(dest, FRGBTable[source]);
}

void TColorTable::swap(uint8_t source, uint8_t dest)
{
    // A copy, not a reference, because the next line overwrites this entry.
    const TRGBTableEntry sourceEntry = FRGBTable[source];
    setColorEntry(source, FRGBTable[dest]);
    setColorEntry(dest, sourceEntry);
}

void TColorTable::applySwapMap(const TIntArray8& swapMap)
{
    // Reads come from a snapshot because entries are overwritten as the loop advances. With map[3]
    // = 7 and map[7] = 3, the live table would hand index 7 its own colour back. The map need not
    // be a permutation: two indexes may name the same source.
    const TRGBTable8 snapshot = FRGBTable;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t from = swapMap[i];
        // Only real indexes move a colour; anything else means unchanged.
        if (from >= 0 && from <= 255 && from != i)
            setColorEntry(static_cast<uint8_t>(i), snapshot[from]);
    }
    invalidateCaches();
}

// Looks up the nearest entry and then requires equality, so a close colour does not count. The
// lookups fill the nearest-colour cache, and a colorCount of zero or less gives true.
bool TColorTable::includes(const TRGBTable8& rgbTable, int32_t colorCount)
{
    const int32_t count = std::min(colorCount, 256);
    for (int32_t i = 0; i < count; ++i) {
        const TRGBTableEntry& wanted = rgbTable[i];
        if (!(FRGBTable[getNearestColor(wanted, -1)] == wanted))
            return false;
    }
    return true;
}

// --- Whole-table and selection edits -----------------------------------------

TIntArray8 TColorTable::flip(int32_t startIndex, int32_t endIndex)
{
    TIntArray8 swapMap;
    swapMap.fill(-1);
    // A start of -1 means the whole table, whatever endIndex says; other out-of-range values are
    // clamped.
    if (startIndex == -1) {
        startIndex = 0;
        endIndex = 255;
    }
    startIndex = std::clamp(startIndex, 0, 255);
    endIndex = std::clamp(endIndex, 0, 255);
    if (endIndex >= startIndex) {
        // Reverses raw entries, so no bit depth is applied. For 2..5 the map reads 5, 4, 3, 2 at
        // those indexes and -1 elsewhere; an inverted range leaves the table as it is and the map
        // all -1.
        std::reverse(FRGBTable.begin() + startIndex, FRGBTable.begin() + endIndex + 1);
        for (int32_t k = 0; startIndex + k <= endIndex; ++k)
            swapMap[startIndex + k] = endIndex - k;
    }
    invalidateCaches();
    return swapMap;
}

TIntArray8 TColorTable::flipHorizontal(const TBoolArray8& selection, int32_t lineWidth)
{
    TIntArray8 swapMap;
    swapMap.fill(-1);
    if (lineWidth <= 0)
        return swapMap;
    TRGBTable8 flipped = FRGBTable;
    // Only full rows take part: a width of 10 gives 25 rows and leaves 250..255 alone, and a width
    // above 256 gives none.
    const int32_t rows = 256 / lineWidth;
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t rowStart = row * lineWidth;
        const int32_t rowEnd = rowStart + lineWidth; // exclusive
        int32_t first = rowStart;
        while (first < rowEnd && !selection[first])
            ++first;
        if (first == rowEnd)
            continue;
        // With 3, 4, 5 and 9 selected in a row, 3 and 5 trade places while 9 stays and keeps -1 in
        // the map.
        int32_t last = first; // only the first run of the row is reversed
        while (last + 1 < rowEnd && selection[last + 1])
            ++last;
        for (int32_t k = 0; first + k <= last; ++k) {
            // Reads the untouched table and writes the copy, so a colour already placed is never
            // read back. setPalette() then installs the result and skips the work if nothing
            // changed.
            flipped[first + k] = FRGBTable[last - k];
            swapMap[first + k] = last - k;
        }
    }
    setPalette(flipped);
    return swapMap;
}

// A start of -1 selects the whole table. Levels are written through setColorRGB() and so follow
// the bit depth settings; an inverted range does nothing.
void TColorTable::gray(int32_t startIndex, int32_t endIndex)
{
    if (startIndex == -1) {
        startIndex = 0;
        endIndex = 255;
    }
    startIndex = std::max(startIndex, 0);
    endIndex = std::min(endIndex, 255);
    for (int32_t i = startIndex; i <= endIndex; ++i) {
        const TRGBTableEntry& entry = FRGBTable[i];
        const int32_t level = TColorProcessing::getPerceivedBrightness(entry.red, entry.green, entry.blue);
        setColorRGB(static_cast<uint8_t>(i), level, level, level);
    }
}

void TColorTable::gray(const TBoolArray8& selection)
{
    for (int32_t i = 0; i < 256; ++i) {
        if (selection[i])
            gray(i, i);
    }
}

void TColorTable::Invert()
{
    // Flipping all eight bits of a channel equals 255 minus its value, so 0x102030 becomes
    // 0xEFDFCF.
    for (int32_t i = 0; i < 256; ++i)
        setColorRGB(static_cast<uint8_t>(i), getColorRGB(static_cast<uint8_t>(i)) ^ 0xFFFFFFu);
}

void TColorTable::Invert(const TBoolArray8& selection)
{
    for (int32_t i = 0; i < 256; ++i) {
        if (!selection[i])
            continue;
        const TRGBTableEntry& entry = FRGBTable[i];
        setColorRGB(static_cast<uint8_t>(i), 255 - entry.red, 255 - entry.green, 255 - entry.blue);
    }
}

void TColorTable::fillRgb(const TBoolArray8& selection, int32_t r, int32_t g, int32_t b)
{
    for (int32_t i = 0; i < 256; ++i) {
        if (selection[i])
            setColorRGB(static_cast<uint8_t>(i), r, g, b);
    }
}

void TColorTable::fillWithGrayRamp()
{
    for (int32_t i = 0; i < 256; ++i)
        setColorRGB(static_cast<uint8_t>(i), i, i, i);
}

void TColorTable::createGrayRamp(int32_t channelBits)
{
    for (int32_t i = 0; i < 256; ++i)
        setColorRGB(static_cast<uint8_t>(i), 0, 0, 0);
    for (int32_t i = 0; i < 256; ++i) {
        // At one bit, levels 0..127 become 0 and 128..255 become 255. The table's own bit depth
        // may then reduce the level again in setColorRGB().
        const int32_t level = TColorProcessing::rebit(i, channelBits);
        setColorRGB(static_cast<uint8_t>(i), level, level, level);
    }
}

void TColorTable::readComponents(uint8_t index, TRampSpace space, int32_t (&components)[3]) const
{
    switch (space) {
    case TRampSpace::rgb: getColorRGB(index, components[0], components[1], components[2]); break;
    case TRampSpace::hsb: getColorHSB(index, components[0], components[1], components[2]); break;
    case TRampSpace::hsl: getColorHSL(index, components[0], components[1], components[2]); break;
    }
}

// Writes through the public setters, so ramps obey gray-only mode and the channel bit depth.
void TColorTable::writeComponents(uint8_t index, TRampSpace space, const int32_t (&components)[3])
{
    switch (space) {
    case TRampSpace::rgb: setColorRGB(index, components[0], components[1], components[2]); break;
    case TRampSpace::hsb: setColorHSB(index, components[0], components[1], components[2]); break;
    case TRampSpace::hsl: setColorHSL(index, components[0], components[1], components[2]); break;
    }
}

// Interpolates between the first and last entry of the range and leaves both as they are. A step
// above 1 writes every step-th entry only: length 5 with step 2 changes just the middle one.
void TColorTable::rampRange(int32_t index, int32_t length, int32_t step, TRampSpace space)
{
    // A step below 1 would never end; an index outside the table has no entries.
    if (index >= 0 && index <= 255 && step > 0) {
        // Cuts the range at the end of the table, so index + k cannot pass 255. Up to two entries
        // have nothing between them.
        length = std::min(length, 256 - index);
        if (length > 2) {
            int32_t from[3], to[3];
            readComponents(static_cast<uint8_t>(index), space, from);
            readComponents(static_cast<uint8_t>(index + length - 1), space, to);
            for (int32_t k = step; k < length - 1; k += step) {
                // With length 5 and red from 0 to 100, k = 1, 2, 3 give 25, 50 and 75. Hue is
                // interpolated as a plain number too: from 350 to 10 the middle is 180, not 0.
                const double x = static_cast<double>(k) / (length - 1);
                int32_t components[3];
                for (int c = 0; c < 3; ++c) {
                    const double offset = x * (to[c] - from[c]);
                    // RGB ramps round to even; HSB and HSL ramps truncate.
                    components[c] = from[c]
                                    + static_cast<int32_t>(space == TRampSpace::rgb ? RoundHalfToEven(offset)
                                                                                    : std::trunc(offset));
                }
                writeComponents(static_cast<uint8_t>(index + k), space, components);
            }
        }
    }
    invalidateCaches();
}

// Spreads the colours by position within the selection, not by index: with 2, 3 and 10 selected,
// entry 3 gets the exact middle. The first and last selected entries stay unchanged.
void TColorTable::rampSelection(const TBoolArray8& selection, TRampSpace space)
{
    std::vector<uint8_t> selected;
    for (int32_t i = 0; i < 256; ++i) {
        if (selection[i])
            selected.push_back(static_cast<uint8_t>(i));
    }
    if (selected.empty())
        return;
    const auto n = static_cast<int32_t>(selected.size());
    int32_t from[3], to[3];
    readComponents(selected.front(), space, from);
    readComponents(selected.back(), space, to);
    // With one or two selected entries the loop does not run, so n - 1 is at least 2 wherever it
    // divides. All spaces round halves away from zero here, unlike rampRange(): 0 to 5 gives 3 in
    // the middle, not 2.
    for (int32_t k = 1; k < n - 1; ++k) {
        int32_t components[3];
        for (int c = 0; c < 3; ++c)
            components[c] = static_cast<int32_t>(
                RoundHalfAwayFromZero(from[c] + static_cast<double>(to[c] - from[c]) * k / (n - 1)));
        writeComponents(selected[k], space, components);
    }
    invalidateCaches();
}

void TColorTable::ramp(int32_t index, int32_t length, int32_t step)
{
    rampRange(index, length, step, TRampSpace::rgb);
}

void TColorTable::RampHSV(int32_t index, int32_t length, int32_t step)
{
    rampRange(index, length, step, TRampSpace::hsb);
}

void TColorTable::RampHSL(int32_t index, int32_t length, int32_t step)
{
    rampRange(index, length, step, TRampSpace::hsl);
}

void TColorTable::ramp(const TBoolArray8& selection)
{
    rampSelection(selection, TRampSpace::rgb);
}

void TColorTable::RampHSV(const TBoolArray8& selection)
{
    rampSelection(selection, TRampSpace::hsb);
}

void TColorTable::RampHSL(const TBoolArray8& selection)
{
    rampSelection(selection, TRampSpace::hsl);
}

// The sorter sees the table unchanged and returns a swap map, which is applied afterwards. Without
// an installed sorter the call does nothing.
void TColorTable::sort()
{
    if (const TPaletteSortFunction& sorter = paletteSorter())
        applySwapMap(sorter(*this));
}

// Affects every table at once; an empty function turns sort() off again.
void TColorTable::setPaletteSorter(TPaletteSortFunction sorter)
{
    paletteSorter() = std::move(sorter);
}

// --- Clipboard ---------------------------------------------------------------

QString TClipboardUtils::paletteSelectionText(const std::vector<uint32_t>& colors)
{
    // The number before each colour is its position in the vector, not a palette index. The
    // colours 0x0010FF and 0xFFFFFF give "PALETTE-SELECTION:0=#0010FF;1=#FFFFFF;", and an empty
    // list gives the prefix alone.
    QString text = QStringLiteral("PALETTE-SELECTION:");
    for (size_t i = 0; i < colors.size(); ++i) {
        text += QStringLiteral("%1=#%2;")
                    .arg(i)
                    .arg(QStringLiteral("%1").arg(colors[i] & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper());
    }
    return text;
}

void TClipboardUtils::storeRGBColors(const std::vector<uint32_t>& colors)
{
    // Does nothing when no user-interface services are installed.
    if (IUiServices* services = InstalledUiServices())
        services->setClipboardText(paletteSelectionText(colors));
}
