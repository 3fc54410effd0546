/*
 * Builds the alpha lookup tables at compile time and implements the small operations on the shared
 * value types: brush handles, colours, palettes, numbers, runs and arrays. The inverse table is
 * derived from the union table, so a change to the union formula reaches both. Conversions between
 * the two colour layouts meet in one byte swap, and the two brush handle methods are counterparts
 * that must agree on which pixel the handle occupies. The functions keep no state between calls;
 * results depend on the arguments alone, apart from the cursor refresh, which is passed to the
 * platform layer.
 */
#include "core/types.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/float_point.h"
#include "core/rounding.h"
#include "platform/mouse_cursor.h"

// ---------------------------------------------------------------------------------------
// Alpha tables, computed at compile time (constant initialisation: valid before any
// dynamic initialisation of any module).
// ---------------------------------------------------------------------------------------

namespace {

// Rounding half away from zero for a non-negative value, capped at 255 (constexpr).
constexpr uint8_t RoundNonNegativeCapped(double value)
{
    // The cast drops the fraction, so 191.749 splits into 191 and 0.749 and becomes 192. A
    // negative argument would not be rounded properly, only raised to 0.
    const int64_t whole = static_cast<int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    int64_t result = fraction >= 0.5 ? whole + 1 : whole;
    if (result > 255)
        result = 255;
    if (result < 0)
        result = 0;
    return static_cast<uint8_t>(result);
}

// Combines two coverages as l + h - l*h/255. For l = h = 128 this is 256 - 64.251 = 191.749,
// stored as 192. A zero operand leaves the other unchanged, and 255 on either side gives 255.
constexpr TByteArray16 BuildAlphaUnionTable()
{
    TByteArray16 table{};
    for (int high = 0; high < 256; ++high)
        for (int low = 0; low < 256; ++low)
            table[high * 256 + low] = RoundNonNegativeCapped(
                255.0 * (low / 255.0 + high / 255.0 - (low * high) / 65025.0));
    return table;
}

// Scales one alpha by the other: 128 with 128 gives 16384 / 255 = 64.251, stored as 64. The table
// is symmetric, so the order of the two operands in the index does not matter.
constexpr TByteArray16 BuildAlphaProductTable()
{
    TByteArray16 table{};
    for (int high = 0; high < 256; ++high)
        for (int low = 0; low < 256; ++low)
            table[high * 256 + low] = RoundNonNegativeCapped(255.0 * ((low * high) / 65025.0));
    return table;
}

// Amounts to low * (255 - high) / 255, the part of low that high leaves over. For low = high = 128
// the union entry for 127 and 128 is 191, so the result is 64. Unlike the other two tables it is
// not symmetric: swapping the index halves gives a different answer.
constexpr TByteArray16 BuildInverseAlphaUnionTable(const TByteArray16& unionTable)
{
    TByteArray16 table{};
    for (int high = 0; high < 256; ++high)
        for (int low = 0; low < 256; ++low)
            table[high * 256 + low] = (low == 0 || high == 255)
                ? uint8_t{0}
                : static_cast<uint8_t>(255 - unionTable[high * 256 + (255 - low)]);
    return table;
}

} // namespace

constinit const TByteArray16 AlphaUnionTable = BuildAlphaUnionTable();
constinit const TByteArray16 AlphaProductTable = BuildAlphaProductTable();
// The union table is built a second time because AlphaUnionTable is const but not constexpr, so
// its elements cannot be read in a constant expression.
constinit const TByteArray16 InverseAlphaUnionTable =
    BuildInverseAlphaUnionTable(BuildAlphaUnionTable());

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

bool TChannelBitDepthSettings::equals(const TChannelBitDepthSettings& other) const
{
    return redBits == other.redBits && greenBits == other.greenBits && blueBits == other.blueBits
        && alphaBits == other.alphaBits;
}

void TChannelBitDepthSettings::reset()
{
    redBits = 8;
    greenBits = 8;
    blueBits = 8;
    alphaBits = 8;
}

bool TChannelBitDepthSettings::isDefault() const
{
    return redBits == 8 && greenBits == 8 && blueBits == 8 && alphaBits == 8;
}

// Offsets are pixel indices, so the far edge is size - 1: in a 5 x 4 object the centre is (2, 2)
// and the bottom right (4, 3). A size of 0 gives -1 there.
TPoint TBrushHandle::getObjectOffset(int32_t width, int32_t height) const
{
    switch (handleType) {
    case bhtTopLeft:
        return {0, 0};
    case bhtCenter:
        return {width >> 1, height >> 1}; // halves rounded down
    case bhtBottomRight:
        return {WrapSub32(width, 1), WrapSub32(height, 1)};
    case bhtCustom:
        return customCenterOffset;
    case bhtTopRight:
        return {WrapSub32(width, 1), 0};
    case bhtBottomLeft:
        return {0, WrapSub32(height, 1)};
    }
    // Reached only when handleType holds a value outside the enumerators; it then acts as top
    // left.
    return {0, 0};
}

