/*
 * Moves pixels between indexed frames, 32-bit bitmaps and exchange bitmaps one row at a time, and
 * lays out device-independent bitmaps byte by byte. On the way out, a frame's indexes are packed
 * or looked up directly, or the frame is read through an adapter that yields 32-bit pixels. On the
 * way in, indexed pictures are copied index for index together with their palette, while 24-bit
 * and 32-bit ones are quantised. No state is kept between calls. The methods that build a whole
 * bitmap set its size before they write a row, and give up when that fails.
 */
#include "model/imaging/bitmap_conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_processing.h"
#include "model/imaging/color_quantization.h"
#include "model/image/indexed_bitmap.h"

namespace {

constexpr int32_t DibHeaderSize = 40;
constexpr int32_t DibColorTableSize = 256 * 4;

// Stores the low byte first whatever the byte order of the machine, so 0x1234 becomes 34 12. The
// offset is not checked here; the block must already be large enough.
void PutUint16(QByteArray& data, qsizetype offset, uint16_t value)
{
    data[offset] = static_cast<char>(value & 0xFF);
    data[offset + 1] = static_cast<char>(value >> 8);
}

void PutUint32(QByteArray& data, qsizetype offset, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The height is written as a positive number, which declares the rows bottom-up; both pixel
// writers therefore have to store row y at position height - 1 - y. colorsUsed fills the used and
// the important count alike, and is 0 for an image without a colour table.
void WriteDibHeader(QByteArray& data, qsizetype offset, int32_t width, int32_t height, uint16_t bitsPerPixel,
                    uint32_t imageSize, uint32_t colorsUsed)
{
    PutUint32(data, offset, DibHeaderSize);
    PutUint32(data, offset + 4, static_cast<uint32_t>(width));
    PutUint32(data, offset + 8, static_cast<uint32_t>(height));
    PutUint16(data, offset + 12, 1);
    PutUint16(data, offset + 14, bitsPerPixel);
    PutUint32(data, offset + 16, 0);
    PutUint32(data, offset + 20, imageSize);
    PutUint32(data, offset + 24, 0);
    PutUint32(data, offset + 28, 0);
    PutUint32(data, offset + 32, colorsUsed);
    PutUint32(data, offset + 36, colorsUsed);
}

// One 8-bit image (header, colour table, rows bottom-up) at offset.
void WriteFrameDib(QByteArray& data, qsizetype offset, const TFrame& frame, int32_t rowSize,
                   int32_t transparentColorIndex)
{
    const int32_t width = frame.width();
    const int32_t height = frame.height();
    WriteDibHeader(data, offset, width, height, 8, static_cast<uint32_t>(int64_t{rowSize} * height), 256);
    const TRGBTable8& table = *frame.getRgbTablePtr();
    for (int32_t i = 0; i < 256; ++i) {
        const qsizetype entry = offset + DibHeaderSize + i * 4;
        data[entry] = static_cast<char>(table[i].blue);
        data[entry + 1] = static_cast<char>(table[i].green);
        data[entry + 2] = static_cast<char>(table[i].red);
        // The fourth byte of a colour entry carries no colour, so it serves as the mark for the
        // transparent index. With an index of -1 no entry is marked.
        data[entry + 3] = static_cast<char>(i == transparentColorIndex ? 1 : 0);
    }
    char* pixels = data.data() + offset + DibHeaderSize + DibColorTableSize;
    for (int32_t y = 0; y < height; ++y) {
        // In an image 3 rows high, row 0 goes to position 2 and row 2 to position 0. Only width
        // bytes are written per row; the padding up to rowSize keeps the zeros the block was
        // created with.
        char* row = pixels + int64_t{height - 1 - y} * rowSize;
        frame.getPixels(0, y, reinterpret_cast<uint8_t*>(row), width);
    }
}

// A zero-filled array, or empty when it cannot be had.
QByteArray AllocateBlock(int64_t size)
{
    // The upper limit matters where qsizetype is narrower than 64 bits: the cast below would
    // otherwise cut the size and give a block too small for the writers. An impossible size and a
    // lack of memory both give an empty array, so callers test only for that.
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max())
        return {};
    try {
        return QByteArray(static_cast<qsizetype>(size), '\0');
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Without an event queue there is nowhere to show the message, and the failure is then signalled
// by the empty result alone.
void ShowOutOfMemoryMessage()
{
    if (TAppEventQueue* bus = AppEventQueue()) {
        TMessagePopupEvent popup(GetText(QStringLiteral("STRING_CONST.000D")), mtError, {mbOK});
        bus->process(&popup, false);
    }
}

// The frame's table as a palette of 256 entries with flags 1.
std::vector<TRGBTableEntry> LogicalPalette(const TFrame& frame)
{
    std::vector<TRGBTableEntry> palette(frame.getRgbTablePtr()->begin(), frame.getRgbTablePtr()->end());
    for (TRGBTableEntry& entry : palette)
        entry.padder = 1;
    return palette;
}

// The rules apply in order of strength. An alpha frame forces 32 bits, even when minimising is
// asked for. Minimising in turn overrides whatever the current format led to: a highest index of 1
// gives 1 bit, 15 gives 4 bits and 16 gives 8 bits. Otherwise the current format stays, except
// that 32 bits, device and custom are reduced to 24 bits when there is no transparent index that
// would need an alpha channel.
TPixelFormat ChooseFrameFormat(const TFrame& colorFrame, const TFrame* alphaFrame, TPixelFormat current,
                               bool minimizeColorDepth, int32_t transparentColor)
{
    if (alphaFrame != nullptr)
        return pf32bit;
    TPixelFormat format = current;
    if ((format == pfDevice || format == pf32bit || format == pfCustom) && transparentColor == -1)
        format = pf24bit;
    if (minimizeColorDepth) {
        const int32_t highest = colorFrame.getMaxColorUsed();
        format = highest < 2 ? pf1bit : highest < 16 ? pf4bit : pf8bit;
    }
    return format;
}

// Packs one index per pixel into a scan line, with the leftmost pixel in the highest bits. Index
// bits that do not fit the format are dropped, so the format must be chosen from the highest index
// in use if the picture is to survive.
void WriteIndexedRow(TPixelFormat format, const uint8_t* indexes, int32_t width, uint8_t* scanLine)
{
    switch (format) {
    case pf1bit:
        // Pixel 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20. Bits are set or cleared one at
        // a time, so unused bits after the last pixel keep their value.
        for (int32_t x = 0; x < width; ++x)
            if ((indexes[x] & 1) != 0)
                scanLine[x / 8] = static_cast<uint8_t>(scanLine[x / 8] | (0x80 >> (x % 8)));
            else
                scanLine[x / 8] = static_cast<uint8_t>(scanLine[x / 8] & ~(0x80 >> (x % 8)));
        break;
    case pf4bit:
        for (int32_t x = 0; x < width; ++x) {
            const auto nibble = static_cast<uint8_t>(indexes[x] & 0x0F);
            uint8_t& target = scanLine[x / 2];
            // Even pixels take the upper half of the byte and odd ones the lower, each leaving the
            // other half alone: indexes 3 and 10 side by side give 0x3A.
            target = (x % 2 == 0) ? static_cast<uint8_t>((target & 0x0F) | (nibble << 4))
                                  : static_cast<uint8_t>((target & 0xF0) | nibble);
        }
        break;
    default:
        std::memcpy(scanLine, indexes, static_cast<size_t>(width));
        break;
    }
}

// The inverse of WriteIndexedRow for a single pixel, and it must use the same bit order. For pixel
// 10 of a 1-bit row it shifts byte 1 right by 7 - 2 = 5. Formats not named here are read as one
// byte per pixel.
uint8_t ReadIndex(TPixelFormat format, const uint8_t* scanLine, int32_t x)
{
    switch (format) {
    case pf1bit:
        return static_cast<uint8_t>((scanLine[x / 8] >> (7 - x % 8)) & 1);
    case pf4bit:
        return static_cast<uint8_t>(x % 2 == 0 ? scanLine[x / 2] >> 4 : scanLine[x / 2] & 0x0F);
    default:
        return scanLine[x];
    }
}

// The bitmap's palette as a table (missing entries black), limited to the
// entries the format can address.
TRGBTable8 PaletteTable(const TBitmap& bmp)
{
    TRGBTable8 table{};
    const std::vector<TRGBTableEntry>& palette = bmp.palette();
    const size_t addressable = bmp.pixelFormat() == pf1bit ? 2 : bmp.pixelFormat() == pf4bit ? 16 : 256;
    for (size_t i = 0; i < std::min(palette.size(), addressable); ++i)
        table[i] = palette[i];
    return table;
}

// Alpha bytes of a 32-bit bitmap into the alpha frame; false when all were 0.
bool ReadAlphaBytes(const TBitmap& bmp, TFrame& alphaFrame)
{
    // Only the area both images share is read and written; alpha frame pixels beyond it are not
    // touched here.
    const int32_t width = std::min(bmp.width(), alphaFrame.width());
    const int32_t height = std::min(bmp.height(), alphaFrame.height());
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)));
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* scanLine = bmp.scanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            // A 32-bit pixel is stored as blue, green, red, alpha, so the alpha of pixel 2 is byte
            // 11 of the row.
            row[static_cast<size_t>(x)] = scanLine[x * 4 + 3];
            anyAlpha = anyAlpha || row[static_cast<size_t>(x)] != 0;
        }
        alphaFrame.setPixels(0, y, row.data(), width);
    }
    return anyAlpha;
}

