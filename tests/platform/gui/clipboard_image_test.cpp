#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/gui/clipboard_image.h"
#include "platform/gui/picture_byte_bound.h"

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

namespace {

uint32_t PngCrc(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(QByteArray& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>(value >> shift));
}

void AppendChunk(QByteArray& png, const QByteArray& typeAndData)
{
    PutBigEndian(png, static_cast<uint32_t>(typeAndData.size() - 4));
    png.append(typeAndData);
    PutBigEndian(png, PngCrc(typeAndData));
}

// A PNG that declares its size but whose pixel data is an empty stream.
QByteArray PngDeclaring(uint32_t width, uint32_t height)
{
    QByteArray header("IHDR");
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, header);
    AppendChunk(png, QByteArray("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12));
    AppendChunk(png, QByteArray("IEND"));
    return png;
}

QByteArray Png(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void OfferPicture(const QByteArray& png)
{
    auto* data = new QMimeData();
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

// Every picture Load Image takes is converted, however large, up to the
// largest a paste takes (the image readers' own default stops at 2^25
// 32-bit pixels); a larger one is refused as too large by its header alone.
TEST(ClipboardImage, ALargePictureIsConvertedUpToTheLargestAPasteTakes)
{
    for (const int32_t side : {5792, 6000}) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(qRgba(200, 10, 20, 255));
        image.setPixel(side - 1, 0, qRgba(1, 2, 3, 128));
        OfferPicture(Png(image));
        const QByteArray dib = PlatformClipboardDib();
        ASSERT_EQ(dib.size(), 40 + int64_t{side} * side * 4 + 4) << side;
        EXPECT_FALSE(PlatformRefusedClipboardPicture().has_value()) << side;
        // Bottom-up: the image's top row is stored last.
        uint32_t pixel = 0;
        std::memcpy(&pixel, dib.constData() + 40 + (int64_t{side - 1} * side + side - 1) * 4, 4);
        EXPECT_EQ(pixel, 0x80010203u) << side;
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ReceivedPictureSizeTaken(16385, 16384));
    EXPECT_FALSE(ReceivedPictureSizeTaken(MaxReceivedPictureSide + 1, 1));
    EXPECT_TRUE(ReceivedPictureSizeTaken(16384, 16384));
    EXPECT_TRUE(ReceivedPictureSizeTaken(MaxReceivedPictureSide, 100));
}

// A picture is refused by its header before any pixel is decoded: too large
// with its size, or unreadable; one that converts is not refused, and one
// that does not come is not received.
TEST(ClipboardImage, APictureTooLargeOrDamagedIsRefusedWithItsDeclaredSize)
{
    OfferPicture(PngDeclaring(30000, 30000));
    EXPECT_TRUE(PlatformClipboardDib().isEmpty());
    std::optional<TPlatformRefusedPicture> refused = PlatformRefusedClipboardPicture();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->size, QSize(30000, 30000));
    EXPECT_TRUE(refused->tooLarge);

    // Small enough, but its pixels are missing.
    OfferPicture(PngDeclaring(64, 64));
    EXPECT_TRUE(PlatformClipboardDib().isEmpty());
    refused = PlatformRefusedClipboardPicture();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->size, QSize(64, 64));
    EXPECT_FALSE(refused->tooLarge);

    OfferPicture(QByteArray("no picture at all"));
    refused = PlatformRefusedClipboardPicture();
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->size.isValid());
    EXPECT_FALSE(refused->notReceived);

    // Offered, but nothing came: that is no damaged picture.
    OfferPicture(QByteArray());
    refused = PlatformRefusedClipboardPicture();
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->notReceived);
    EXPECT_FALSE(refused->cancelled);

    PlatformSetClipboardImage(SmallDib(), QString());
    EXPECT_FALSE(PlatformRefusedClipboardPicture().has_value());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(PlatformRefusedClipboardPicture().has_value());
}

