#pragma once

// Device-independent bitmaps as they travel through the system clipboard:
// a little-endian BITMAPINFOHEADER (40 bytes or one of its longer versions),
// an optional colour table or bit-field masks, then the rows, padded to 4
// bytes, bottom-up for a positive height and top-down for a negative one.
//
// Images from other programs are not trusted: every size, count and offset
// is checked against the block before a byte is read, and anything the block
// cannot hold, or a format this reader does not know, decodes to nothing.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/types.h"
#include "core/work_progress.h"
#include "model/image/base_bitmap.h"

inline constexpr int32_t DibHeaderSize = 40;
// The largest image a paste accepts (pixels), far above any canvas, and its
// widest and highest (as Load Image's).
inline constexpr int64_t MaxClipboardPixels = int64_t{1} << 28;
inline constexpr int32_t MaxClipboardSide = 32000;

struct TClipboardDibInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    bool topDown = false;
};

struct TClipboardImage
{
    TClipboardDibInfo info;
    // 1, 4 and 8 bits: one index per pixel, rows from the top, and the table.
    bool indexed = false;
    std::vector<uint8_t> indices;
    TRGBTable8 table{};
    // The first table entry whose reserved byte is 1; -1 when none.
    int32_t markedTransparentIndex = -1;
    // Other depths: the pixels as 32-bit values; alpha 255 unless the image carries alpha.
    std::unique_ptr<TBaseBitmap> bitmap;
    // 32 bits with real alpha values (not all 0, the reserved byte of plain images).
    bool hasAlpha = false;
};

// Reads the header only; false when it is not one this reader accepts.
bool ReadClipboardDibInfo(const QByteArray& dib, TClipboardDibInfo& info);
// Decodes the whole image; false (image untouched) for any damage, and once
// the span's work was stopped. Tells its progress through the span.
bool DecodeClipboardDib(const QByteArray& dib, TClipboardImage& image, const TWorkSpan& span = {});
// The DIB behind the 14-byte file header of a ".bmp" file.
QByteArray DibToBmpFile(const QByteArray& dib);
