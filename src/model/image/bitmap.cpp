/*
 * Keeps a picture as one contiguous buffer of padded rows and converts between its packed layouts
 * by way of a 32-bit TPixel. Resizing and changing the format both fill a complete new buffer from
 * allocate and move it in at the end, because the old rows and the old row size are still read
 * during the copy. If allocate refuses, both empty the bitmap. decodePixel and encodePixel hold
 * the per-pixel bit layouts and check no bounds, so getPixel and setPixel test the coordinates
 * before they call them.
 */
#include "model/image/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// 5- and 6-bit channels spread over 0..255 so that the full value reads 255.
uint8_t expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The top bits are repeated in the freed low bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 =
// 130.
uint8_t expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Builds the word byte by byte, so the result does not depend on the byte order of the host or on
// the alignment of p.
uint16_t readWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void writeWord(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

} // namespace

// pf15bit takes a full 16-bit word, its top bit being unused. A value outside the enumeration
// counts as 32 bits.
int32_t TBitmap::bitsPerPixel(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pfDevice:
    case pf32bit:
    case pfCustom: return 32;
    }
    return 32;
}

bool TBitmap::isIndexedFormat(TPixelFormat format)
{
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

int32_t TBitmap::scanLineSizeFor(TPixelFormat format, int32_t width)
{
    // Widened before multiplying, because a large width times 32 does not fit in 32 bits.
    const int64_t bits = int64_t{width} * bitsPerPixel(format);
    // Rounds up to whole 32-bit units: 10 pixels of pf24bit are 240 bits, (240 + 31) / 32 = 8
    // units, so 32 bytes. A row too long for int32_t is reported as -1, which allocate turns into
    // a failure.
    const int64_t bytes = ((bits + 31) / 32) * 4;
    return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes);
}

