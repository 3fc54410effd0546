/*
 * Converts between pf1bit bitmaps and the bytes of a BMP file, entirely in memory. Encoding
 * computes every offset from the width and height, allocates the whole file zeroed, then fills in
 * the header fields, the colour table and the rows. Decoding leaves header checking to
 * bmp::ReadInfo and copies the rows only after their extent is known to lie inside the bytes. Both
 * directions copy packed rows unchanged, so only the row order and the padding differ between file
 * and bitmap.
 */
#include "fileformats/one_bit_bmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text_table.h"
#include "fileformats/bmp_codec.h"
#include "model/image/bitmap.h"

namespace {

void PutU16(QByteArray& bytes, qsizetype offset, uint32_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Little-endian, low word first: 0x00012345 is stored as 45 23 01 00.
void PutU32(QByteArray& bytes, qsizetype offset, uint32_t value)
{
    PutU16(bytes, offset, value & 0xFFFF);
    PutU16(bytes, offset + 2, value >> 16);
}

} // namespace

QByteArray EncodeOneBitBmp(const TBitmap& bitmap)
{
    if (bitmap.pixelFormat() != pf1bit)
        return {};
    constexpr int32_t InfoHeaderSize = 40;
    constexpr int32_t TableSize = 8;
    // Rows are padded to whole 32-bit units: a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes,
    // though only 5 carry pixels.
    const int64_t rowSize = ((int64_t{bitmap.width()} + 31) / 32) * 4;
    const int64_t dataOffset = bmp::FileHeaderSize + InfoHeaderSize + TableSize;
    const int64_t fileSize = dataOffset + rowSize * bitmap.height();
    // Zero filling matters: header fields not set below, the fourth byte of each colour and the
    // row padding all rely on it.
    QByteArray bytes(fileSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, static_cast<uint32_t>(fileSize));
    PutU32(bytes, 10, static_cast<uint32_t>(dataOffset));
    PutU32(bytes, 14, InfoHeaderSize);
    PutU32(bytes, 18, static_cast<uint32_t>(bitmap.width()));
    PutU32(bytes, 22, static_cast<uint32_t>(bitmap.height()));
    PutU16(bytes, 26, 1);
    PutU16(bytes, 28, 1);
    PutU32(bytes, 34, static_cast<uint32_t>(rowSize * bitmap.height()));
    PutU32(bytes, 46, 2);
    const auto& palette = bitmap.palette();
    for (int32_t i = 0; i < 2; ++i) {
        // A missing entry 0 stays black and a missing entry 1 becomes white, so a palette of one
        // colour is completed as well.
        TRGBTableEntry entry{};
        if (i < static_cast<int32_t>(palette.size()))
            entry = palette[i];
        else if (i == 1)
            entry.red = entry.green = entry.blue = 255;
        const qsizetype at = bmp::FileHeaderSize + InfoHeaderSize + i * 4;
        // BMP colour tables store blue first, then green and red.
        bytes[at] = static_cast<char>(entry.blue);
        bytes[at + 1] = static_cast<char>(entry.green);
        bytes[at + 2] = static_cast<char>(entry.red);
    }
    // Only the bytes that hold pixels are copied, not the bitmap's own row padding.
    const int64_t copied = (int64_t{bitmap.width()} + 7) / 8;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        // Bottom-up: the top row is stored last.
        char* row = bytes.data() + dataOffset + rowSize * (bitmap.height() - 1 - y);
        std::memcpy(row, bitmap.scanLine(y), static_cast<size_t>(copied));
        // The unused bits of the last byte stay clear.
        if (bitmap.width() % 8 != 0)
            row[copied - 1] = static_cast<char>(static_cast<uint8_t>(row[copied - 1])
                                                & static_cast<uint8_t>(0xFF00 >> (bitmap.width() % 8)));
    }
    return bytes;
}

QString DecodeOneBitBmp(const QByteArray& bytes, TBitmap& bitmap)
{
    // Emptied first, so that every early return below leaves an empty bitmap and never the
    // caller's old picture.
    bitmap = TBitmap();
    TBmpInfo info;
    const QString error = bmp::ReadInfo(bytes, info);
    if (!error.isEmpty())
        return error;
    if (info.bitCount != 1 || info.compression != bmp::BI_RGB)
        return {};
    const int64_t start = info.pixelStart(bytes.size());
    const int64_t rowSize = info.rowSize();
    // Checked before any row is copied, since memcpy below does no bounds check of its own.
    if (start < 0 || start + rowSize * info.height > bytes.size())
        return GetText(QStringLiteral("STRING_CONST.0037"));
    if (!bitmap.setPixelFormat(pf1bit) || !bitmap.setSize(info.width, info.height))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // At most two colours are taken, even when the header announces a longer table.
    std::vector<TRGBTableEntry> palette(info.colorTable.begin(),
                                        info.colorTable.begin() + std::min(info.colorCount, 2));
    bitmap.setPalette(palette);
    const int64_t copied = (int64_t{info.width} + 7) / 8;
    for (int32_t y = 0; y < info.height; ++y) {
        // Bitmap rows run from the top. With a height of 10 in a bottom-up file, row 0 comes from
        // file row 9.
        const int32_t fileRow = info.topDown ? y : info.height - 1 - y;
        std::memcpy(bitmap.scanLine(y), bytes.constData() + start + rowSize * fileRow, static_cast<size_t>(copied));
    }
    return {};
}
