#include "platform/gui/clipboard_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

constexpr int32_t FileHeaderSize = 14;
constexpr int32_t InfoHeaderSize = 40;

uint32_t ReadU32(const QByteArray& data, int offset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void PutU32(QByteArray& data, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>(value >> (8 * i));
}

bool HasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A 32-bit uncompressed bitmap becomes an ARGB image directly, so that its
// alpha survives (the BMP reader treats the fourth byte as padding).
QImage ImageFromDib(const QByteArray& dib)
{
    if (dib.size() < InfoHeaderSize)
        return {};
    const uint32_t headerSize = ReadU32(dib, 0);
    const auto width = static_cast<int32_t>(ReadU32(dib, 4));
    const auto height = static_cast<int32_t>(ReadU32(dib, 8));
    const uint16_t bits = static_cast<uint16_t>(ReadU32(dib, 14) & 0xFFFF);
    const uint32_t compression = ReadU32(dib, 16);
    if (bits == 32 && compression == 0 && width > 0 && height != 0 && headerSize >= InfoHeaderSize) {
        const int32_t rows = height < 0 ? -height : height;
        const int64_t needed = int64_t{headerSize} + int64_t{width} * 4 * rows;
        if (needed > dib.size())
            return {};
        QImage image(width, rows, QImage::Format_ARGB32);
        if (image.isNull())
            return {};
        for (int32_t y = 0; y < rows; ++y) {
            const int32_t stored = height < 0 ? y : rows - 1 - y;
            std::memcpy(image.scanLine(y), dib.constData() + headerSize + int64_t{stored} * width * 4,
                        static_cast<size_t>(width) * 4);
        }
        return image;
    }
    return QImage::fromData(BmpFileFromDib(dib), "BMP");
}

} // namespace

QByteArray BmpFileFromDib(const QByteArray& dib)
{
    if (dib.size() < InfoHeaderSize)
        return {};
    const uint32_t headerSize = ReadU32(dib, 0);
    const uint16_t bits = static_cast<uint16_t>(ReadU32(dib, 14) & 0xFFFF);
    const uint32_t compression = ReadU32(dib, 16);
    uint32_t colors = ReadU32(dib, 32);
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    if (headerSize < InfoHeaderSize || colors > 256)
        return {};
    uint32_t pixelOffset = FileHeaderSize + headerSize + colors * 4;
    if (compression == 3 && headerSize == InfoHeaderSize)
        pixelOffset += 12;
    QByteArray file(FileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, static_cast<uint32_t>(FileHeaderSize + dib.size()));
    PutU32(file, 10, pixelOffset);
    return file + dib;
}