// Maps every index to the grey of the same level, so an alpha frame, whose indexes are alpha
// values, shows alpha 128 as grey 128.
TRGBTable8 GrayRampTable()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        table[i] = TRGBTableEntry{level, level, level, 0};
    }
    return table;
}

} // namespace

// --- Frames to exchange and 32-bit bitmaps ---------------------------------------------

void TBitmapUtils::frame2Bmp(const TFrame& colorFrame, const TFrame* alphaFrame, TBitmap& bmp,
                             bool minimizeColorDepth, int32_t transparentColor)
{
    if (alphaFrame != nullptr)
        transparentColor = -1;
    // The bitmap's present format is an input to the choice, so it has to be read before
    // setPixelFormat replaces it.
    const TPixelFormat format =
        ChooseFrameFormat(colorFrame, alphaFrame, bmp.pixelFormat(), minimizeColorDepth, transparentColor);
    bmp.setPixelFormat(format);
    if (!bmp.setSize(colorFrame.width(), colorFrame.height()))
        return;
    if (TBitmap::isIndexedFormat(format))
        bmp.setPalette(LogicalPalette(colorFrame));

    const int32_t width = colorFrame.width();
    if (width <= 0)
        return;
    const TRGBTable8& table = *colorFrame.getRgbTablePtr();
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    std::unique_ptr<TBaseBitmap> adapter = createBaseBitmapAdapter(colorFrame, alphaFrame, transparentColor);
    TPixelArray pixels(static_cast<size_t>(width));

    for (int32_t y = 0; y < colorFrame.height(); ++y) {
        uint8_t* scanLine = bmp.scanLine(y);
        switch (format) {
        case pf1bit:
        case pf4bit:
        case pf8bit:
            colorFrame.getPixels(0, y, indexes.data(), width);
            WriteIndexedRow(format, indexes.data(), width, scanLine);
            break;
        case pf24bit:
            // Colours come straight from the frame's table and the transparent index is not
            // consulted: a transparent pixel gets its table colour, as 24 bits have no room for
            // alpha. Bytes are stored blue first.
            colorFrame.getPixels(0, y, indexes.data(), width);
            for (int32_t x = 0; x < width; ++x) {
                const TRGBTableEntry& entry = table[indexes[static_cast<size_t>(x)]];
                scanLine[x * 3] = entry.blue;
                scanLine[x * 3 + 1] = entry.green;
                scanLine[x * 3 + 2] = entry.red;
            }
            break;
        case pf32bit:
            adapter->getPixels(0, y, width, pixels.data());
            // This plain copy relies on a TPixel being four bytes in the same order as a 32-bit
            // scan line. A change to that layout would break this and the other places that treat
            // scan lines as TPixel data.
            std::memcpy(scanLine, pixels.data(), static_cast<size_t>(width) * 4);
            break;
        default:
            // Other formats (device or custom with a transparent index, 15 and
            // 16 bits) take the pixels through the bitmap's own encoding, so
            // that the picture is not left blank.
            adapter->getPixels(0, y, width, pixels.data());
            for (int32_t x = 0; x < width; ++x)
                bmp.setPixel(x, y, pixels[static_cast<size_t>(x)]);
            break;
        }
    }
}

