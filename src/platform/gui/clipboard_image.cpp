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
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/gui/picture_offer_memory.h"
#include "platform/gui/work_while_answering.h"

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

namespace {

// The encoded picture as the image readers read it, telling how much of it
// they have read: their own progress, which they do not tell otherwise. A
// false answer fails the next read, which ends the decoding.
class TReadTellingBuffer : public QBuffer
{
public:
    TReadTellingBuffer(const QByteArray& data, std::function<bool(int64_t done, int64_t total)> told)
        : FTold(std::move(told))
    {
        setData(data);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (FTold && !FTold(pos(), size()))
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    std::function<bool(int64_t done, int64_t total)> FTold;
};

// The shares of the conversion: decoding, turning the pixels into 32 bits,
// and copying the rows into the bitmap.
constexpr int32_t DecodedPercent = 70;
constexpr int32_t ConvertedPercent = 80;

} // namespace

QByteArray DibFromImageData(const QByteArray& encodedImage, const TConversionProgress& progress)
{
    auto told = [&progress](int64_t done, int64_t total, int32_t from, int32_t to) {
        if (!progress)
            return true;
        const int64_t share = total > 0 ? std::clamp<int64_t>(done, 0, total) * (to - from) / total : 0;
        return progress(from + static_cast<int32_t>(share));
    };
    TReadTellingBuffer buffer(encodedImage,
                              [&told](int64_t done, int64_t total) { return told(done, total, 0, DecodedPercent); });
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!ReceivedPictureSizeTaken(reader.size()))
        return {};
    // The readers' own default refuses pictures far below the largest a
    // paste takes (128 MB in all); the size was checked above instead, and
    // this allows the widest sample (16 bits of four channels).
    reader.setAllocationLimit(static_cast<int>(8 * MaxReceivedPicturePixels >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull() || !told(0, 0, DecodedPercent, DecodedPercent))
        return {};
    image.convertTo(QImage::Format_ARGB32);
    const int32_t width = image.width();
    const int32_t height = image.height();
    if (image.isNull() || !told(0, 0, ConvertedPercent, ConvertedPercent))
        return {};
    QByteArray dib(InfoHeaderSize + int64_t{width} * 4 * height + 4, '\0');
    PutU32(dib, 0, InfoHeaderSize);
    PutU32(dib, 4, static_cast<uint32_t>(width));
    PutU32(dib, 8, static_cast<uint32_t>(height));
    PutU32(dib, 12, 1u | 32u << 16);
    PutU32(dib, 20, static_cast<uint32_t>(int64_t{width} * 4 * height));
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(dib.data() + InfoHeaderSize + int64_t{height - 1 - y} * width * 4, image.constScanLine(y),
                    static_cast<size_t>(width) * 4);
        if (!told(y + 1, height, ConvertedPercent, 100))
            return {};
    }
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

// Of the progress bar, the transfer fills this share, the conversion the
// rest (a large picture may come at once and take seconds to convert, or
// come slowly).
constexpr int32_t TransferPercent = 40;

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

// The size a bitmap's header declares, from its first bytes alone; none
// when they are no bitmap header (after "BM" in a file).
QSize DeclaredBitmapSize(const QByteArray& head, int32_t at)
{
    if (head.size() < at + InfoHeaderSize || (at > 0 && !head.startsWith("BM")) || ReadU32(head, at) < InfoHeaderSize)
        return {};
    const auto width = static_cast<int32_t>(ReadU32(head, at + 4));
    const auto height = static_cast<int32_t>(ReadU32(head, at + 8));
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return {};
    return {width, height < 0 ? -height : height};
}

// The size a PNG's header chunk declares, whatever follows it.
QSize DeclaredPngSize(const QByteArray& head)
{
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    auto readBe = [&head](int offset) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData()) + offset;
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
    };
    const uint32_t width = readBe(16);
    const uint32_t height = readBe(20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

// The size the first bytes of a picture of the type declare.
QSize DeclaredSizeOfHead(const QString& type, const QByteArray& head)
{
    if (type == QLatin1String(ClipboardDibMimeType))
        return DeclaredBitmapSize(head, 0);
    if (type == QLatin1String("image/bmp") || type == QLatin1String("image/x-bmp"))
        return DeclaredBitmapSize(head, FileHeaderSize);
    // The image readers want more than the head holds: the chunks after it.
    if (const QSize png = DeclaredPngSize(head); png.isValid())
        return png;
    return DeclaredSize(head);
}

// Whether the image readers know the head as the start of a picture.
bool ReadableHead(const QByteArray& head)
{
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

// Converts the encoded picture on a thread of its own while the windows
// keep answering, telling its progress in the share after the transfer's;
// nothing when the user stopped it meanwhile.
std::optional<QByteArray> DibConvertedWhileAnswering(const QByteArray& encodedImage, const TTransferProgress& progress)
{
    std::atomic<int32_t> percent{0};
    std::atomic<bool> stopped{false};
    QByteArray dib;
    const bool finished = RunWhileTelling(
        [&] {
            dib = DibFromImageData(encodedImage, [&](int32_t done) {
                percent = done;
                return !stopped;
            });
        },
        [&] {
            if (progress && !progress(TransferPercent + percent * (100 - TransferPercent) / 100))
                stopped = true;
            return !stopped;
        });
    if (!finished)
        return std::nullopt;
    return dib;
}

// The offered types worth asking for, each once and best first: the
// program's own bitmap, a bitmap, a PNG, then every other type the image
// readers know. However many types an owner lists, only these are asked for.
QStringList PictureTypesToTry(const QStringList& offered)
{
    static const QStringList preferred = {QString::fromLatin1(ClipboardDibMimeType), QStringLiteral("image/bmp"),
                                          QStringLiteral("image/x-bmp"), QStringLiteral("image/png")};
    static const QStringList readable = [] {
        QStringList types;
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            types.append(QString::fromLatin1(type));
        return types;
    }();
    QStringList tried;
    for (const QString& type : preferred)
        if (offered.contains(type))
            tried.append(type);
    for (const QString& type : readable)
        if (!tried.contains(type) && offered.contains(type))
            tried.append(type);
    return tried;
}

// The bytes of the clipboard's formats, each fetched once. Another
// program's data comes through a reader that waits as long as that program
// keeps sending, keeps the windows answering meanwhile and takes no more
// than a picture of the type can need; the window system's own reader
// serves the program's own data, and any data where the reader cannot
// connect.
class TClipboardFormats
{
public:
    TClipboardFormats(const QClipboard& clipboard, const QMimeData& data, const TTransferProgress& progress)
        : FData(&data),
          FProgress([&progress](int32_t percent) { return !progress || progress(percent * TransferPercent / 100); }),
          FReader(QByteArrayLiteral("CLIPBOARD"))
    {
        FForeign = !clipboard.ownsClipboard() && FReader.connected();
        if (!FForeign) {
            FOffered = data.formats();
            return;
        }
        const TSelectionTargets targets = FReader.targets(FProgress);
        if (targets.state == TSelectionTransfer::TState::Received)
            FOffered = targets.names;
        else
            FOfferFailure = failureOf(targets.state);
    }

    // Why the types could not be told; nothing when they were.
    const std::optional<TPlatformRefusedPicture>& offerFailure() const { return FOfferFailure; }

    // The formats as the clipboard offered them when the reading began (the
    // windows run while a transfer shows its progress).
    const QStringList& offered() const { return FOffered; }

    // Nothing when the transfer did not end with the data; empty when the
    // other program refused to give it.
    std::optional<QByteArray> bytes(const QString& type)
    {
        const auto known = FBytes.find(type);
        if (known != FBytes.end())
            return known->second;
        QByteArray bytes;
        if (!FForeign) {
            bytes = FData.isNull() ? QByteArray() : FData->data(type);
            FBytes[type] = bytes;
            return bytes;
        }
        const TSelectionReading reading = FReader.read(
            type.toUtf8(), FProgress, [type](const QByteArray& head) { return MostPictureBytes(type, head); });
        if (reading.state == TSelectionTransfer::TState::Received) {
            bytes = reading.data;
        } else if (reading.state == TSelectionTransfer::TState::Refused) {
            FRefused.insert(type);
        } else {
            FFailure = failureOf(reading.state, type, reading.head);
            return std::nullopt;
        }
        FBytes[type] = bytes;
        return bytes;
    }

    // Why nothing came of the type.
    TPlatformRefusedPicture nothingCame(const QString& type) const
    {
        TPlatformRefusedPicture refused{{}, false, true};
        if (FRefused.count(type) != 0)
            refused = {{}, false, false, false, TPlatformRefusedPicture::TSender::Refused};
        return refused;
    }

    // Why the last transfer did not end with the data.
    TPlatformRefusedPicture failure() const { return FFailure; }

private:
    static TPlatformRefusedPicture failureOf(TSelectionTransfer::TState state, const QString& type = {},
                                             const QByteArray& head = {})
    {
        using TState = TSelectionTransfer::TState;
        using TSender = TPlatformRefusedPicture::TSender;
        TPlatformRefusedPicture failure;
        switch (state) {
        case TState::Cancelled:
            failure.notReceived = true;
            failure.cancelled = true;
            break;
        case TState::TooLarge:
            failure = RefusalOfOversizedTransfer(type, head);
            break;
        case TState::Unanswered:
            failure.sender = TSender::DidNotAnswer;
            break;
        case TState::Refused:
            failure.sender = TSender::Refused;
            break;
        default:
            failure.notReceived = true;
            break;
        }
        return failure;
    }

    const QPointer<const QMimeData> FData;
    QStringList FOffered;
    const TTransferProgress FProgress;
    TX11SelectionReader FReader;
    bool FForeign = false;
    std::map<QString, QByteArray> FBytes;
    std::set<QString> FRefused;
    TPlatformRefusedPicture FFailure;
    std::optional<TPlatformRefusedPicture> FOfferFailure;
};

TClipboardPicture ReadClipboardPictureNow(const QClipboard& clipboard, const TTransferProgress& progress)
{
    TClipboardPicture picture;
    const QMimeData* data = clipboard.mimeData();
    if (data == nullptr)
        return picture;
    TClipboardFormats formats(clipboard, *data, progress);
    // The owner did not tell its types: no type can be asked for.
    if (const std::optional<TPlatformRefusedPicture> failure = formats.offerFailure()) {
        picture.refused = failure;
        return picture;
    }
    // A transfer that broke off leaves the picture behind, whatever else is offered.
    auto brokenOff = [&picture, &formats] {
        picture.dib.clear();
        picture.refused = formats.failure();
        return picture;
    };
    const QStringList types = PictureTypesToTry(formats.offered());
    if (types.isEmpty()) {
        const bool picturesOffered =
            std::any_of(formats.offered().begin(), formats.offered().end(), IsClipboardPictureType);
        if (picturesOffered)
            picture.refused =
                TPlatformRefusedPicture{{}, false, false, false, TPlatformRefusedPicture::TSender::OffersNoReadableType};
        return picture;
    }
    const QString privateType = QString::fromLatin1(ClipboardDibMimeType);
    if (types.contains(privateType)) {
        const std::optional<QByteArray> dib = formats.bytes(privateType);
        if (!dib)
            return brokenOff();
        picture.dib = *dib;
        if (picture.dib.isEmpty())
            picture.refused = formats.nothingCame(privateType);
        return picture;
    }
    for (const QString& type : {QStringLiteral("image/bmp"), QStringLiteral("image/x-bmp")})
        if (types.contains(type)) {
            const std::optional<QByteArray> bmp = formats.bytes(type);
            if (!bmp)
                return brokenOff();
            if (bmp->size() > FileHeaderSize && bmp->startsWith("BM")) {
                picture.dib = bmp->mid(FileHeaderSize);
                return picture;
            }
        }
    // The first format that converts wins; else the first refusal says why.
    for (const QString& type : types) {
        const std::optional<QByteArray> encoded = formats.bytes(type);
        if (!encoded)
            return brokenOff();
        // Nothing came, which says nothing of the picture.
        if (encoded->isEmpty()) {
            if (!picture.refused)
                picture.refused = formats.nothingCame(type);
            continue;
        }
        const QSize size = DeclaredSize(*encoded);
        if (size.isValid() && !ReceivedPictureSizeTaken(size)) {
            if (!picture.refused || picture.refused->sender != TPlatformRefusedPicture::TSender::Gave)
                picture.refused = TPlatformRefusedPicture{size, true};
            continue;
        }
        const std::optional<QByteArray> dib = DibConvertedWhileAnswering(*encoded, progress);
        if (!dib) {
            picture.refused = TPlatformRefusedPicture{{}, false, true, true};
            return picture;
        }
        picture.dib = *dib;
        if (!picture.dib.isEmpty()) {
            picture.refused.reset();
            return picture;
        }
        if (!picture.refused || picture.refused->sender != TPlatformRefusedPicture::TSender::Gave)
            picture.refused = TPlatformRefusedPicture{size, false};
    }
    return picture;
}

// Another program's picture comes through the window system and is decoded,
// for seconds when it is large, and one paste asks for it several times: a
// reading serves until the clipboard changes, and a few seconds after it was
// last asked for at most, so that a large picture is not held for long.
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

// A kept picture may take a gigabyte, which takes the system a while to
// take back: it goes on a thread of its own, so that the windows answer.
void DropKeptPicture()
{
    std::optional<TClipboardPicture>& kept = KeptReading().picture;
    if (!kept)
        return;
    auto dropped = std::make_shared<TClipboardPicture>(std::move(*kept));
    kept.reset();
    QThreadPool::globalInstance()->start([dropped]() mutable { dropped.reset(); });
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
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { DropKeptPicture(); });
        kept.expiry = new QTimer(clipboard);
        kept.expiry->setSingleShot(true);
        kept.expiry->setInterval(ReadingKeptMs);
        QObject::connect(kept.expiry, &QTimer::timeout, clipboard, [] { DropKeptPicture(); });
    }
    if (!kept.picture)
        kept.picture = ReadClipboardPictureNow(*clipboard, progress);
    // Counted from the last use: the paste converts the picture meanwhile.
    kept.expiry->start();
    return *kept.picture;
}

