/*
 * Computes the three alpha tables at compile time and supplies the colour and palette conversions.
 * The table builders share one rounding division, and the inverse table is derived from the same
 * union formula as the first. Colour conversions work on the low three bytes of a 32-bit value,
 * with overloads that keep TColor and plain values apart by type. Nothing here holds mutable
 * state, so calls need no order.
 */
#include "base/pixel_types.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------
// Alpha tables, computed at compile time (constant initialisation: valid before any
// dynamic initialisation of any module).
//
// Each entry is a quotient n / 255 of whole numbers rounded half away from zero. Such a
// quotient is never exactly halfway between two integers (2n is even, 255 is odd), so
// the integer rounding (2n + 255) / 510 gives the same bytes as the floating-point
// formulas in pixel_types.h, and few enough evaluation steps for every compiler.
// ---------------------------------------------------------------------------------------

namespace {

// The numerator must not be negative, since C++ division truncates toward zero and adding half
// would then round wrongly. 128 * 128 = 16384 gives 33023 / 510 = 64; the largest product, 65025,
// gives 255 and so still fits the byte.
constexpr uint8_t RoundedDiv255(int32_t numerator)
{
    return static_cast<uint8_t>((2 * numerator + 255) / 510);
}

// 255 * (l/255 + h/255 - l*h/65025) = (255 * (l + h) - l * h) / 255, at most 255.
constexpr uint8_t AlphaUnion(int32_t high, int32_t low)
{
    // For 128 and 128 the numerator is 65280 - 16384 = 48896, which rounds to 192.
    return RoundedDiv255(255 * (low + high) - low * high);
}

constexpr TByteArray16 BuildAlphaUnionTable()
{
    TByteArray16 table{};
    // The counter is wider than 16 bits because it has to reach 65536 to end the loop. The upper
    // byte of the index is the high operand, the lower byte the low one.
    for (int32_t index = 0; index < 65536; ++index)
        table[index] = AlphaUnion(index >> 8, index & 0xFF);
    return table;
}

constexpr TByteArray16 BuildAlphaProductTable()
{
    TByteArray16 table{};
    for (int32_t index = 0; index < 65536; ++index)
        table[index] = RoundedDiv255((index >> 8) * (index & 0xFF));
    return table;
}

constexpr TByteArray16 BuildInverseAlphaUnionTable()
{
    TByteArray16 table{};
    for (int32_t index = 0; index < 65536; ++index) {
        const int32_t high = index >> 8;
        const int32_t low = index & 0xFF;
        // Both special cases agree with the formula, because a union with 255 is 255 and leaves 0.
        // Otherwise the entry is low scaled by (255 - high) / 255: high 128 and low 128 give 255 -
        // AlphaUnion(128, 127) = 255 - 191 = 64.
        table[index] = low == 0 || high == 255 ? uint8_t{0} : static_cast<uint8_t>(255 - AlphaUnion(high, 255 - low));
    }
    return table;
}

} // namespace

// constinit turns an initialiser that cannot be evaluated at compile time into a compile error, so
// a changed builder cannot silently fall back to start-up initialisation.
constinit const TByteArray16 AlphaUnionTable = BuildAlphaUnionTable();
constinit const TByteArray16 AlphaProductTable = BuildAlphaProductTable();
constinit const TByteArray16 InverseAlphaUnionTable = BuildInverseAlphaUnionTable();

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

// ---------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------

namespace {

// Byte 1 stays and the top byte is dropped: 0xFF112233 becomes 0x00332211. Applying it twice
// restores the low 24 bits, which is why one routine serves both conversion directions.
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

TColor RgbToColor(int32_t red, int32_t green, int32_t blue)
{
    // Components are masked, not clamped: 256 becomes 0 and -1 becomes 255. Callers with values
    // outside 0..255 must clamp first, for instance with ClampToByte.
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

uint32_t ToPaletteIndexColor(uint32_t value)
{
    // The old high byte is cleared before the 1 is set, otherwise its bits would survive:
    // 0xFF000005 becomes 0x01000005.
    return (value & 0x00FFFFFFu) | 0x01000000u;
}

TColor ToPaletteIndexColor(TColor value)
{
    return TColor(ToPaletteIndexColor(static_cast<uint32_t>(value)));
}

bool ColorsEqualRgb(uint32_t a, uint32_t b)
{
    // The high byte takes no part, so a value and its ToPaletteIndexColor form compare equal.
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
    // Stops at the first differing entry. Tables that differ just in padder count as equal, which
    // a raw memory comparison would not give.
    for (size_t i = 0; i < a.size(); ++i)
        if (!ColorsEqualRgb(a[i], b[i]))
            return false;
    return true;
}

void ClearRgbTable(TRGBTable8& table)
{
    // Clears padder as well as the colours.
    table.fill(TRGBTableEntry{0, 0, 0, 0});
}

void RgbTableToTriples(const TRGBTable8& table, uint8_t* triples768)
{
    // The caller provides 768 writable bytes. Entries are packed without padder, so entry 2 fills
    // bytes 6 to 8.
    for (size_t i = 0; i < table.size(); ++i) {
        triples768[i * 3] = table[i].red;
        triples768[i * 3 + 1] = table[i].green;
        triples768[i * 3 + 2] = table[i].blue;
    }
}

void GrayLevelsToRgbTable(const TByteArray8& levels, TRGBTable8& table)
{
    // padder keeps its earlier value; call ClearRgbTable first if it must be 0.
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].red = levels[i];
        table[i].green = levels[i];
        table[i].blue = levels[i];
    }
}

