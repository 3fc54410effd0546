/*
 * Pins down the static colour conversions, distances, harmonies, ramps and texts of
 * TColorProcessing with hand-worked values, published pairs and round trips. Tests on the fixture
 * get a new global CIE-Lab cache each, so entry counts start at zero and no result leaks from one
 * test to another. The plain tests run without that cache. Many expected values fix the direction
 * of rounding, which differs between functions: some round halves away from zero, others truncate.
 * Changing either shows up here as a difference of one step.
 */
#include "model/color/cie_lab_cache.h"
#include "model/color/color_processing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using CP = TColorProcessing;

// Gives every test a fresh global CIE-Lab cache, as the running program has.
class ColorProcessingTest : public ::testing::Test
{
protected:
    // Runs before each test, unlike a suite-wide setup. A test that tears the cache down itself
    // has to initialize it again before it ends, so that TearDown finds one.
    void SetUp() override { InitializeCieLabCache(); }
    void TearDown() override { TearDownCieLabCache(); }
};

struct Rgb
{
    // Signed and wider than a byte, so results outside 0 to 255, such as -1, stay visible in
    // comparisons. Some tests also use the struct to compare hue, saturation and lightness as one
    // value.
    int32_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print colours in failure
// messages.
void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb hsbToRgb(int32_t h, int32_t s, int32_t v)
{
    Rgb c{};
    CP::HSB2RGB(h, s, v, c.r, c.g, c.b);
    return c;
}

Rgb hslToRgb(int32_t h, int32_t s, int32_t l)
{
    Rgb c{};
    CP::HSL2RGB(h, s, l, c.r, c.g, c.b);
    return c;
}

// Bits above the low 24 are ignored: 0xFF123456 gives 0x12, 0x34, 0x56.
Rgb unpack(uint32_t colorRGB)
{
    Rgb c{};
    CP::colorRGBToRGB(colorRGB, c.r, c.g, c.b);
    return c;
}

// --- CIE-Lab ------------------------------------------------------------------

TEST_F(ColorProcessingTest, LabOfReferenceColoursIsRoundedToTwoDecimals)
{
    struct Case
    {
        Rgb rgb;
        float l, a, b;
    };
    // White does not land on exactly a = 0 and b = 0. The remainders of 0.01 and -0.01 survive the
    // rounding and decide the hue of white in the LCh test.
    const Case cases[] = {
        {{255, 255, 255}, 100.00f, 0.01f, -0.01f},
        {{0, 0, 0}, 0.0f, 0.0f, 0.0f},
        {{255, 0, 0}, 53.23f, 80.11f, 67.22f},
    };
    for (const Case& c : cases) {
        float l, a, b;
        CP::RGB2CIELAB(c.rgb.r, c.rgb.g, c.rgb.b, l, a, b);
        EXPECT_FLOAT_EQ(l, c.l) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_FLOAT_EQ(a, c.a) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_FLOAT_EQ(b, c.b) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    }
}

TEST_F(ColorProcessingTest, LabAnswersAreTheSameWithAndWithoutTheCache)
{
    float cachedL, cachedA, cachedB;
    CP::RGB2CIELAB(12, 200, 77, cachedL, cachedA, cachedB);
    CP::RGB2CIELAB(12, 200, 77, cachedL, cachedA, cachedB); // second answer comes from the cache
    // With no global cache the conversion has to compute the values itself. The comparisons are
    // exact, so the cache must return the same floats as the computation.
    TearDownCieLabCache();
    float l, a, b;
    CP::RGB2CIELAB(12, 200, 77, l, a, b);
    EXPECT_EQ(l, cachedL);
    EXPECT_EQ(a, cachedA);
    EXPECT_EQ(b, cachedB);

    // The uncached form gives the same values and leaves the cache alone;
    // channels count by their low byte, as in the cached form.
    InitializeCieLabCache();
    // 12 + 256 = 268 has the low byte 12, so it has to count as the same colour.
    CP::RGB2CIELABUncached(12 + 256, 200, 77, l, a, b);
    EXPECT_EQ(l, cachedL);
    EXPECT_EQ(a, cachedA);
    EXPECT_EQ(b, cachedB);
    // The cache was created just before the uncached call, so any entry in it would come from that
    // call.
    EXPECT_EQ(GlobalCieLabCache()->valueCount(), 0u);
}

TEST_F(ColorProcessingTest, LabRoundTripComesBackWithinOneStep)
{
    // Steps of 17 reach both ends, since 255 = 15 * 17, and give 16 values per channel, 4096
    // colours in all. That is more than the cache holds before it empties itself, so the round
    // trip also runs across such resets.
    for (int32_t r = 0; r < 256; r += 17) {
        for (int32_t g = 0; g < 256; g += 17) {
            for (int32_t b = 0; b < 256; b += 17) {
                float l, la, lb;
                CP::RGB2CIELAB(r, g, b, l, la, lb);
                Rgb back{};
                CP::CIELAB2RGB(l, la, lb, back.r, back.g, back.b);
                // One step of tolerance is needed because the Lab values are rounded on the way.
                EXPECT_NEAR(back.r, r, 1);
                EXPECT_NEAR(back.g, g, 1);
                EXPECT_NEAR(back.b, b, 1);
            }
        }
    }
}

TEST_F(ColorProcessingTest, LChOfGraysAndChromaClamping)
{
    int32_t l, c, h;
    CP::RGB2CIELCh(255, 255, 255, l, c, h); // a = 0.01, b = -0.01
    EXPECT_EQ(l, 100);
    EXPECT_EQ(c, 0);
    // The hue comes from the small remainders of white: atan2(-0.01, 0.01) is -45 degrees, brought
    // into range as 315. The chroma of about 0.014 rounds to 0.
    EXPECT_EQ(h, 315);

    CP::RGB2CIELCh(0, 0, 0, l, c, h);
    EXPECT_EQ(h, 0);

    float labL, labA, labB;
    CP::RGB2CIELAB(128, 128, 128, labL, labA, labB);
    // These two checks guard the case itself: only with a at exactly 0 and b not 0 does the hue
    // below show the special rule. Plain atan2 would give 90 or 270 degrees.
    ASSERT_EQ(labA, 0.0f);
    ASSERT_NE(labB, 0.0f);
    CP::RGB2CIELCh(128, 128, 128, l, c, h); // a of 0 gives hue 0 whatever b is
    EXPECT_EQ(h, 0);

    CP::RGB2CIELCh(255, 0, 0, l, c, h);
    EXPECT_EQ(l, 53);
    EXPECT_EQ(c, 105); // sqrt(80.11^2 + 67.22^2) = 104.58
    EXPECT_EQ(h, 40);  // atan2(67.22, 80.11) = 39.99 degrees

    // Chroma 145 at hue 180 would put a at -145: it is held at the edge of sRGB.
    Rgb fromLch{}, expected{};
    CP::CIELCh2RGB(60, 145, 180, fromLch.r, fromLch.g, fromLch.b);
    // The expected colour goes through the Lab conversion with a at -86.18, the limit that a = 145
    // * cos(180) = -145 is held to.
    CP::CIELAB2RGB(60.0f, -86.18f, 0.0f, expected.r, expected.g, expected.b);
    EXPECT_EQ(fromLch, expected);
}

// --- CIEDE2000 ----------------------------------------------------------------

struct DeltaE2000Pair
{
    // Two Lab colours, followed by their difference as published, to four decimals.
    float l1, a1, b1, l2, a2, b2;
    double expected;
};

// The 34 published test pairs of Sharma, Wu and Dalal (2005).
constexpr DeltaE2000Pair SharmaPairs[] = {
    {50.0000f, 2.6772f, -79.7751f, 50.0000f, 0.0000f, -82.7485f, 2.0425},
    {50.0000f, 3.1571f, -77.2803f, 50.0000f, 0.0000f, -82.7485f, 2.8615},
    {50.0000f, 2.8361f, -74.0200f, 50.0000f, 0.0000f, -82.7485f, 3.4412},
    {50.0000f, -1.3802f, -84.2814f, 50.0000f, 0.0000f, -82.7485f, 1.0000},
    {50.0000f, -1.1848f, -84.8006f, 50.0000f, 0.0000f, -82.7485f, 1.0000},
    {50.0000f, -0.9009f, -85.5211f, 50.0000f, 0.0000f, -82.7485f, 1.0000},
    {50.0000f, 0.0000f, 0.0000f, 50.0000f, -1.0000f, 2.0000f, 2.3669},
    {50.0000f, -1.0000f, 2.0000f, 50.0000f, 0.0000f, 0.0000f, 2.3669},
    {50.0000f, 2.4900f, -0.0010f, 50.0000f, -2.4900f, 0.0009f, 7.1792},
    {50.0000f, 2.4900f, -0.0010f, 50.0000f, -2.4900f, 0.0010f, 7.1792},
    {50.0000f, 2.4900f, -0.0010f, 50.0000f, -2.4900f, 0.0011f, 7.2195},
    {50.0000f, 2.4900f, -0.0010f, 50.0000f, -2.4900f, 0.0012f, 7.2195},
    {50.0000f, -0.0010f, 2.4900f, 50.0000f, 0.0009f, -2.4900f, 4.8045},
    {50.0000f, -0.0010f, 2.4900f, 50.0000f, 0.0010f, -2.4900f, 4.8045},
    {50.0000f, -0.0010f, 2.4900f, 50.0000f, 0.0011f, -2.4900f, 4.7461},
    {50.0000f, 2.5000f, 0.0000f, 50.0000f, 0.0000f, -2.5000f, 4.3065},
    {50.0000f, 2.5000f, 0.0000f, 73.0000f, 25.0000f, -18.0000f, 27.1492},
    {50.0000f, 2.5000f, 0.0000f, 61.0000f, -5.0000f, 29.0000f, 22.8977},
    {50.0000f, 2.5000f, 0.0000f, 56.0000f, -27.0000f, -3.0000f, 31.9030},
    {50.0000f, 2.5000f, 0.0000f, 58.0000f, 24.0000f, 15.0000f, 19.4535},
    {50.0000f, 2.5000f, 0.0000f, 50.0000f, 3.1736f, 0.5854f, 1.0000},
    {50.0000f, 2.5000f, 0.0000f, 50.0000f, 3.2972f, 0.0000f, 1.0000},
    {50.0000f, 2.5000f, 0.0000f, 50.0000f, 1.8634f, 0.5757f, 1.0000},
    {50.0000f, 2.5000f, 0.0000f, 50.0000f, 3.2592f, 0.3350f, 1.0000},
    {60.2574f, -34.0099f, 36.2677f, 60.4626f, -34.1751f, 39.4387f, 1.2644},
    {63.0109f, -31.0961f, -5.8663f, 62.8187f, -29.7946f, -4.0864f, 1.2630},
    {61.2901f, 3.7196f, -5.3901f, 61.4292f, 2.2480f, -4.9620f, 1.8731},
    {35.0831f, -44.1164f, 3.7933f, 35.0232f, -40.0716f, 1.5901f, 1.8645},
    {22.7233f, 20.0904f, -46.6940f, 23.0331f, 14.9730f, -42.5619f, 2.0373},
    {36.4612f, 47.8580f, 18.3852f, 36.2715f, 50.5065f, 21.2231f, 1.4146},
    {90.8027f, -2.0831f, 1.4410f, 91.1528f, -1.6435f, 0.0447f, 1.4441},
    {90.9257f, -0.5406f, -0.9208f, 88.6381f, -0.8985f, -0.7239f, 1.5381},
    {6.7747f, -0.2908f, -2.4247f, 5.8714f, -0.0985f, -2.2286f, 0.6377},
    {2.0776f, 0.0795f, -1.1350f, 0.9033f, -0.0636f, -0.5514f, 0.9082},
};

TEST_F(ColorProcessingTest, DeltaE2000MatchesThePublishedPairsToFourDecimals)
{
    int pairNumber = 0;
    for (const DeltaE2000Pair& p : SharmaPairs) {
        ++pairNumber;
        // Some pairs sit on a jump of the formula. In pairs 9 to 12 only b2 moves, from 0.0009 to
        // 0.0012, yet the distance goes from 7.1792 to 7.2195, because the hue difference crosses
        // 180 degrees and the mean hue flips to the other side.
        const double forward = CP::getDistanceDeltaE2000(p.l1, p.a1, p.b1, p.l2, p.a2, p.b2);
        const double backward = CP::getDistanceDeltaE2000(p.l2, p.a2, p.b2, p.l1, p.a1, p.b1);
        // Exact comparison works here: a whole number divided by 10000 rounds to the same double
        // as the decimal literal, for instance 20425 / 10000 and 2.0425.
        EXPECT_EQ(std::round(forward * 10000) / 10000, p.expected) << "pair " << pairNumber << ": " << forward;
        // Swapping the colours may change the last bits through the order of operations, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(forward, backward, 1e-9) << "pair " << pairNumber;
    }
    EXPECT_EQ(pairNumber, 34);
}

TEST_F(ColorProcessingTest, DeltaE94UsesTheFirstColourAsReference)
{
    // Same lightness, chroma 10 and 20 on one hue: only dC counts, scaled by SC of the first.
    EXPECT_NEAR(CP::getDistanceDeltaE94(50, 10, 0, 50, 20, 0), 10 / 1.45, 1e-9);
    // The divisor is 1 + 0.045 * chroma of the first colour: 1.45 for chroma 10 and 1.9 for chroma
    // 20. Swapping the arguments therefore changes the result, unlike with CIEDE2000.
    EXPECT_NEAR(CP::getDistanceDeltaE94(50, 20, 0, 50, 10, 0), 10 / 1.9, 1e-9);
    EXPECT_EQ(CP::getDistanceDeltaE94(40, 5, 5, 40, 5, 5), 0.0);
}

TEST_F(ColorProcessingTest, PerceivedDistanceIsCachedPerOrderedPair)
{
    TCieLabCache* cache = GlobalCieLabCache();
    const double ab = CP::getPerceivedDistance(10, 20, 30, 200, 100, 50);
    EXPECT_EQ(cache->distanceCount(), 1u);
    const double ba = CP::getPerceivedDistance(200, 100, 50, 10, 20, 30);
    // The swapped pair is stored under its own key, so the count grows although the colours are
    // the same.
    EXPECT_EQ(cache->distanceCount(), 2u);
    EXPECT_EQ(CP::getPerceivedDistance(10, 20, 30, 200, 100, 50), ab);
    // A repeated question is answered from the stored entry and adds nothing.
    EXPECT_EQ(cache->distanceCount(), 2u);

    float l1, a1, b1, l2, a2, b2;
    CP::RGB2CIELAB(10, 20, 30, l1, a1, b1);
    CP::RGB2CIELAB(200, 100, 50, l2, a2, b2);
    // The distance is built from the same rounded Lab values that RGB2CIELAB returns, so the match
    // is exact and not just close.
    EXPECT_EQ(ab, CP::getDistanceDeltaE2000(l1, a1, b1, l2, a2, b2));
    EXPECT_EQ(ba, CP::getDistanceDeltaE2000(l2, a2, b2, l1, a1, b1));
}

TEST_F(ColorProcessingTest, CacheMapsAreEmptiedWhenAStoreFindsThemOverfull)
{
    TCieLabCache cache;
    // Splitting i into its low byte and the rest gives a different key for each i, so 1001 stores
    // make 1001 entries.
    for (int32_t i = 0; i < 1001; ++i)
        cache.setCieLABValue(i & 255, i >> 8, 0, 1, 2, 3);
    // The size is tested before the new entry goes in. The store that finds 1000 entries still
    // adds to them, which is why 1001 is reached.
    EXPECT_EQ(cache.valueCount(), 1001u);
    cache.setCieLABValue(0, 0, 9, 4, 5, 6);
    // This store finds 1001 entries, empties the map and then adds its own, so the newest value
    // always survives the reset.
    EXPECT_EQ(cache.valueCount(), 1u);
    float l, a, b;
    EXPECT_TRUE(cache.getCieLABValue(0, 0, 9, l, a, b));
    EXPECT_EQ(l, 4.0f);
    // Black was the first key stored in the loop and must be gone now.
    EXPECT_FALSE(cache.getCieLABValue(0, 0, 0, l, a, b));

    // One store more than in the first loop, so the reset happens at the last one, i = 1001. Only
    // that entry is left, under the key 1001 & 255 = 233 and 1001 >> 8 = 3.
    for (int32_t i = 0; i < 1002; ++i)
        cache.setCieLABDistance(i & 255, i >> 8, 0, 1, 1, 1, i);
    EXPECT_EQ(cache.distanceCount(), 1u);
    double distance = 0;
    EXPECT_TRUE(cache.getCieLABDistance(1001 & 255, 1001 >> 8, 0, 1, 1, 1, distance));
    EXPECT_EQ(distance, 1001.0);
}

TEST_F(ColorProcessingTest, NearestColorIndexTakesTheLowestOfEqualEntries)
{
    TRGBTable8 table{};
    for (TRGBTableEntry& e : table)
        e = {90, 90, 90, 0};
    // With all entries equally far away, the first one wins.
    EXPECT_EQ(CP::nearestColorIndex(table, 1, 2, 3), 0);
    table[40] = {250, 10, 10, 0};
    table[41] = {250, 10, 10, 0};
    // Entries 40 and 41 are equal and closer to red than the gray ones. A later entry replaces the
    // best so far only if it is strictly closer, so 40 stays.
    EXPECT_EQ(CP::nearestColorIndex(table, 255, 0, 0), 40);
}

// --- HSB and HSL --------------------------------------------------------------

TEST(ColorProcessingHsb, ConversionsFromRgb)
{
    struct Case
    {
        Rgb rgb;
        int32_t h, s, v;
    };
    // Hue is in degrees, saturation and brightness in percent. For (100, 50, 50) the saturation is
    // 50 / 100 = 50 percent and the brightness 100 / 255 = 39.2, rounded to 39. For (255, 0, 128)
    // the hue is 360 - 60 * 128 / 255 = 329.9, rounded to 330.
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},        {{255, 255, 255}, 0, 0, 100}, {{255, 0, 0}, 0, 100, 100},
        {{0, 255, 0}, 120, 100, 100}, {{255, 0, 1}, 0, 100, 100},  // 359.76 rounds to 360, then 0
        {{255, 0, 128}, 330, 100, 100}, {{100, 50, 50}, 0, 50, 39},
        {{200, 199, 199}, 0, 1, 78},  // saturation 0.5 rounds up
    };
    for (const Case& c : cases) {
        int32_t h, s, v;
        CP::RGB2HSB(c.rgb.r, c.rgb.g, c.rgb.b, h, s, v);
        EXPECT_EQ(h, c.h) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_EQ(s, c.s) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_EQ(v, c.v) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    }
    EXPECT_EQ(CP::getSaturation(255, 0, 0), 100);
    // The largest channel minus the smallest: 200 - 10.
    EXPECT_EQ(CP::getMaxMinDeltaRGB(10, 200, 40), 190);
}

