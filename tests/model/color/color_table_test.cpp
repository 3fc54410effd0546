/*
 * Checks a 256-entry colour table and its helpers with GoogleTest: nearest-colour searches, their
 * caches, derived colours, entry edits, ramps, sorting and clipboard text. Most tests install a
 * known palette, ask or edit through the table, then compare with values worked out by hand or
 * with a fresh copy of the palette. The search tests instead use fixed-seed random palettes and
 * compare the fast answers with simple loops defined here. Perceived distances rely on a Lab cache
 * that the fixture sets up before each of its tests, and the palette sorter is static state that
 * the fixture clears afterwards. Cache counts are checked along with answers, because a stale
 * entry and a needless search both show there.
 */
#include "model/color/cie_lab_cache.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/color/nearest_answer_cache.h"
#include "model/color/nearest_color_memo.h"
#include "model/color/nearest_color_search.h"
#include "support/fake_ui_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds an entry with a zero fourth byte, so tests that care about the padder have to set it
// themselves.
TRGBTableEntry rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return TRGBTableEntry{r, g, b, 0};
}

// A table of 256 distinct, well separated colours: entry i is (i, 255 - i, (i * 7) & 255).
TRGBTable8 distinctTable()
{
    // Red equals the index, which alone keeps the entries distinct, while blue wraps: entry 37 has
    // 259 & 255 = 3. Entry 5 is (5, 250, 35) and entry 10 is (10, 245, 70), values that later
    // tests rely on.
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>((i * 7) & 255));
    return table;
}

// Turns a list of positions into a flag array with the rest false. Positions are used directly as
// subscripts, so they must lie within the array; repeating one has no further effect.
TBoolArray8 selectionOf(std::initializer_list<int32_t> indexes)
{
    TBoolArray8 selection{};
    for (int32_t i : indexes)
        selection[i] = true;
    return selection;
}

// GoogleTest builds a new fixture object for each test, so edits to `table` don't carry over. The
// member is constructed before SetUp and destroyed after TearDown, which means its constructor and
// destructor run outside the span in which the Lab cache is set up.
class ColorTableTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeCieLabCache(); }
    void TearDown() override
    {
        // The sorter belongs to the class rather than to `table`, so without this reset one test's
        // sorter would still be registered in the next. The sorting test depends on starting with
        // none.
        TColorTable::setPaletteSorter(nullptr);
        TearDownCieLabCache();
    }

    TColorTable table;
};

// --- Nearest-colour searches ----------------------------------------------------

TEST_F(ColorTableTest, NewTableIsBlackWithDefaultSettings)
{
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(table.getColorRGB(static_cast<uint8_t>(i)), 0u);
    EXPECT_FALSE(table.grayOnly());
    EXPECT_TRUE(table.channelBitDepthSettings().isDefault());
}

// Ties are settled by index: the forward search keeps the lowest of equal entries and the tail
// search the highest. Callers can therefore tell two identical palette entries apart by choosing
// the search.
TEST_F(ColorTableTest, DuplicateEntriesResolveToLowestOrHighestIndex)
{
    TRGBTable8 entries = distinctTable();
    entries[3] = rgb(10, 200, 30);
    entries[7] = rgb(10, 200, 30);
    table.setPalette(entries);
    EXPECT_EQ(table.getNearestColor(10, 200, 30, -1), 3);
    EXPECT_EQ(table.findBestMatchFromTail(10, 200, 30), 7);
    // The packed form holds red in the high byte: 0x0A, 0xC8, 0x1E is (10, 200, 30), the same
    // question as the one with three channels.
    EXPECT_EQ(table.getNearestColor(uint32_t{0x0AC81E}, -1), 3);
    // Skipping works on the index, not the colour, so the identical entry 7 remains a candidate.
    EXPECT_EQ(table.getNearestColor(rgb(10, 200, 30), 3), 7); // skipping the first finds the second
    EXPECT_EQ(table.getNearestColor(12, 198, 31, -1), 3);      // not exact: still the lower one
}

// Both range ends are inclusive, and the skipped index is left out even when it matches exactly.
TEST_F(ColorTableTest, RangeAndSkipLimitTheSearch)
{
    table.setPalette(distinctTable());
    const TRGBTableEntry e5 = table.getColorEntry(5);
    EXPECT_EQ(table.getNearestColor(e5.red, e5.green, e5.blue, 0, 255, -1), 5);
    // Entry 5 lies outside 10 to 20, so its exact match must not be found.
    const uint8_t inRange = table.getNearestColor(e5.red, e5.green, e5.blue, 10, 20, -1);
    EXPECT_EQ(inRange, 10); // the entries drift away from 5 as the index grows
    EXPECT_NE(table.getNearestColor(e5.red, e5.green, e5.blue, 0, 255, 5), 5);

    // Degenerate ranges answer startIndex.
    EXPECT_EQ(table.getNearestColor(e5.red, e5.green, e5.blue, 10, 10, 10), 10);
    // A start beyond the end leaves no candidate at all, and the start index comes back although
    // nothing was measured.
    EXPECT_EQ(table.getNearestColor(e5.red, e5.green, e5.blue, 20, 10, -1), 20);
}

TEST_F(ColorTableTest, AnswersAreCachedUntilTheEntriesChange)
{
    table.setPalette(distinctTable());
    // Entry 100 is (100, 155, 188).
    EXPECT_EQ(table.getNearestColor(100, 155, 188, -1), 100);
    EXPECT_EQ(table.nearestColorCacheCount(), 1u);
    // The second, identical question must leave the count at 1, which shows that it was recognised
    // rather than stored again.
    EXPECT_EQ(table.getNearestColor(100, 155, 188, -1), 100);
    EXPECT_EQ(table.nearestColorCacheCount(), 1u);
    // The same colour with another range or skip is another question.
    table.getNearestColor(100, 155, 188, 100);
    // Skips of -1 and -2 both exclude nothing, yet they are stored as two questions because the
    // raw skip value is part of the key. With the full-range question and the one skipping 100,
    // that makes four answers.
    table.getNearestColor(100, 155, 188, 0, 50, -1);
    table.getNearestColor(100, 155, 188, 0, 50, -2);
    EXPECT_EQ(table.nearestColorCacheCount(), 4u);

    // Entry 200 becomes a copy of entry 100. Any entry write has to empty the cache, even one that
    // leaves the earlier answer correct, as it does here.
    table.setColorRGB(200, 100, 155, 188);
    EXPECT_EQ(table.nearestColorCacheCount(), 0u);
    EXPECT_EQ(table.getNearestColor(100, 155, 188, -1), 100); // exact match at 100 still lowest
    // Blackening entry 100 leaves 200 as the exact match. An answer kept from before the write
    // would still say 100.
    table.setColorRGB(100, 0, 0, 0);
    EXPECT_EQ(table.getNearestColor(100, 155, 188, -1), 200); // no stale answer
}

