#include "platform/gui/picture_byte_bound.h"

#include "platform/gui/clipboard_image.h"

#include <algorithm>

namespace {

constexpr int64_t FileHeaderBytes = 14;
constexpr int64_t InfoHeaderBytes = 40;
constexpr int64_t LargestInfoHeaderBytes = 124;
constexpr int64_t LargestColorTableBytes = 256 * 4;
constexpr int64_t MaskBytes = 12;
// A PNG's data may exceed its raw rows a little where it does not compress
// (block and chunk headers), and it may carry metadata beside them.
int64_t WithPngOverhead(int64_t rawBytes)
{
    return rawBytes + rawBytes / 8 + MetadataAllowanceBytes;
}

uint32_t U32Le(const QByteArray& data, int64_t offset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint32_t U32Be(const QByteArray& data, int64_t offset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}


// A bitmap whose info header starts at `at` (after the file header of a BMP
// file, at 0 for the bare bitmap).
TPictureByteBound MostBitmapBytes(const QByteArray& head, int64_t at)
{
    const int64_t largest = at + LargestInfoHeaderBytes + MaskBytes + LargestColorTableBytes
                            + 4 * MaxReceivedPicturePixels + MetadataAllowanceBytes;
    if (head.size() < at + InfoHeaderBytes)
        return {largest};
    const int64_t headerBytes = U32Le(head, at);
    const auto width = static_cast<int32_t>(U32Le(head, at + 4));
    const auto rawHeight = static_cast<int32_t>(U32Le(head, at + 8));
    const uint32_t planesAndBits = U32Le(head, at + 12);
    const int64_t bits = planesAndBits >> 16;
    const uint32_t compression = U32Le(head, at + 16);
    const int64_t colorsUsed = U32Le(head, at + 32);
    // No bitmap the program reads: only a conversion may still take it.
    if ((at > 0 && !head.startsWith("BM")) || headerBytes < InfoHeaderBytes || headerBytes > LargestInfoHeaderBytes
        || (planesAndBits & 0xFFFF) != 1 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || bits == 0
        || bits > 32 || colorsUsed > 256 * 256)
        return {MaxOtherPictureBytes};
    const int64_t height = rawHeight < 0 ? -int64_t{rawHeight} : rawHeight;
    if (!ReceivedPictureSizeTaken(width, height))
        return {0, true};
    const int64_t colors = colorsUsed != 0 ? colorsUsed : bits <= 8 ? int64_t{1} << bits : 0;
    const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
    // Compressed rows may come out larger than plain ones, never twice as large.
    const int64_t pixelBytes = compression == 0 || compression == 3 ? rowBytes * height : 2 * (rowBytes + 2) * height;
    return {at + headerBytes + MaskBytes + colors * 4 + pixelBytes + MetadataAllowanceBytes, true};
}

// Samples per pixel of a PNG colour type; an unknown one counts as the most.
int64_t PngChannels(uint8_t colorType)
{
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

TPictureByteBound MostPngBytes(const QByteArray& head)
{
    constexpr int64_t HeaderEnd = 26;
    const int64_t largest = WithPngOverhead(8 * MaxReceivedPicturePixels + MaxReceivedPictureSide);
    if (head.size() < HeaderEnd)
        return {largest};
    if (!head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {MaxOtherPictureBytes};
    const int64_t width = U32Be(head, 16);
    const int64_t height = U32Be(head, 20);
    const int64_t depth = static_cast<uint8_t>(head[24]);
    const int64_t channels = PngChannels(static_cast<uint8_t>(head[25]));
    if (width == 0 || height == 0 || depth == 0 || depth > 16)
        return {MaxOtherPictureBytes};
    if (!ReceivedPictureSizeTaken(width, height))
        return {0, true};
    return {WithPngOverhead(height * (1 + (width * depth * channels + 7) / 8)), true};
}

} // namespace

bool ReceivedPictureSizeTaken(int64_t width, int64_t height)
{
    return width <= MaxReceivedPictureSide && height <= MaxReceivedPictureSide
           && width * height <= MaxReceivedPicturePixels;
}

int64_t MostBytesOfPicture(const QSize& size)
{
    constexpr int64_t MostBytesPerPixel = 16;
    return MostBytesPerPixel * std::max(size.width(), 0) * std::max(size.height(), 0) + MetadataAllowanceBytes;
}

TPictureByteBound PictureByteBound(const QString& type, const QByteArray& head)
{
    if (type == QLatin1String(ClipboardDibMimeType))
        return MostBitmapBytes(head, 0);
    if (type == QLatin1String("image/bmp") || type == QLatin1String("image/x-bmp"))
        return MostBitmapBytes(head, FileHeaderBytes);
    if (type == QLatin1String("image/png"))
        return MostPngBytes(head);
    return {MaxOtherPictureBytes};
}
