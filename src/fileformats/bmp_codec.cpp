/*
 * Translates between BMP bytes and the program's frames and bitmaps. ReadInfo comes first: it
 * checks the header, reads the colour table or channel masks and fills a TBmpInfo that the
 * decoders rely on without checking its fields again. DecodeIndexed then fills a frame, unpacking
 * run-length data if needed, while DecodeTrueColor builds a bitmap. The encoders need no info from
 * outside and write uncompressed rows from the bottom up. Failures in reading come back as texts,
 * with an empty string for success.
 */
#include "fileformats/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "core/text_table.h"
#include "model/image/bitmap.h"
#include "model/image/frame.h"

namespace {

QString ReadError()
{
    return GetText(QStringLiteral("STRING_CONST.0037"));
}

QString NotValid()
{
    return GetText(QStringLiteral("STRING_CONST.0021"));
}

QString RleError()
{
    return GetText(QStringLiteral("STRING_CONST.028C"));
}

// Reads the low byte first whatever the machine's byte order. There is no bounds check, so callers
// compare the offset with the data size beforehand.
uint32_t U16(const uint8_t* b, int64_t at)
{
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8);
}

uint32_t U32(const uint8_t* b, int64_t at)
{
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

void PutU16(QByteArray& out, uint32_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(QByteArray& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// One channel of a bit-field pixel scaled to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask)
{
    // An absent channel has mask 0. It must leave here, because counting its trailing zeros gives
    // 32 and a shift by 32 is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    const uint32_t part = (value & mask) >> shift;
    // Scales with rounding: for mask 0x7C00 the maximum is 31, and a part of 16 gives (4080 + 15)
    // / 31 = 132. The product is formed in 64 bits because a wide mask would overflow 32.
    return static_cast<uint8_t>(maximum == 255 ? part : (uint64_t{part} * 255 + maximum / 2) / maximum);
}

void WriteFileHeader(QByteArray& out, int64_t fileSize, int64_t dataOffset)
{
    out.append("BM", 2);
    PutU32(out, static_cast<uint32_t>(fileSize));
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(dataOffset));
}

// Writes exactly 40 bytes, the size that the encoders count into dataOffset. The positive height
// declares rows from the bottom up, which is the order the encoders append them in.
void WriteInfoHeader(QByteArray& out, int32_t width, int32_t height, int32_t bitCount, int64_t imageSize,
                     uint32_t colorsUsed)
{
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU16(out, 1);
    PutU16(out, static_cast<uint32_t>(bitCount));
    PutU32(out, bmp::BI_RGB);
    PutU32(out, static_cast<uint32_t>(imageSize));
    PutU32(out, 2835); // 72 dpi
    PutU32(out, 2835);
    PutU32(out, colorsUsed);
    PutU32(out, 0);
}

// Run-length packed rows: commands of two bytes on 16-bit boundaries.
QString DecodeRunLength(const uint8_t* data, int64_t size, const TBmpInfo& info, TFrame& frame)
{
    const bool fourBit = info.bitCount == 4;
    const int32_t width = info.width;
    // Codes may fill the row's padding too; a column past it is damage.
    const int64_t lastColumn = std::max<int64_t>(int64_t{width} + 1, info.rowSize() * 8 / info.bitCount);
    // Rows count down from height - 1 as the file advances, and the loop ends below 0. A stream
    // that closes its last row with an end-of-line code thus needs no end-of-bitmap code.
    int64_t row = info.height - 1;
    int64_t x = 0;
    int64_t p = 0;
    auto store = [&](uint8_t value) {
        if (x < width && row >= 0) {
            const int64_t frameRow = info.topDown ? info.height - 1 - row : row;
            frame.setPixel(static_cast<int32_t>(x), static_cast<int32_t>(frameRow), value);
        }
        // The column advances even when the pixel is dropped, so that the check before the next
        // command can notice a row that runs too far.
        ++x;
    };
    while (row >= 0) {
        // Literal runs can end on an odd offset. Three 8-bit pixels take 3 bytes, and the fourth
        // is padding to be skipped.
        if (p % 2 != 0)
            ++p;
        if (x > lastColumn || p + 2 > size)
            return RleError();
        const uint8_t count = data[p];
        const uint8_t value = data[p + 1];
        p += 2;
        if (count != 0) {
            // A 4-bit run alternates the two halves of its byte, high half first: count 3 with
            // value 0x1A stores 1, 10, 1.
            for (int32_t k = 0; k < count; ++k)
                store(fourBit ? static_cast<uint8_t>(k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        // With count 0 the second byte is a code: 0 ends the row, 1 ends the image, 2 moves the
        // position, and 3 or more announces that many literal pixels.
        if (value == 0) {
            x = 0;
            --row;
        } else if (value == 1) {
            return QString();
        } else if (value == 2) {
            if (p + 2 > size)
                return RleError();
            // A move stores nothing, so the pixels jumped over keep what the frame held before
            // decoding.
            x += data[p];
            row -= data[p + 1];
            p += 2;
        } else {
            // Two 4-bit pixels share a byte, rounded up: 5 pixels take 3 bytes.
            const int64_t bytes = fourBit ? (value + 1) / 2 : value;
            if (p + bytes > size)
                return RleError();
            for (int32_t k = 0; k < value; ++k) {
                const uint8_t byte = data[p + (fourBit ? k / 2 : k)];
                store(fourBit ? static_cast<uint8_t>(k % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            p += bytes;
        }
    }
    return QString();
}

} // namespace

// An offset pointing into the headers or the colour table is replaced by the table's end. The
// result is -1 if no byte of pixel data would follow, which both decoders test for.
int64_t TBmpInfo::pixelStart(int64_t fileSize) const
{
    const int64_t start = dataOffset >= tableEnd ? dataOffset : tableEnd;
    return start < fileSize ? start : -1;
}

namespace bmp {

QString ReadInfo(const QByteArray& bytes, TBmpInfo& info)
{
    info = TBmpInfo();
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    if (size < FileHeaderSize + 4)
        return ReadError();
    info.dataOffset = U32(b, 10);
    info.headerSize = U32(b, 14);
    int64_t usedColors = 0;
    int64_t tableStart = FileHeaderSize + int64_t{info.headerSize};
    if (info.headerSize == 12) {
        if (size < FileHeaderSize + 12)
            return ReadError();
        info.width = static_cast<int32_t>(U16(b, 18));
        info.height = static_cast<int32_t>(U16(b, 20));
        info.bitCount = static_cast<int32_t>(U16(b, 24));
    } else if (info.headerSize >= 40) {
        if (size < FileHeaderSize + 40)
            return ReadError();
        // A width of 2^31 or more turns negative in this cast and is refused by the range check
        // below.
        info.width = static_cast<int32_t>(U32(b, 18));
        const auto height = static_cast<int32_t>(U32(b, 22));
        info.topDown = height < 0;
        // Negated in 64 bits because the smallest 32-bit value has no positive counterpart. The
        // cap of one above the limit lets the height fit its field and still fail the range check.
        const int64_t absHeight = height < 0 ? -int64_t{height} : int64_t{height};
        info.height = static_cast<int32_t>(std::min<int64_t>(absHeight, TFrame::MaxRunLength + 1));
        info.bitCount = static_cast<int32_t>(U16(b, 28));
        info.compression = U32(b, 30);
        usedColors = U32(b, 46);
    } else {
        return NotValid();
    }
    if (info.width < 1 || info.height < 1 || info.width > TFrame::MaxRunLength || info.height > TFrame::MaxRunLength)
        return NotValid();
    const int32_t bits = info.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return NotValid();

    if (bits > 8) {
        const bool bitFields = info.compression == BI_BITFIELDS || info.compression == BI_ALPHABITFIELDS;
        if (info.compression != BI_RGB && !bitFields)
            return NotValid();
        // Default channel layouts for files without masks of their own; bit fields replace them
        // below.
        if (bits == 16) {
            info.redMask = 0x7C00;
            info.greenMask = 0x03E0;
            info.blueMask = 0x001F;
        } else if (bits == 32) {
            info.redMask = 0x00FF0000;
            info.greenMask = 0x0000FF00;
            info.blueMask = 0x000000FF;
            info.alphaMask = 0xFF000000;
        }
        if (bitFields) {
            if (bits == 24)
                return NotValid();
            // Masks inside a header of 52 bytes or more, else right behind it.
            const bool inHeader = info.headerSize >= 52;
            // Both places start at offset 54, since 14 + 40 is where a 52-byte header keeps its
            // masks and also where a 40-byte header ends. Only the end differs: 66 with three
            // masks, 70 with four.
            const bool withAlpha = inHeader ? info.headerSize >= 56 : info.compression == BI_ALPHABITFIELDS;
            const int64_t maskEnd = FileHeaderSize + 40 + (withAlpha ? 16 : 12);
            if (size < maskEnd)
                return ReadError();
            info.redMask = U32(b, 54);
            info.greenMask = U32(b, 58);
            info.blueMask = U32(b, 62);
            info.alphaMask = withAlpha ? U32(b, 66) : 0;
            if (info.redMask == 0 && info.greenMask == 0 && info.blueMask == 0)
                return NotValid();
            // Masks behind the header push the start of what follows. Masks inside it are already
            // covered by headerSize.
            if (!inHeader)
                tableStart = maskEnd;
        }
        info.tableEnd = tableStart;
        return QString();
    }

    const int32_t fullCount = 1 << bits;
    // Zero or an excessive count means a full table: with 4 bits, 10 gives 10 entries, while 0 and
    // 300 both give 16.
    info.colorCount = usedColors != 0 && usedColors < fullCount ? static_cast<int32_t>(usedColors) : fullCount;
    const int32_t entrySize = info.headerSize == 12 ? 3 : 4;
    info.tableEnd = tableStart + int64_t{info.colorCount} * entrySize;
    // Checked before the loop, which reads entries without further tests. For 256 entries of 4
    // bytes behind a 40-byte header the end is 54 + 1024 = 1078.
    if (info.tableEnd > size)
        return ReadError();
    for (int32_t i = 0; i < info.colorCount; ++i) {
        const int64_t at = tableStart + int64_t{i} * entrySize;
        info.colorTable[static_cast<size_t>(i)] = TRGBTableEntry{b[at + 2], b[at + 1], b[at], 0};
    }
    return QString();
}

// The frame must already have the size given in info, and its palette is left to the caller.
// Neither is set here.
QString DecodeIndexed(const QByteArray& bytes, const TBmpInfo& info, TFrame& frame)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    const int64_t start = info.pixelStart(size);
    if (start < 0)
        return ReadError();
    if (info.isRunLengthPacked())
        return DecodeRunLength(b + start, size - start, info, frame);

    const int64_t rowSize = info.rowSize();
    // One test for the whole image, made in 64 bits, so the row loop can read without checking
    // again.
    if (start + rowSize * info.height > size)
        return ReadError();
    std::vector<uint8_t> row(static_cast<size_t>(info.width));
    for (int32_t r = 0; r < info.height; ++r) {
        const uint8_t* source = b + start + rowSize * r;
        for (int32_t x = 0; x < info.width; ++x) {
            // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is read from byte 1
            // with a shift of 5.
            switch (info.bitCount) {
            case 1: row[static_cast<size_t>(x)] = (source[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: row[static_cast<size_t>(x)] = x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F; break;
            default: row[static_cast<size_t>(x)] = source[x]; break;
            }
        }
        // Files usually start with the bottom row: with height 10, file row 0 goes to frame row 9
        // unless the image is top-down.
        frame.setPixels(0, info.topDown ? r : info.height - 1 - r, row.data(), info.width);
    }
    return QString();
}

QString DecodeTrueColor(const QByteArray& bytes, const TBmpInfo& info, TBitmap& bitmap)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    const int64_t start = info.pixelStart(size);
    const int64_t rowSize = info.rowSize();
    // The size test precedes the allocation, so a short file with large dimensions is refused
    // before memory is requested for it.
    if (start < 0 || start + rowSize * info.height > size)
        return ReadError();
    const bool withAlpha = info.hasAlphaChannel();
    bitmap = TBitmap();
    if (!bitmap.setPixelFormat(withAlpha ? pf32bit : pf24bit) || !bitmap.setSize(info.width, info.height))
        return GetText(QStringLiteral("STRING_CONST.0016"));
    for (int32_t r = 0; r < info.height; ++r) {
        const uint8_t* source = b + start + rowSize * r;
        uint8_t* target = bitmap.scanLine(info.topDown ? r : info.height - 1 - r);
        for (int32_t x = 0; x < info.width; ++x) {
            uint8_t red, green, blue, alpha = 255;
            if (info.bitCount == 24) {
                blue = source[x * 3];
                green = source[x * 3 + 1];
                red = source[x * 3 + 2];
            } else {
                // 16-bit and 32-bit pixels both go through the masks, so their channel order
                // depends on info and not on fixed byte positions.
                const uint32_t value = info.bitCount == 16 ? U16(source, x * 2) : U32(source, x * 4);
                red = Channel(value, info.redMask);
                green = Channel(value, info.greenMask);
                blue = Channel(value, info.blueMask);
                if (withAlpha)
                    alpha = Channel(value, info.alphaMask);
            }
            if (withAlpha) {
                uint8_t* pixel = target + x * 4;
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
                pixel[3] = alpha;
            } else {
                uint8_t* pixel = target + x * 3;
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
            }
        }
    }
    return QString();
}

// Expects a bitCount of 1, 4 or 8. The table is written in full with 1 << bitCount entries, so at
// 4 bits the pixels start at 54 + 64 = 118.
QByteArray EncodeIndexed(const TFrame& frame, int32_t bitCount)
{
    const int32_t entries = 1 << bitCount;
    TBmpInfo layout;
    layout.width = frame.width();
    layout.bitCount = bitCount;
    const int64_t rowSize = layout.rowSize();
    const int64_t dataOffset = FileHeaderSize + 40 + int64_t{entries} * 4;
    const int64_t imageSize = rowSize * frame.height();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(dataOffset + imageSize));
    WriteFileHeader(out, dataOffset + imageSize, dataOffset);
    WriteInfoHeader(out, frame.width(), frame.height(), bitCount, imageSize, static_cast<uint32_t>(entries));
    const TRGBTable8& table = *frame.getRgbTablePtr();
    for (int32_t i = 0; i < entries; ++i) {
        const TRGBTableEntry& e = table[static_cast<size_t>(i)];
        out.append(static_cast<char>(e.blue));
        out.append(static_cast<char>(e.green));
        out.append(static_cast<char>(e.red));
        out.append('\0');
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(frame.width()));
    std::vector<uint8_t> row(static_cast<size_t>(rowSize));
    for (int32_t y = frame.height() - 1; y >= 0; --y) {
        frame.getPixels(0, y, pixels.data(), frame.width());
        // Pixels below 8 bits are combined into the row with OR, so bits of the previous row must
        // be cleared first. This also makes the padding zero.
        std::fill(row.begin(), row.end(), 0);
        for (int32_t x = 0; x < frame.width(); ++x) {
            const uint8_t index = pixels[static_cast<size_t>(x)];
            switch (bitCount) {
            case 1: row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>((index & 1) << (7 - x % 8)); break;
            // Only the low four bits are kept, so an index of 18 would be stored as 2. Frames
            // should use no index beyond the table being written.
            case 4: row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((index & 0x0F) << (x % 2 == 0 ? 4 : 0)); break;
            default: row[static_cast<size_t>(x)] = index; break;
            }
        }
        out.append(reinterpret_cast<const char*>(row.data()), static_cast<qsizetype>(rowSize));
    }
    return out;
}

// Scan lines are copied as they lie in memory, in the blue, green, red order that DecodeTrueColor
// also produces. A format other than pf32bit is taken to have 3 bytes per pixel.
QByteArray EncodeTrueColor(const TBitmap& bitmap)
{
    const int32_t bitCount = bitmap.pixelFormat() == pf32bit ? 32 : 24;
    TBmpInfo layout;
    layout.width = bitmap.width();
    layout.bitCount = bitCount;
    const int64_t rowSize = layout.rowSize();
    const int64_t dataOffset = FileHeaderSize + 40;
    const int64_t imageSize = rowSize * bitmap.height();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(dataOffset + imageSize));
    WriteFileHeader(out, dataOffset + imageSize, dataOffset);
    WriteInfoHeader(out, bitmap.width(), bitmap.height(), bitCount, imageSize, 0);
    // Rows are filled up to the file's row size: 5 pixels of 24 bits use 15 bytes and get 1 byte
    // of padding, while 32-bit rows need none.
    const int64_t used = int64_t{bitmap.width()} * (bitCount / 8);
    const QByteArray padding(static_cast<qsizetype>(rowSize - used), '\0');
    for (int32_t y = bitmap.height() - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(bitmap.scanLine(y)), static_cast<qsizetype>(used));
        out.append(padding);
    }
    return out;
}

} // namespace bmp