// A picture remapped pixel by pixel asks once per distinct colour: the
// answers of many more colours than a stroke asks for are all kept.
TEST_F(ColorTableTest, CacheKeepsAnAnswerForEveryColourOfAManyColouredPicture)
{
    table.setPalette(distinctTable());
    // One-entry ranges keep each search cheap; each colour is a new key.
    constexpr uint32_t Colors = 30000;
    // The counter stays below 65536, so red is 0 throughout while green and blue carry the value.
    // No two counters give the same colour, which is why the count must equal Colors exactly.
    for (uint32_t c = 0; c < Colors; ++c)
        table.getNearestColor(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0,
                              0, -1);
    EXPECT_EQ(table.nearestColorCacheCount(), Colors);
    // Asked again, every colour is answered from the cache.
    for (uint32_t c = 0; c < Colors; ++c)
        table.getNearestColor(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0,
                              0, -1);
    // An unchanged count shows that the second pass added no new questions.
    EXPECT_EQ(table.nearestColorCacheCount(), Colors);
}

// Exercises the cache on its own, without a table, so the fixture and its Lab cache aren't needed.
// The steps build on each other: the sizes checked later depend on the 5000 answers stored first.
TEST(NearestAnswerCacheTest, KeepsAnswersThroughGrowthAndEmptiesPastItsBound)
{
    TNearestAnswerCache cache;
    uint8_t answer = 0;
    EXPECT_FALSE(cache.find(1, answer));
    // Keys that differ only in their high bits, as questions of different
    // ranges and skips about one colour do.
    const auto keyOf = [](uint64_t n) { return static_cast<int64_t>((n << 40) | 0x123456u); };
    // The answers are the low byte of n, so 5000 stores 136. Storing thousands of keys with
    // identical low bits makes the cache grow while its lookups must still separate them.
    for (uint64_t n = 1; n <= 5000; ++n)
        cache.store(keyOf(n), static_cast<uint8_t>(n));
    cache.store(keyOf(7), 99); // a second store replaces the answer
    // Still 5000 after 5001 stores, since replacing the answer for key 7 adds no entry. The
    // assertion stops the test here because the later size checks would mean nothing otherwise.
    ASSERT_EQ(cache.size(), 5000u);
    for (uint64_t n = 1; n <= 5000; ++n) {
        ASSERT_TRUE(cache.find(keyOf(n), answer)) << n;
        ASSERT_EQ(answer, n == 7 ? 99 : static_cast<uint8_t>(n)) << n;
    }
    EXPECT_FALSE(cache.find(keyOf(5001), answer));
    EXPECT_FALSE(cache.find(-1, answer)); // all 64 bits take part

    // Storing under key 0 is silently ignored: a later find misses and the size stays put. A
    // caller must not expect an answer to be remembered under that key.
    cache.store(0, 5); // key 0 is never kept
    EXPECT_FALSE(cache.find(0, answer));
    EXPECT_EQ(cache.size(), 5000u);

    // Continues where the first loop stopped, bringing the size exactly to the bound without
    // crossing it.
    for (uint64_t n = 5001; n <= TNearestAnswerCache::MaxAnswers; ++n)
        cache.store(keyOf(n), 1);
    EXPECT_EQ(cache.size(), TNearestAnswerCache::MaxAnswers);
    // Being full isn't enough to empty the cache; it takes a store with an unknown key. Rewriting
    // key 1 must keep the other answers.
    cache.store(keyOf(1), 2); // a known key is not a new answer
    EXPECT_EQ(cache.size(), TNearestAnswerCache::MaxAnswers);
    cache.store(-5, 3); // one more empties it, that answer too
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(cache.find(-5, answer));
    EXPECT_FALSE(cache.find(keyOf(1), answer));
    // The same store that was lost while emptying now succeeds, so the cache remains usable
    // afterwards.
    cache.store(-5, 3);
    EXPECT_TRUE(cache.find(-5, answer));
    EXPECT_EQ(answer, 3);
}

// Reinstalling an equal palette must not throw away answers, whereas a single differing byte must.
TEST_F(ColorTableTest, SetPaletteKeepsCachesOnlyForIdenticalEntries)
{
    const TRGBTable8 entries = distinctTable();
    table.setPalette(entries);
    table.getNearestColor(1, 2, 3, -1);
    table.setPalette(entries);
    EXPECT_EQ(table.nearestColorCacheCount(), 1u);
    TRGBTable8 changed = entries;
    // The fourth byte has no influence on a colour, but the comparison covers it, so this change
    // counts as a new palette and empties the cache.
    changed[255].padder = 1; // all 1024 bytes count
    table.setPalette(changed);
    EXPECT_EQ(table.nearestColorCacheCount(), 0u);
}

TEST_F(ColorTableTest, AlphaResolveBlendsOverTheBackground)
{
    TRGBTable8 entries{};
    entries[0] = rgb(0, 0, 0);
    entries[1] = rgb(255, 255, 255);
    entries[2] = rgb(128, 128, 128);
    entries[3] = rgb(255, 0, 0);
    // Filling the rest with blue leaves entry 0 as the sole black and entry 2 as the sole gray, so
    // each expected index can have come from one entry only.
    for (int32_t i = 4; i < 256; ++i)
        entries[i] = rgb(0, 0, 255);
    table.setPalette(entries);
    // Nothing to skip or fully opaque: a plain search.
    EXPECT_EQ(table.getNearestColorAlphaResolve(0, 255, 0, 0, 10, 20, -1), 3);
    // Alpha 255 leaves nothing of the background, so white is looked up unmixed even though a skip
    // is given.
    EXPECT_EQ(table.getNearestColorAlphaResolve(0, 255, 255, 255, 255, 20, 0), 1);
    // Nearly transparent: the background index.
    EXPECT_EQ(table.getNearestColorAlphaResolve(1, 255, 0, 0, 20, 20, 0), 1);
    // Half white over black: 255 * 128 / 255 = 128, the gray.
    EXPECT_EQ(table.getNearestColorAlphaResolve(0, 255, 255, 255, 128, 20, 0), 2);
}

TEST_F(ColorTableTest, ToleranceFlagsTheStartAndItsNeighbours)
{
    TRGBTable8 entries{};
    for (TRGBTableEntry& e : entries)
        e = rgb(0, 0, 255);
    entries[10] = rgb(100, 100, 100);
    entries[11] = rgb(102, 100, 100);
    entries[12] = rgb(101, 100, 100);
    table.setPalette(entries);

    const TByteArray8 none = table.getNearestColorsByTolerance(10, 0, -1);
    // Flags are 0 or 1, so their sum is the number of flagged entries. Tolerance 0 leaves just the
    // start.
    EXPECT_EQ(std::accumulate(none.begin(), none.end(), 0), 1);
    EXPECT_EQ(none[10], 1);

    // Entry 12 is one red step from entry 10 and entry 11 is two steps away. If 11 is within the
    // tolerance, only the skip can explain why 12 is not flagged.
    const TByteArray8 near = table.getNearestColorsByTolerance(10, 3, 12);
    EXPECT_EQ(near[10], 1);
    EXPECT_EQ(near[11], 1);
    EXPECT_EQ(near[12], 0); // skipped
    EXPECT_EQ(std::accumulate(near.begin(), near.end(), 0), 2);
}

// --- Searches against a plain walk ----------------------------------------------------