QByteArray PngFromDib(const QByteArray& dib)
{
    const QImage image = ImageFromDib(dib);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QByteArray DibFromImageData(const QByteArray& encodedImage)
{
    const QImage decoded = QImage::fromData(encodedImage);
    if (decoded.isNull())
        return {};
    const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    const int32_t width = image.width();
    const int32_t height = image.height();
    QByteArray dib(InfoHeaderSize + int64_t{width} * 4 * height + 4, '\0');
    PutU32(dib, 0, InfoHeaderSize);
    PutU32(dib, 4, static_cast<uint32_t>(width));
    PutU32(dib, 8, static_cast<uint32_t>(height));
    PutU32(dib, 12, 1u | 32u << 16);
    PutU32(dib, 20, static_cast<uint32_t>(int64_t{width} * 4 * height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dib.data() + InfoHeaderSize + int64_t{height - 1 - y} * width * 4, image.constScanLine(y),
                    static_cast<size_t>(width) * 4);
    return dib;
}

void PlatformSetClipboardImage(const QByteArray& dib, const QString& text)
{
    if (!HasGui())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (dib.isEmpty() && text.isEmpty()) {
        clipboard->clear();
        return;
    }
    auto* data = new QMimeData();
    if (!dib.isEmpty()) {
        data->setData(QString::fromLatin1(ClipboardDibMimeType), dib);
        data->setData(QStringLiteral("image/bmp"), BmpFileFromDib(dib));
        const QByteArray png = PngFromDib(dib);
        if (!png.isEmpty())
            data->setData(QStringLiteral("image/png"), png);
    }
    if (!text.isEmpty())
        data->setText(text);
    clipboard->setMimeData(data);
}

namespace {

struct TClipboardPicture
{
    QByteArray dib;
    std::optional<TPlatformRefusedPicture> refused;
};

// The size the encoded picture declares, read from its header alone.
QSize DeclaredSize(const QByteArray& encodedImage)
{
    QBuffer buffer;
    buffer.setData(encodedImage);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// The bytes of the clipboard's formats, each fetched once. Another
// program's data comes through a reader that waits as long as that program
// keeps sending; the window system's own reader serves the program's own
// data, and formats the other program refuses to send that way.
class TClipboardFormats
{
public:
    TClipboardFormats(const QClipboard& clipboard, const QMimeData& data, const TTransferProgress& progress)
        : FData(&data), FOffered(data.formats()), FProgress(progress), FForeign(!clipboard.ownsClipboard())
    {
    }

    // The formats as the clipboard offered them when the reading began (the
    // windows run while a transfer shows its progress).
    const QStringList& offered() const { return FOffered; }

    // Nothing when the transfer did not end with the data.
    std::optional<QByteArray> bytes(const QString& type)
    {
        const auto known = FBytes.find(type);
        if (known != FBytes.end())
            return known->second;
        QByteArray bytes;
        const TSelectionReading reading = FForeign ? ReadX11Selection(QByteArrayLiteral("CLIPBOARD"), type.toUtf8(),
                                                                      FProgress)
                                                   : TSelectionReading{};
        switch (reading.state) {
        case TSelectionTransfer::TState::Received:
            bytes = reading.data;
            break;
        case TSelectionTransfer::TState::BrokenOff:
        case TSelectionTransfer::TState::Cancelled:
            FFailure = TPlatformRefusedPicture{{}, false, true, reading.state == TSelectionTransfer::TState::Cancelled};
            return std::nullopt;
        default:
            if (!FData.isNull())
                bytes = FData->data(type);
            break;
        }
        FBytes[type] = bytes;
        return bytes;
    }

    // Why the last transfer did not end with the data.
    TPlatformRefusedPicture failure() const { return FFailure; }

private:
    const QPointer<const QMimeData> FData;
    const QStringList FOffered;
    const TTransferProgress& FProgress;
    const bool FForeign;
    std::map<QString, QByteArray> FBytes;
    TPlatformRefusedPicture FFailure;
};

TClipboardPicture ReadClipboardPictureNow(const QClipboard& clipboard, const TTransferProgress& progress)
{
    TClipboardPicture picture;
    const QMimeData* data = clipboard.mimeData();
    if (data == nullptr)
        return picture;
    TClipboardFormats formats(clipboard, *data, progress);
    // A transfer that broke off leaves the picture behind, whatever else is offered.
    auto brokenOff = [&picture, &formats] {
        picture.dib.clear();
        picture.refused = formats.failure();
        return picture;
    };
    const QString privateType = QString::fromLatin1(ClipboardDibMimeType);
    if (formats.offered().contains(privateType)) {
        const std::optional<QByteArray> dib = formats.bytes(privateType);
        if (!dib)
            return brokenOff();
        picture.dib = *dib;
        if (picture.dib.isEmpty())
            picture.refused = TPlatformRefusedPicture{{}, false, true};
        return picture;
    }
    for (const QString& type : {QStringLiteral("image/bmp"), QStringLiteral("image/x-bmp")})
        if (formats.offered().contains(type)) {
            const std::optional<QByteArray> bmp = formats.bytes(type);
            if (!bmp)
                return brokenOff();
            if (bmp->size() > FileHeaderSize && bmp->startsWith("BM")) {
                picture.dib = bmp->mid(FileHeaderSize);
                return picture;
            }
        }
    // The first format that converts wins; else the first refusal says why.
    for (const QString& type : formats.offered()) {
        if (!type.startsWith(QStringLiteral("image/")))
            continue;
        const std::optional<QByteArray> encoded = formats.bytes(type);
        if (!encoded)
            return brokenOff();
        // Nothing came, which says nothing of the picture.
        if (encoded->isEmpty()) {
            if (!picture.refused)
                picture.refused = TPlatformRefusedPicture{{}, false, true};
            continue;
        }
        const QSize size = DeclaredSize(*encoded);
        if (size.isValid() && int64_t{size.width()} * size.height() > MaxConvertedPicturePixels) {
            if (!picture.refused)
                picture.refused = TPlatformRefusedPicture{size, true};
            continue;
        }
        picture.dib = DibFromImageData(*encoded);
        if (!picture.dib.isEmpty()) {
            picture.refused.reset();
            return picture;
        }
        if (!picture.refused)
            picture.refused = TPlatformRefusedPicture{size, false};
    }
    return picture;
}

// Another program's picture comes through the window system and is decoded,
// for seconds when it is large, and one paste asks for it several times: a
// reading serves until the clipboard changes, and a few seconds at most, so
// that a large picture is not held for long.
constexpr int ReadingKeptMs = 3000;

struct TKeptReading
{
    QPointer<QClipboard> clipboard;
    // The clipboard's child, so that it goes with the application.
    QPointer<QTimer> expiry;
    std::optional<TClipboardPicture> picture;
};

TKeptReading& KeptReading()
{
    static TKeptReading kept;
    return kept;
}

const TClipboardPicture& ReadClipboardPicture(const TTransferProgress& progress)
{
    static const TClipboardPicture none;
    if (!HasGui())
        return none;
    TKeptReading& kept = KeptReading();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (kept.clipboard != clipboard) {
        kept.clipboard = clipboard;
        kept.picture.reset();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { KeptReading().picture.reset(); });
        kept.expiry = new QTimer(clipboard);
        kept.expiry->setSingleShot(true);
        kept.expiry->setInterval(ReadingKeptMs);
        QObject::connect(kept.expiry, &QTimer::timeout, clipboard, [] { KeptReading().picture.reset(); });
    }
    if (!kept.picture) {
        kept.picture = ReadClipboardPictureNow(*clipboard, progress);
        kept.expiry->start();
    }
    return *kept.picture;
}

} // namespace

bool PlatformClipboardOffersPicture()
{
    if (!HasGui())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return false;
    const QStringList types = data->formats();
    return std::any_of(types.begin(), types.end(), [](const QString& type) {
        return type == QLatin1String(ClipboardDibMimeType) || type.startsWith(QStringLiteral("image/"));
    });
}

QByteArray PlatformClipboardDib(const TTransferProgress& progress)
{
    return ReadClipboardPicture(progress).dib;
}

std::optional<TPlatformRefusedPicture> PlatformRefusedClipboardPicture(const TTransferProgress& progress)
{
    return ReadClipboardPicture(progress).refused;
}