// Pixel n is taken to have its centre at n + 0.5. With a handle at 10.5 and a width of 5, the
// left, centre and right cases give origins 10, 8 and 6; adding the offsets 0, 2 and 4 from
// getObjectOffset lands on pixel 10 each time. A change to one method needs the matching change in
// the other.
TPoint TBrushHandle::getObjectOrigin(const TFloatPoint& handlePosition, int32_t width,
                                     int32_t height, bool roundUp) const
{
    if (handlePosition.isEmpty())
        return UndefinedPoint;
    const double px = handlePosition.Fx;
    const double py = handlePosition.Fy;
    const double w = width;
    const double h = height;
    TFloatPoint origin;
    switch (handleType) {
    case bhtTopLeft:
        origin = TFloatPoint::from(px - 0.5, py - 0.5);
        break;
    case bhtCenter:
        origin = TFloatPoint::from(px - w / 2, py - h / 2);
        break;
    case bhtBottomRight:
        origin = TFloatPoint::from(px - w + 0.5, py - h + 0.5);
        break;
    case bhtCustom:
        // The custom offset names a pixel, so the extra 0.5 moves from that pixel's centre to its
        // corner, as in the top left case.
        origin = TFloatPoint::from(px - customCenterOffset.x - 0.5, py - customCenterOffset.y - 0.5);
        break;
    case bhtTopRight:
        origin = TFloatPoint::from(px - w + 0.5, py - 0.5);
        break;
    case bhtBottomLeft:
        origin = TFloatPoint::from(px - 0.5, py - h + 0.5);
        break;
    default:
        origin = TFloatPoint::from(px - 0.5, py - 0.5);
        break;
    }
    if (roundUp)
        return origin.intPoint(true);
    return origin.truncate().intPoint(false);
}

// ---------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------