// The searches as plain walks that measure every candidate in order through
// the cached perceived distance: the fast searches must give the same answers.
double perceived(const TRGBTableEntry& from, const TRGBTableEntry& to)
{
    // Takes the three channels and leaves out the padder, so entries that differ only there are at
    // the same distance.
    return TColorProcessing::getPerceivedDistance(from.red, from.green, from.blue, to.red, to.green, to.blue);
}

// Reference for the forward search. It walks upward and replaces the answer only on a strictly
// smaller distance, so the lowest index wins a tie. An empty or reversed range never enters the
// loop and returns the start index, as does a range whose single entry is skipped.
uint8_t plainNearest(const TRGBTable8& entries, const TRGBTableEntry& query, int32_t startIndex, int32_t endIndex,
                     int32_t colorToSkip)
{
    auto answer = static_cast<uint8_t>(startIndex);
    double best = 100000;
    for (int32_t i = startIndex; i <= endIndex; ++i) {
        const double distance = perceived(query, entries[i]);
        // The skip is compared as a signed number, so -1 and 300 never equal an index and exclude
        // nothing.
        if (i != colorToSkip && distance < best) {
            best = distance;
            answer = static_cast<uint8_t>(i);
        }
    }
    return answer;
}

// Reference for the tail search. Walking down with the same strict comparison makes the highest
// index win a tie.
uint8_t plainFromTail(const TRGBTable8& entries, const TRGBTableEntry& query)
{
    uint8_t answer = 255;
    double best = 16777216;
    for (int32_t i = 255; i >= 0; --i) {
        const double distance = perceived(query, entries[i]);
        if (distance < best) {
            best = distance;
            answer = static_cast<uint8_t>(i);
        }
    }
    return answer;
}

// Reference for the tolerance search. The start is flagged before the loop, so it stays flagged
// even when it is also the skipped index.
TByteArray8 plainTolerance(const TRGBTable8& entries, int32_t startIndex, double tolerance, int32_t colorToSkip)
{
    TByteArray8 flags{};
    flags[startIndex] = 1;
    // With a tolerance of zero or less the loop never runs, so even exact duplicates of the start
    // stay unflagged. Above zero the limit is inclusive.
    for (int32_t i = 0; tolerance > 0 && i < 256; ++i) {
        if (i != colorToSkip && perceived(entries[startIndex], entries[i]) <= tolerance)
            flags[i] = 1;
    }
    return flags;
}