// Writes only to the two output arguments and leaves the members alone, so the caller can still
// read its old pixels afterwards. A zero width or height succeeds with an empty buffer.
bool TBitmap::allocate(int32_t width, int32_t height, TPixelFormat format, std::vector<uint8_t>& pixels,
                       int32_t& scanLineSize) const
{
    if (width < 0 || height < 0)
        return false;
    scanLineSize = scanLineSizeFor(format, width);
    if (scanLineSize < 0)
        return false;
    const int64_t total = int64_t{scanLineSize} * height;
    if (total > MaxPixelBytes)
        return false;
    try {
        pixels.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TBitmap::setSize(int32_t width, int32_t height)
{
    if (width == FWidth && height == FHeight)
        return true;
    std::vector<uint8_t> pixels;
    int32_t lineSize = 0;
    if (!allocate(width, height, FPixelFormat, pixels, lineSize)) {
        // Only the pixels and the size are dropped. Format, palette and transparency settings
        // stay, so a later setSize can start again from them.
        FPixels.clear();
        FWidth = FHeight = FScanLineSize = 0;
        return false;
    }
    // Whole bytes of the shared columns: any partial byte of a packed format
    // only holds pixels of the shared area and zero padding.
    const int32_t sharedRows = std::min(height, FHeight);
    const int32_t sharedBytes = std::min(lineSize, FScanLineSize);
    const int32_t sharedWidth = std::min(width, FWidth);
    // Rounded up to whole bytes, so a partly filled last byte is copied too, while the row padding
    // is left out.
    const int32_t usedBytes = static_cast<int32_t>((int64_t{sharedWidth} * bitsPerPixel(FPixelFormat) + 7) / 8);
    const int32_t copyBytes = std::min(sharedBytes, usedBytes);
    // Bits of the last shared byte that lie beyond the shared width are
    // cleared, so a packed row never shows stale pixels.
    const int32_t keepBits = static_cast<int32_t>((int64_t{sharedWidth} * bitsPerPixel(FPixelFormat)) % 8);
    for (int32_t y = 0; y < sharedRows; ++y) {
        uint8_t* dest = pixels.data() + int64_t{y} * lineSize;
        std::memcpy(dest, FPixels.data() + int64_t{y} * FScanLineSize, static_cast<size_t>(copyBytes));
        // Growing a pf1bit row from 10 to 20 pixels gives copyBytes 2 and keepBits 2; the low byte
        // of 0xFF00 >> 2 is 0xC0, which keeps just the two leftmost bits of the second byte.
        if (keepBits != 0 && copyBytes > 0)
            dest[copyBytes - 1] &= static_cast<uint8_t>(0xFF00u >> keepBits);
    }
    FPixels = std::move(pixels);
    FWidth = width;
    FHeight = height;
    FScanLineSize = lineSize;
    return true;
}

// A width of 0 gives null for a valid y as well, since such a row has no bytes. The pointer leads
// into FPixels and goes stale once setSize or setPixelFormat replaces that buffer.
uint8_t* TBitmap::scanLine(int32_t y)
{
    if (y < 0 || y >= FHeight || FWidth == 0)
        return nullptr;
    return FPixels.data() + int64_t{y} * FScanLineSize;
}

const uint8_t* TBitmap::scanLine(int32_t y) const
{
    if (y < 0 || y >= FHeight || FWidth == 0)
        return nullptr;
    return FPixels.data() + int64_t{y} * FScanLineSize;
}

// The stored indexes are not remapped, so existing pixels of an indexed format take on the colours
// of the new entries.
void TBitmap::setPalette(const std::vector<TRGBTableEntry>& entries)
{
    FPalette.assign(entries.begin(), entries.begin() + std::min<size_t>(entries.size(), 256));
}

TPixel TBitmap::decodePixel(TPixelFormat format, const uint8_t* row, int32_t x,
                            const std::vector<TRGBTableEntry>& palette)
{
    auto fromIndex = [&palette](uint32_t index) {
        TPixel p = TPixel::fromDword(0xFF000000u);
        if (index < palette.size()) {
            p.red = palette[index].red;
            p.green = palette[index].green;
            p.blue = palette[index].blue;
        }
        return p;
    };
    switch (format) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
    case pf1bit: return fromIndex((row[x >> 3] >> (7 - (x & 7))) & 1u);
    case pf4bit: return fromIndex((x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4));
    case pf8bit: return fromIndex(row[x]);
    case pf15bit: {
        const uint32_t w = readWord(row + int64_t{x} * 2);
        TPixel p = TPixel::fromDword(0xFF000000u);
        p.red = expand5((w >> 10) & 31);
        p.green = expand5((w >> 5) & 31);
        p.blue = expand5(w & 31);
        return p;
    }
    case pf16bit: {
        const uint32_t w = readWord(row + int64_t{x} * 2);
        TPixel p = TPixel::fromDword(0xFF000000u);
        p.red = expand5((w >> 11) & 31);
        p.green = expand6((w >> 5) & 63);
        p.blue = expand5(w & 31);
        return p;
    }
    case pf24bit: {
        const uint8_t* s = row + int64_t{x} * 3;
        TPixel p = TPixel::fromDword(0xFF000000u);
        p.blue = s[0];
        p.green = s[1];
        p.red = s[2];
        return p;
    }
    case pfDevice:
    case pf32bit:
    case pfCustom: {
        uint32_t value = 0;
        // The alpha byte is returned as stored, unlike in the other formats, where it is set to
        // 255. memcpy allows a row address of any alignment.
        std::memcpy(&value, row + int64_t{x} * 4, 4);
        return TPixel::fromDword(value);
    }
    }
    return TPixel::fromDword(0);
}

// Compares squared red, green and blue distances and ignores alpha. Among equally near entries the
// lowest index wins, and an empty palette gives 0. The limit keeps the index within what the
// format can store: 2, 16 or 256 entries.
uint8_t TBitmap::nearestPaletteIndex(const std::vector<TRGBTableEntry>& palette, TPixel pixel, int32_t limit)
{
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(palette.size()), limit);
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dr = palette[i].red - pixel.red;
        const int32_t dg = palette[i].green - pixel.green;
        const int32_t db = palette[i].blue - pixel.blue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

void TBitmap::encodePixel(TPixelFormat format, uint8_t* row, int32_t x, TPixel pixel,
                          const std::vector<TRGBTableEntry>& palette)
{
    switch (format) {
    case pf1bit: {
        // Pixels share this byte, so only the one bit is changed and the neighbours survive; the
        // nibble case below does likewise.
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (nearestPaletteIndex(palette, pixel, 2))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
        return;
    }
    case pf4bit: {
        const uint8_t index = nearestPaletteIndex(palette, pixel, 16);
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | index)
                       : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
        return;
    }
    case pf8bit: row[x] = nearestPaletteIndex(palette, pixel, 256); return;
    case pf15bit:
        // The low bits of each channel are lost: red 200 is stored as 25 and decodes to 200 | 6 =
        // 206. Alpha is not stored.
        writeWord(row + int64_t{x} * 2, ((pixel.red >> 3u) << 10) | ((pixel.green >> 3u) << 5) | (pixel.blue >> 3u));
        return;
    case pf16bit:
        writeWord(row + int64_t{x} * 2, ((pixel.red >> 3u) << 11) | ((pixel.green >> 2u) << 5) | (pixel.blue >> 3u));
        return;
    case pf24bit: {
        uint8_t* d = row + int64_t{x} * 3;
        d[0] = pixel.blue;
        d[1] = pixel.green;
        d[2] = pixel.red;
        return;
    }
    case pfDevice:
    case pf32bit:
    case pfCustom: std::memcpy(row + int64_t{x} * 4, &pixel.data, 4); return;
    }
}

// The one palette serves both to decode the old pixels and to encode the new ones. Between indexed
// formats the colours are matched afresh, so an index may change; going to pf4bit, only the first
// 16 entries can be chosen.
bool TBitmap::setPixelFormat(TPixelFormat format)
{
    if (format == FPixelFormat)
        return true;
    std::vector<uint8_t> pixels;
    int32_t lineSize = 0;
    if (!allocate(FWidth, FHeight, format, pixels, lineSize)) {
        FPixels.clear();
        FWidth = FHeight = FScanLineSize = 0;
        // The new format is taken over even on failure, so a later setSize allocates in it.
        FPixelFormat = format;
        return false;
    }
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* source = FPixels.data() + int64_t{y} * FScanLineSize;
        uint8_t* dest = pixels.data() + int64_t{y} * lineSize;
        for (int32_t x = 0; x < FWidth; ++x)
            encodePixel(format, dest, x, decodePixel(FPixelFormat, source, x, FPalette), FPalette);
    }
    FPixels = std::move(pixels);
    FScanLineSize = lineSize;
    FPixelFormat = format;
    return true;
}

TPixel TBitmap::getPixel(int32_t x, int32_t y) const
{
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return TPixel::fromDword(0);
    // The check above also ensures that scanLine does not return null here.
    return decodePixel(FPixelFormat, scanLine(y), x, FPalette);
}

void TBitmap::setPixel(int32_t x, int32_t y, TPixel pixel)
{
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    encodePixel(FPixelFormat, scanLine(y), x, pixel, FPalette);
}
