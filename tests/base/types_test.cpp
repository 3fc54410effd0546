/*
 * Pins the basic records, constants and helpers that base/types.h provides, with TFloatPoint as
 * input for the brush handle. The sections go from memory layouts and enumeration values through
 * the alpha tables and colour conversion to number helpers, array helpers and brush placement.
 * Many expectations guard numbers that other code can depend on, such as byte order, ordinals and
 * table indexes, so a failure there means a changed contract and not just a changed result. Apart
 * from one constant read during static initialisation, each test builds its own data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "base/float_point.h"
#include "base/types.h"

// ---------------------------------------------------------------------------------------
// Records and layouts
// ---------------------------------------------------------------------------------------

TEST(Types, PixelOverlaysBytesAndData)
{
    // The highest byte is alpha, followed by red, green and blue.
    TPixel p = TPixel::fromDword(0x80112233u);
    EXPECT_EQ(p.alpha, 0x80);
    EXPECT_EQ(p.red, 0x11);
    EXPECT_EQ(p.green, 0x22);
    EXPECT_EQ(p.blue, 0x33);
    // The channels share memory with data, so writing one changes the matching byte of the 32-bit
    // value.
    p.red = 0xFF;
    EXPECT_EQ(p.data, 0x80FF2233u);
    EXPECT_EQ(sizeof(TPixel), 4u);
    EXPECT_TRUE(TPixel::fromDword(5) == TPixel::fromDword(5));
    EXPECT_FALSE(TPixel::fromDword(5) == TPixel::fromDword(6));
}

TEST(Types, RgbTableEntryOrderAndComparisonIgnoresPadder)
{
    // The fields are looked at as raw bytes, because their order in memory is what matters here.
    TRGBTableEntry a{1, 2, 3, 4};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&a);
    EXPECT_EQ(bytes[0], 1); // red first, unlike TPixel
    EXPECT_EQ(bytes[2], 3);
    // Differs only in the padder, which takes no part in the comparison.
    TRGBTableEntry b{1, 2, 3, 99};
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(ColorsEqualRgb(a, b));
    b.blue = 4;
    EXPECT_FALSE(a == b);
    // 256 entries of 4 bytes each, so the entry must not gain padding.
    EXPECT_EQ(sizeof(TRGBTable8), 1024u);
}

TEST(Types, FixedArraySizes)
{
    // These first sizes are in bytes, the ones below are numbers of elements.
    EXPECT_EQ(sizeof(TByteArray16), 65536u);
    EXPECT_EQ(sizeof(TDelays), 20000u);
    EXPECT_EQ(std::tuple_size_v<TConvolutionMatrix>, 11u);
    EXPECT_EQ(std::tuple_size_v<TBoolArray8>, 256u);
    EXPECT_EQ(std::tuple_size_v<TIntArray8>, 256u);
    EXPECT_EQ(std::tuple_size_v<TByteArray8>, 256u);
}

TEST(Types, ChannelBitDepthSettings)
{
    TChannelBitDepthSettings s;
    EXPECT_TRUE(s.isDefault());
    // One channel that differs from 8 bits is enough to leave the default state.
    s.greenBits = 5;
    EXPECT_FALSE(s.isDefault());
    TChannelBitDepthSettings other;
    EXPECT_FALSE(s.equals(other));
    other.greenBits = 5;
    EXPECT_TRUE(s.equals(other));
    s.reset();
    EXPECT_TRUE(s.isDefault());
    EXPECT_EQ(s.redBits, 8);
    EXPECT_EQ(s.alphaBits, 8);
}

TEST(Types, EnumerationOrdinals)
{
    // Inserting or reordering an enumerator shifts the values behind it and fails here. Append new
    // ones at the end if existing numbers must hold.
    EXPECT_EQ(lbmPaletteIndex, 2);
    EXPECT_EQ(pemAlphaOnly, 2);
    EXPECT_EQ(PMNone, 0);
    EXPECT_EQ(PMErase, 5);
    EXPECT_EQ(PMGray, 24);
    EXPECT_EQ(PMReplace, 30);
    EXPECT_EQ(PMHue, 34);
    // The count is tied to the last enumerator, so a mode added after PMHue needs a new count as
    // well; the tool identifiers follow the same rule.
    EXPECT_EQ(PMHue + 1, TPaintModeCount);
    EXPECT_EQ(flsPredefined, 5);
    EXPECT_EQ(cpsSingleOptimized, 2);
    EXPECT_EQ(stDots, 1);
    EXPECT_EQ(dtRandom, 2);
    EXPECT_EQ(bhtCustom, 3);
    EXPECT_EQ(bhtBottomLeft, 5);
    EXPECT_EQ(rm270, 2);
    EXPECT_EQ(fmVertical, 1);
    EXPECT_EQ(embExtra2, 5);
    EXPECT_EQ(csmRectangle, 2);
    EXPECT_EQ(ctmMove, 4);
    EXPECT_EQ(cdaDoubleClick, 3);
    EXPECT_EQ(vumOverlaysOnly, 1);
    EXPECT_EQ(tlline, 10);
    EXPECT_EQ(tlfloodfill, 14);
    EXPECT_EQ(tlFourPointBrushTransformation, 36);
    EXPECT_EQ(tlMoveSelection, 42);
    EXPECT_EQ(tlMoveSelection + 1, TToolIdentifierCount);
    EXPECT_EQ(ttWinApi, 1);
}

// ---------------------------------------------------------------------------------------
// Start-up constants
// ---------------------------------------------------------------------------------------

TEST(Types, UndefinedPoint)
{
    EXPECT_EQ(UndefinedPoint.x, 2147483647);
    EXPECT_EQ(UndefinedPoint.y, 2147483647);
}

TEST(Types, AlphaUnionTableEdgeCases)
{
    // The index is the first alpha * 256 plus the second.
    EXPECT_EQ(AlphaUnionTable[0], 0);
    EXPECT_EQ(AlphaUnionTable[255 * 256 + 255], 255);
    // a + b - a * b / 255 gives 128 + 128 - 64.25 = 191.75, rounded to 192.
    EXPECT_EQ(AlphaUnionTable[128 * 256 + 128], 192);
    EXPECT_EQ(AlphaUnionTable[255 * 256 + 0], 255);
    EXPECT_EQ(AlphaUnionTable[0 * 256 + 100], 100);
}

TEST(Types, AlphaProductTableEdgeCases)
{
    EXPECT_EQ(AlphaProductTable[255 * 256 + 255], 255);
    // 128 * 128 / 255 is 64.25, rounded to 64.
    EXPECT_EQ(AlphaProductTable[128 * 256 + 128], 64);
    EXPECT_EQ(AlphaProductTable[0], 0);
    EXPECT_EQ(AlphaProductTable[255 * 256 + 77], 77);
}

TEST(Types, AlphaTablesMatchFormulaAndAreSymmetric)
{
    // Rounds halves up and caps at 255. The 65025 in the formulas below is 255 * 255.
    auto r = [](double v) { return std::min<int64_t>(255, static_cast<int64_t>(std::floor(v + 0.5))); };
    // Runs through all 65536 pairs. ASSERT stops at the first wrong entry instead of reporting
    // thousands.
    for (int high = 0; high < 256; ++high) {
        for (int low = 0; low < 256; ++low) {
            const int index = high * 256 + low;
            ASSERT_EQ(AlphaUnionTable[index],
                      r(255.0 * (low / 255.0 + high / 255.0 - low * high / 65025.0)))
                << high << " " << low;
            ASSERT_EQ(AlphaProductTable[index], r(255.0 * (low * high / 65025.0)));
            ASSERT_EQ(AlphaUnionTable[index], AlphaUnionTable[low * 256 + high]);
            ASSERT_EQ(AlphaProductTable[index], AlphaProductTable[low * 256 + high]);
            // The inverse table is zero in these places and elsewhere follows from the union
            // table: for high 0 and low 200 it is 255 - union(0, 55) = 200.
            if (low == 0 || high == 255) {
                ASSERT_EQ(InverseAlphaUnionTable[index], 0) << high << " " << low;
            } else {
                ASSERT_EQ(InverseAlphaUnionTable[index],
                          255 - AlphaUnionTable[high * 256 + (255 - low)]);
                // low * (255 - high) / 255 with the table's rounding
                ASSERT_LE(std::abs(InverseAlphaUnionTable[index] - low * (255 - high) / 255.0), 1.0);
            }
        }
    }
}

TEST(Types, InverseAlphaUnionRowAndColumnAreZero)
{
    // Covers the row for 255 and the column for 0, the two places where the entries are zero by
    // rule.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(InverseAlphaUnionTable[255 * 256 + i], 0);
        EXPECT_EQ(InverseAlphaUnionTable[i * 256 + 0], 0);
    }
    EXPECT_EQ(InverseAlphaUnionTable[0 * 256 + 200], 200); // a(1 - 0) = a
}

// Read from another translation unit's static initialiser: the tables are constant
// initialised, so they already hold their values here.
namespace {
const int StaticReadOfUnionTable = AlphaUnionTable[128 * 256 + 128];
}

TEST(Types, AlphaTablesUsableDuringStaticInitialisation)
{
    EXPECT_EQ(StaticReadOfUnionTable, 192);
}

// ---------------------------------------------------------------------------------------
// Colours and palettes
// ---------------------------------------------------------------------------------------

TEST(Types, SplitRgbAndRgbToColor)
{
    uint8_t r = 0, g = 0, b = 0;
    // A TColor keeps red in its lowest byte and blue in the third; the 0xAA on top is ignored.
    SplitRgb(TColor(0xAA332211u), r, g, b);
    EXPECT_EQ(r, 0x11);
    EXPECT_EQ(g, 0x22);
    EXPECT_EQ(b, 0x33);
    EXPECT_EQ(static_cast<uint32_t>(RgbToColor(0x11, 0x22, 0x33)), 0x332211u);
    // Channels are cut to their low byte and not clamped: 300 - 256 = 44.
    EXPECT_EQ(static_cast<uint32_t>(RgbToColor(300, 0, 0)), 44u);
    // -1 becomes FF for red, 256 becomes 00 for green and 257 becomes 01 for blue.
    EXPECT_EQ(static_cast<uint32_t>(RgbToColor(-1, 256, 257)), 0x0100FFu);
}

TEST(Types, ByteSwapsClearHighByte)
{
    // Red and blue change places and the highest byte is cleared, so 0xFF332211 gives 0x112233.
    EXPECT_EQ(ColorToRgbValue(TColor(0xFF332211u)), 0x112233u);
    EXPECT_EQ(static_cast<uint32_t>(RgbValueToColor(0xFF112233u)), 0x332211u);
    EXPECT_EQ(SwapRedBlue(0x7F112233u), 0x332211u);
    EXPECT_EQ(static_cast<uint32_t>(SwapRedBlue(TColor(0x7F112233u))), 0x332211u);
}

TEST(Types, HighByteHelpers)
{
    EXPECT_EQ(StripColorHighByte(0xFF123456u), 0x123456u);
    EXPECT_EQ(static_cast<uint32_t>(StripColorHighByte(TColor(0x80123456u))), 0x123456u);
    // The highest byte is replaced by 01, not combined with it, so the FF leaves no trace.
    EXPECT_EQ(ToPaletteIndexColor(0xFF000005u), 0x01000005u);
    EXPECT_EQ(static_cast<uint32_t>(ToPaletteIndexColor(TColor(0x7))), 0x01000007u);
    EXPECT_TRUE(ColorsEqualRgb(0xFF123456u, 0x00123456u));
    EXPECT_FALSE(ColorsEqualRgb(0x00123457u, 0x00123456u));
    EXPECT_TRUE(ColorsEqualRgb(TColor(0x01ABCDEFu), TColor(0xABCDEFu)));
}

TEST(Types, RgbTableHelpers)
{
    TRGBTable8 a;
    TRGBTable8 b;
    for (int i = 0; i < 256; ++i) {
        // The tables get different padders, so the first comparison passes only if these are
        // ignored.
        a[i] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 7};
        b[i] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 9};
    }
    EXPECT_TRUE(RgbTablesEqual(a, b)); // padder ignored
    // Flips a single bit in one entry, which must be enough to make the tables differ.
    b[200].green ^= 1;
    EXPECT_FALSE(RgbTablesEqual(a, b));

    // 256 entries of three bytes; the padder is dropped, so entry i starts at i * 3.
    uint8_t triples[768];
    RgbTableToTriples(a, triples);
    EXPECT_EQ(triples[0], 0);
    EXPECT_EQ(triples[1], 255);
    EXPECT_EQ(triples[10 * 3], 10);
    EXPECT_EQ(triples[10 * 3 + 1], 245);
    EXPECT_EQ(triples[10 * 3 + 2], 5);
    // The last blue value, 255 / 2 in integers.
    EXPECT_EQ(triples[767], 127);

    ClearRgbTable(a);
    for (const TRGBTableEntry& e : a) {
        EXPECT_EQ(e.red, 0);
        // Clearing resets the padder too, while GrayLevelsToRgbTable below leaves it alone.
        EXPECT_EQ(e.padder, 0);
    }

    TByteArray8 levels;
    for (int i = 0; i < 256; ++i)
        levels[i] = uint8_t(255 - i);
    TRGBTable8 gray;
    for (auto& e : gray)
        e = TRGBTableEntry{1, 2, 3, 42};
    GrayLevelsToRgbTable(levels, gray);
    // Level 3 is 255 - 3 = 252 and goes to all three channels.
    EXPECT_EQ(gray[3].red, 252);
    EXPECT_EQ(gray[3].green, 252);
    EXPECT_EQ(gray[3].blue, 252);
    EXPECT_EQ(gray[3].padder, 42); // untouched
}

// ---------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------

TEST(Types, ClampAndPercent)
{
    EXPECT_EQ(ClampToByte(-5), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    EXPECT_EQ(ClampToByte(17), 17);
    EXPECT_EQ(ByteToPercent(0), 0);
    EXPECT_EQ(ByteToPercent(128), 50);
    // 254 * 100 / 255 is 99.6 and is cut to 99, so 100 is reserved for 255.
    EXPECT_EQ(ByteToPercent(254), 99);
    EXPECT_EQ(ByteToPercent(255), 100);
}

TEST(Types, HexToInt)
{
    // An invalid digit counts as zero but still takes a place: 1 * 16 + 0 = 16. Parsing does not
    // stop there, which would give 1.
    EXPECT_EQ(HexToInt(QStringLiteral("1g")), 16u);
    EXPECT_EQ(HexToInt(QStringLiteral("FF")), 255u);
    EXPECT_EQ(HexToInt(QStringLiteral("ff")), 255u);
    EXPECT_EQ(HexToInt(QString()), 0u);
    EXPECT_EQ(HexToInt(QStringLiteral("DEADbeef")), 0xDEADBEEFu);
    EXPECT_EQ(HexToInt(QStringLiteral("123456789")), 0x23456789u); // modulo 2^32
}

TEST(Types, GetRoundedDistance)
{
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{3, 4}), 5);
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{1, 1}), 1);   // 1.414
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{2, 1}), 2);   // 2.236
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{1, 2}), 2);
    EXPECT_EQ(GetRoundedDistance(TPoint{5, 5}, TPoint{5, 5}), 0);
    // The sum of the squares, 2147352578, only just fits in a signed 32-bit integer.
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{32767, 32767}), 46340); // 46339.54
    // Beyond the 32-bit range of the squares: no overflow, the true distance.
    EXPECT_EQ(GetRoundedDistance(TPoint{-2000000000, 0}, TPoint{2000000000, 0}),
              std::numeric_limits<int32_t>::max());
    // 100000 squared is 10^10, so the squares need more than 32 bits even when the distance fits.
    // The four billion in the check above do not fit and are capped at the largest int32_t.
    EXPECT_EQ(GetRoundedDistance(TPoint{0, 0}, TPoint{100000, 0}), 100000);
}

TEST(Types, SwapAndSortHelpers)
{
    int32_t a = 5, b = 3;
    SwapIntegers(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    // With true as third argument the values are swapped only if the first is greater than the
    // second.
    SwapIntegers(a, b, true); // 3 > 5 is false: no swap
    EXPECT_EQ(a, 3);
    // The arguments are reversed, so 5 > 3 holds and the swap takes place.
    SwapIntegers(b, a, true);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
    float x = 1.5f, y = 2.5f;
    SwapSingles(x, y);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(y, 1.5f);
    int32_t p = 9, q = 2;
    SortIntegerPair(p, q);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(q, 9);
    // An ordered pair stays as it is, so sorting twice does no harm.
    SortIntegerPair(p, q);
    EXPECT_EQ(p, 2);
}

TEST(Types, ConcatIfNotEmpty)
{
    EXPECT_EQ(ConcatIfNotEmpty(QStringLiteral("a"), QStringLiteral(", ")), QStringLiteral("a, "));
    EXPECT_EQ(ConcatIfNotEmpty(QString(), QStringLiteral(", ")), QString());
}

TEST(Types, GreatestCommonDivisorAndLeastCommonMultiple)
{
    EXPECT_EQ(GreatestCommonDivisor(12, 18), 6);
    EXPECT_EQ(GreatestCommonDivisor(18, 12), 6);
    EXPECT_EQ(GreatestCommonDivisor(7, 0), 7);
    EXPECT_EQ(GreatestCommonDivisor(0, 7), 7);
    EXPECT_EQ(GreatestCommonDivisor(-12, 18), 6);
    // The result can be negative, in line with C++ remainders, where -18 % 12 is -6. Callers that
    // need a positive divisor must see to the sign.
    EXPECT_EQ(GreatestCommonDivisor(12, -18), -6);
    // The smallest int32_t % -1 is undefined in C++, because the quotient 2^31 does not fit, so
    // this pair needs special care.
    EXPECT_EQ(GreatestCommonDivisor(std::numeric_limits<int32_t>::min(), -1), -1); // no overflow
    EXPECT_EQ(GreatestCommonDivisorByTrial(12, 18), 6);
    EXPECT_EQ(GreatestCommonDivisorByTrial(7, 13), 1);
    // The trial version answers 1 when an argument is zero or negative, while
    // GreatestCommonDivisor(0, 13) would be 13.
    EXPECT_EQ(GreatestCommonDivisorByTrial(0, 13), 1);
    EXPECT_EQ(GreatestCommonDivisorByTrial(-4, 8), 1);
    EXPECT_EQ(LeastCommonMultiple(4, 6), 12);
    EXPECT_EQ(LeastCommonMultiple(6, 4), 12);
    // With a zero the other number is returned, not 0.
    EXPECT_EQ(LeastCommonMultiple(5, 0), 5);
    EXPECT_EQ(LeastCommonMultiple(0, 5), 5);
    EXPECT_EQ(LeastCommonMultiple(7, 7), 7);
    EXPECT_EQ(LeastCommonMultiple(3, 9), 9);
}

TEST(Types, RoundToHalf)
{
    EXPECT_DOUBLE_EQ(RoundToHalf(1.2), 1.0);
    // A quarter is a tie and goes up to the next half, just as 1.75 goes to 2.0.
    EXPECT_DOUBLE_EQ(RoundToHalf(1.25), 1.5);
    EXPECT_DOUBLE_EQ(RoundToHalf(1.74), 1.5);
    EXPECT_DOUBLE_EQ(RoundToHalf(1.75), 2.0);
    EXPECT_DOUBLE_EQ(RoundToHalf(-1.6), -1.0); // negative: integer part
    EXPECT_DOUBLE_EQ(RoundToHalf(3.0), 3.0);
}

TEST(Types, TruncateWithTolerance)
{
    // 10^-14 below the next integer counts as that integer, but 10^-5, as in the next check, does
    // not.
    EXPECT_EQ(TruncateWithTolerance(2.99999999999999), 3);
    EXPECT_EQ(TruncateWithTolerance(2.99999), 2);
    // Negative values get no tolerance and are simply cut towards zero.
    EXPECT_EQ(TruncateWithTolerance(-2.99999999999999), -2);
    EXPECT_EQ(TruncateWithTolerance(0.99999999999999), 1);
    EXPECT_EQ(TruncateWithTolerance(-0.5), 0);
    EXPECT_EQ(TruncateWithTolerance(7.0), 7);
    // No undefined conversion for values outside the 64-bit range or NaN.
    EXPECT_EQ(TruncateWithTolerance(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncateWithTolerance(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(TruncateWithTolerance(std::nan("")), 0);
}

TEST(Types, CreateIntegerRange)
{
    // The second argument is a count, not an end; zero or less gives an empty array.
    EXPECT_EQ(CreateIntegerRange(5, 3), (TIntegerArray{5, 6, 7}));
    EXPECT_TRUE(CreateIntegerRange(5, 0).empty());
    EXPECT_TRUE(CreateIntegerRange(5, -2).empty());
    EXPECT_EQ(CreateIntegerRange(-1, 2), (TIntegerArray{-1, 0}));
}

// ---------------------------------------------------------------------------------------
// Runs and arrays
// ---------------------------------------------------------------------------------------

TEST(Types, GetConsecutiveSegments)
{
    // Each segment is a start and a length. A run ends at any step other than +1, so both the jump
    // from 6 to 9 and the fall from 11 to 3 start a new one.
    EXPECT_EQ(GetConsecutiveSegments(TIntegerArray{5, 6, 9, 10, 11, 3}),
              (TSegmentArray{{5, 2}, {9, 3}, {3, 1}}));
    EXPECT_EQ(GetConsecutiveSegments(TIntegerArray{4}), (TSegmentArray{{4, 1}}));
    EXPECT_TRUE(GetConsecutiveSegments(TIntegerArray{}).empty());
    EXPECT_EQ(GetConsecutiveSegments(TIntegerArray{0, 1, 2}), (TSegmentArray{{0, 3}}));
    // A repeated value is not consecutive and opens its own segment.
    EXPECT_EQ(GetConsecutiveSegments(TIntegerArray{2, 2}), (TSegmentArray{{2, 1}, {2, 1}}));
    EXPECT_EQ(GetConsecutiveSegments(TIntegerArray{2147483647, 0}),
              (TSegmentArray{{2147483647, 1}, {0, 1}}));
}

TEST(Types, MoveArrayItemWords)
{
    TWordArray a{10, 20, 30, 40};
    // The second index is where the item ends up after the move: 10 lands at index 2, and 20 and
    // 30 close up to the left.
    MoveArrayItem(a, 0, 2);
    EXPECT_EQ(a, (TWordArray{20, 30, 10, 40}));
    TWordArray b{10, 20, 30, 40};
    MoveArrayItem(b, 3, 1);
    EXPECT_EQ(b, (TWordArray{10, 40, 20, 30}));
    TWordArray c{10, 20, 30, 40};
    MoveArrayItem(c, 0, 4); // to == length: nothing
    EXPECT_EQ(c, (TWordArray{10, 20, 30, 40}));
    // A negative index and equal indexes leave the array alone, with no exception.
    MoveArrayItem(c, -1, 2);
    MoveArrayItem(c, 2, 2);
    EXPECT_EQ(c, (TWordArray{10, 20, 30, 40}));
    TWordArray empty;
    MoveArrayItem(empty, 0, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(Types, MoveArrayItemBools)
{
    // A single true makes the moved item visible among equal neighbours.
    TBoolArray a{true, false, false, false};
    MoveArrayItem(a, 0, 2);
    EXPECT_EQ(a, (TBoolArray{false, false, true, false}));
    MoveArrayItem(a, 2, 0);
    EXPECT_EQ(a, (TBoolArray{true, false, false, false}));
    MoveArrayItem(a, 0, 3);
    EXPECT_EQ(a, (TBoolArray{false, false, false, true}));
    MoveArrayItem(a, 3, 7);
    EXPECT_EQ(a, (TBoolArray{false, false, false, true}));
}

// ---------------------------------------------------------------------------------------
// Brush handle
// ---------------------------------------------------------------------------------------

TEST(Types, BrushHandleObjectOffset)
{
    TBrushHandle h;
    EXPECT_EQ(h.handleType, bhtTopLeft);
    // The default handle sits on the top left, so the size has no influence.
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{0, 0}));
    h.handleType = bhtCenter;
    // Halves in integers: 5 / 2 = 2 and 4 / 2 = 2.
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{2, 2}));
    h.handleType = bhtBottomRight;
    // The offset points to the last pixel, size - 1 on each axis.
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{4, 3}));
    h.handleType = bhtCustom;
    h.customCenterOffset = TPoint{7, -3};
    // The custom offset is used as given, even outside the 5 x 4 object.
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{7, -3}));
    h.handleType = bhtTopRight;
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{4, 0}));
    h.handleType = bhtBottomLeft;
    EXPECT_EQ(h.getObjectOffset(5, 4), (TPoint{0, 3}));
}

TEST(Types, BrushHandleObjectOrigin)
{
    TBrushHandle h;
    h.handleType = bhtCenter;
    // Here half the size is not cut to an integer: 10.5 - 3 / 2 is exactly 9, so both values of
    // the last argument agree.
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 3, false), (TPoint{9, 9}));
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 3, true), (TPoint{9, 9}));
    // 4 x 4 centre: o = (8.5, 8.5); rounding gives 9, truncation 8.
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 4, 4, true), (TPoint{9, 9}));
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 4, 4, false), (TPoint{8, 8}));

    h.handleType = bhtTopLeft;
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 3.5), 3, 3, false), (TPoint{10, 3}));
    h.handleType = bhtBottomRight;
    // Size - 1 is taken off first, 10.5 - 2 = 8.5 and 10.5 - 3 = 7.5, then the fraction is cut.
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 4, false), (TPoint{8, 7}));
    h.handleType = bhtTopRight;
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 4, false), (TPoint{8, 10}));
    h.handleType = bhtBottomLeft;
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 4, false), (TPoint{10, 7}));
    h.handleType = bhtCustom;
    h.customCenterOffset = TPoint{1, 2};
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(10.5, 10.5), 3, 4, false), (TPoint{9, 8}));
    // Negative origins: truncation first, then the floor conversion.
    h.handleType = bhtTopLeft;
    // Cut towards zero, -2.2 gives -2; with true as last argument, as below, the same point gives
    // -3.
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(-2.2, 0.5), 3, 3, false), (TPoint{-2, 0}));
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::from(-2.2, 0.5), 3, 3, true), (TPoint{-3, 0}));

    // An undefined position stays undefined instead of turning into a real coordinate.
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::asEmpty(), 3, 3, false), UndefinedPoint);
    EXPECT_EQ(h.getObjectOrigin(TFloatPoint::asEmpty(), 3, 3, true), UndefinedPoint);
}

TEST(Types, WrapArithmetic)
{
    // The sum continues at the other end of the range, where plain signed addition would be
    // undefined behaviour.
    EXPECT_EQ(WrapAdd32(2147483647, 1), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(WrapSub32(std::numeric_limits<int32_t>::min(), 1), 2147483647);
    EXPECT_EQ(WrapMul32(65536, 65536), 0);
    // 2^31 does not fit, so the smallest value is its own negation.
    EXPECT_EQ(WrapNeg32(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(WrapAbs32(-5), 5);
}