void TBitmapUtils::frame2Bmp(const TFramePlanes& framePlanes, TBitmap& bmp, bool minimizeColorDepth,
                             int32_t transparentColor)
{
    // Without a colour frame the bitmap stays exactly as it was, its format and size included. A
    // missing alpha frame is passed on as null and simply means no alpha.
    const TFrame* colorFrame = framePlanes.getFrame(fctIndexedColor, 1);
    if (colorFrame == nullptr)
        return;
    frame2Bmp(*colorFrame, framePlanes.getFrame(fctAlpha, 1), bmp, minimizeColorDepth, transparentColor);
}

void TBitmapUtils::frame2Bmp32(const TFrame& colorFrame, const TFrame* alphaFrame, TBaseBitmap& bmp,
                               int32_t transparentColor)
{
    if (!bmp.resize(colorFrame.width(), colorFrame.height(), false))
        return;
    std::unique_ptr<TBaseBitmap> adapter = createBaseBitmapAdapter(colorFrame, alphaFrame, transparentColor);
    TPixelArray row(static_cast<size_t>(colorFrame.width()));
    for (int32_t y = 0; y < colorFrame.height(); ++y) {
        adapter->getPixels(0, y, colorFrame.width(), row.data());
        bmp.setPixels(0, y, colorFrame.width(), row.data());
    }
}

