/*
 * Reads a TGA stream into the bitmap and writes a bitmap out as one. LoadFromStream takes header,
 * image id, colour map and pixels in file order, since each step relies on the stream position the
 * one before it left. Rows then come through readRawRows or readPackedRows, and both hand them to
 * placeRow. SaveToStream writes header, map and rows in the same order, packing each row with
 * TTargaRLEDecoder::Encode. FProgressRect is shared by these steps and has to be set before
 * progress is called, which passes it on.
 */
#include "fileformats/tga_codec.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

#include "core/text_table.h"

namespace {

const QString& PreparingText()
{
    static const QString text = QStringLiteral("Preparing...");
    return text;
}

const QString& TransferingText()
{
    static const QString text = QStringLiteral("Transfering...");
    return text;
}

[[noreturn]] void ThrowReadError()
{
    throw EGraphicExError(GetText(QStringLiteral("STRING_CONST.0037")));
}

[[noreturn]] void ThrowWriteError()
{
    throw EGraphicExError(GetText(QStringLiteral("STRING_CONST.001F")));
}

// A short read counts as a failure just like a device error, so callers can use the whole buffer
// afterwards. A count of zero returns before the buffer is touched, which lets an empty vector's
// data() be passed.
void ReadExactly(QIODevice& stream, void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    if (stream.read(static_cast<char*>(buffer), count) != count)
        ThrowReadError();
}

void WriteExactly(QIODevice& stream, const void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    if (stream.write(static_cast<const char*>(buffer), count) != count)
        ThrowWriteError();
}

// Joins two bytes, low one first, whatever the byte order of the machine: 0x80, 0x02 gives 0x0280,
// that is 640.
uint16_t Word(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The reverse of Word. Bits above the lower 16 are dropped, so SaveToStream refuses widths and
// heights over 0xFFFF before it comes here.
void PutWord(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Each packed type is its raw counterpart plus 8: 9 for 1, 10 for 2 and 11 for 3. MinimumFileSize
// refuses a type that is in neither group, so LoadFromStream can treat "not raw" as packed.
bool IsPackedType(uint8_t imageType)
{
    return imageType == 9 || imageType == 10 || imageType == 11;
}

bool IsRawType(uint8_t imageType)
{
    return imageType == 1 || imageType == 2 || imageType == 3;
}

bool IsGrayType(uint8_t imageType)
{
    return imageType == 3 || imageType == 11;
}

} // namespace

// The text is kept twice: as UTF-8 bytes for what(), and as a QString for message().
EGraphicExError::EGraphicExError(const QString& message)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
{
}

// --- TColorManager -------------------------------------------------------------

TPixelFormat TColorManager::pixelFormatFor(int32_t samplesPerPixel, int32_t bitsPerSample)
{
    // This is also where an unsupported pixel size ends up: ReadImageProperties records it as 0
    // samples, and LoadFromStream then fails here when it asks for the target format.
    if (samplesPerPixel < 1 || samplesPerPixel > 4)
        Error(QStringLiteral("Sample count per pixel does not correspond to the given color scheme."));
    if (bitsPerSample < 1 || bitsPerSample > 16)
        Error(QStringLiteral("Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16."));
    // Three samples of 5 bits give pf15bit, three of 8 give pf24bit and four of 8 give pf32bit.
    // Two samples have no bitmap format of their own, which is why grey with alpha is given four
    // target samples.
    switch (samplesPerPixel) {
    case 1:
        if (bitsPerSample == 1)
            return pf1bit;
        if (bitsPerSample <= 4)
            return pf4bit;
        if (bitsPerSample >= 8)
            return pf8bit;
        return pfCustom;
    case 3:
        return bitsPerSample <= 5 ? pf15bit : pf24bit;
    case 4:
        return bitsPerSample >= 8 ? pf32bit : pfCustom;
    default:
        return pfCustom;
    }
}

TPixelFormat TColorManager::SourcePixelFormat() const
{
    return pixelFormatFor(FSourceSPP, FSourceBPS);
}

TPixelFormat TColorManager::TargetPixelFormat() const
{
    return pixelFormatFor(FTargetSPP, FTargetBPS);
}

// The caller must supply data for the whole clamped count: 2 bytes per entry for rpfWord555, 3 for
// rpfTriple8 and 4 for rpfQuad8. A negative count gives an empty palette, and entries past 256 are
// not read.
std::vector<TRGBTableEntry> TColorManager::CreateColorPalette(const uint8_t* data, TRawPaletteFormat dataFormat,
                                                              int32_t colorCount, bool rgb) const
{
    std::vector<TRGBTableEntry> palette(static_cast<size_t>(std::clamp(colorCount, 0, 256)));
    for (size_t i = 0; i < palette.size(); ++i) {
        TRGBTableEntry& entry = palette[i];
        if (dataFormat == rpfWord555) {
            // The rgb argument plays no part for words, whose channel order is fixed. Each 5-bit
            // level moves to the top of its byte, so 1 becomes 8 and 31 becomes 248.
            const uint16_t word = Word(data + 2 * i);
            entry.red = static_cast<uint8_t>(((word >> 10) & 0x1F) << 3);
            entry.green = static_cast<uint8_t>(((word >> 5) & 0x1F) << 3);
            entry.blue = static_cast<uint8_t>((word & 0x1F) << 3);
            continue;
        }
        const uint8_t* p = data + i * (dataFormat == rpfQuad8 ? 4 : 3);
        entry.red = rgb ? p[0] : p[2];
        entry.green = p[1];
        entry.blue = rgb ? p[2] : p[0];
    }
    return palette;
}

std::vector<TRGBTableEntry> TColorManager::CreateGrayscalePalette(bool minimumIsWhite) const
{
    std::vector<TRGBTableEntry> palette(256);
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(minimumIsWhite ? 255 - i : i);
        palette[static_cast<size_t>(i)].red = level;
        palette[static_cast<size_t>(i)].green = level;
        palette[static_cast<size_t>(i)].blue = level;
    }
    return palette;
}

void TColorManager::Error(const QString& msg)
{
    throw EGraphicExError(msg);
}

// --- TTargaRLEDecoder ------------------------------------------------------------

TTargaRLEDecoder::TTargaRLEDecoder(int32_t colorDepth)
    : FColorDepth(colorDepth)
    , FBytesPerPixel(std::clamp((colorDepth + 1) / 8, 1, 4))
{
}

// Drops what an earlier image's last packet still owed. Without this, a reused decoder would put
// those pixels at the start of the next image.
void TTargaRLEDecoder::DecodeInit()
{
    FPendingCount = 0;
    FPendingIsRun = false;
}

bool TTargaRLEDecoder::Decode(const uint8_t*& source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize)
{
    // The constructor rounds the depth to whole bytes, so 15 and 16 bits both give 2, and its
    // limit of 4 keeps a pixel within FRunPixel.
    const size_t bpp = static_cast<size_t>(FBytesPerPixel);
    const uint8_t* end = source + std::max(packedSize, 0);
    int32_t left = unpackedSize;
    while (left > 0) {
        if (FPendingCount == 0) {
            if (source >= end)
                return false;
            const uint8_t header = *source++;
            FPendingCount = (header & 0x7F) + 1;
            FPendingIsRun = (header & 0x80) != 0;
            if (FPendingIsRun) {
                if (end - source < static_cast<ptrdiff_t>(bpp))
                    return false;
                // The repeated pixel is copied into the object because the run may continue in a
                // later call, when source points at other data. A continued run therefore takes no
                // packed bytes.
                std::memcpy(FRunPixel, source, bpp);
                source += bpp;
            }
        }
        // Takes what the row can still hold and leaves the rest pending. With rows of 4 pixels,
        // header 0x89 starts a run of 10: the first row uses 4 and leaves 6, the second uses 4 and
        // leaves 2, and the third starts with those 2 before reading a new header.
        const int32_t n = std::min(FPendingCount, left);
        if (FPendingIsRun) {
            for (int32_t i = 0; i < n; ++i) {
                std::memcpy(dest, FRunPixel, bpp);
                dest += bpp;
            }
        } else {
            const size_t bytes = static_cast<size_t>(n) * bpp;
            if (static_cast<size_t>(end - source) < bytes)
                return false;
            std::memcpy(dest, source, bytes);
            source += bytes;
            dest += bytes;
        }
        FPendingCount -= n;
        left -= n;
    }
    return true;
}

// A packet covers at least one pixel and costs one header byte plus at most its pixels, so the
// worst case is a header for every pixel: 100 pixels of 3 bytes need at most 400 bytes.
int64_t TTargaRLEDecoder::maxEncodedSize(int32_t count, int32_t bytesPerPixel)
{
    return static_cast<int64_t>(std::max(count, 0)) * (bytesPerPixel + 1);
}

// Alternates between literal and run packets. For one-byte pixels A B B it writes 00 A and then 81
// B; for 130 equal pixels A it writes FF A for the first 128 and 81 A for the other 2. A count of
// zero stores 0 bytes.
void TTargaRLEDecoder::Encode(const uint8_t* source, uint8_t* dest, int32_t count, int32_t& bytesStored)
{
    const size_t bpp = static_cast<size_t>(FBytesPerPixel);
    auto pixel = [&](int32_t i) { return source + static_cast<size_t>(i) * bpp; };
    auto equal = [&](int32_t a, int32_t b) { return std::memcmp(pixel(a), pixel(b), bpp) == 0; };

    uint8_t* out = dest;
    int32_t p = 0;
    while (p < count) {
        const int32_t n = count - p;
        int32_t raw = 0;
        bool neighboursEqual = false;
        // Counts the pixels before the first equal pair, which become the literal packet. The pair
        // itself is left for the next round, where raw stays 0 and the run branch takes it. The
        // limit of 128 comes from the header, whose seven bits hold the count minus one.
        while (raw < MaxPacketPixels && p + raw + 1 < count) {
            if (equal(p + raw, p + raw + 1)) {
                neighboursEqual = true;
                break;
            }
            ++raw;
        }
        // The last pixel of a row without equal neighbours goes with the
        // literal before it, or alone.
        if (!neighboursEqual && raw < MaxPacketPixels)
            raw = n == 1 ? 1 : n - 1;
        if (raw > 0) {
            *out++ = static_cast<uint8_t>(raw - 1);
            std::memcpy(out, pixel(p), static_cast<size_t>(raw) * bpp);
            out += static_cast<size_t>(raw) * bpp;
            p += raw;
            continue;
        }
        int32_t run = 1;
        while (p + run < count && run < MaxPacketPixels && equal(p, p + run))
            ++run;
        *out++ = static_cast<uint8_t>(0x80 | (run - 1));
        std::memcpy(out, pixel(p), bpp);
        out += bpp;
        p += run;
    }
    bytesStored = static_cast<int32_t>(out - dest);
}

// --- TGraphicExGraphic --------------------------------------------------------------

TGraphicExGraphic::TGraphicExGraphic()
    : FColorManager(std::make_unique<TColorManager>())
{
}

void TGraphicExGraphic::progress(TProgressStage stage, int32_t percentDone, const QString& msg)
{
    if (OnProgress)
        OnProgress(stage, percentDone, FProgressRect, msg);
}

// --- TTargaGraphic ------------------------------------------------------------------

bool TTargaGraphic::ReadImageProperties(QIODevice& stream, int32_t /*imageIndex*/)
{
    // Starts from defaults so that nothing of an earlier image remains. The stream is left behind
    // the header, and LoadFromStream seeks back to read the header again for itself.
    clearImageProperties();
    uint8_t header[HeaderSize];
    ReadExactly(stream, header, HeaderSize);
    const uint8_t imageType = header[2];
    const uint8_t pixelSize = header[16];
    TImageProperties& p = FImageProperties;
    p.BitsPerSample = 8;
    switch (pixelSize) {
    case 8:
        p.ColorScheme = IsGrayType(imageType) ? csG : csIndexed;
        p.SamplesPerPixel = 1;
        break;
    case 16:
        // The same 16 bits mean a grey and an alpha byte in grey images. Otherwise they are a
        // 5-5-5 word handled like 15-bit pixels, so BitsPerPixel becomes 3 x 5 = 15 although the
        // pixel takes two bytes.
        if (IsGrayType(imageType)) {
            p.ColorScheme = csGA;
            p.SamplesPerPixel = 2;
            break;
        }
        [[fallthrough]];
    case 15:
        p.ColorScheme = csRGB;
        p.BitsPerSample = 5;
        p.SamplesPerPixel = 3;
        break;
    case 24:
        p.ColorScheme = csRGB;
        p.SamplesPerPixel = 3;
        break;
    case 32:
        p.ColorScheme = csRGBA;
        p.SamplesPerPixel = 4;
        break;
    default:
        p.SamplesPerPixel = 0;
        break;
    }
    p.BitsPerPixel = p.SamplesPerPixel * p.BitsPerSample;
    p.Compression = IsPackedType(imageType) ? ctRLE : ctNone;
    p.Width = Word(header + 12);
    p.Height = Word(header + 14);
    return true;
}

// The header must hold all HeaderSize bytes. The products are formed in 64 bits because 65535 x
// 65535 pixels would overflow 32 before the size is compared with the stream.
int64_t TTargaGraphic::MinimumFileSize(const uint8_t* header)
{
    const uint8_t imageType = header[2];
    if (!IsRawType(imageType) && !IsPackedType(imageType))
        return -1;
    const int64_t mapBytes = header[1] == 1 ? int64_t{(header[7] + 7) / 8} * Word(header + 5) : 0;
    const int64_t bytesPerPixel = (header[16] + 7) / 8;
    const int64_t pixels = int64_t{Word(header + 12)} * Word(header + 14);
    int64_t pixelBytes = pixels * bytesPerPixel;
    if (IsPackedType(imageType)) {
        // At best every packet is a run of 128 pixels, and packets may cross rows, so the whole
        // image is counted at once. For 100 x 100 pixels of 3 bytes that is 79 packets of 4 bytes,
        // 316 in all.
        const int64_t packets = (pixels + TTargaRLEDecoder::MaxPacketPixels - 1) / TTargaRLEDecoder::MaxPacketPixels;
        pixelBytes = packets * (1 + bytesPerPixel);
    }
    return HeaderSize + header[0] + mapBytes + pixelBytes;
}

// A bottom-up file starts with the lowest row: with a height of 10, file row 0 goes to bitmap row
// 9.
int32_t TTargaGraphic::targetRow(int32_t fileRow, bool topDown) const
{
    return topDown ? fileRow : height() - 1 - fileRow;
}

void TTargaGraphic::readColorMap(QIODevice& stream, const uint8_t* header)
{
    const bool hasMap = header[1] == 1;
    const int32_t entrySize = header[7];
    const int32_t length = Word(header + 5);
    // The map is read (or stepped over) whenever the file has one, so that the
    // pixels are always found where they start.
    std::vector<uint8_t> map;
    if (hasMap) {
        map.resize(static_cast<size_t>((entrySize + 7) / 8) * static_cast<size_t>(length));
        ReadExactly(stream, map.data(), static_cast<int64_t>(map.size()));
    }
    // Grey images ignore a map from the file, which has already been read past. One-byte grey gets
    // a ramp where index equals level; grey with alpha becomes 32-bit pixels and needs no palette.
    if (IsGrayType(header[2])) {
        if (FImageProperties.ColorScheme == csG)
            setPalette(FColorManager->CreateGrayscalePalette(false));
        return;
    }
    if (!hasMap)
        return;
    // The file may announce up to 65535 entries, but a one-byte index reaches only 256. The
    // surplus has been read with the rest, so the stream already stands at the pixels.
    const int32_t count = std::min(length, 256);
    switch (entrySize) {
    case 15:
    case 16:
        setPalette(FColorManager->CreateColorPalette(map.data(), rpfWord555, count, false));
        break;
    case 24:
        setPalette(FColorManager->CreateColorPalette(map.data(), rpfTriple8, count, false));
        break;
    case 32:
        setPalette(FColorManager->CreateColorPalette(map.data(), rpfQuad8, count, false));
        break;
    default:
        // Entries we cannot decode: show the indexes as grey levels.
        if (FImageProperties.ColorScheme == csIndexed)
            setPalette(FColorManager->CreateGrayscalePalette(false));
        break;
    }
}

void TTargaGraphic::LoadFromStream(QIODevice& stream)
{
    // The old picture goes first, so a failure before the new size is set leaves an empty bitmap.
    // A failure among the rows leaves the new size with the rows placed so far.
    setSize(0, 0);
    setPalette({});
    FBasePosition = stream.pos();
    ReadImageProperties(stream, 0);
    if (!stream.seek(FBasePosition))
        ThrowReadError();
    FProgressRect = TRectangle::fromValues(0, 0, 0, 0);
    progress(psStarting, 0, PreparingText());

    uint8_t header[HeaderSize];
    ReadExactly(stream, header, HeaderSize);
    const uint8_t imageType = header[2];
    const int32_t pixelSize = header[16];
    // Nothing is sized for a picture the file cannot hold.
    const int64_t minimumSize = MinimumFileSize(header);
    if (minimumSize < 0 || (!stream.isSequential() && stream.size() - FBasePosition < minimumSize))
        ThrowReadError();
    // The image id is skipped. Its length is a single byte, so it takes at most 255 bytes between
    // header and colour map.
    if (header[0] > 0 && !stream.seek(stream.pos() + header[0]))
        ThrowReadError();

    const bool grayAlpha = FImageProperties.ColorScheme == csGA;
    TColorManager& cm = *FColorManager;
    cm.setSourceSamplesPerPixel(FImageProperties.SamplesPerPixel);
    // Grey with alpha is widened from two samples to four, which makes the target pf32bit. In the
    // other cases the bitmap pixel has as many bytes as the file pixel, and placeRow relies on
    // that when it copies rows unchanged.
    cm.setTargetSamplesPerPixel(grayAlpha ? 4 : FImageProperties.SamplesPerPixel);
    cm.setSourceColorScheme(FImageProperties.ColorScheme);
    cm.setSourceOptions(grayAlpha ? TConvertOptions{coAlpha} : TConvertOptions{0});
    cm.setTargetColorScheme(grayAlpha ? csBGRA : csBGR);
    cm.setSourceBitsPerSample(FImageProperties.BitsPerSample);
    cm.setTargetBitsPerSample(FImageProperties.BitsPerSample);
    setPixelFormat(cm.TargetPixelFormat());

    readColorMap(stream, header);

    const int32_t w = FImageProperties.Width;
    const int32_t h = FImageProperties.Height;
    const int32_t bytesPerPixel = (pixelSize + 7) / 8;
    if (!setSize(w, h))
        throw EGraphicExError(GetText(QStringLiteral("STRING_CONST.0029")));
    FProgressRect = TRectangle::fromValues(0, 0, w, 0);
    progress(psEnding, 0, QString());
    progress(psStarting, 0, TransferingText());

    TRowLayout layout;
    layout.topDown = (header[17] & 0x20) != 0;
    layout.rightToLeft = (header[17] & 0x10) != 0;
    layout.grayAlpha = grayAlpha;
    layout.bytesPerPixel = bytesPerPixel;
    // A picture without rows or columns needs no pixel data, so no row buffer or decoder is set up
    // for it.
    if (w > 0 && h > 0) {
        if (IsRawType(imageType))
            readRawRows(stream, layout);
        else
            readPackedRows(stream, pixelSize, layout);
    }
    progress(psEnding, 0, QString());
}

void TTargaGraphic::placeRow(int32_t fileRow, const uint8_t* pixels, const TRowLayout& layout)
{
    // Only the row position depends on topDown; the order within the row is dealt with below.
    uint8_t* target = scanLine(targetRow(fileRow, layout.topDown));
    const int32_t w = width();
    const size_t bpp = static_cast<size_t>(layout.bytesPerPixel);
    // The common case needs no work per pixel, so the row is copied in one go.
    if (!layout.rightToLeft && !layout.grayAlpha) {
        std::memcpy(target, pixels, bpp * static_cast<size_t>(w));
        return;
    }
    for (int32_t x = 0; x < w; ++x) {
        // Mirrors the columns when needed: with a width of 4, bitmap column 0 takes file pixel 3.
        const uint8_t* source = pixels + bpp * static_cast<size_t>(layout.rightToLeft ? w - 1 - x : x);
        if (layout.grayAlpha) {
            uint8_t* pixel = target + 4 * static_cast<size_t>(x);
            // The level is repeated for blue, green and red, so the file bytes 80 FF become 80 80
            // 80 FF. The step is 4 bytes in the target but only 2 in the source.
            pixel[0] = pixel[1] = pixel[2] = source[0];
            pixel[3] = source[1];
        } else {
            std::memcpy(target + bpp * static_cast<size_t>(x), source, bpp);
        }
    }
}

void TTargaGraphic::readRawRows(QIODevice& stream, const TRowLayout& layout)
{
    const int32_t h = height();
    std::vector<uint8_t> row(static_cast<size_t>(layout.bytesPerPixel) * static_cast<size_t>(width()));
    for (int32_t i = 0; i < h; ++i) {
        ReadExactly(stream, row.data(), static_cast<int64_t>(row.size()));
        placeRow(i, row.data(), layout);
        FProgressRect = TRectangle::fromValues(0, i, width(), 1);
        progress(psRunning, static_cast<int32_t>(int64_t{i} * 100 / h), QString());
    }
}

// Reads ahead for each row, decodes it and seeks back to the first unused byte, so the stream has
// to be seekable. One decoder serves all rows because a packet may begin in one and end in the
// next.
void TTargaGraphic::readPackedRows(QIODevice& stream, int32_t pixelSize, const TRowLayout& layout)
{
    TTargaRLEDecoder decoder(pixelSize);
    decoder.DecodeInit();
    const size_t rowSize = static_cast<size_t>(layout.bytesPerPixel) * static_cast<size_t>(width());
    // Twice the row size is enough for any row: the worst case is one header byte per pixel, and a
    // pixel has at least one byte. A row of 4 one-byte pixels needs at most 8.
    std::vector<uint8_t> buffer(rowSize * 2);
    std::vector<uint8_t> row(rowSize);
    const int32_t h = height();
    for (int32_t i = 0; i < h; ++i) {
        const int64_t rowStart = stream.pos();
        const int64_t got = stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<int64_t>(buffer.size()));
        // Fewer bytes than asked for are normal near the end of the stream. Decode decides whether
        // they suffice for this row.
        if (got < 0)
            ThrowReadError();
        const uint8_t* source = buffer.data();
        if (!decoder.Decode(source, row.data(), static_cast<int32_t>(got), width()))
            ThrowReadError();
        // Decode has moved source past the bytes it used. If 8 were read and the row took 2, the
        // next row starts at rowStart + 2.
        if (!stream.seek(rowStart + (source - buffer.data())))
            ThrowReadError();
        placeRow(i, row.data(), layout);
        FProgressRect = TRectangle::fromValues(0, i, width(), 1);
        // Counts the rows before this one, so the last of 200 rows reports 99. The 64-bit product
        // leaves room for large heights.
        progress(psRunning, static_cast<int32_t>(int64_t{i} * 100 / h), QString());
    }
    decoder.DecodeEnd();
}

