#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "platform/gui/clipboard_image.h"

namespace {

// A 2 x 1 bottom-up 32-bit bitmap: a half-transparent red and an opaque blue pixel.
QByteArray SmallDib()
{
    QByteArray dib(40 + 8 + 4, '\0');
    auto put = [&](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            dib[offset + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, 40);
    put(4, 2);
    put(8, 1);
    put(12, 1u | 32u << 16);
    put(20, 8);
    put(40, 0x80FF0000u);
    put(44, 0xFF0000FFu);
    return dib;
}

} // namespace

TEST(ClipboardImage, OwnBitmapTravelsExactlyAndAsBmpAndPng)
{
    const QByteArray dib = SmallDib();
    PlatformSetClipboardImage(dib, QStringLiteral("[Tessary image data]"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(PlatformClipboardDib(), dib);
    EXPECT_EQ(data->text(), QStringLiteral("[Tessary image data]"));

    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    ASSERT_EQ(bmp.size(), dib.size() + 14);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(bmp.mid(14), dib);
    EXPECT_FALSE(QImage::fromData(bmp, "BMP").isNull());

    const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(png.size(), QSize(2, 1));
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0x80);
    EXPECT_EQ(png.pixel(1, 0), 0xFF0000FFu);

    PlatformSetClipboardImage(QByteArray(), QString());
    EXPECT_TRUE(PlatformClipboardDib().isEmpty());
}

TEST(ClipboardImage, PictureOfAnotherProgramBecomesA32BitBitmap)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 0));
    image.setPixel(2, 1, qRgba(40, 50, 60, 255));
    auto* data = new QMimeData();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);

    const QByteArray dib = PlatformClipboardDib();
    ASSERT_EQ(dib.size(), 40 + 3 * 2 * 4 + 4);
    // Bottom-up: the first stored row is the image's last row; its third pixel is opaque.
    uint32_t pixel = 0;
    std::memcpy(&pixel, dib.constData() + 40 + 2 * 4, 4);
    EXPECT_EQ(pixel, 0xFF28323Cu);
}