// A transfer dropped once more came than the type's bound is told by its
// head: a size the program does not take is too large; a size whose
// pictures never carry so many bytes does not match the data (and a
// bitmap's or PNG's bound is that of its header's size); a head the image
// readers do not know is no picture they read; otherwise the data went
// beyond the clipboard's bound for the type, which is named.
TEST(ClipboardImage, ATransferDroppedAsTooLargeIsToldByItsHead)
{
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG"));
    // The head that comes first: too short to tell a JPEG's size.
    const QByteArray jpegHead = jpeg.left(64);
    const QByteArray garbage = QByteArray(64, 'x');
    QByteArray bmpHead("BM", 2);
    bmpHead.append(QByteArray(12, '\0'));
    for (const uint32_t value : {40u, 64u, 64u, 1u | 32u << 16, 0u})
        for (int i = 0; i < 4; ++i)
            bmpHead.append(static_cast<char>(value >> (8 * i)));
    bmpHead.append(QByteArray(20, '\0'));
    const int64_t otherBound = MaxOtherPictureBytes;
    const int64_t largestPng = MostPictureBytes(QStringLiteral("image/png"), QByteArray());
    ASSERT_GT(largestPng, otherBound);
    struct Case
    {
        const char* what;
        const char* type;
        QByteArray head;
        QSize size;
        bool tooLarge = false;
        bool dataMismatch = false;
        int64_t byteBound = 0;
    };
    const Case cases[] = {
        {"a JPEG whose head does not tell its size", "image/jpeg", jpegHead, QSize(), false, false, otherBound},
        {"a 16-bit PPM of 10,000 x 10,000 pixels", "image/x-portable-pixmap",
         QByteArray("P6\n10000 10000\n65535\n"), QSize(10000, 10000), false, false, otherBound},
        {"a PPM header declaring 64 x 64 pixels", "image/x-portable-pixmap", QByteArray("P6\n64 64\n255\n"),
         QSize(64, 64), false, true},
        {"a PPM header declaring 30,000 x 20,000 pixels", "image/x-portable-pixmap",
         QByteArray("P6\n30000 20000\n255\n"), QSize(30000, 20000), true},
        {"a PNG header declaring 16 x 16 pixels", "image/png", PngDeclaring(16, 16).left(33), QSize(16, 16), false,
         true},
        {"a PNG header declaring 40,000 x 40,000 pixels", "image/png", PngDeclaring(40000, 40000).left(33),
         QSize(40000, 40000), true},
        {"a BMP header declaring 64 x 64 pixels", "image/bmp", bmpHead, QSize(64, 64), false, true},
        {"no picture, offered as a PNG", "image/png", garbage, QSize()},
        {"no picture, offered as a JPEG", "image/jpeg", garbage, QSize()},
        {"no picture, offered as a BMP", "image/bmp", garbage, QSize()},
        // The owner announced more bytes than the bound before sending any.
        {"a JPEG announced too long", "image/jpeg", QByteArray(), QSize(), false, false, otherBound},
        {"a PNG announced too long", "image/png", QByteArray(), QSize(), false, false, largestPng},
    };
    for (const Case& c : cases) {
        const TPlatformRefusedPicture refusal = RefusalOfOversizedTransfer(QString::fromLatin1(c.type), c.head);
        EXPECT_EQ(refusal.size, c.size) << c.what;
        EXPECT_EQ(refusal.tooLarge, c.tooLarge) << c.what;
        EXPECT_EQ(refusal.dataMismatch, c.dataMismatch) << c.what;
        EXPECT_EQ(refusal.byteBound, c.byteBound) << c.what;
        EXPECT_FALSE(refusal.notReceived) << c.what;
        EXPECT_EQ(refusal.sender, TPlatformRefusedPicture::TSender::Gave) << c.what;
    }
}

// The conversion tells how far it came, from decoding to the last row, in
// many steps (not one at its end); a false answer stops it with nothing.
TEST(ClipboardImage, TheConversionTellsItsProgressAndStopsWhenTold)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 255));
    const QByteArray png = Png(image);
    std::vector<int32_t> told;
    const QByteArray dib = DibFromImageData(png, [&told](int32_t percent) {
        told.push_back(percent);
        return true;
    });
    ASSERT_EQ(dib, DibFromImageData(png));
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 100);
    const std::set<int32_t> steps(told.begin(), told.end());
    EXPECT_GE(steps.size(), 20u);
    // Some of them while the image readers decode.
    EXPECT_GE(std::count_if(steps.begin(), steps.end(), [](int32_t percent) { return percent > 0 && percent < 70; }), 2);

    for (const int32_t stopAt : {1, 50, 90}) {
        int32_t last = 0;
        const QByteArray stopped = DibFromImageData(png, [&](int32_t percent) {
            last = percent;
            return percent < stopAt;
        });
        EXPECT_TRUE(stopped.isEmpty()) << stopAt;
        EXPECT_GE(last, stopAt) << stopAt;
        EXPECT_LT(last, 100) << stopAt;
    }
}

namespace {

// Another program's offer: each fetch of the picture is a transfer through
// the window system, counted here.
class TCountingOffer : public QMimeData
{
public:
    TCountingOffer(QByteArray png, int& fetches) : FPng(std::move(png)), FFetches(fetches) {}
    QStringList formats() const override { return {QStringLiteral("image/png")}; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type != QStringLiteral("image/png"))
            return {};
        ++FFetches;
        return FPng;
    }

private:
    QByteArray FPng;
    int& FFetches;
};

} // namespace

// Whether a picture is offered is told by the formats alone: nothing is
// fetched, however large the picture; text alone offers none.
TEST(ClipboardImage, AnOfferedPictureIsToldWithoutFetchingIt)
{
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    int fetches = 0;
    QGuiApplication::clipboard()->setMimeData(new TCountingOffer(Png(red), fetches));
    EXPECT_TRUE(PlatformClipboardOffersPicture());
    EXPECT_EQ(fetches, 0);

    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    EXPECT_FALSE(PlatformClipboardOffersPicture());
    PlatformSetClipboardImage(SmallDib(), QString());
    EXPECT_TRUE(PlatformClipboardOffersPicture());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(PlatformClipboardOffersPicture());
}

// A paste asks for the picture several times; it is fetched and decoded once,
// and what another program puts there next is read anew.
TEST(ClipboardImage, APictureIsFetchedOnceUntilTheClipboardChanges)
{
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    int fetches = 0;
    QGuiApplication::clipboard()->setMimeData(new TCountingOffer(Png(red), fetches));
    const QByteArray first = PlatformClipboardDib();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(PlatformRefusedClipboardPicture().has_value());
    EXPECT_EQ(PlatformClipboardDib(), first);
    EXPECT_EQ(fetches, 1);

    QImage blue(3, 5, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    int nextFetches = 0;
    QGuiApplication::clipboard()->setMimeData(new TCountingOffer(Png(blue), nextFetches));
    const QByteArray next = PlatformClipboardDib();
    ASSERT_GE(next.size(), 12);
    // Its header: 3 x 5.
    EXPECT_EQ(next.mid(4, 8), QByteArray("\x03\0\0\0\x05\0\0\0", 8));
    EXPECT_EQ(nextFetches, 1);

    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(PlatformClipboardDib().isEmpty());
}