void TTargaGraphic::SaveToStream(QIODevice& stream, bool compressed)
{
    FProgressRect = TRectangle::fromValues(0, 0, 0, 0);
    progress(psStarting, 0, PreparingText());

    // Formats without a TGA layout of their own are written from a copy:
    // 1 and 4 bits as 8-bit indexes, 5-6-5 words as 5-5-5 words.
    const TBitmap* source = this;
    TBitmap converted;
    int32_t bytesPerPixel = 4;
    switch (pixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf16bit:
        converted = *this;
        converted.setPixelFormat(pixelFormat() == pf16bit ? pf15bit : pf8bit);
        source = &converted;
        // pixelFormat() still gives the format of this bitmap, since only the copy was converted.
        bytesPerPixel = pixelFormat() == pf16bit ? 2 : 1;
        break;
    case pf8bit:
        bytesPerPixel = 1;
        break;
    case pf15bit:
        bytesPerPixel = 2;
        break;
    case pf24bit:
        bytesPerPixel = 3;
        break;
    default: // 32-bit layout
        bytesPerPixel = 4;
        break;
    }
    // An empty bitmap writes no bytes at all, not even a header, but its progress stage is still
    // closed.
    if (source->isEmpty()) {
        progress(psEnding, 0, QString());
        return;
    }
    const int32_t w = source->width();
    const int32_t h = source->height();
    if (w > 0xFFFF || h > 0xFFFF)
        throw EGraphicExError(GetText(QStringLiteral("STRING_CONST.0029")));

    uint8_t header[HeaderSize] = {};
    header[1] = bytesPerPixel == 1 ? 1 : 0;
    header[2] = static_cast<uint8_t>(bytesPerPixel == 1 ? (compressed ? 9 : 1) : (compressed ? 10 : 2));
    PutWord(header + 5, 256);
    header[7] = 24;
    PutWord(header + 12, static_cast<uint32_t>(w));
    PutWord(header + 14, static_cast<uint32_t>(h));
    // 5-5-5 words are announced as 16 bits, which ReadImageProperties turns back into pf15bit for
    // a colour image.
    header[16] = static_cast<uint8_t>(bytesPerPixel * 8);
    header[17] = 0x20;
    WriteExactly(stream, header, HeaderSize);

    if (bytesPerPixel == 1) {
        // The header announces 256 entries, so all 768 bytes are written. Entries a shorter
        // palette lacks stay black.
        uint8_t map[256 * 3] = {};
        const std::vector<TRGBTableEntry>& palette = source->palette();
        for (size_t i = 0; i < palette.size() && i < 256; ++i) {
            map[3 * i] = palette[i].blue;
            map[3 * i + 1] = palette[i].green;
            map[3 * i + 2] = palette[i].red;
        }
        WriteExactly(stream, map, sizeof(map));
    }
    progress(psEnding, 0, QString());
    progress(psStarting, 0, TransferingText());

    // Counts pixel bytes only, so whatever a scan line holds beyond them stays out of the file.
    const int32_t rowSize = w * bytesPerPixel;
    TTargaRLEDecoder encoder(bytesPerPixel * 8);
    std::vector<uint8_t> packed;
    if (compressed)
        packed.resize(static_cast<size_t>(TTargaRLEDecoder::maxEncodedSize(w, bytesPerPixel)));
    encoder.EncodeInit();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = source->scanLine(y);
        if (compressed) {
            int32_t stored = 0;
            // Each row is packed by itself, so no packet crosses a row end and one buffer of the
            // worst-case row size serves them all.
            encoder.Encode(row, packed.data(), w, stored);
            WriteExactly(stream, packed.data(), stored);
        } else {
            WriteExactly(stream, row, rowSize);
        }
        FProgressRect = TRectangle::fromValues(0, y, w, 1);
        progress(psRunning, static_cast<int32_t>(int64_t{y} * 100 / h), QString());
    }
    encoder.EncodeEnd();
    progress(psEnding, 0, QString());
}