// The alpha frame takes precedence: when it is given, transparentColor has no effect.
std::unique_ptr<TBaseBitmap> TBitmapUtils::createBaseBitmapAdapter(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                                   int32_t transparentColor)
{
    if (alphaFrame != nullptr)
        return std::make_unique<TIndexedBitmapAlphaTransparency>(colorFrame, *alphaFrame);
    return std::make_unique<TIndexedBitmapSimpleTransparency>(colorFrame, transparentColor);
}

// --- Clipboard images --------------------------------------------------------------------

QByteArray TBitmapUtils::createDib(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t transparentColorIndex)
{
    // Rows of a device-independent bitmap are padded to a multiple of four bytes, so a width of 5
    // gives 8 and a width of 8 stays 8.
    const int32_t rowSize = (colorFrame.width() + 3) / 4 * 4;
    // Header, colour table and rows, computed in 64 bits: a 5 x 2 frame needs 40 + 1024 + 8 * 2 =
    // 1080 bytes, and twice that with an alpha image.
    const int64_t imageBytes = int64_t{DibHeaderSize} + DibColorTableSize + int64_t{rowSize} * colorFrame.height();
    // Both images share one row size and one byte count, and the second starts right where the
    // first ends. An alpha frame of another size would not fit that layout, so it is left out and
    // the colour image is still delivered.
    const bool withAlpha = alphaFrame != nullptr && alphaFrame->width() == colorFrame.width()
                           && alphaFrame->height() == colorFrame.height();
    QByteArray data = AllocateBlock(withAlpha ? imageBytes * 2 : imageBytes);
    if (data.isEmpty()) {
        ShowOutOfMemoryMessage();
        return {};
    }
    WriteFrameDib(data, 0, colorFrame, rowSize, transparentColorIndex);
    if (withAlpha)
        WriteFrameDib(data, static_cast<qsizetype>(imageBytes), *alphaFrame, rowSize, transparentColorIndex);
    return data;
}