TRGBTableEntry randomColor(std::mt19937& random)
{
    // One draw supplies the whole colour: its low three bytes become red, green and blue, and
    // higher bits are dropped.
    const uint32_t c = random();
    return rgb(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
}

// Near a colour, within a step of `spread` per channel.
TRGBTableEntry jittered(std::mt19937& random, const TRGBTableEntry& base, int32_t spread)
{
    // The distribution includes both ends, so a spread of 2 gives steps from -2 to 2. Clamping
    // keeps a channel in range instead of letting it wrap: 254 plus 3 becomes 255, not 1.
    std::uniform_int_distribution<int32_t> step(-spread, spread);
    const auto channel = [&](uint8_t c) { return static_cast<uint8_t>(std::clamp(c + step(random), 0, 255)); };
    return rgb(channel(base.red), channel(base.green), channel(base.blue));
}

// Blues and violets: mean hues near 275 degrees, where CIEDE2000 rotates
// chroma against hue and the bounds are weakest.
TRGBTableEntry blueColor(std::mt19937& random)
{
    // Red falls in 0 to 139, green in 0 to 89 and blue in 120 to 255, so dark or weak blues can
    // come up along with strong ones.
    return rgb(static_cast<uint8_t>(random() % 140), static_cast<uint8_t>(random() % 90),
               static_cast<uint8_t>(120 + random() % 136));
}

// Pairs a label for failure messages with a generator that makes one palette entry at a time.
struct TableKind
{
    const char* name;
    // Receives the shared random engine and a pool of base colours. The generators that use the
    // pool index it with `% 5`, so it must hold at least five colours; the others ignore it.
    std::function<TRGBTableEntry(std::mt19937&, const std::vector<TRGBTableEntry>&)> entry;
};

// Random colours; a few colours repeated all over (ties at every distance);
// grays (ties in lightness); clusters of near neighbours (near ties).
const TableKind TableKinds[] = {
    {"random", [](std::mt19937& random, const auto&) { return randomColor(random); }},
    {"duplicates", [](std::mt19937& random, const auto& pool) { return pool[random() % 5]; }},
    {"grays",
     [](std::mt19937& random, const auto&) {
         const auto v = static_cast<uint8_t>(random());
         return rgb(v, v, v);
     }},
    {"clusters", [](std::mt19937& random, const auto& pool) { return jittered(random, pool[random() % 5], 2); }},
    {"blues", [](std::mt19937& random, const auto&) { return blueColor(random); }},
};

// Entry edits that must refresh whatever the searches keep about the entries.
const std::function<void(TColorTable&, std::mt19937&)> EntryEdits[] = {
    [](TColorTable& t, std::mt19937& random) { t.setColorEntry(static_cast<uint8_t>(random()), randomColor(random)); },
    [](TColorTable& t, std::mt19937& random) { t.deleteColor(static_cast<uint8_t>(random())); },
    [](TColorTable& t, std::mt19937& random) { t.insertColor(static_cast<uint8_t>(random()), randomColor(random)); },
    [](TColorTable& t, std::mt19937& random) { t.flip(static_cast<uint8_t>(random()), 255); },
    [](TColorTable& t, std::mt19937&) { t.rebitChannels(3, 3, 2); },
};

// The searches skip colours by this bound: a bound above the distance would
// lose an answer.
TEST_F(ColorTableTest, LightnessBoundNeverExceedsTheDistance)
{
    // A fixed seed gives the engine the same sequence on each run, so the reported n leads back to
    // the same step.
    std::mt19937 random(11);
    for (int32_t n = 0; n < 20000; ++n) {
        const TRGBTableEntry first = randomColor(random);
        // Grays and near neighbours as well as any pair.
        const uint8_t v = first.red;
        // Cycles through three kinds of pair: n = 0 gives two unrelated colours, n = 1 a colour
        // and the gray of its red value, n = 2 a near neighbour. Grays and neighbours would rarely
        // come up among purely random pairs.
        const TRGBTableEntry second = n % 3 == 0 ? randomColor(random)
                                      : n % 3 == 1 ? rgb(v, v, v)
                                                   : jittered(random, first, 4);
        float l1, a1, b1, l2, a2, b2;
        TColorProcessing::RGB2CIELAB(first.red, first.green, first.blue, l1, a1, b1);
        TColorProcessing::RGB2CIELAB(second.red, second.green, second.blue, l2, a2, b2);
        const double distance = TColorProcessing::getDistanceDeltaE2000(l1, a1, b1, l2, a2, b2);
        // The small allowance absorbs floating-point rounding where bound and distance practically
        // coincide, as they may for colours that differ in little but lightness.
        ASSERT_LE(TColorProcessing::getDistanceDeltaE2000LightnessBound(l1, l2), distance + 1e-12) << n;
    }
}

// Every entry at most `distance` away must still be measured by a search
// that has `distance` to beat: pairs of any colours, blues, grays (no hue),
// near neighbours, and hues on either side of 0 and 180 degrees.
TEST_F(ColorTableTest, SearchesMeasureEveryEntryWithinTheDistanceToBeat)
{
    std::mt19937 random(13);
    // Each partner derives the second colour of a pair from the first, or ignores it. The last one
    // exchanges red and blue. They hold the engine by reference, so it has to outlive them.
    const std::function<TRGBTableEntry(const TRGBTableEntry&)> partners[] = {
        [&](const TRGBTableEntry&) { return randomColor(random); },
        [&](const TRGBTableEntry&) { return blueColor(random); },
        [&](const TRGBTableEntry& first) { return jittered(random, first, 6); },
        [&](const TRGBTableEntry& first) { return rgb(first.red, first.red, first.red); },
        [&](const TRGBTableEntry& first) { return rgb(first.blue, first.green, first.red); },
    };
    // Forty rounds of 256 pairs. Even rounds start from random colours and odd rounds from blues.
    for (int32_t round = 0; round < 40; ++round) {
        const auto firstColor = [&] { return round % 2 == 0 ? randomColor(random) : blueColor(random); };
        std::vector<TRGBTableEntry> firsts;
        TRGBTable8 seconds{};
        for (int32_t i = 0; i < 256; ++i) {
            firsts.push_back(firstColor());
            // Adding the round moves each partner kind to another index from one round to the
            // next. With five partners, entry 0 gets kind 0 in round 0 and kind 1 in round 1.
            seconds[i] = partners[(round + i) % std::size(partners)](firsts.back());
        }
        TNearestColorSearch search;
        // The search works from the entries given here, so it must be updated after `seconds` is
        // complete and before it is asked anything.
        search.update(seconds);
        for (int32_t i = 0; i < 256; ++i) {
            float l1, a1, b1, l2, a2, b2;
            TColorProcessing::RGB2CIELAB(firsts[i].red, firsts[i].green, firsts[i].blue, l1, a1, b1);
            TColorProcessing::RGB2CIELAB(seconds[i].red, seconds[i].green, seconds[i].blue, l2, a2, b2);
            const double distance = TColorProcessing::getDistanceDeltaE2000(l1, a1, b1, l2, a2, b2);
            // The distance to beat is exactly the entry's own distance, the tightest case.
            // Skipping such an entry would be wrong, because an equal distance can still win by
            // its index and a tolerance includes its limit.
            ASSERT_TRUE(search.wouldMeasure(i, l1, a1, b1, distance)) << "round " << round << " entry " << i;
        }
    }
}

// Runs the three public searches side by side with the plain walks, for each kind of palette, over
// 12 rounds of 40 queries. Results must be equal index for index, so ties count as much as
// distances.
TEST_F(ColorTableTest, SearchesMatchAPlainWalkOverEveryCandidate)
{
    std::mt19937 random(7);
    const auto anyIndex = [&] { return static_cast<int32_t>(random() % 256); };
    for (const TableKind& kind : TableKinds) {
        for (int32_t round = 0; round < 12; ++round) {
            // A new pool per round, so the repeated and clustered palettes are built around other
            // colours each time.
            std::vector<TRGBTableEntry> pool;
            for (int32_t i = 0; i < 5; ++i)
                pool.push_back(randomColor(random));
            TRGBTable8 made{};
            for (TRGBTableEntry& e : made)
                e = kind.entry(random, pool);
            table.setPalette(made);
            // Odd rounds change the palette through an edit method after installing it. If an edit
            // left the data behind the fast search out of date, the answers would drift from the
            // plain walk.
            if (round % 2 == 1)
                EntryEdits[random() % std::size(EntryEdits)](table, random);
            // Refers to the table's live entries, taken after the edit, so the walks measure what
            // the searches see. The queries below don't alter the entries.
            const TRGBTable8& entries = table.rgbTable();

            for (int32_t q = 0; q < 40; ++q) {
                const TRGBTableEntry& near = entries[anyIndex()];
                // A third of the queries are unrelated colours, a third exact entries and a third
                // close to an entry. Exact queries exercise distance zero and duplicates, close
                // ones the near ties.
                const TRGBTableEntry query = q % 3 == 0 ? randomColor(random)
                                             : q % 3 == 1 ? near
                                                          : jittered(random, near, 3);
                int32_t startIndex = 0, endIndex = 255;
                if (q % 2 == 1) { // any range, also empty or reversed ones
                    startIndex = anyIndex();
                    endIndex = anyIndex();
                }
                // Chosen by q % 4: no skip, a random index, the start of the range, or an index
                // beyond the table. The third case falls on even q, where the range is full, so it
                // skips entry 0. The second and fourth fall on odd q and meet random ranges.
                const int32_t skips[] = {-1, anyIndex(), startIndex, 300};
                const int32_t colorToSkip = skips[q % 4];
                // Adds the palette kind, round and query to a failure message; without it a
                // mismatch inside these nested loops could hardly be located.
                SCOPED_TRACE(std::string(kind.name) + " round " + std::to_string(round) + " query "
                             + std::to_string(q));

                EXPECT_EQ(table.getNearestColor(query.red, query.green, query.blue, static_cast<uint8_t>(startIndex),
                                                static_cast<uint8_t>(endIndex), colorToSkip),
                          plainNearest(entries, query, startIndex, endIndex, colorToSkip));
                EXPECT_EQ(table.findBestMatchFromTail(query.red, query.green, query.blue),
                          plainFromTail(entries, query));
                const int32_t startOfTolerance = anyIndex();
                // Half the time exactly the distance to some entry, which must be flagged.
                const double tolerance = q % 2 == 0 ? (random() % 300) / 10.0
                                                    : perceived(entries[startOfTolerance], entries[anyIndex()]);
                // The tolerance start is drawn separately from the search range, so the skipped
                // index may or may not coincide with it.
                EXPECT_EQ(table.getNearestColorsByTolerance(static_cast<uint8_t>(startOfTolerance), tolerance,
                                                            colorToSkip),
                          plainTolerance(entries, startOfTolerance, tolerance, colorToSkip));
            }
        }
    }
}

// A whole-image remap: the memo answers what getNearestColor answers, for
// more colours than the table's cache holds, and leaves that cache alone.
TEST_F(ColorTableTest, RemapMemoAnswersAsTheTableDoes)
{
    // Compares the memo, which fixes its table and skip at construction, with direct questions
    // that pass the skip on each call.
    std::mt19937 random(17);
    TRGBTable8 made{};
    for (int32_t i = 0; i < 256; ++i)
        made[i] = i % 3 == 0 ? blueColor(random) : randomColor(random);
    made[40] = made[200];               // a tie: the lower index wins
    made[255] = rgb(255, 255, 255);     // white answered by 255 fills a memo slot with all ones
    table.setPalette(made);
    // Skipping 40 forces its copy at 200 into play, skipping 0 excludes the first entry, and -1
    // excludes nothing.
    for (const int32_t colorToSkip : {-1, 40, 0}) {
        SCOPED_TRACE(colorToSkip);
        // A second table with the same entries answers the comparison questions. Asking `table`
        // itself would fill the very cache that has to stay empty.
        TColorTable reference;
        reference.setPalette(made);
        TNearestColorMemo memo(table, colorToSkip);
        std::vector<TRGBTableEntry> colors;
        for (int32_t n = 0; n < 12000; ++n)
            colors.push_back(n % 4 == 0 ? blueColor(random) : randomColor(random));
        colors.push_back(made[40]);
        colors.push_back(made[255]);
        // Twice: answered, then remembered (also in runs of one colour).
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (const TRGBTableEntry& c : colors) {
                // Each colour is asked twice in a row, here and on the next line, so an immediate
                // repeat is tested as well as a return in the second pass.
                ASSERT_EQ(memo.nearest(c.red, c.green, c.blue), reference.getNearestColor(c, colorToSkip));
                ASSERT_EQ(memo.nearest(c.red, c.green, c.blue), reference.getNearestColor(c, colorToSkip));
            }
        }
        // Random colours may repeat, so the expected memo size is the number of distinct packed
        // values and not the 12002 colours asked.
        std::set<uint32_t> distinct;
        for (const TRGBTableEntry& c : colors)
            distinct.insert(TColorProcessing::RGBToColorRGB(c.red, c.green, c.blue));
        EXPECT_EQ(memo.size(), distinct.size());
        EXPECT_EQ(table.nearestColorCacheCount(), 0u);

        // A run of colour values, new ones among them, answered at once.
        std::vector<uint32_t> values;
        // Even positions reuse colours the memo has already met and odd ones draw new colours, so
        // known and unknown values alternate within one call.
        for (int32_t n = 0; n < 3000; ++n) {
            const TRGBTableEntry c = n % 2 == 0 ? colors[random() % colors.size()] : randomColor(random);
            values.push_back(TColorProcessing::RGBToColorRGB(c.red, c.green, c.blue));
        }
        std::vector<uint8_t> answers(values.size());
        // The output buffer must already have room for one answer per value; answer n belongs to
        // value n.
        memo.nearestOfColors(values.data(), values.size(), answers.data());
        for (size_t n = 0; n < values.size(); ++n)
            ASSERT_EQ(answers[n], reference.getNearestColor(values[n], colorToSkip)) << n;

        // Alpha covers its whole range with a threshold of 20, so nearly transparent, mixed and
        // opaque cases come up, over random background indexes.
        for (int32_t n = 0; n < 2000; ++n) {
            const TRGBTableEntry c = randomColor(random);
            const auto alpha = static_cast<uint8_t>(random());
            const auto background = static_cast<uint8_t>(random());
            ASSERT_EQ(memo.nearestAlphaResolved(background, c.red, c.green, c.blue, alpha, 20),
                      reference.getNearestColorAlphaResolve(background, c.red, c.green, c.blue, alpha, 20,
                                                            colorToSkip))
                << n;
        }
    }
}

