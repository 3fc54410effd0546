/*
 * Moves pixels between the program's bitmap types and QImage, and reads PNG files. WrapBaseBitmap
 * gives a view on the bitmap's own memory, while BitmapToQImage and QImageToBitmap copy row by row
 * and map pixel formats and palettes. Failures are reported as a null image or as false.
 */
#include "ui/common/qimage_bridge.h"

#include <QImageReader>

#include <cstring>

#include "base/memory.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"

QImage WrapBaseBitmap(const TBaseBitmap& bitmap)
{
    TMemory* memory = bitmap.getMemory();
    // A row must hold at least 4 bytes per pixel, or the 32-bit view would read past it: a width
    // of 10 needs a scanline of 40 bytes.
    if (memory == nullptr || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0
        || bitmap.getScanlineByteSize() < bitmap.getWidth() * 4)
        return QImage();
    // QImage neither copies nor frees this buffer, so the memory must outlive the image and
    // whatever still shares its data.
    return QImage(memory->getPointer(0), bitmap.getWidth(), bitmap.getHeight(), bitmap.getScanlineByteSize(),
                  QImage::Format_ARGB32);
}

namespace {

QImage::Format QImageFormatFor(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
    case pf4bit:
    // The 1-bit and 4-bit formats are widened to one byte per pixel, so one indexed layout serves
    // all three.
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_RGB888;
    default: return QImage::Format_ARGB32;
    }
}

QList<QRgb> ColorTableOf(const TBitmap& bitmap)
{
    QList<QRgb> table;
    for (const TRGBTableEntry& entry : bitmap.palette())
        table.append(qRgb(entry.red, entry.green, entry.blue));
    return table;
}

} // namespace

QImage BitmapToQImage(const TBitmap& bitmap)
{
    if (bitmap.isEmpty())
        return QImage();
    const TPixelFormat format = bitmap.pixelFormat();
    QImage image(bitmap.width(), bitmap.height(), QImageFormatFor(format));
    // Qt returns a null image when the size is invalid or the memory cannot be allocated.
    if (image.isNull())
        return QImage();
    if (TBitmap::isIndexedFormat(format)) {
        QList<QRgb> table = ColorTableOf(bitmap);
        // A 4-bit bitmap with 10 palette entries gets 6 black ones, to reach 16.
        while (table.size() < (1 << TBitmap::bitsPerPixel(format)))
            table.append(qRgb(0, 0, 0)); // indexes beyond the palette read black
        image.setColorTable(table);
    }
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        uchar* target = image.scanLine(y);
        const uint8_t* source = bitmap.scanLine(y);
        switch (format) {
        case pf1bit:
            // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int32_t x = 0; x < bitmap.width(); ++x)
                target[x] = (source[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case pf4bit:
            // Two pixels share a byte, the even one in the high half: x = 4 and x = 5 both read
            // byte 2.
            for (int32_t x = 0; x < bitmap.width(); ++x)
                target[x] = (x & 1) ? source[x >> 1] & 0x0F : source[x >> 1] >> 4;
            break;
        case pf8bit:
        case pf15bit:
        case pf16bit:
            // Only the pixel bytes are copied, not the row padding, which may differ on the two
            // sides: 5 pixels of 16 bits are 10 bytes, in a QImage row of 12.
            std::memcpy(target, source, size_t(bitmap.width()) * size_t(TBitmap::bitsPerPixel(format) / 8));
            break;
        case pf24bit:
            for (int32_t x = 0; x < bitmap.width(); ++x) { // blue, green, red -> red, green, blue
                target[3 * x] = source[3 * x + 2];
                target[3 * x + 1] = source[3 * x + 1];
                target[3 * x + 2] = source[3 * x];
            }
            break;
        default: // the 32-bit layouts are Qt's ARGB32 already
            for (int32_t x = 0; x < bitmap.width(); ++x)
                reinterpret_cast<QRgb*>(target)[x] = bitmap.getPixel(x, y).data;
            break;
        }
    }
    return image;
}

bool QImageToBitmap(const QImage& image, TBitmap& bitmap)
{
    // Emptied first, so a null image leaves no old pixels behind.
    bitmap.setSize(0, 0);
    if (image.isNull())
        return false;
    if (image.format() == QImage::Format_Indexed8 || image.depth() < 8) {
        // Images of fewer than 8 bits per pixel are widened here, so that the row copy below can
        // count one byte per pixel.
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
        std::vector<TRGBTableEntry> palette;
        // The alpha of a colour table entry is dropped; the palette keeps red, green and blue.
        for (QRgb color : indexed.colorTable())
            palette.push_back(TRGBTableEntry{uint8_t(qRed(color)), uint8_t(qGreen(color)), uint8_t(qBlue(color)), 0});
        if (!bitmap.setPixelFormat(pf8bit) || !bitmap.setSize(indexed.width(), indexed.height()))
            return false;
        bitmap.setPalette(palette);
        for (int32_t y = 0; y < indexed.height(); ++y)
            std::memcpy(bitmap.scanLine(y), indexed.constScanLine(y), size_t(indexed.width()));
        return true;
    }
    // Asked of the source image, because after the conversion to ARGB32 the answer would be true
    // for opaque images too.
    const bool withAlpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull() || !bitmap.setPixelFormat(withAlpha ? pf32bit : pf24bit)
        || !bitmap.setSize(argb.width(), argb.height()))
        return false;
    for (int32_t y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int32_t x = 0; x < argb.width(); ++x)
            bitmap.setPixel(x, y, TPixel::fromDword(row[x]));
    }
    return true;
}

QImage ReadPngFile(const QString& fileName)
{
    QImageReader reader(fileName, "png");
    // Without this Qt would try other formats by the file's content; now a file that is not a PNG
    // gives a null image.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