namespace {

// Exchanges the red and blue bytes and clears the high byte: 0x80112233 becomes 0x00332211.
// Applying it twice restores the low 24 bits but not the high byte, so alpha or a palette marker
// is lost in every conversion built on it.
constexpr uint32_t SwapBytes0And2(uint32_t value)
{
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

} // namespace

void SplitRgb(TColor color, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    const uint32_t value = static_cast<uint32_t>(color);
    red = static_cast<uint8_t>(value & 0xFF);
    green = static_cast<uint8_t>((value >> 8) & 0xFF);
    blue = static_cast<uint8_t>((value >> 16) & 0xFF);
}

// Components are masked, not clamped: 256 becomes 0 and -1 becomes 255. Pass values through
// ClampToByte first where they may leave 0 .. 255.
TColor RgbToColor(int32_t red, int32_t green, int32_t blue)
{
    const uint32_t r = static_cast<uint32_t>(red) & 0xFFu;
    const uint32_t g = static_cast<uint32_t>(green) & 0xFFu;
    const uint32_t b = static_cast<uint32_t>(blue) & 0xFFu;
    return TColor(r | (g << 8) | (b << 16));
}

uint32_t ColorToRgbValue(TColor color)
{
    return SwapBytes0And2(static_cast<uint32_t>(color));
}

TColor RgbValueToColor(uint32_t rgbValue)
{
    return TColor(SwapBytes0And2(rgbValue));
}

uint32_t SwapRedBlue(uint32_t value)
{
    return SwapBytes0And2(value);
}

TColor SwapRedBlue(TColor value)
{
    return TColor(SwapBytes0And2(static_cast<uint32_t>(value)));
}

uint32_t StripColorHighByte(uint32_t value)
{
    return value & 0x00FFFFFFu;
}

TColor StripColorHighByte(TColor value)
{
    return TColor(static_cast<uint32_t>(value) & 0x00FFFFFFu);
}

// Replaces whatever the high byte held, so 0xFF000005 becomes 0x01000005. A high byte of 1 is how
// Windows marks a colour reference as a palette index.
uint32_t ToPaletteIndexColor(uint32_t value)
{
    return (value & 0x00FFFFFFu) | 0x01000000u;
}

TColor ToPaletteIndexColor(TColor value)
{
    return TColor(ToPaletteIndexColor(static_cast<uint32_t>(value)));
}

// The high byte is ignored, so a plain colour and its palette-index form compare equal.
bool ColorsEqualRgb(uint32_t a, uint32_t b)
{
    return (a & 0x00FFFFFFu) == (b & 0x00FFFFFFu);
}

bool ColorsEqualRgb(TColor a, TColor b)
{
    return ColorsEqualRgb(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

bool ColorsEqualRgb(const TRGBTableEntry& a, const TRGBTableEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// ---------------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------------

bool RgbTablesEqual(const TRGBTable8& a, const TRGBTable8& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!ColorsEqualRgb(a[i], b[i]))
            return false;
    return true;
}

void ClearRgbTable(TRGBTable8& table)
{
    table.fill(TRGBTableEntry{0, 0, 0, 0});
}

// The caller provides room for 768 bytes; entry i fills bytes 3i to 3i + 2, and the padder is left
// out.
void RgbTableToTriples(const TRGBTable8& table, uint8_t* triples768)
{
    for (size_t i = 0; i < table.size(); ++i) {
        triples768[i * 3] = table[i].red;
        triples768[i * 3 + 1] = table[i].green;
        triples768[i * 3 + 2] = table[i].blue;
    }
}

// Writes the three colour bytes only; each entry keeps the padder it had.
void GrayLevelsToRgbTable(const TByteArray8& levels, TRGBTable8& table)
{
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].red = levels[i];
        table[i].green = levels[i];
        table[i].blue = levels[i];
    }
}

// ---------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------

int32_t ClampToByte(int32_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Integer division rounds down: 127 gives 49, 254 gives 99, and only 255 reaches 100.
int32_t ByteToPercent(uint8_t value)
{
    return value * 100 / 255;
}

// Any character that is not a hex digit counts as a 0 digit instead of stopping the scan. A prefix
// is therefore harmless, "0x1F" giving 31, but "1G" gives 16. Empty text gives 0, and of more than
// eight digits only the last eight count.
uint32_t HexToInt(const QString& text)
{
    uint32_t result = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        result = result * 16u + digit; // modulo 2^32
    }
    return result;
}

int32_t GetRoundedDistance(const TPoint& a, const TPoint& b)
{
    // The distance is defined for differences up to 32767 per axis (32-bit squares).
    // Differences in 64 bits and squares in double give the same answers there
    // (exact while the sum is below 2^53) and no overflow elsewhere.
    const double dx = static_cast<double>(static_cast<int64_t>(b.x) - a.x);
    const double dy = static_cast<double>(static_cast<int64_t>(b.y) - a.y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    const int64_t rounded = RoundHalfAwayFromZero(distance); // distance < 2^33: no overflow
    // Opposite corners of the 32-bit range lie about 6.07e9 apart, more than int32_t can hold, so
    // the result stops at 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(rounded, std::numeric_limits<int32_t>::max()));
}

// With onlyIfGreater set this puts the pair in ascending order, as SortIntegerPair does; otherwise
// it swaps unconditionally.
void SwapIntegers(int32_t& a, int32_t& b, bool onlyIfGreater)
{
    if (onlyIfGreater && !(a > b))
        return;
    std::swap(a, b);
}

void SwapSingles(float& a, float& b)
{
    std::swap(a, b);
}

void SortIntegerPair(int32_t& a, int32_t& b)
{
    if (b < a)
        std::swap(a, b);
}

// The suffix belongs to the text, so without a text it is dropped as well.
QString ConcatIfNotEmpty(const QString& text, const QString& suffix)
{
    if (text.isEmpty())
        return QString();
    return text + suffix;
}

// Euclid's algorithm: (12, 18) goes through (18, 12) and (12, 6) to (6, 0) and returns 6. The
// result can be negative, as (4, -6) gives -2, and (0, 0) gives 0, so check it before dividing by
// it.
int32_t GreatestCommonDivisor(int32_t a, int32_t b)
{
    while (b != 0) {
        // The remainder takes the sign of the dividend (C++ %). x mod -1 is 0; computing it
        // directly would overflow for x = -2^31.
        const int32_t remainder = (b == -1) ? 0 : a % b;
        a = b;
        b = remainder;
    }
    return a;
}

// Counts down from the smaller value to the first common divisor, so its cost grows with that
// value. If either argument is below 1 the loop never runs and the result is 1, where
// GreatestCommonDivisor(0, 5) returns 5.
int32_t GreatestCommonDivisorByTrial(int32_t a, int32_t b)
{
    const int32_t smaller = std::min(a, b);
    for (int32_t candidate = smaller; candidate >= 1; --candidate)
        if (a % candidate == 0 && b % candidate == 0)
            return candidate;
    return 1;
}

// For 4 and 6 the multiples of 6 are tried in turn: 6 leaves 2, 12 leaves 0, so 12 is returned.
int32_t LeastCommonMultiple(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    const int64_t larger = std::max(a, b);
    const int64_t smaller = std::min(a, b);
    // Keeps the loop below from taking a remainder by 0.
    if (smaller == 0)
        return static_cast<int32_t>(larger);
    // Stepping through multiples of the larger value in 64 bits: a multiple divisible by
    // the smaller is reached after at most |smaller| steps; the 32-bit result wraps like the
    // original's would when it does not fit.
    int64_t multiple = larger;
    while (multiple % smaller != 0)
        multiple += larger;
    return static_cast<int32_t>(multiple);
}

// For values from 0 up, the lower bound of each step is inclusive: 2.2 gives 2, 2.25 gives 2.5 and
// 2.75 gives 3.
double RoundToHalf(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    if (fraction >= 0.25 && fraction < 0.75)
        return whole + 0.5;
    if (fraction < 0.25)
        return whole;
    return whole + 1;
}

// The small addition rescues results that fall just short of a whole number: 0.29 * 100 is
// 28.999999999999996 in double and would otherwise truncate to 28 instead of 29. Negative values
// get no such allowance. NaN is handled first because it would pass both range checks and reach
// the cast.
int64_t TruncateWithTolerance(double value)
{
    if (std::isnan(value))
        return 0;
    const double shifted = value >= 0 ? value + 1e-13 : value;
    // Saturate outside the 64-bit range instead of an undefined conversion.
    if (shifted >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (shifted <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(shifted); // truncation toward zero
}

// Values wrap past the top of the range: a start of 2147483647 with a count of 2 continues at
// -2147483648. A count of 0 or less gives an empty array.
TIntegerArray CreateIntegerRange(int32_t start, int32_t count)
{
    TIntegerArray result;
    if (count <= 0)
        return result;
    result.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        result.push_back(WrapAdd32(start, i));
    return result;
}

// ---------------------------------------------------------------------------------------
// Runs and arrays
// ---------------------------------------------------------------------------------------

TSegmentArray GetConsecutiveSegments(const TIntegerArray& values)
{
    // The input is read in its given order and not sorted. {3, 4, 5, 9, 10, 10} gives (3, 3), (9,
    // 2) and (10, 1): a repeated value does not extend a run but starts a new one.
    TSegmentArray result;
    bool haveRun = false;
    // Held in 64 bits so that previous + 1 cannot overflow after 2147483647.
    int64_t previous = 0;
    for (const int32_t value : values) {
        if (haveRun && static_cast<int64_t>(value) == previous + 1) {
            ++result.back().count;
        } else {
            result.push_back(TSegment{value, 1});
            haveRun = true;
        }
        previous = value;
    }
    return result;
}

namespace {

// Takes the item out and closes the gap by shifting the items between the two positions by one.
// Moving index 0 to 2 in (a, b, c, d) gives (b, c, a, d), so toIndex is the item's final position.
// An index out of range leaves the array unchanged.
template <typename Array>
void MoveArrayItemImpl(Array& array, int32_t fromIndex, int32_t toIndex)
{
    const int64_t length = static_cast<int64_t>(array.size());
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= length || toIndex >= length
        || fromIndex == toIndex)
        return;
    // With auto, a TBoolArray element would be a reference to the slot, and the shifting below
    // would overwrite it before it is stored.
    const typename Array::value_type item = array[static_cast<size_t>(fromIndex)]; // a value, not a proxy
    // Each loop starts at the vacated slot and walks towards the target, so every item is copied
    // before its own slot is overwritten.
    if (fromIndex < toIndex) {
        for (int32_t i = fromIndex; i < toIndex; ++i)
            array[static_cast<size_t>(i)] = array[static_cast<size_t>(i) + 1];
    } else {
        for (int32_t i = fromIndex; i > toIndex; --i)
            array[static_cast<size_t>(i)] = array[static_cast<size_t>(i) - 1];
    }
    array[static_cast<size_t>(toIndex)] = item;
}

} // namespace

void MoveArrayItem(TWordArray& array, int32_t fromIndex, int32_t toIndex)
{
    MoveArrayItemImpl(array, fromIndex, toIndex);
}

void MoveArrayItem(TBoolArray& array, int32_t fromIndex, int32_t toIndex)
{
    MoveArrayItemImpl(array, fromIndex, toIndex);
}

// ---------------------------------------------------------------------------------------
// Platform
// ---------------------------------------------------------------------------------------

void RefreshMouseCursor()
{
    PlatformRefreshMouseCursor();
}