// --- Derived colours --------------------------------------------------------------

TEST_F(ColorTableTest, TranslucentMixesAndCachesExceptAtFullStrength)
{
    TRGBTable8 entries = distinctTable();
    entries[1] = rgb(200, 0, 0);
    entries[2] = rgb(0, 0, 200);
    // Entry 0 now equals entry 2, which makes it visible whether an index is returned as given or
    // found by a search.
    entries[0] = rgb(0, 0, 200); // the second colour is found lower in the table
    // The even mix of (200, 0, 0) and (0, 0, 200), so 50 percent has an exact match here.
    entries[9] = rgb(100, 0, 100);
    table.setPalette(entries);

    // At 100 percent the first index comes back directly and nothing is cached. At 0 percent the
    // second colour is searched, so the answer is its lower copy 0 rather than 2, and that answer
    // is cached.
    EXPECT_EQ(table.getTranslucentColor(1, 2, 100, -1), 1);
    EXPECT_EQ(table.processingCacheCount(), 0u);
    EXPECT_EQ(table.getTranslucentColor(1, 2, 0, -1), 0);
    EXPECT_EQ(table.getTranslucentColor(1, 2, 50, -1), 9);
    EXPECT_EQ(table.processingCacheCount(), 2u);
    // Negative percents get keys of their own.
    table.getTranslucentColor(1, 2, -50, -1);
    EXPECT_EQ(table.processingCacheCount(), 3u);
}

TEST_F(ColorTableTest, HueShiftIsClampedAt360NotWrapped)
{
    TRGBTable8 entries{};
    // The remaining entries stay black. With saturation and lightness 0 they are far from the
    // strong colours searched for below.
    table.setPalette(entries);
    table.setColorHSL(1, 350, 100, 50);
    table.setColorHSL(2, 10, 100, 50);
    table.setColorHSL(3, 355, 100, 50);
    int32_t h, s, l;
    table.getColorHSL(1, h, s, l);
    // Colours pass through RGB when stored, so this makes sure that hue 350 comes back unchanged
    // before the shifts are judged by it.
    ASSERT_EQ(h, 350);
    // Searching at hue 10 would find entry 2; hue 360 is nearest to 355.
    EXPECT_EQ(table.getHueShiftedColor(1, 20, -1), 3);
    // Hue 0 and hue 360 are the same red, yet this answer is 2 and the one for 360 is 3. Hues are
    // thus compared as plain numbers, without going round the circle.
    EXPECT_EQ(table.getHueShiftedColor(2, -40, -1), 2); // clamped at 0: 10 is nearer than 350
    // 350 - 180 = 170, which is 160 from entry 2, 180 from entry 1 and 185 from entry 3.
    EXPECT_EQ(table.getHueShiftedColor(1, -180, -1), 2);
    EXPECT_EQ(table.getHueShiftedColor(1, 180, -1), 3);
}

TEST_F(ColorTableTest, BrighterAndSaturationShiftSearchInHsl)
{
    for (int32_t i = 0; i < 256; ++i)
        table.setColorRGB(static_cast<uint8_t>(i), i, i, i);
    int32_t h, s, l;
    table.getColorHSL(128, h, s, l);
    // Gray 128 is 50.2 percent of 255, read back as a whole 50, so adding 20 must lead to an entry
    // of lightness 70.
    ASSERT_EQ(l, 50);
    const uint8_t brighter = table.getBrighterColor(128, 20, -1);
    table.getColorHSL(brighter, h, s, l);
    EXPECT_EQ(l, 70);
    EXPECT_EQ(table.getBrighterColor(128, 200, -1), 254); // 254 already has lightness 100
    // Lightness stops at 0, where black matches. With index 0 skipped, the next line gets entry 1,
    // whose 0.4 percent also reads as 0.
    EXPECT_EQ(table.getBrighterColor(128, -200, -1), 0);
    EXPECT_EQ(table.getBrighterColor(128, -200, 0), 1);
    // Four questions so far gave four keys: the two with -200 differ only in the skip, so the skip
    // is part of the key.
    EXPECT_EQ(table.processingCacheCount(), 4u);
    // Each percent has a key of its own, also beyond 127.
    EXPECT_EQ(table.getBrighterColor(128, 130, -1), 254);
    EXPECT_EQ(table.getBrighterColor(128, -130, -1), 0);

    table.setColorHSL(7, 120, 40, 50);
    table.setColorHSL(8, 120, 80, 50);
    // The shift is added to the saturation: 40 + 40 = 80, which entry 8 has at the same hue and
    // lightness.
    EXPECT_EQ(table.getSaturationShiftedColor(7, 40, -1), 8);
}