// What the menus know of the current clipboard's picture, forgotten when it changes.
TPictureOfferMemory& OfferMemory(QClipboard* clipboard)
{
    static QPointer<QClipboard> watched;
    static TPictureOfferMemory memory;
    if (watched != clipboard) {
        watched = clipboard;
        memory.forget();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { memory.forget(); });
    }
    return memory;
}

} // namespace

TPlatformRefusedPicture RefusalOfOversizedTransfer(const QString& type, const QByteArray& head)
{
    TPlatformRefusedPicture refusal;
    const TPictureByteBound bound = PictureByteBound(type, head);
    const QSize declared = DeclaredSizeOfHead(type, head);
    refusal.size = declared;
    if (declared.isValid() && !ReceivedPictureSizeTaken(declared))
        refusal.tooLarge = true;
    else if (declared.isValid() && (bound.toldByHeader || bound.bytes > MostBytesOfPicture(declared)))
        refusal.dataMismatch = true;
    else if (head.isEmpty() || ReadableHead(head))
        refusal.byteBound = bound.bytes;
    // Otherwise nothing is said of it but that it cannot be read.
    return refusal;
}

bool PlatformClipboardOffersPicture()
{
    if (!HasGui())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard()) {
        TX11SelectionReader reader(QByteArrayLiteral("CLIPBOARD"));
        if (reader.connected())
            return OfferMemory(clipboard).offersPicture(
                [&reader] { return reader.targets({}, MenuTypesAnswerLimitMs); });
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr)
        return false;
    const QStringList types = data->formats();
    return std::any_of(types.begin(), types.end(), IsClipboardPictureType);
}

QByteArray PlatformClipboardDib(const TTransferProgress& progress)
{
    return ReadClipboardPicture(progress).dib;
}

std::optional<TPlatformRefusedPicture> PlatformRefusedClipboardPicture(const TTransferProgress& progress)
{
    return ReadClipboardPicture(progress).refused;
}
