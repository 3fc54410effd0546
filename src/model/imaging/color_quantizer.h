#pragma once

// A two-pass colour quantizer: a counting pass fills a coarse histogram, a
// median cut picks the palette, and a mapping pass finds each pixel's
// nearest palette colour through a lazily built inverse map, optionally with
// serpentine Floyd-Steinberg dithering.
//
// Pixels are three 8-bit components c0, c1, c2 in the order the caller
// chooses; distances weigh them 2, 3 and 1. One quantizer serves one
// operation; its destructor releases it on every exit.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

// The quantizer's errors: "JPEG ERROR -- #" followed by the message number.
class EJPEG : public std::runtime_error
{
public:
    static constexpr int32_t TooFewColors = 57;
    static constexpr int32_t TooManyColors = 58;

    explicit EJPEG(int32_t messageNumber);
    int32_t messageNumber() const { return FMessageNumber; }

private:
    int32_t FMessageNumber;
};

class TColorQuantizer
{
public:
    static constexpr int32_t MaxRowWidth = 32000;
    static constexpr int32_t MaxColors = 256;

    // Throws EJPEG 57 for colorCount < 1, 58 for colorCount > 256, and
    // std::invalid_argument for a row width outside 0..32000.
    TColorQuantizer(int32_t rowWidth, int32_t colorCount, bool dither);

    int32_t rowWidth() const { return FRowWidth; }

    // --- Counting pass ------------------------------------------------------
    void startCounting();
    // rowWidth pixels of three bytes c0, c1, c2.
    void countRow(const uint8_t* pixels);
    // A shorter run of count pixels (at most rowWidth are read), for sources
    // whose rows are narrower than the widest one.
    void countPixels(const uint8_t* pixels, int32_t count);
    // Median cut; fills the palette and returns the number of colours chosen.
    int32_t selectColors();

    // --- Palette -------------------------------------------------------------
    int32_t paletteCount() const { return FPaletteCount; }
    uint8_t paletteComponent(int32_t index, int32_t component) const;
    void setPaletteEntry(int32_t index, uint8_t c0, uint8_t c1, uint8_t c2);
    // Replaces the palette by count colours of three bytes; entries beyond 256
    // are not stored, and startMapping refuses such a count.
    void placePalette(const uint8_t* colors, int32_t count);

    // --- Mapping pass ---------------------------------------------------------
    // Throws EJPEG 57 or 58 when the palette count is outside 1..256.
    void startMapping();
    // rowWidth pixels of three bytes in, one palette index per pixel out.
    void mapRow(const uint8_t* pixels, uint8_t* indexes);

    // The histogram cell of a pixel, for tests: a count while counting.
    uint16_t histogramCell(uint8_t c0, uint8_t c1, uint8_t c2) const;

    // Bounds a dithering error: sizes up to 15 stay, 16..47 grow at half
    // speed, anything larger becomes 32; the sign is kept.
    static int32_t limitError(int32_t error);

private:
    struct TBox
    {
        int32_t min[3];
        int32_t max[3];
        int64_t volume;
        int64_t colorCount;
    };

    static int32_t cellIndex(int32_t i0, int32_t i1, int32_t i2) { return (i0 * 64 + i1) * 32 + i2; }
    bool planeHasPixels(const TBox& box, int32_t axis, int32_t value) const;
    void shrinkBox(TBox& box) const;
    void computeColor(const TBox& box, int32_t paletteIndex);
    void fillInverseMapBlock(int32_t i0, int32_t i1, int32_t i2);
    uint8_t lookup(int32_t c0, int32_t c1, int32_t c2);
    void mapRowDirect(const uint8_t* pixels, uint8_t* indexes);
    void mapRowDithered(const uint8_t* pixels, uint8_t* indexes);

    int32_t FRowWidth;
    int32_t FWantedColors;
    bool FDither;
    std::vector<uint16_t> FHistogram; // 32 x 64 x 32 cells
    std::array<std::array<uint8_t, MaxColors>, 3> FPalette{};
    int32_t FPaletteCount = 0;
    std::vector<int32_t> FErrors; // (rowWidth + 2) x 3
    bool FRightToLeft = false;
};