TEST_F(ColorTableTest, GrayInvertedDifferenceAndBetween)
{
    // Apart from the three replaced entries, gray value v sits at index v, so an expected index
    // can be read as the resulting gray.
    TRGBTable8 entries{};
    for (int32_t i = 0; i < 256; ++i)
        entries[i] = rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    entries[1] = rgb(255, 0, 0);
    entries[2] = rgb(0, 255, 255);
    entries[3] = rgb(255, 255, 0);
    table.setPalette(entries);
    EXPECT_EQ(table.getGrayColor(1, -1), 54);        // brightness of red
    EXPECT_EQ(table.getInvertedColor(1, -1), 2);     // cyan
    EXPECT_EQ(table.getDifferenceColor(100, 30, -1), 70);
    // Differences are absolute per channel, so swapping the two colours gives the same 70.
    EXPECT_EQ(table.getDifferenceColor(30, 100, -1), 70);
    EXPECT_EQ(table.getBetweenColor(10, 20, 0.5, -1), 15);
    EXPECT_EQ(table.getBetweenColor(10, 21, 0.5, -1), 16); // 15.5 rounds to even
    // The skip applies even when the index is one of the two colours being mixed.
    EXPECT_NE(table.getBetweenColor(10, 20, 0.0, 10), 10);
}

// --- Entries ----------------------------------------------------------------------

TEST_F(ColorTableTest, WritesAreReducedToTheChannelBits)
{
    // With three bits, 200 keeps its top bits 110, 6 of 7 steps, and is scaled back to 218. Blue
    // with two bits keeps 11, 3 of 3, and becomes 255. Red 16 has nothing in its top three bits
    // and drops to 0.
    TChannelBitDepthSettings bits;
    bits.redBits = 3;
    bits.greenBits = 3;
    bits.blueBits = 2;
    table.setChannelBitDepthSettings(bits);
    table.setColorRGB(4, 200, 200, 200);
    EXPECT_EQ(table.getColorEntry(4), rgb(218, 218, 255));
    table.setColorRGB(5, 0x10C8C8u);
    EXPECT_EQ(table.getColorEntry(5), rgb(0, 218, 255));
    table.setGrayOnly(true); // gray tables keep full depth
    table.setColorRGB(4, 200, 200, 200);
    EXPECT_EQ(table.getColorEntry(4), rgb(200, 200, 200));
}

// Hue and saturation are lost and only the level remains: brightness 50 gives 127.5, stored as
// 128, and lightness 25 gives 63.75, stored as 64.
TEST_F(ColorTableTest, GrayOnlyTablesStoreGrays)
{
    table.setGrayOnly(true);
    table.setColorHSB(9, 120, 100, 50);
    EXPECT_EQ(table.getColorEntry(9), rgb(128, 128, 128));
    table.setColorHSL(10, 120, 100, 25);
    EXPECT_EQ(table.getColorEntry(10), rgb(64, 64, 64));
    TRGBTable8 entries{};
    entries[0] = rgb(10, 20, 30);
    table.setPalette(entries);
    // Installing a palette copies red into the other channels. The perceived brightness isn't used
    // here, unlike in gray().
    EXPECT_EQ(table.getColorEntry(0), rgb(10, 10, 10));
}

TEST_F(ColorTableTest, EntryAccessorsAndPadder)
{
    TRGBTable8 entries{};
    entries[6] = TRGBTableEntry{1, 2, 3, 99};
    table.setPalette(entries);
    EXPECT_EQ(table.rgbTable()[6].padder, 99); // raw installs keep the fourth byte
    // Writing a single entry clears the fourth byte, in contrast to installing a whole palette.
    table.setColorEntry(6, TRGBTableEntry{0xA1, 0xB2, 0xC3, 42});
    EXPECT_EQ(table.rgbTable()[6].padder, 0);
    EXPECT_EQ(table.getColorRGB(6), 0xA1B2C3u);
    EXPECT_EQ(table.getWebColor(6), 0xA1B2C3u);
    int32_t r, g, b;
    table.getColorRGB(6, r, g, b);
    // Packing the three channels into one number checks their values and their order in a single
    // comparison.
    EXPECT_EQ(r * 65536 + g * 256 + b, 0xA1B2C3);
    float l, a, lb;
    table.getColorLAB(6, l, a, lb);
    float el, ea, eb;
    TColorProcessing::RGB2CIELAB(0xA1, 0xB2, 0xC3, el, ea, eb);
    EXPECT_EQ(l, el);
    EXPECT_EQ(table.getBrightnessValues()[6], TColorProcessing::getPerceivedBrightness(0xA1, 0xB2, 0xC3));
}

TEST_F(ColorTableTest, InsertAndDeleteShiftEntries)
{
    table.setPalette(distinctTable());
    // Copies taken before the edit, since deleting moves entries over the old positions.
    const TRGBTableEntry old0 = table.getColorEntry(0);
    const TRGBTableEntry old255 = table.getColorEntry(255);
    EXPECT_EQ(table.deleteColor(0), old0);
    EXPECT_EQ(table.getColorEntry(0), distinctTable()[1]);
    // Deleting moves later entries down by one, and nothing new comes in at the end, so the last
    // colour then stands at both 254 and 255.
    EXPECT_EQ(table.getColorEntry(254), old255);
    EXPECT_EQ(table.getColorEntry(255), old255);

    table.setPalette(distinctTable());
    table.insertColor(10, rgb(1, 2, 3));
    EXPECT_EQ(table.getColorEntry(10), rgb(1, 2, 3));
    EXPECT_EQ(table.getColorEntry(11), distinctTable()[10]);
    // Inserting moves entries up from position 10 and pushes the former last entry out of the
    // table.
    EXPECT_EQ(table.getColorEntry(255), distinctTable()[254]);
    EXPECT_EQ(table.getColorEntry(9), distinctTable()[9]);
}

TEST_F(ColorTableTest, CopySwapAndSwapMap)
{
    table.setPalette(distinctTable());
    table.copy(3, 4);
    EXPECT_EQ(table.getColorEntry(4), distinctTable()[3]);
    table.swap(0, 1);
    EXPECT_EQ(table.getColorEntry(0), distinctTable()[1]);
    EXPECT_EQ(table.getColorEntry(1), distinctTable()[0]);

    table.setPalette(distinctTable());
    TIntArray8 map;
    // map[i] names the entry that position i takes its colour from, and -1 leaves the position
    // alone. Moving in place would break the rotation: position 0 would take old entry 2, and
    // positions 1 and 2 would then copy that same colour.
    map.fill(-1);
    map[0] = 2; // a rotation: every move reads the entries as they were
    map[1] = 0;
    map[2] = 1;
    map[5] = 5;
    map[6] = 300; // not an index: left alone
    table.applySwapMap(map);
    EXPECT_EQ(table.getColorEntry(0), distinctTable()[2]);
    EXPECT_EQ(table.getColorEntry(1), distinctTable()[0]);
    EXPECT_EQ(table.getColorEntry(2), distinctTable()[1]);
    EXPECT_EQ(table.getColorEntry(6), distinctTable()[6]);
}