TEST(ColorProcessingHsb, ConversionsToRgb)
{
    EXPECT_EQ(hsbToRgb(0, 100, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(hsbToRgb(30, 100, 100), (Rgb{255, 128, 0})); // 127.5 rounds away from zero
    EXPECT_EQ(hsbToRgb(240, 100, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(hsbToRgb(300, 50, 100), (Rgb{255, 128, 255}));
    // Hue is not wrapped here, so 360 gives black instead of red. RGB2HSB fits this rule by
    // turning a hue rounded to 360 into 0.
    EXPECT_EQ(hsbToRgb(360, 100, 100), (Rgb{0, 0, 0})); // outside the six sectors
    EXPECT_EQ(hsbToRgb(-60, 100, 100), (Rgb{0, 0, 0}));
    // Without saturation the hue does not matter, not even outside the circle: 50 percent of 255
    // is 127.5, rounded to 128.
    for (int32_t hue : {0, 77, 359, 360, 1000})
        EXPECT_EQ(hsbToRgb(hue, 0, 50), (Rgb{128, 128, 128})) << hue;
}

TEST(ColorProcessingHsl, ConversionsBothWays)
{
    int32_t h, s, l;
    CP::RGB2HSL(255, 0, 0, h, s, l);
    EXPECT_EQ((Rgb{h, s, l}), (Rgb{0, 100, 50}));
    CP::RGB2HSL(255, 0, 1, h, s, l);
    // Unlike RGB2HSB, this conversion leaves a hue rounded up to 360 as it is. The way back
    // therefore has to treat 360 like 0, which the next check requires.
    EXPECT_EQ(h, 360);
    EXPECT_EQ(hslToRgb(360, 100, 50), hslToRgb(0, 100, 50));
    EXPECT_EQ(hslToRgb(0, 100, 50), (Rgb{255, 0, 0}));
    EXPECT_EQ(hslToRgb(120, 100, 25), (Rgb{0, 128, 0}));
    EXPECT_EQ(hslToRgb(200, 0, 100), (Rgb{255, 255, 255}));
    // Lightness 0.4 and saturation 0.5 give a spread of 0.4 around 0.4, so the channels run from
    // 0.2 to 0.6, or 51 to 153. Hue 200 puts green at 0.467, or 119.
    EXPECT_EQ(hslToRgb(200, 50, 40), (Rgb{51, 119, 153}));
    CP::RGB2HSL(51, 119, 153, h, s, l);
    EXPECT_EQ((Rgb{h, s, l}), (Rgb{200, 50, 40}));
    EXPECT_EQ(CP::HSLToColorRGB(240, 100, 50), 0x0000FFu);
}

// --- Bit depth, brightness, contrast ------------------------------------------

TEST(ColorProcessingBits, RebitKeepsTopBitsAndStretches)
{
    for (int32_t v : {0, 1, 127, 200, 255}) {
        // Both 8 and 0 bits mean that the channel is left unchanged.
        EXPECT_EQ(CP::rebit(v, 8), v);
        EXPECT_EQ(CP::rebit(v, 0), v);
    }
    for (int32_t bits = 1; bits <= 7; ++bits)
        EXPECT_EQ(CP::rebit(255, bits), 255) << bits;
    // Three bits keep 200 & 0xE0 = 192. Stretching by 255 / 224 gives 218.57, cut to 218, so that
    // the largest kept value, 224, maps to 255.
    EXPECT_EQ(CP::rebit(200, 3), 218);
    EXPECT_EQ(CP::rebit(127, 1), 0);
    EXPECT_EQ(CP::rebit(128, 1), 255);
    // Two bits keep 192, which is already the largest value with that mask and so becomes 255.
    EXPECT_EQ(CP::rebit(200, 2), 255);
    EXPECT_EQ(CP::rebit(100, 12), 100); // no mask beyond 8 bits

    // The step is 2 to the power of 8 - bits: 32 for three bits, 1 for eight and 256 for none.
    EXPECT_EQ(CP::getChannelBitStepSize(3), 32);
    EXPECT_EQ(CP::getChannelBitStepSize(8), 1);
    EXPECT_EQ(CP::getChannelBitStepSize(0), 256);
    EXPECT_EQ(CP::nearestStretchedChannelValue(255, 3), 255);
    EXPECT_EQ(CP::nearestStretchedChannelValue(254, 3), 0);

    TChannelBitDepthSettings bits;
    // Default settings change nothing, not even the 300 that lies outside the channel range.
    EXPECT_TRUE(CP::rebit(bits, TRGBEntry{201, 7, 300}).equals(TRGBEntry{201, 7, 300}));
    bits.redBits = 3;
    bits.greenBits = 3;
    bits.blueBits = 2;
    EXPECT_TRUE(CP::rebit(bits, TRGBEntry{200, 200, 200}).equals(TRGBEntry{218, 218, 255}));
}

TEST(ColorProcessingBits, RebitTableChannelsKeepsTheFourthByte)
{
    TRGBTable8 table{};
    table[3] = {200, 100, 50, 77};
    // Each channel has its own depth: three bits turn 200 into 218, one bit turns 100 into 0
    // because it is below 128, and eight bits leave 50 alone.
    CP::rebitTableChannels(table, 3, 1, 8);
    EXPECT_EQ(table[3].red, 218);
    EXPECT_EQ(table[3].green, 0);
    EXPECT_EQ(table[3].blue, 50);
    EXPECT_EQ(table[3].padder, 77);
}

TEST(ColorProcessingBrightness, BrightnessContrastAndBrighten)
{
    // The weights are 0.2126, 0.7152 and 0.0722 for red, green and blue. They add up to 1, so
    // white stays at 255.
    EXPECT_EQ(CP::getPerceivedBrightness(255, 255, 255), 255);
    EXPECT_EQ(CP::getPerceivedBrightness(255, 0, 0), 54); // 54.213
    EXPECT_EQ(CP::getPerceivedBrightness(0, 0, 255), 18); // 18.411
    EXPECT_EQ(CP::getPerceivedBrightness(TColor(0x0000FFu)), 54); // BGR: red in the low byte

    TRGBTable8 table{};
    table[1] = {0, 255, 0, 9};
    CP::makeGray(table);
    // Pure green has 255 * 0.7152 = 182.4, cut to 182, and the same value goes into the channels
    // checked here.
    EXPECT_EQ(table[1].red, 182);
    EXPECT_EQ(table[1].blue, 182);

    for (int32_t c : {0, 1, 128, 200, 255})
        EXPECT_EQ(CP::contrastChannel(c, 0), c);
    // The factor is 259 * (c + 255) / (255 * (259 - c)), applied to the distance from 128. For c =
    // 100 it is about 2.27, so 200 becomes 128 + 72 * 2.27 = 291, held at 255.
    EXPECT_EQ(CP::contrastChannel(200, 100), 255);
    EXPECT_EQ(CP::contrastChannel(150, 50), 160); // F = 78995 / 53295: 160.6 truncated
    EXPECT_EQ(CP::contrastChannel(0, 259), 0);     // infinite contrast is defined
    // At 259 the divisor of the factor is 0, so the result is a hard threshold: 128 stays, lower
    // values go to 0 and higher ones to 255.
    EXPECT_EQ(CP::contrastChannel(128, 259), 128);
    EXPECT_EQ(CP::contrastChannel(129, 259), 255);

    // A positive percentage covers that share of the way to 255: 100 + 155 * 0.5 = 177.5, cut to
    // 177. A negative one scales the channel down towards 0.
    EXPECT_EQ(CP::brightenChannel(100, 50), 177);
    EXPECT_EQ(CP::brightenChannel(100, -50), 50);
    EXPECT_EQ(CP::brightenChannel(255, 200), 255);
    // 10 + 245 * 2 = 500. A caller that passes more than 100 percent has to limit the result
    // itself.
    EXPECT_EQ(CP::brightenChannel(10, 200), 500); // not clamped
}

TEST(ColorProcessingDistances, SimpleDistances)
{
    EXPECT_DOUBLE_EQ(CP::getDistanceRGB(0, 0, 0, 3, 4, 12), 13.0);
    // The mean of the three channel differences, truncated: 32 / 3 = 10.67 gives 10.
    EXPECT_EQ(CP::getSimpleDistanceRGB255(0, 0, 0, 10, 10, 12), 10);
    EXPECT_EQ(CP::getSimpleDistanceRGB255(255, 0, 0, 0, 255, 255), 255);
}

// --- Packing ------------------------------------------------------------------

TEST(ColorProcessingPacking, ValueAndBgrForms)
{
    EXPECT_EQ(CP::RGBToColorRGB(0x12, 0x34, 0x56), 0x123456u);
    // Each channel is cut to its low byte before packing, so 257 becomes 01 and -1 becomes FF
    // without spilling into its neighbours.
    EXPECT_EQ(CP::RGBToColorRGB(256 + 1, -1, 2), 0x01FF02u);
    EXPECT_EQ(static_cast<uint32_t>(CP::RGBToColorBGR(0x12, 0x34, 0x56)), 0x563412u);
    // Only red and blue change places; the top byte stays where it is.
    EXPECT_EQ(CP::RGBToBGR(0xAA123456u), 0xAA563412u);
    EXPECT_EQ(CP::BGRToRGB(0xAA563412u), 0xAA123456u);
    Rgb c{};
    CP::colorBGRToRGB(TColor(0x563412u), c.r, c.g, c.b);
    EXPECT_EQ(c, (Rgb{0x12, 0x34, 0x56}));
    EXPECT_EQ(unpack(0xFF123456u), (Rgb{0x12, 0x34, 0x56}));

    TRGBEntry entry;
    entry.setColorRGB(0xA1B2C3u);
    EXPECT_EQ(entry.getColorRGB(), 0xA1B2C3u);
    EXPECT_EQ(CP::RGBToColorRGB(entry), 0xA1B2C3u);
}

// --- Painter's wheel, harmonies, ramps, mixing --------------------------------

TEST(ColorProcessingWheel, HueMapping)
{
    // The two wheels are linked by a table with straight lines between its points, so the spacing
    // is uneven: 60 degrees on one wheel is 120 on the other, while 240 is only 275.
    EXPECT_EQ(CP::RGBHueToRYBHue(60), 120);
    EXPECT_EQ(CP::RGBHueToRYBHue(240), 275);
    EXPECT_EQ(CP::RYBHueToRGBHue(120), 60);
    EXPECT_EQ(CP::RGBHueToRYBHue(360), 0);
    EXPECT_EQ(CP::RYBHueToRGBHue(360), 0);
    EXPECT_EQ(CP::RGBHueToRYBHue(7), 12);   // 0 + 26 * 7 / 15 = 12.13
    EXPECT_EQ(CP::RYBHueToRGBHue(352), 343); // 329 + 31 * 7 / 15 = 343.47
    // A negative hue is brought onto the circle first: -15 is the same as 345.
    EXPECT_EQ(CP::RGBHueToRYBHue(-15), CP::RGBHueToRYBHue(345)); // kept on the wheel
}

TEST_F(ColorProcessingTest, HarmoniesHaveTheirSizeAndStartAtTheBase)
{
    // The base colour comes first, followed by the hues turned from it: 180 degrees for the
    // opposite, 120 and 240 for the triad.
    EXPECT_EQ(CP::getHarmonies(255, 0, 0, hmRGBHue, htOposite), (std::vector<uint32_t>{0xFF0000u, 0x00FFFFu}));
    EXPECT_EQ(CP::getHarmonies(255, 0, 0, hmRGBHue, htTriadic),
              (std::vector<uint32_t>{0xFF0000u, 0x00FF00u, 0x0000FFu}));
    EXPECT_EQ(CP::getHarmonies(255, 0, 0, hmRGBHue, htSquare).size(), 4u);
    EXPECT_EQ(CP::getHarmonies(10, 200, 30, hmRYBHue, htRectangular).size(), 4u);
    EXPECT_EQ(CP::getHarmonies(10, 200, 30, hmLChHue, htAnalogous).size(), 3u);
    EXPECT_EQ(CP::getHarmonies(10, 200, 30, hmLChHue, htSplitComplementary).size(), 3u);
    // Red is hue 0 on both wheels; its painter's opposite is RYB 180, RGB hue 138.
    EXPECT_EQ(CP::getHarmonies(255, 0, 0, hmRYBHue, htOposite),
              (std::vector<uint32_t>{0xFF0000u, CP::HSLToColorRGB(138, 100, 50)}));
}

TEST_F(ColorProcessingTest, RampFillsGapsBetweenKeys)
{
    // -1 marks a gap to fill. The two gaps between the keys take one third and two thirds of the
    // way, so red falls from 255 to 170 (AA) and 85 (55). The last -1 has no key after it and
    // stays as it is.
    const std::vector<int32_t> keys{0xFF0000, -1, -1, 0x0000FF, -1};
    const std::vector<int32_t> rgb = CP::ramp(keys, csRGB);
    EXPECT_EQ(rgb, (std::vector<int32_t>{0xFF0000, 0xAA0055, 0x5500AA, 0x0000FF, -1}));

    // Hue is interpolated as a plain number: from 0 to 240 passes through green.
    const std::vector<int32_t> hsl = CP::ramp({0xFF0000, -1, 0x0000FF}, csHSL);
    // The middle of 0 and 240 is hue 120. The shorter way round the circle would have passed
    // through magenta instead.
    EXPECT_EQ(hsl[1], 0x00FF00);

    const std::vector<int32_t> lab = CP::ramp({0x000000, -1, 0xFFFFFF}, csCIELab);
    // Halfway between black and white is lightness 50, which must come out as a gray.
    const Rgb middle = unpack(static_cast<uint32_t>(lab[1]));
    EXPECT_EQ(middle.r, middle.g);
    EXPECT_NEAR(middle.r, 119, 1); // L 50 is about sRGB 119

    // An empty list is valid input, and keys without gaps between them come back unchanged.
    EXPECT_TRUE(CP::ramp({}, csRGB).empty());
    EXPECT_EQ(CP::ramp({0x123456, 0x654321}, csHSB), (std::vector<int32_t>{0x123456, 0x654321}));
}

TEST(ColorProcessingMix, OpacityIsClamped)
{
    const TRGBEntry a{10, 20, 30};
    const TRGBEntry b{110, 121, 230};
    // Opacity is the share of the second colour, held to 0..1: anything above gives b, anything
    // below gives a.
    EXPECT_TRUE(CP::mix(a, b, 1.5f).equals(b));
    EXPECT_TRUE(CP::mix(a, b, -1.0f).equals(a));
    EXPECT_TRUE(CP::mix(a, b, 0.5f).equals(TRGBEntry{60, 71, 130})); // 70.5 rounds away
    // NaN compares false with both limits, so a clamp made of comparisons may let it through. The
    // expected result is the first colour, as for opacity 0.
    EXPECT_TRUE(CP::mix(a, b, std::nanf("")).equals(a));
}

// --- Texts --------------------------------------------------------------------

TEST(ColorProcessingTexts, HexAndDetails)
{
    // Each channel takes two uppercase digits with a leading zero, so the text always has six
    // characters.
    EXPECT_EQ(CP::getHexColor(1, 2, 3), QStringLiteral("010203"));
    EXPECT_EQ(CP::getHexColor(255, 171, 0), QStringLiteral("FFAB00"));
    // The index prefix appears for 5 but not for -1, where a single leading space remains.
    EXPECT_EQ(CP::getColorDetailsText(0xA1B2C3u, 5), QStringLiteral("#5  A1B2C3 161,178,195"));
    EXPECT_EQ(CP::getColorDetailsText(0x000102u, -1), QStringLiteral(" 000102 0,1,2"));
}

// --- Generic conversions ------------------------------------------------------

TEST_F(ColorProcessingTest, AnySpaceRoundTripsThroughItsConversion)
{
    float x1, x2, x3;
    Rgb back{};
    CP::RGB2XXX(255, 0, 0, x1, x2, x3, csHSB);
    EXPECT_EQ((Rgb{int32_t(x1), int32_t(x2), int32_t(x3)}), (Rgb{0, 100, 100}));
    // Values are rounded to whole numbers before the conversion. An unrounded hue of 119.5 would
    // leave a little red in the result.
    CP::XXX2RGB(119.5f, 100, 100, back.r, back.g, back.b, csHSB); // rounds to 120
    EXPECT_EQ(back, (Rgb{0, 255, 0}));
    // Halves round away from zero on both sides, 10.5 to 11 and -0.5 to -1, and the RGB case does
    // not limit the result to 0..255.
    CP::XXX2RGB(10.5f, 20.4f, -0.5f, back.r, back.g, back.b, csRGB);
    EXPECT_EQ(back, (Rgb{11, 20, -1}));
    CP::RGB2XXX(255, 0, 0, x1, x2, x3, csCIELab);
    // Lab passes through with its decimals, whereas LCh delivers whole numbers in the floats, such
    // as 40 for a hue of 39.99.
    EXPECT_FLOAT_EQ(x2, 80.11f);
    CP::RGB2XXX(255, 0, 0, x1, x2, x3, csCIELCh);
    EXPECT_EQ(x3, 40.0f);
}

} // namespace
