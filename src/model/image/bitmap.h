#pragma once

// TBitmap: a device-independent picture with a pixel format, an optional
// palette and scan-line access, as image readers, the clipboard and the
// bitmap conversions exchange it. Rows run from the top; each row is padded
// to a multiple of 4 bytes so that it can be handed to image libraries
// without copying.
//
// Scan-line layouts:
//   pf1bit   1 bit per pixel, first pixel in the most significant bit
//   pf4bit   4 bits per pixel, first pixel in the high nibble
//   pf8bit   one palette index per pixel
//   pf15bit  16-bit little-endian words 0RRRRRGGGGGBBBBB
//   pf16bit  16-bit little-endian words RRRRRGGGGGGBBBBB
//   pf24bit  blue, green, red bytes
//   pf32bit  blue, green, red, alpha bytes
//   pfDevice and pfCustom keep the pf32bit layout; callers that need a
//   known layout set pf24bit or pf32bit first.

#include <cstdint>
#include <vector>

#include "base/types.h"

enum TPixelFormat : int32_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap
{
public:
    // Larger bitmaps are refused like a failed allocation.
    static constexpr int64_t MaxPixelBytes = int64_t{1} << 31;

    // An empty bitmap of the device format.
    TBitmap() = default;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    bool isEmpty() const { return FWidth == 0 || FHeight == 0; }

    // Keeps the pixels of the area both sizes share; new pixels are 0. A
    // negative size, too large a size or a failed allocation leaves the
    // bitmap 0 x 0 and returns false.
    bool setSize(int32_t width, int32_t height);
    bool setWidth(int32_t width) { return setSize(width, FHeight); }
    bool setHeight(int32_t height) { return setSize(FWidth, height); }

    TPixelFormat pixelFormat() const { return FPixelFormat; }
    // Converts the pixels to the new format. Into an indexed format each
    // pixel takes the nearest palette entry; out of 15, 16 or 24 bits into
    // 32 bits pixels become opaque. False (bitmap left 0 x 0) when the
    // converted pixels cannot be had.
    bool setPixelFormat(TPixelFormat format);
    static int32_t bitsPerPixel(TPixelFormat format);
    static bool isIndexedFormat(TPixelFormat format);

    // Bytes per row including the padding.
    int32_t scanLineSize() const { return FScanLineSize; }
    // Row y from the top; null outside the bitmap.
    uint8_t* scanLine(int32_t y);
    const uint8_t* scanLine(int32_t y) const;

    // The palette of the indexed formats: up to 256 entries of red, green,
    // blue and a flags byte (kept in `padder`). Indexes beyond it read black.
    const std::vector<TRGBTableEntry>& palette() const { return FPalette; }
    // Entries beyond 256 are dropped.
    void setPalette(const std::vector<TRGBTableEntry>& entries);

    // Marked transparent: pixels of the transparent colour are see-through
    // where a reader honours it.
    bool transparent() const { return FTransparent; }
    void setTransparent(bool value) { FTransparent = value; }
    TColor transparentColor() const { return FTransparentColor; }
    void setTransparentColor(TColor color) { FTransparentColor = color; }

    // The pixel as blue, green, red, alpha (alpha 255 for formats without
    // one); 0 outside the bitmap. Format-independent, for conversions.
    TPixel getPixel(int32_t x, int32_t y) const;
    // Stores the pixel in the current format; ignored outside the bitmap.
    void setPixel(int32_t x, int32_t y, TPixel pixel);

private:
    static int32_t scanLineSizeFor(TPixelFormat format, int32_t width);
    static TPixel decodePixel(TPixelFormat format, const uint8_t* row, int32_t x,
                              const std::vector<TRGBTableEntry>& palette);
    static void encodePixel(TPixelFormat format, uint8_t* row, int32_t x, TPixel pixel,
                            const std::vector<TRGBTableEntry>& palette);
    static uint8_t nearestPaletteIndex(const std::vector<TRGBTableEntry>& palette, TPixel pixel, int32_t limit);
    bool allocate(int32_t width, int32_t height, TPixelFormat format, std::vector<uint8_t>& pixels,
                  int32_t& scanLineSize) const;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FScanLineSize = 0;
    TPixelFormat FPixelFormat = pfDevice;
    std::vector<uint8_t> FPixels;
    std::vector<TRGBTableEntry> FPalette;
    bool FTransparent = false;
    TColor FTransparentColor{};
};