TEST_F(ColorTableTest, IncludesNeedsAnExactMatchForEveryColour)
{
    table.setPalette(distinctTable());
    TRGBTable8 other{};
    // The second argument says how many leading colours to look for. With none, or a negative
    // count, nothing can be missing and the answer is true.
    EXPECT_TRUE(table.includes(other, 0));
    EXPECT_TRUE(table.includes(other, -5));
    other[0] = distinctTable()[77];
    other[1] = distinctTable()[3];
    other[1].padder = 5; // the fourth byte is ignored
    other[2] = rgb(1, 2, 3);
    EXPECT_TRUE(table.includes(other, 2));
    // The third colour (1, 2, 3) isn't in the table, where entry 1 is (1, 254, 7), so one missing
    // colour turns the answer around.
    EXPECT_FALSE(table.includes(other, 3));
}

// --- Whole-table edits ------------------------------------------------------------

TEST_F(ColorTableTest, FlipReversesARangeAndReturnsItsMap)
{
    table.setPalette(distinctTable());
    // A start of -1 selects the whole table, whatever the end says.
    const TIntArray8 whole = table.flip(-1, 0);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(whole[i], 255 - i);
        EXPECT_EQ(table.getColorEntry(static_cast<uint8_t>(i)), distinctTable()[255 - i]);
    }

    table.setPalette(distinctTable());
    // Both ends belong to the range: 4 and 6 trade places, 5 maps to itself, and positions outside
    // get -1.
    const TIntArray8 part = table.flip(4, 6);
    EXPECT_EQ(part[3], -1);
    EXPECT_EQ(part[4], 6);
    EXPECT_EQ(part[5], 5);
    EXPECT_EQ(part[6], 4);
    EXPECT_EQ(part[7], -1);
    EXPECT_EQ(table.getColorEntry(4), distinctTable()[6]);

    // The map, applied to the original palette, gives the flipped one.
    TColorTable other;
    other.setPalette(distinctTable());
    // The returned map follows the convention of applySwapMap, so a caller can repeat the same
    // reordering elsewhere.
    other.applySwapMap(part);
    EXPECT_TRUE(RgbTablesEqual(other.rgbTable(), table.rgbTable()));
}

TEST_F(ColorTableTest, FlipHorizontalReversesTheFirstRunOfEachRow)
{
    table.setPalette(distinctTable());
    // Rows are 16 wide. In row 0 the run 1 to 3 is reversed and the separate 6 stays; in row 1 the
    // run is 18 and 19, which trade places.
    const TIntArray8 map = table.flipHorizontal(selectionOf({1, 2, 3, 6, 18, 19}), 16);
    EXPECT_EQ(table.getColorEntry(1), distinctTable()[3]);
    EXPECT_EQ(table.getColorEntry(2), distinctTable()[2]);
    EXPECT_EQ(table.getColorEntry(3), distinctTable()[1]);
    EXPECT_EQ(table.getColorEntry(6), distinctTable()[6]); // second run of the row
    EXPECT_EQ(table.getColorEntry(18), distinctTable()[19]);
    EXPECT_EQ(map[1], 3);
    EXPECT_EQ(map[3], 1);
    EXPECT_EQ(map[6], -1);
    EXPECT_EQ(map[18], 19);
    EXPECT_EQ(map[0], -1);

    // A row width of 0 changes nothing and leaves the map at -1, even for selected positions.
    const TIntArray8 nothing = table.flipHorizontal(selectionOf({1, 2}), 0);
    EXPECT_EQ(nothing[1], -1);
}

TEST_F(ColorTableTest, GrayInvertAndFill)
{
    table.setPalette(distinctTable());
    // Covers entries 2 and 3, and entry 4 must stay as it was. Each changed entry gets its
    // perceived brightness in all channels.
    table.gray(2, 3);
    EXPECT_EQ(table.getColorEntry(2).red, TColorProcessing::getPerceivedBrightness(2, 253, 14));
    EXPECT_EQ(table.getColorEntry(2).blue, table.getColorEntry(2).red);
    EXPECT_EQ(table.getColorEntry(4), distinctTable()[4]);
    table.gray(selectionOf({9}));
    EXPECT_EQ(table.getColorEntry(9).green, table.getColorEntry(9).red);
    EXPECT_EQ(table.getColorEntry(8), distinctTable()[8]);

    table.setPalette(distinctTable());
    table.Invert();
    EXPECT_EQ(table.getColorEntry(10), rgb(245, 10, 185));
    // Inverting twice restores a colour, so entry 10 returns to its original while entry 11 stays
    // inverted.
    table.Invert(selectionOf({10}));
    EXPECT_EQ(table.getColorEntry(10), distinctTable()[10]);
    EXPECT_EQ(table.getColorEntry(11), rgb(244, 11, 178));

    table.fillRgb(selectionOf({0, 255}), 1, 2, 3);
    EXPECT_EQ(table.getColorEntry(0), rgb(1, 2, 3));
    EXPECT_EQ(table.getColorEntry(255), rgb(1, 2, 3));
}

TEST_F(ColorTableTest, GrayRamps)
{
    table.fillWithGrayRamp();
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(table.getColorEntry(static_cast<uint8_t>(i)), rgb(i, i, i));

    table.setGrayOnly(true);
    // The argument is a number of bits. One bit leaves two levels that change between 127 and 128;
    // three bits turn 200 into 218.
    table.createGrayRamp(1);
    EXPECT_EQ(table.getColorEntry(0), rgb(0, 0, 0));
    EXPECT_EQ(table.getColorEntry(127), rgb(0, 0, 0));
    EXPECT_EQ(table.getColorEntry(128), rgb(255, 255, 255));
    table.createGrayRamp(3);
    EXPECT_EQ(table.getColorEntry(200), rgb(218, 218, 218));
    EXPECT_EQ(table.getColorEntry(255), rgb(255, 255, 255));
}

TEST_F(ColorTableTest, RebitChannelsReducesEveryEntry)
{
    table.setPalette(distinctTable());
    // Puts an answer into the cache first, so the zero count below shows that the reduction
    // emptied it.
    table.getNearestColor(1, 2, 3, -1);
    table.rebitChannels(1, 8, 8);
    EXPECT_EQ(table.nearestColorCacheCount(), 0u);
    EXPECT_EQ(table.getColorEntry(127).red, 0);
    EXPECT_EQ(table.getColorEntry(128).red, 255);
    EXPECT_EQ(table.getColorEntry(128).green, 127);
}

// --- Ramps --------------------------------------------------------------------------