QByteArray TBitmapUtils::createDib(const TBaseBitmap& bitmap)
{
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    // Four bytes per pixel make every row a multiple of four already, so no padding is needed: 100
    // x 50 pixels take 20000 bytes.
    const int64_t imageSize = int64_t{width} * 4 * height;
    // The size field of the header has only 32 bits, so a larger image is refused rather than
    // described with a truncated size.
    if (width < 0 || height < 0 || imageSize > std::numeric_limits<uint32_t>::max())
        return {};
    QByteArray data = AllocateBlock(DibHeaderSize + imageSize + 4);
    if (data.isEmpty())
        return {};
    WriteDibHeader(data, 0, width, height, 32, static_cast<uint32_t>(imageSize), 0);
    char* pixels = data.data() + DibHeaderSize;
    // The pixels are read directly into their final place in the block, last row first, without a
    // row buffer in between.
    for (int32_t y = 0; y < height; ++y)
        bitmap.getPixels(0, y, width, reinterpret_cast<TPixel*>(pixels + int64_t{height - 1 - y} * width * 4));
    return data;
}

// --- Exchange bitmaps to frames -------------------------------------------------------------

void TBitmapUtils::bmp2Frame(const TBitmap& bmp, TFrame& colorFrame, TFrame* alphaFrame, int32_t numQuantizeColors,
                             bool dither, bool useFrameColors)
{
    const TBitmap* source = &bmp;
    TBitmap converted;
    const TPixelFormat original = bmp.pixelFormat();
    if (original == pfDevice || original == pf15bit || original == pf16bit || original == pfCustom) {
        // Work on a copy so that the caller's bitmap keeps its format.
        converted = bmp;
        if (!converted.setPixelFormat(pf24bit))
            return;
        source = &converted;
    }
    const TPixelFormat format = source->pixelFormat();
    const int32_t ditherMode = dither ? 1 : 0;
    QString errorText;

    // Indexed pictures skip quantisation: index values are kept as they are and the bitmap's
    // palette becomes the frame's, so numQuantizeColors, dither and useFrameColors play no part.
    if (TBitmap::isIndexedFormat(format)) {
        const TRGBTable8 table = PaletteTable(*source);
        colorFrame.setPalette(table, fpsOverrideBackup);
        // The frame is not resized. A larger bitmap is cut off at the right and bottom, and a
        // smaller one leaves the remaining frame pixels with the indexes they had.
        const int32_t width = std::min(source->width(), colorFrame.width());
        const int32_t height = std::min(source->height(), colorFrame.height());
        std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* scanLine = source->scanLine(y);
            for (int32_t x = 0; x < width; ++x)
                row[static_cast<size_t>(x)] = ReadIndex(format, scanLine, x);
            colorFrame.setPixels(0, y, row.data(), width);
        }
        colorFrame.setPalette(table, fpsOverrideBackup);
    } else if (format == pf24bit) {
        QuantizeBitmap(*source, colorFrame, numQuantizeColors, ditherMode, useFrameColors, errorText);
    } else if (format == pf32bit) {
        bool anyAlpha = false;
        if (alphaFrame != nullptr) {
            anyAlpha = ReadAlphaBytes(*source, *alphaFrame);
            alphaFrame->setPalette(GrayRampTable(), fpsOverrideBackup);
            // A picture whose alpha bytes are all 0 would be entirely invisible, so it is taken as
            // one that carries no alpha, and the whole frame is made opaque. A single non-zero
            // byte is enough to keep the alpha values as read.
            if (!anyAlpha)
                alphaFrame->fill(255);
        }
        QuantizeBitmap(*source, colorFrame, numQuantizeColors, ditherMode, useFrameColors, errorText);
        // This works on the indexes and colours that quantisation has just produced, so it must
        // come after it. It is skipped when the frame's own colours are to be used, and when no
        // alpha was found, since the alpha frame then holds 255 throughout and has no zero-alpha
        // pixels.
        if (alphaFrame != nullptr && anyAlpha && !useFrameColors) {
            colorFrame.freeIndex(0);
            colorFrame.setColorForZeroAlpha(*alphaFrame, 0);
        }
    }
}

