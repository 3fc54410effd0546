/*
 * Checks the conversions between the program's bitmaps and QImage in both directions, and the
 * reading of PNG files. Patterned() fills a TBitmap with computed colours, which are then compared
 * with what the QImage shows, by colour or, for the 16-bit formats, by raw bytes. The other
 * direction starts from hand-filled QImages and reuses one target bitmap, so each conversion has
 * to replace what the last one left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "ui/common/qimage_bridge.h"

namespace {

// A bitmap of the format with a different pixel at every position.
TBitmap Patterned(TPixelFormat format, int32_t width, int32_t height)
{
    TBitmap bitmap;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(bitmap.setPixelFormat(format));
    EXPECT_TRUE(bitmap.setSize(width, height));
    // The first byte of an entry is its index, so no two of the 256 entries are equal. The third
    // wraps at 256: entry 40 gets 280 - 256 = 24.
    std::vector<TRGBTableEntry> palette;
    for (int32_t i = 0; i < 256; ++i)
        palette.push_back(TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    bitmap.setPalette(palette);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Pixel (2, 1) gets n = 74 + 91 = 165. That picks palette entry 1 with 1 bit, 5 with 4
            // bits and 165 with 8 bits.
            const uint32_t n = uint32_t(x * 37 + y * 91);
            // Only pf32bit gets a varying alpha; for n = 165 it is 2145 & 0xFF = 97. The other
            // formats are given opaque pixels.
            const uint32_t alpha = format == pf32bit ? (n * 13) & 0xFF : 0xFF;
            if (TBitmap::isIndexedFormat(format)) {
                // The remainder keeps the colour among the entries that the pixel's bits can
                // address: 2, 16 or 256.
                const TRGBTableEntry e = palette[n % (1u << TBitmap::bitsPerPixel(format))];
                bitmap.setPixel(x, y, TPixel::fromDword(0xFF000000u | e.red << 16 | e.green << 8 | e.blue));
            } else {
                // The product wraps in 32 bits, which is well defined for unsigned values, and the
                // mask keeps the low 24 bits as the colour.
                bitmap.setPixel(x, y, TPixel::fromDword(alpha << 24 | ((n * 2654435761u) & 0x00FFFFFFu)));
            }
        }
    return bitmap;
}

} // namespace

TEST(QImageBridge, WrappedBaseBitmapSharesItsPixels)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(5, 3, true));
    // The last pixel of the last row, so a wrong row length or row order would show. Its alpha of
    // 0x80 would also expose a premultiplied image format, which would read back other colour
    // values.
    bitmap.setPixel(4, 2, TPixel::fromDword(0x80112233u));
    QImage image = WrapBaseBitmap(bitmap);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(4, 2), 0x80112233u);
    bitmap.setPixel(0, 0, TPixel::fromDword(0xFF445566u));
    EXPECT_EQ(image.pixel(0, 0), 0xFF445566u); // no copy: the change shows at once
    EXPECT_TRUE(WrapBaseBitmap(TBaseBitmap()).isNull());
}

TEST(QImageBridge, EveryFormatShowsTheSamePixels)
{
    // The 15-bit and 16-bit formats are left to the next test, which compares stored words instead
    // of colours.
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(format));
        // A row of 13 pixels takes 13 bits, 52 bits or 39 bytes in the 1, 4 and 24-bit formats.
        const TBitmap bitmap = Patterned(format, 13, 5); // odd width: partial bytes and padding
        const QImage image = BitmapToQImage(bitmap);
        ASSERT_FALSE(image.isNull());
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x)
                ASSERT_EQ(image.pixel(x, y), bitmap.getPixel(x, y).data) << x << "," << y;
    }
}

TEST(QImageBridge, SixteenBitFormatsKeepTheirWords)
{
    for (TPixelFormat format : {pf15bit, pf16bit}) {
        const TBitmap bitmap = Patterned(format, 7, 3);
        const QImage image = BitmapToQImage(bitmap);
        EXPECT_EQ(image.format(), format == pf15bit ? QImage::Format_RGB555 : QImage::Format_RGB16);
        // Compares 7 pixels of 2 bytes each. The rows are taken one by one, which leaves their
        // padding out of the comparison.
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(image.constScanLine(y), bitmap.scanLine(y), 14), 0);
    }
}

TEST(QImageBridge, ImagesBecomeBitmapsOfTheMatchingFormat)
{
    // The factors keep every channel within a byte: at (5, 3) they give 200, 180 and an alpha of
    // 240.
    QImage argb(6, 4, QImage::Format_ARGB32);
    QImage rgb(6, 4, QImage::Format_RGB32);
    QImage indexed(6, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 0, 255)});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            argb.setPixel(x, y, qRgba(x * 40, y * 60, 7, (x + y) * 30));
            rgb.setPixel(x, y, qRgb(x * 40, y * 60, 9));
            indexed.setPixel(x, y, uint((x + y) % 3));
        }

    TBitmap bitmap;
    ASSERT_TRUE(QImageToBitmap(argb, bitmap));
    EXPECT_EQ(bitmap.pixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.getPixel(5, 3).data, argb.pixel(5, 3));

    ASSERT_TRUE(QImageToBitmap(rgb, bitmap));
    // An RGB32 image has no alpha to keep, so 24 bits are enough, and getPixel() must report such
    // pixels as opaque.
    EXPECT_EQ(bitmap.pixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.getPixel(2, 1).data, rgb.pixel(2, 1));

    ASSERT_TRUE(QImageToBitmap(indexed, bitmap));
    EXPECT_EQ(bitmap.pixelFormat(), pf8bit);
    EXPECT_EQ(bitmap.scanLine(1)[3], 1); // (3 + 1) % 3
    EXPECT_EQ(bitmap.palette()[1].red, 200);
    // Going back to a QImage must give an image equal to the first, colour table included.
    EXPECT_EQ(BitmapToQImage(bitmap), indexed.convertToFormat(QImage::Format_Indexed8, indexed.colorTable()));

    // A null image is refused, and the bitmap is emptied as well, so the indexed picture from
    // before does not linger.
    EXPECT_FALSE(QImageToBitmap(QImage(), bitmap));
    EXPECT_TRUE(bitmap.isEmpty());
}

// The program's own pictures are read as PNG and nothing else: the same
// pixels Qt's detection finds, and no picture from a file of another format.
TEST(QImageBridge, ReadsProgramPicturesAsPngOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 30, y * 50, 200, 40 + x * y * 5));
    const QString png = QDir(folder.path()).filePath("strip.png");
    // The explicit "BMP" below decides the content, so this file is a BMP behind a PNG name.
    const QString bmpNamedPng = QDir(folder.path()).filePath("other.png");
    ASSERT_TRUE(picture.save(png, "PNG"));
    ASSERT_TRUE(picture.save(bmpNamedPng, "BMP"));

    const QImage read = ReadPngFile(png);
    EXPECT_EQ(read, QImage(png));
    // Compared in ARGB32, so that the pixel format chosen by the PNG reader does not matter.
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_TRUE(ReadPngFile(bmpNamedPng).isNull());
    EXPECT_TRUE(ReadPngFile(QDir(folder.path()).filePath("missing.png")).isNull());
}