TEST_F(ColorTableTest, RangeRampRoundsRgbToEven)
{
    table.setColorRGB(0, 0, 0, 0);
    table.setColorRGB(4, 10, 10, 10);
    // Start, length and step: five positions from 0 to 4 with both ends kept, so each step adds 10
    // / 4 = 2.5 before rounding.
    table.ramp(0, 5, 1);
    EXPECT_EQ(table.getColorEntry(1), rgb(2, 2, 2)); // 2.5 rounds to even
    EXPECT_EQ(table.getColorEntry(2), rgb(5, 5, 5));
    EXPECT_EQ(table.getColorEntry(3), rgb(8, 8, 8)); // 7.5 rounds to even
    EXPECT_EQ(table.getColorEntry(4), rgb(10, 10, 10));
}

TEST_F(ColorTableTest, RangeRampStepsThroughAColumn)
{
    table.fillWithGrayRamp();
    table.setColorRGB(0, 0, 0, 0);
    table.setColorRGB(48, 96, 96, 96);
    table.setColorRGB(1, 7, 7, 7);
    // Positions 0, 16, 32 and 48 lie on the ramp, three steps of 96 / 3 = 32. Entries 1 and 17 lie
    // between the steps and must keep their colours.
    table.ramp(0, 49, 16);
    EXPECT_EQ(table.getColorEntry(16), rgb(32, 32, 32));
    EXPECT_EQ(table.getColorEntry(32), rgb(64, 64, 64));
    EXPECT_EQ(table.getColorEntry(1), rgb(7, 7, 7));
    EXPECT_EQ(table.getColorEntry(17), rgb(17, 17, 17));

    // Too short, cut at the end of the table, or a step that would never end.
    table.fillWithGrayRamp();
    // Two positions are just the ends, with nothing between them to fill.
    table.ramp(10, 2, 1);
    table.ramp(250, 100, 0);
    EXPECT_EQ(table.getColorEntry(251), rgb(251, 251, 251));
    // A black end makes the shortened ramp visible, as entry 254 would otherwise already hold a
    // value between its neighbours.
    table.setColorRGB(255, 0, 0, 0);
    table.ramp(253, 100, 1); // Length becomes 3: entry 254 between 253 and 255
    EXPECT_EQ(table.getColorEntry(254), rgb(127, 127, 127)); // 253 - 126 (-126.5 rounds to even)
}

TEST_F(ColorTableTest, HsvAndHslRampsTruncate)
{
    table.setColorRGB(0, 0, 0, 0);
    table.setColorRGB(4, 26, 26, 26); // brightness 10, lightness 10
    table.RampHSV(0, 5, 1);
    // Brightness 2.5 truncates to 2: 0.02 * 255 = 5.1.
    EXPECT_EQ(table.getColorEntry(1), rgb(5, 5, 5));
    // The ramp before left its two ends alone, so this one starts from the same colours and also
    // cuts 2.5 down to 2.
    table.RampHSL(0, 5, 1);
    EXPECT_EQ(table.getColorEntry(1), rgb(5, 5, 5));

    table.setColorHSB(10, 0, 100, 100);
    table.setColorHSB(14, 120, 100, 100);
    // Hue goes from 0 to 120 in four steps, so the first entry after the start has hue 30.
    table.RampHSV(10, 5, 1);
    int32_t r, g, b, er, eg, eb;
    table.getColorRGB(11, r, g, b);
    TColorProcessing::HSB2RGB(30, 100, 100, er, eg, eb);
    EXPECT_EQ(r * 65536 + g * 256 + b, er * 65536 + eg * 256 + eb);
}

TEST_F(ColorTableTest, SelectionRampRoundsHalfAway)
{
    table.fillWithGrayRamp();
    table.setColorRGB(3, 0, 0, 0);
    table.setColorRGB(200, 255, 255, 255);
    // Steps follow the order within the selection, not the distance between indexes: the four
    // selected entries are 255 / 3 = 85 apart, although 40 and 200 lie far from each other.
    table.ramp(selectionOf({3, 9, 40, 200}));
    EXPECT_EQ(table.getColorEntry(9), rgb(85, 85, 85));
    EXPECT_EQ(table.getColorEntry(40), rgb(170, 170, 170));
    EXPECT_EQ(table.getColorEntry(3), rgb(0, 0, 0));
    EXPECT_EQ(table.getColorEntry(200), rgb(255, 255, 255));
    EXPECT_EQ(table.getColorEntry(10), rgb(10, 10, 10));

    table.setColorRGB(0, 0, 0, 0);
    table.setColorRGB(2, 5, 5, 5);
    table.ramp(selectionOf({0, 1, 2}));
    EXPECT_EQ(table.getColorEntry(1), rgb(3, 3, 3)); // 2.5 rounds away from zero

    table.setColorHSL(20, 0, 100, 50);
    table.setColorHSL(22, 240, 100, 50);
    table.RampHSL(selectionOf({20, 21, 22}));
    // Halfway between hue 0 and 240 is 120, pure green. The ramp runs through the numbers in
    // between rather than taking the shorter way round the hue circle.
    EXPECT_EQ(table.getColorRGB(21), 0x00FF00u);
    table.RampHSV(TBoolArray8{}); // nothing selected: nothing happens
}

// --- Sorting and the clipboard ----------------------------------------------------

TEST_F(ColorTableTest, SortAppliesTheRegisteredSorter)
{
    table.setPalette(distinctTable());
    table.sort(); // no sorter yet: unchanged
    EXPECT_TRUE(RgbTablesEqual(table.rgbTable(), distinctTable()));
    // The sorter only returns a map in the form applySwapMap takes, and sort() does the moving.
    // This one exchanges the first two entries and leaves the rest at -1.
    TColorTable::setPaletteSorter([](const TColorTable&) {
        TIntArray8 map;
        map.fill(-1);
        map[0] = 1;
        map[1] = 0;
        return map;
    });
    table.sort();
    EXPECT_EQ(table.getColorEntry(0), distinctTable()[1]);
    EXPECT_EQ(table.getColorEntry(1), distinctTable()[0]);
}

// The number before each colour is its place in the given list, not a palette index. Colours are
// written as six upper-case hex digits with leading zeros, and an empty list yields the prefix
// alone.
TEST_F(ColorTableTest, ClipboardTextListsPositionsAndColours)
{
    EXPECT_EQ(TClipboardUtils::paletteSelectionText({0xFF0000u, 0x00FF00u}),
              QStringLiteral("PALETTE-SELECTION:0=#FF0000;1=#00FF00;"));
    EXPECT_EQ(TClipboardUtils::paletteSelectionText({}), QStringLiteral("PALETTE-SELECTION:"));
    TClipboardUtils::storeRGBColors({0x0a0b0cu}); // no UI services: nothing happens
    // While this object exists the clipboard code has UI services to write to, so the same call
    // that had no effect before now leaves its text in `clipboardText`.
    TFakeUiServices ui;
    TClipboardUtils::storeRGBColors({0x0a0b0cu});
    EXPECT_EQ(ui.clipboardText, QStringLiteral("PALETTE-SELECTION:0=#0A0B0C;"));
}

} // namespace
