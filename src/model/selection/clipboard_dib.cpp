/*
 * Checks and decodes clipboard bitmaps, and wraps one into the form of a file. All three public
 * functions go through ReadLayout first, which turns the header into offsets and sizes that are
 * known to fit the block; the later code reads pixels and tables without further checks and
 * depends on that. Images of up to 8 bits become indices with a colour table, deeper ones a 32-bit
 * bitmap. Decoding works on a local result that is handed over only when complete.
 */
#include "model/selection/clipboard_dib.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t CompressionRgb = 0;
constexpr uint32_t CompressionBitFields = 3;
constexpr int32_t BmpFileHeaderSize = 14;

// Puts the number together byte by byte, so neither the alignment of the offset nor the byte order
// of the machine matters. The caller must have checked that four bytes are there.
uint32_t ReadU32(const QByteArray& data, int64_t offset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint16_t ReadU16(const QByteArray& data, int64_t offset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Everything the header says, checked against the block.
struct TLayout
{
    TClipboardDibInfo info;
    uint32_t compression = 0;
    // Offsets count from the start of the block, not from the end of the header.
    int64_t tableOffset = 0;
    // For indexed images the number of usable colours; for deeper ones just the number of entries
    // to step over.
    int32_t tableEntries = 0;
    int64_t pixelOffset = 0;
    int64_t rowBytes = 0;
    // Red, green, blue and alpha, filled only for bit-field images. An alpha mask of 0 means that
    // the image names no alpha channel.
    uint32_t masks[4] = {0, 0, 0, 0};
};

// Works through the header in the order of the block: fixed fields, masks, colour table, pixels.
// After a false return the layout may be half filled and must not be used.
bool ReadLayout(const QByteArray& dib, TLayout& layout)
{
    const int64_t size = dib.size();
    if (size < DibHeaderSize)
        return false;
    const uint32_t headerSize = ReadU32(dib, 0);
    if (headerSize < DibHeaderSize || headerSize > size)
        return false;
    const auto width = static_cast<int32_t>(ReadU32(dib, 4));
    const auto rawHeight = static_cast<int32_t>(ReadU32(dib, 8));
    const uint16_t planes = ReadU16(dib, 12);
    const uint16_t bits = ReadU16(dib, 14);
    layout.compression = ReadU32(dib, 16);
    const uint32_t colorsUsed = ReadU32(dib, 32);
    // The smallest 32-bit number is refused because it has no positive counterpart, so the
    // negation below would overflow.
    if (planes != 1 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return false;
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Both limits are needed: 32000 x 32000 passes the side check but is far more than 2^28
    // pixels.
    if (width > MaxClipboardSide || height > MaxClipboardSide || int64_t{width} * height > MaxClipboardPixels)
        return false;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Top-down images cannot be compressed; bit fields only for 16 and 32 bits.
    if (layout.compression == CompressionBitFields) {
        if (bits != 16 && bits != 32)
            return false;
    } else if (layout.compression != CompressionRgb) {
        return false;
    }
    int64_t offset = headerSize;
    if (layout.compression == CompressionBitFields) {
        // A plain 40-byte header is followed by three masks of 4 bytes, which push the table and
        // the pixels back by 12 bytes. From 52 bytes on the masks are part of the header, at
        // offset 40, and take no extra room.
        const bool masksInHeader = headerSize >= 52;
        const int64_t maskOffset = masksInHeader ? 40 : headerSize;
        if (!masksInHeader) {
            if (offset + 12 > size)
                return false;
            offset += 12;
        }
        for (int32_t i = 0; i < 3; ++i)
            layout.masks[i] = ReadU32(dib, maskOffset + 4 * i);
        // Only headers of at least 56 bytes have room for the fourth mask.
        layout.masks[3] = headerSize >= 56 ? ReadU32(dib, 52) : 0;
        if (layout.masks[0] == 0 || layout.masks[1] == 0 || layout.masks[2] == 0)
            return false;
    }
    if (indexed) {
        const uint32_t maxEntries = 1u << bits;
        // A count of 0 stands for the full table, so 4 bits mean 16 entries. A smaller count is
        // allowed, and pixels may then hold indices past the table.
        const uint32_t entries = colorsUsed == 0 ? maxEntries : colorsUsed;
        if (entries > maxEntries)
            return false;
        layout.tableEntries = static_cast<int32_t>(entries);
    } else if (colorsUsed > 256) {
        return false;
    } else {
        // A table may follow a true-colour header; it is only skipped.
        layout.tableEntries = static_cast<int32_t>(colorsUsed);
    }
    layout.tableOffset = offset;
    offset += int64_t{layout.tableEntries} * 4;
    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which takes 4
    // units or 16 bytes, the last one padding.
    layout.rowBytes = ((int64_t{width} * bits + 31) / 32) * 4;
    layout.pixelOffset = offset;
    // The offset is compared first, so the difference on the right cannot be negative. The row
    // size is 64 bits wide, so the product does not overflow for the sides allowed above.
    if (offset > size || layout.rowBytes * height > size - offset)
        return false;
    layout.info = TClipboardDibInfo{width, height, bits, rawHeight < 0};
    return true;
}

// The value of a bit-field channel scaled to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 255;
    // Moves the channel down to bit 0 and scales by its largest value. With mask 0x03E0 the value
    // 0x0200 becomes 16 of 31, and 16 * 255 / 31 gives 131.
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    return static_cast<uint8_t>(((value & mask) >> shift) * 255u / maximum);
}

} // namespace

bool ReadClipboardDibInfo(const QByteArray& dib, TClipboardDibInfo& info)
{
    TLayout layout;
    if (!ReadLayout(dib, layout))
        return false;
    info = layout.info;
    return true;
}

bool DecodeClipboardDib(const QByteArray& dib, TClipboardImage& image, const TWorkSpan& span)
{
    TLayout layout;
    if (!ReadLayout(dib, layout))
        return false;
    const TClipboardDibInfo& info = layout.info;
    const auto* data = reinterpret_cast<const uint8_t*>(dib.constData());
    auto sourceRow = [&](int32_t y) {
        // In a bottom-up image the top row is stored last: with height 10, row 0 is read from
        // stored row 9.
        const int32_t stored = info.topDown ? y : info.height - 1 - y;
        return data + layout.pixelOffset + layout.rowBytes * stored;
    };
    TClipboardImage result;
    result.info = info;
    if (info.bitsPerPixel <= 8) {
        result.indexed = true;
        for (int32_t i = 0; i < layout.tableEntries && i < 256; ++i) {
            const uint8_t* entry = data + layout.tableOffset + 4 * i;
            // The block stores blue, green, red and a reserved byte. The reserved byte is not kept
            // in the table; a 1 in it survives only as the marked transparent index.
            result.table[static_cast<size_t>(i)] = TRGBTableEntry{entry[2], entry[1], entry[0], 0};
            if (entry[3] == 1 && result.markedTransparentIndex == -1)
                result.markedTransparentIndex = i;
        }
        result.indices.resize(static_cast<size_t>(int64_t{info.width} * info.height));
        const int32_t bits = info.bitsPerPixel;
        const int32_t perByte = 8 / bits;
        const uint8_t valueMask = static_cast<uint8_t>((1u << bits) - 1);
        for (int32_t y = 0; y < info.height; ++y) {
            if (span.stopped())
                return false;
            span.tell(y, info.height);
            const uint8_t* row = sourceRow(y);
            uint8_t* target = result.indices.data() + int64_t{y} * info.width;
            for (int32_t x = 0; x < info.width; ++x) {
                const uint8_t byte = row[x / perByte];
                // The leftmost pixel sits in the highest bits of its byte. With 4 bits, pixel 0 is
                // shifted by 4 and pixel 1 by 0; with 1 bit, pixel 10 is in byte 1, shifted by 5.
                const int shift = 8 - bits * (x % perByte + 1);
                uint8_t value = static_cast<uint8_t>((byte >> shift) & valueMask);
                // An index past the table reads as its last entry.
                if (value >= layout.tableEntries)
                    value = static_cast<uint8_t>(layout.tableEntries > 0 ? layout.tableEntries - 1 : 0);
                target[x] = value;
            }
        }
        image = std::move(result);
        return true;
    }

    auto bitmap = std::make_unique<TBaseBitmap>();
    if (!bitmap->resize(info.width, info.height, true))
        return false;
    std::vector<TPixel> row(static_cast<size_t>(info.width));
    bool anyAlpha = false;
    const bool bitFields = layout.compression == CompressionBitFields;
    // The opaque fix below, where needed, is the last tenth.
    const TWorkSpan decoding = span.part(0, 90);
    for (int32_t y = 0; y < info.height; ++y) {
        if (span.stopped())
            return false;
        decoding.tell(y, info.height);
        const uint8_t* source = sourceRow(y);
        for (int32_t x = 0; x < info.width; ++x) {
            uint8_t r = 0;
            uint8_t g = 0;
            uint8_t b = 0;
            uint8_t a = 255;
            if (info.bitsPerPixel == 24) {
                b = source[3 * x];
                g = source[3 * x + 1];
                r = source[3 * x + 2];
            } else if (info.bitsPerPixel == 16) {
                const uint32_t value = uint32_t{source[2 * x]} | uint32_t{source[2 * x + 1]} << 8;
                // Without bit fields 16-bit pixels hold 5 bits per channel, with red on top and
                // the highest bit unused.
                const uint32_t rm = bitFields ? layout.masks[0] : 0x7C00;
                const uint32_t gm = bitFields ? layout.masks[1] : 0x03E0;
                const uint32_t bm = bitFields ? layout.masks[2] : 0x001F;
                r = Channel(value, rm);
                g = Channel(value, gm);
                b = Channel(value, bm);
            } else {
                const uint8_t* p = source + 4 * x;
                const uint32_t value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
                if (bitFields) {
                    r = Channel(value, layout.masks[0]);
                    g = Channel(value, layout.masks[1]);
                    b = Channel(value, layout.masks[2]);
                    // Channel would return 255 for a missing mask, and the image would then be
                    // reported as having alpha. With 0 it goes through the opaque pass below
                    // instead.
                    a = layout.masks[3] != 0 ? Channel(value, layout.masks[3]) : 0;
                } else {
                    b = p[0];
                    g = p[1];
                    r = p[2];
                    a = p[3];
                }
                anyAlpha = anyAlpha || a != 0;
            }
            row[static_cast<size_t>(x)] =
                TPixel::fromDword(uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | uint32_t{b});
        }
        bitmap->setPixels(0, y, info.width, row.data());
    }
    // Programs without alpha leave the fourth byte 0: such an image is opaque.
    if (info.bitsPerPixel == 32 && !anyAlpha)
        for (int32_t y = 0; y < info.height; ++y) {
            if (span.stopped())
                return false;
            // Whether any alpha exists is known only after the last row, so the finished rows are
            // read back and changed in a second pass.
            bitmap->getPixels(0, y, info.width, row.data());
            for (TPixel& pixel : row)
                pixel = TPixel::fromDword(pixel.data | 0xFF000000u);
            bitmap->setPixels(0, y, info.width, row.data());
        }
    result.hasAlpha = info.bitsPerPixel == 32 && anyAlpha;
    result.bitmap = std::move(bitmap);
    image = std::move(result);
    return true;
}

// Returns an empty array for a block that ReadLayout refuses. The block itself is appended
// unchanged.
QByteArray DibToBmpFile(const QByteArray& dib)
{
    TLayout layout;
    if (!ReadLayout(dib, layout))
        return {};
    QByteArray file(BmpFileHeaderSize, '\0');
    auto put32 = [&](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[offset + i] = static_cast<char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(BmpFileHeaderSize + dib.size()));
    // The file counts the pixel offset from its own start: a 40-byte header with 256 table entries
    // gives 14 + 40 + 1024 = 1078.
    put32(10, static_cast<uint32_t>(BmpFileHeaderSize + layout.pixelOffset));
    return file + dib;
}
