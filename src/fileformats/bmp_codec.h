#pragma once

// Windows bitmaps in memory: the header and colour table, the pixel rows of
// every depth from 1 to 32 bits (run-length packed 4- and 8-bit rows, bit
// fields for 16 and 32 bits) and the writers of indexed and true-colour
// files. Every offset and size read from the bytes is checked before use.
//
// Header sizes: 12 (core header) and 40 up to 124 (info header and its later
// versions, whose bit masks are honoured for bit-field files). Pixels start
// at the file header's data offset; an offset of 0 or one inside the headers
// or the colour table stands for the place right after the table, and one at
// or past the end of the file is a read error.
//
// Run-length rows may run on into the row's padding (up to the padded row
// width, as some writers code them); pixels past the width are dropped.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "base/pixel_types.h"

class TBitmap;
class TFrame;

struct TBmpInfo
{
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0; // always positive; see topDown
    bool topDown = false;
    int32_t bitCount = 0;
    uint32_t compression = 0;
    int32_t colorCount = 0; // entries of the colour table (bit counts up to 8)
    TRGBTable8 colorTable{};
    // The file header's pixel-data offset, and where the colour table ends.
    int64_t dataOffset = 0;
    int64_t tableEnd = 0;
    // Channel masks of a bit-field file (and the defaults of 16 and 32 bits).
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    bool isRunLengthPacked() const { return bitCount <= 8 && compression != 0; }
    // A true-colour file whose pixels carry alpha: 32 bits without bit
    // fields, or bit fields with an alpha mask.
    bool hasAlphaChannel() const { return bitCount > 8 && alphaMask != 0; }
    int64_t rowSize() const { return ((int64_t{width} * bitCount + 31) / 32) * 4; }
    // Where the pixels start in a file of fileSize bytes: the data offset when
    // it lies past the colour table, else the table's end; -1 when that is
    // not inside the file.
    int64_t pixelStart(int64_t fileSize) const;
};

namespace bmp {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr int32_t FileHeaderSize = 14;

// Reads the header and colour table of the bytes (the whole file, or at
// least its beginning). Errors: "Error reading File!" for bytes shorter than
// announced, "Not a valid BMP File!" for sizes, depths or packings the reader
// does not know.
QString ReadInfo(const QByteArray& bytes, TBmpInfo& info);

// The indexes of a file of 8 bits or less into the frame (which has the
// image's size), the right way up. The frame's tables are not touched.
QString DecodeIndexed(const QByteArray& bytes, const TBmpInfo& info, TFrame& frame);

// The pixels of a file of more than 8 bits into bitmap: pf32bit when the
// file has an alpha channel (hasAlphaChannel), else pf24bit.
QString DecodeTrueColor(const QByteArray& bytes, const TBmpInfo& info, TBitmap& bitmap);

// An uncompressed file of 1, 4 or 8 bits with 2^bits table entries taken from
// the frame's table.
QByteArray EncodeIndexed(const TFrame& frame, int32_t bitCount);

// An uncompressed 24- or 32-bit file (blue, green, red[, alpha]) of a
// pf24bit or pf32bit bitmap.
QByteArray EncodeTrueColor(const TBitmap& bitmap);

} // namespace bmp
