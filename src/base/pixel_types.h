#pragma once

// Pixel and palette records, colour packing, channel bit depths, the three alpha
// tables and the colour and palette helpers.

#include <array>
#include <bit>
#include <cstdint>

#include "base/numeric.h"

// ---------------------------------------------------------------------------------------
// Colour values
// ---------------------------------------------------------------------------------------

// The platform's colour reference: red in bits 0-7, green 8-15, blue 16-23 (BGR in a
// 32-bit value). Kept as a distinct type from the system's own 0x00RRGGBB values, which are
// plain uint32_t. Make one with `TColor(value)`, read it with `static_cast<uint32_t>(c)`.
enum class TColor : uint32_t {};

// ---------------------------------------------------------------------------------------
// Pixel and palette records
// ---------------------------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "TPixel assumes a little-endian host");

// One 32-bit pixel; byte order is memory order (blue, green, red, alpha). `data` reads alpha
// in bits 24-31, red 16-23, green 8-15, blue 0-7.
union TPixel
{
    struct
    {
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        uint8_t alpha;
    };
    uint32_t data;

    static TPixel fromDword(uint32_t value)
    {
        TPixel p;
        p.data = value;
        return p;
    }
    friend bool operator==(const TPixel& a, const TPixel& b) { return a.data == b.data; }
};
static_assert(sizeof(TPixel) == 4);
using TPixelArray = std::vector<TPixel>;

// One palette entry; note the order differs from TPixel. `padder` is carried along but
// never compared.
struct TRGBTableEntry
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t padder = 0;

    friend bool operator==(const TRGBTableEntry& a, const TRGBTableEntry& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};
static_assert(sizeof(TRGBTableEntry) == 4);

using TRGBTable8 = std::array<TRGBTableEntry, 256>; // 1024 bytes, indexed 0..255
static_assert(sizeof(TRGBTable8) == 1024);
using PRGBTable8 = TRGBTable8*;
using PRGBTableEntry = TRGBTableEntry*;

// One CIE-Lab colour.
struct TLABTableEntry
{
    float l = 0;
    float a = 0;
    float b = 0;

    friend bool operator==(const TLABTableEntry&, const TLABTableEntry&) = default;
};

// Bits kept per channel; 8 in every field is the default, full depth.
struct TChannelBitDepthSettings
{
    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    int32_t alphaBits = 8;

    bool equals(const TChannelBitDepthSettings& other) const;
    void reset();
    bool isDefault() const;

    friend bool operator==(const TChannelBitDepthSettings&, const TChannelBitDepthSettings&) = default;
};

// ---------------------------------------------------------------------------------------
// Start-up constants: three 256 x 256 alpha tables indexed by high * 256 + low.
// They are constant-initialised (computed at compile time), so they hold their values
// before any code of any module runs; no initialisation call is needed.
// ---------------------------------------------------------------------------------------

extern const TByteArray16 AlphaUnionTable;        // R(255 * (l/255 + h/255 - l*h/65025))
extern const TByteArray16 AlphaProductTable;      // R(255 * (l*h/65025))
extern const TByteArray16 InverseAlphaUnionTable; // 255 - AlphaUnionTable[h*256 + 255-l]

// Colours: TColor is the platform colour (red in bits 0-7); uint32_t arguments named RGB
// are 0x00RRGGBB.
void SplitRgb(TColor color, uint8_t& red, uint8_t& green, uint8_t& blue);
TColor RgbToColor(int32_t red, int32_t green, int32_t blue);
uint32_t ColorToRgbValue(TColor color);
TColor RgbValueToColor(uint32_t rgbValue);
uint32_t SwapRedBlue(uint32_t value);
TColor SwapRedBlue(TColor value);
uint32_t StripColorHighByte(uint32_t value);
TColor StripColorHighByte(TColor value);
uint32_t ToPaletteIndexColor(uint32_t value);
TColor ToPaletteIndexColor(TColor value);
bool ColorsEqualRgb(uint32_t a, uint32_t b);
bool ColorsEqualRgb(TColor a, TColor b);
bool ColorsEqualRgb(const TRGBTableEntry& a, const TRGBTableEntry& b);

// Palettes.
bool RgbTablesEqual(const TRGBTable8& a, const TRGBTable8& b);
void ClearRgbTable(TRGBTable8& table);
void RgbTableToTriples(const TRGBTable8& table, uint8_t* triples768);
void GrayLevelsToRgbTable(const TByteArray8& levels, TRGBTable8& table);