void TBitmapUtils::bmp2Frame(const TBitmap& bmp, TFramePlanes& framePlanes, int32_t numQuantizeColors, bool dither,
                             bool useFrameColors)
{
    TFrame* colorFrame = framePlanes.getFrame(fctIndexedColor, 1);
    if (colorFrame == nullptr)
        return;
    bmp2Frame(bmp, *colorFrame, framePlanes.getFrame(fctAlpha, 1), numQuantizeColors, dither, useFrameColors);
}

// --- Between 32-bit bitmaps ------------------------------------------------------------------

std::unique_ptr<TBitmap> TBitmapUtils::convertBitmap(const TBaseBitmap& bitmap)
{
    auto result = std::make_unique<TBitmap>();
    convert(bitmap, *result);
    return result;
}

// The result is never null. If resizing fails, or the format is neither 24 nor 32 bits, the caller
// gets the bitmap without any pixels copied into it.
std::unique_ptr<TBaseBitmap> TBitmapUtils::convertBitmap(const TBitmap& bitmap)
{
    auto result = std::make_unique<TBaseBitmap>();
    const int32_t width = bitmap.width();
    if (!result->resize(width, bitmap.height(), true))
        return result;
    const TPixelFormat format = bitmap.pixelFormat();
    if ((format != pf24bit && format != pf32bit) || width <= 0)
        return result;

    uint8_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    SplitRgb(bitmap.transparentColor(), keyRed, keyGreen, keyBlue);
    // The colour key applies to 24-bit pictures only; 32-bit pixels are copied with the alpha they
    // already have.
    const bool keyed = format == pf24bit && bitmap.transparent();
    TPixelArray row(static_cast<size_t>(width));
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint8_t* scanLine = bitmap.scanLine(y);
        if (format == pf32bit) {
            std::memcpy(row.data(), scanLine, static_cast<size_t>(width) * 4);
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t blue = scanLine[x * 3];
                const uint8_t green = scanLine[x * 3 + 1];
                const uint8_t red = scanLine[x * 3 + 2];
                const bool seeThrough = keyed && red == keyRed && green == keyGreen && blue == keyBlue;
                // An ordinary pixel becomes fully opaque: red 255, green 128, blue 0 gives
                // 0xFFFF8000. A pixel that matches the key in all three channels becomes 0, which
                // clears its colour as well as its alpha.
                row[static_cast<size_t>(x)].data =
                    seeThrough ? 0u : 0xFF000000u | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
            }
        }
        result->setPixels(0, y, width, row.data());
    }
    return result;
}

bool TBitmapUtils::convert(const TBaseBitmap& source, TBaseBitmap& dest)
{
    const int32_t width = source.getWidth();
    if (!dest.resize(width, source.getHeight(), true))
        return false;
    // A negative width would turn into a huge size_t, so it is raised to 0 before the cast.
    TPixelArray row(static_cast<size_t>(std::max(width, 0)));
    for (int32_t y = 0; y < source.getHeight(); ++y) {
        source.getPixels(0, y, width, row.data());
        dest.setPixels(0, y, width, row.data());
    }
    return true;
}

bool TBitmapUtils::convert(const TBaseBitmap& source, TBitmap& dest)
{
    const int32_t width = source.getWidth();
    const int32_t height = source.getHeight();
    dest.setPixelFormat(pf32bit);
    // The format is checked again because the rows are about to be filled with four bytes per
    // pixel, which would run past the end of a scan line in a narrower format.
    if (!dest.setSize(width, height) || dest.pixelFormat() != pf32bit)
        return false;
    for (int32_t y = 0; y < height; ++y)
        source.getPixels(0, y, width, reinterpret_cast<TPixel*>(dest.scanLine(y)));
    return true;
}

// Only alpha changes; the colour channels keep their values. With maxLevel 10 and newAlpha 0,
// alpha 10 becomes 0 and alpha 11 stays. A negative maxLevel changes nothing, and 255 or more
// changes every pixel.
void TBitmapUtils::overrideTransparentPixelAlpha(TBaseBitmap& source, int32_t maxLevel, uint8_t newAlpha)
{
    const int32_t width = source.getWidth();
    TPixelArray row(static_cast<size_t>(std::max(width, 0)));
    for (int32_t y = 0; y < source.getHeight(); ++y) {
        source.getPixels(0, y, width, row.data());
        for (TPixel& pixel : row)
            if (pixel.alpha <= maxLevel)
                pixel.alpha = newAlpha;
        source.setPixels(0, y, width, row.data());
    }
}

// --- Drawing that stands out on any background ------------------------------------------------

void TBitmapUtils::drawInverted(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                                const TRectangle& clipArea)
{
    drawInvertedPixels(source, target, targetPosition, clipArea, false);
}

void TBitmapUtils::drawInvertedMonochrome(const TBaseBitmap& source, TBaseBitmap& target,
                                          const TPoint& targetPosition, const TRectangle& clipArea)
{
    drawInvertedPixels(source, target, targetPosition, clipArea, true);
}

// Shared by both public variants. The target area is clipped twice, first to clipArea and then to
// the target, and sourceRect goes through both clips with it, because the loop pairs pixels by
// their offset from the two top-left corners.
void TBitmapUtils::drawInvertedPixels(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                                      const TRectangle& clipArea, bool monochrome)
{
    TRectangle sourceRect = source.getSizeAsRectangle();
    TRectangle targetRect = TRectangle::fromValues(targetPosition, source.getWidth(), source.getHeight());
    targetRect.clipAndDelta(sourceRect, clipArea);
    targetRect.clipAndDelta(sourceRect, target.getSizeAsRectangle());
    if (sourceRect.isEmpty() || targetRect.isEmpty())
        return;

    const int32_t width = targetRect.width;
    TPixelArray sourceRow(static_cast<size_t>(width));
    TPixelArray targetRow(static_cast<size_t>(width));
    for (int32_t dy = 0; dy < targetRect.height; ++dy) {
        source.getPixels(sourceRect.left, sourceRect.top + dy, width, sourceRow.data());
        target.getPixels(targetRect.left, targetRect.top + dy, width, targetRow.data());
        for (int32_t x = 0; x < width; ++x) {
            const TPixel s = sourceRow[static_cast<size_t>(x)];
            TPixel& t = targetRow[static_cast<size_t>(x)];
            // The target pixel stays as it was read, so writing the whole row back leaves it
            // unchanged.
            if (s.alpha == 0)
                continue;
            // Drawing never makes the target more transparent: source alpha 128 over target alpha
            // 255 gives 255, and over a fully transparent pixel it gives 128.
            const uint8_t alpha = std::max(s.alpha, t.alpha);
            // Over white source pixels this yields the exact complement: target 0x336699 becomes
            // 0xCC9966. Drawing the same source a second time brings the colour back, though not
            // an alpha that was raised.
            uint32_t color = (s.data ^ t.data) & 0x00FFFFFFu;
            if (monochrome) {
                const int32_t brightness = TColorProcessing::getPerceivedBrightness(
                    static_cast<int32_t>((color >> 16) & 0xFF), static_cast<int32_t>((color >> 8) & 0xFF),
                    static_cast<int32_t>(color & 0xFF));
                // The brightness is that of the XORed colour, not of the old target: 128 gives
                // white and 127 black. The original colour is lost here, so a second drawing does
                // not restore it.
                color = brightness >= 128 ? 0x00FFFFFFu : 0u;
            }
            t.data = (uint32_t{alpha} << 24) | color;
        }
        target.setPixels(targetRect.left, targetRect.top + dy, width, targetRow.data());
    }
}
