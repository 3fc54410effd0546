/*
 * Reads the first image of an icon or cursor file into a colour frame and an optional alpha frame,
 * and writes such frames back as a file with a single image. Reading goes through decode, which
 * calls parseInfo to fill the header fields and dimensions, then takes palette, colour rows and
 * mask rows in file order from one reader. Writing has encode build all bytes in memory before the
 * file is replaced. FTransparentColor links the two directions: decode stores the index given to
 * masked pixels, and encode turns that index back into mask bits. A hotX of 0 or more makes the
 * output a cursor.
 */
#include "fileformats/image_file_accessor_ico.h"

#include <algorithm>
#include <vector>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/accessor_support.h"
#include "fileformats/format_bytes.h"
#include "model/image/bitmap.h"
#include "model/imaging/bitmap_conversion.h"

using namespace formatbytes;

namespace {

int32_t IcoProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// Rounds up to a multiple of 4, the row alignment of Windows bitmaps: 5 becomes 8, while 4 stays
// 4.
int64_t Padded(int64_t bytes)
{
    return (bytes + 3) / 4 * 4;
}

// The bits are rounded up to whole bytes before padding: 17 pixels of 4 bits are 68 bits, hence 9
// bytes, hence 12.
int64_t ColorRowSize(int32_t width, int32_t bits)
{
    return Padded((int64_t{width} * bits + 7) / 8);
}

int64_t MaskRowSize(int32_t width)
{
    return Padded((int64_t{width} + 7) / 8);
}

} // namespace

QString TImageFileAccessorIco::parseInfo(const QByteArray& bytes, const QString& fileName)
{
    // Reads the 6-byte directory and the first 16-byte entry, then follows the entry's offset to
    // the bitmap header. Later entries are ignored whatever idCount says. The dimensions and depth
    // come from the bitmap header, not from the entry.
    TByteReader r(bytes);
    FIconDir.idReserved = r.u16le();
    FIconDir.idType = r.u16le();
    FIconDir.idCount = r.u16le();
    FIconDirEntry.bWidth = r.u8();
    FIconDirEntry.bHeight = r.u8();
    FIconDirEntry.bColorCount = r.u8();
    FIconDirEntry.bReserved = r.u8();
    FIconDirEntry.wPlanes = r.u16le();
    FIconDirEntry.wBitCount = r.u16le();
    FIconDirEntry.dwBytesinRes = r.u32le();
    FIconDirEntry.dwImageOffset = r.u32le();
    if (!r.ok())
        return TextWithFile("STRING_CONST.001A", fileName);
    if (FIconDir.idType != 1 && FIconDir.idType != 2)
        return Text("STRING_CONST.0046");
    if (!r.seek(FIconDirEntry.dwImageOffset))
        return Text("STRING_CONST.0037");
    FIconImageHeader.size = r.u32le();
    FIconImageHeader.width = int32_t(r.u32le());
    FIconImageHeader.height = int32_t(r.u32le());
    FIconImageHeader.planes = r.u16le();
    FIconImageHeader.bitCount = r.u16le();
    // The remaining 24 bytes complete the 40-byte header. Their values are not used, but skipping
    // them lets the check below catch a header that is cut off.
    r.skip(24);
    if (!r.ok())
        return Text("STRING_CONST.0037");
    // Only images with a 40-byte bitmap header are read (not PNG entries).
    const int32_t bits = FIconImageHeader.bitCount;
    const int32_t width = FIconImageHeader.width;
    // The stored height counts the colour rows and the mask rows together, so a 32 x 32 icon says
    // 64. A stored height of 1 halves to 0 and is refused below.
    const int32_t height = FIconImageHeader.height / 2;
    if (FIconImageHeader.size != 40 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        || width < 1 || height < 1 || width > TFrame::MaxRunLength || height > TFrame::MaxRunLength)
        return Text("STRING_CONST.0046");
    FWidth = width;
    FHeight = height;
    // An image of 32 bits is reported as 8-bit colour plus alpha, the two planes that decode
    // fills.
    FColorBitDepth = bits == 32 ? 8 : bits;
    FAlphaEnabled = bits == 32;
    FTransparentColor = 0;
    // In a cursor file these two entry fields hold the hotspot instead of planes and bit count.
    if (FIconDir.idType == 2) {
        hotX = FIconDirEntry.wPlanes;
        hotY = FIconDirEntry.wBitCount;
    }
    return QString();
}

QString TImageFileAccessorIco::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parseInfo(bytes, fileName);
}

QString TImageFileAccessorIco::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return decode(bytes, framePlanes, fileName);
}

QString TImageFileAccessorIco::decode(const QByteArray& bytes, TFramePlanes& framePlanes, const QString& fileName,
                                      int32_t maskColor)
{
    TProgressScope progress(IcoProgressId());
    // Must come first: everything below relies on the header, FWidth and FHeight that it sets and
    // has limited to supported values.
    QString error = parseInfo(bytes, fileName);
    if (!error.isEmpty())
        return error;
    TFrame* color = framePlanes.getFrame(fctIndexedColor, 1);
    TFrame* alpha = framePlanes.getFrame(fctAlpha, 1);
    if (color == nullptr)
        return QString();
    const int32_t bits = FIconImageHeader.bitCount;
    const int32_t W = FWidth;
    const int32_t H = FHeight;
    // The frame may be narrower than the image. Whole rows are still read, and only the first w
    // pixels are stored.
    const int32_t w = std::min(color->width(), W);

    TByteReader r(bytes);
    // The offset is widened to 64 bits before 40 is added, so a large 32-bit value cannot wrap
    // round.
    r.seek(int64_t{FIconDirEntry.dwImageOffset} + 40);
    if (bits <= 8) {
        const int32_t entries = 1 << bits;
        std::vector<TRGBTableEntry> stored(static_cast<size_t>(entries));
        for (auto& e : stored) {
            // Entries are stored as blue, green, red and a fourth byte, which is dropped.
            const uint8_t blue = r.u8();
            const uint8_t green = r.u8();
            const uint8_t red = r.u8();
            r.u8();
            e = TRGBTableEntry{red, green, blue, 0};
        }
        if (!r.ok())
            return Text("STRING_CONST.0037");
        // Indexes past the stored entries repeat them, so that the 1-bit
        // index 255 shows the second colour.
        for (int32_t i = 0; i < 256; ++i)
            FColorTable[size_t(i)] = stored[size_t(i % entries)];
    }

    const int64_t rowSize = ColorRowSize(W, bits);
    std::vector<uint8_t> indexes(static_cast<size_t>(W));
    TBitmap bitmap;
    if (bits > 8) {
        bitmap.setPixelFormat(bits == 32 ? pf32bit : pf24bit);
        if (!bitmap.setSize(W, H))
            return Text("STRING_CONST.000D");
    }
    for (int32_t i = 0; i < H; ++i) {
        const uint8_t* row = r.take(rowSize);
        if (row == nullptr)
            return Text("STRING_CONST.0037");
        // Rows are stored bottom up: with H = 32 the first one read is row 31.
        const int32_t y = H - 1 - i;
        if (bits > 8) {
            // Copies the pixels without the row's padding: 5 pixels of 24 bits are 15 bytes out of
            // a row of 16.
            std::copy_n(row, int64_t{W} * (bits / 8), bitmap.scanLine(y));
        } else {
            for (int32_t x = 0; x < W; ++x) {
                // The leftmost pixel is in the highest bit. Set bits become index 255, not 1,
                // which is why the table above was repeated over all 256 entries.
                if (bits == 1)
                    indexes[size_t(x)] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
                else if (bits == 4)
                    indexes[size_t(x)] = (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
                else
                    indexes[size_t(x)] = row[x];
            }
            if (y < color->height() && w > 0)
                color->setPixels(0, y, indexes.data(), w);
        }
        progress.row(i, H);
    }
    if (bits <= 8) {
        color->setPalette(FColorTable, fpsOverrideBackup);
    } else {
        // The conversion reports failure by throwing; here that becomes an error text like the
        // others.
        try {
            TBitmapUtils::bmp2Frame(bitmap, *color, alpha, 255, false, false);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        FColorTable = *color->getRgbTablePtr();
        // A separate palette file takes precedence over the colours from the conversion, and the
        // pixels are remapped after it is set.
        if (separatePaletteFileExists() && loadSeparatePaletteFile()) {
            color->setPalette(FColorTable, fpsOverrideBackup);
            color->remapColors(-1);
        }
    }

    // The mask: a free index becomes the transparent colour.
    int32_t transparent = maskColor >= 0 ? std::min(maskColor, 255) : color->findUnusedColorDownwards(255);
    if (transparent >= 0) {
        TRGBTable8 table = *color->getRgbTablePtr();
        const uint8_t level = alpha != nullptr ? 255 : 128;
        table[size_t(transparent)] = TRGBTableEntry{level, level, level, 0};
        color->setPalette(table, fpsOverrideBackup);
    }
    const int64_t maskSize = MaskRowSize(W);
    for (int32_t i = 0; i < H; ++i) {
        // The mask follows the colour rows directly, so r is already in position. Each row is
        // taken before the height test, because skipping the read would put the later rows out of
        // step.
        const uint8_t* row = r.take(maskSize);
        if (row == nullptr)
            return Text("STRING_CONST.0037");
        const int32_t y = H - 1 - i;
        if (y >= color->height())
            continue;
        for (int32_t x = 0; x < w; ++x) {
            // A set mask bit means transparent.
            if ((row[x >> 3] & (0x80 >> (x & 7))) == 0)
                continue;
            // With no free index, the first masked pixel met, counting from the bottom, lends its
            // own index to all the others. Unmasked pixels of that index then count as transparent
            // too.
            if (transparent < 0)
                transparent = color->getPixel(x, y);
            color->setPixel(x, y, uint8_t(transparent));
        }
        progress.row(i, H);
    }
    FTransparentColor = transparent;

    // A 32-bit image brought its own alpha. For other depths it is derived from the transparent
    // index, which is still negative when no index was free and nothing was masked, so that no
    // pixel matches and all become opaque.
    if (bits != 32 && alpha != nullptr) {
        const uint8_t opaque = OpaqueAlphaLevel(FProject);
        int32_t alphaBits = 1;
        // Finds the smallest depth whose highest value reaches the opaque level: 15 needs 4 bits,
        // 16 needs 5.
        while ((1 << alphaBits) - 1 < opaque)
            ++alphaBits;
        alpha->setGrayPalette(alphaBits);
        for (int32_t y = 0; y < std::min(alpha->height(), color->height()); ++y)
            for (int32_t x = 0; x < std::min(alpha->width(), color->width()); ++x)
                alpha->setPixel(x, y, color->getPixel(x, y) == transparent ? 0 : opaque);
    }
    return QString();
}

QString TImageFileAccessorIco::encode(TFramePlanes& framePlanes, QByteArray& out)
{
    if (framePlanes.width() > MaxIconSide || framePlanes.height() > MaxIconSide)
        return Text("STRING_CONST.0192");
    const TFrame* color = framePlanes.getFrame(fctIndexedColor, 1);
    const TFrame* alpha = framePlanes.getFrame(fctAlpha, 1);
    if (color == nullptr || color->width() < 1 || color->height() < 1)
        return Text("STRING_CONST.001F");
    const int32_t W = color->width();
    const int32_t H = color->height();
    int32_t bits = 8;
    // An alpha frame forces 32 bits, whatever FMinimizeColorDepth says.
    if (alpha != nullptr)
        bits = 32;
    else if (FMinimizeColorDepth && color->getMaxColorDepth() < 4)
        bits = 4;

    // The size must be known before the pixels are written, because it goes into the directory
    // entry. The constants are the 40-byte header plus the palette: 40 + 16 * 4 = 104 and 40 + 256
    // * 4 = 1064. A 16 x 16 image of 8 bits gives 64 + 256 + 1064 = 1384.
    const int64_t maskBytes = int64_t{H} * MaskRowSize(W);
    int64_t resourceSize = maskBytes;
    if (bits == 4)
        resourceSize += int64_t{H} * ColorRowSize(W, 4) + 104;
    else if (bits == 8)
        resourceSize += int64_t{H} * ColorRowSize(W, 8) + 1064;
    else
        resourceSize += int64_t{H} * W * 4 + 40;

    const bool cursor = hotX >= 0;
    out.clear();
    out.reserve(qsizetype(22 + resourceSize));
    PutU16LE(out, 0);
    PutU16LE(out, cursor ? 2 : 1);
    PutU16LE(out, 1);
    // The entry has one byte per side, and the ICO format writes 256 as 0, which is what the
    // masking yields.
    PutU8(out, uint32_t(W) & 0xFF);
    PutU8(out, uint32_t(H) & 0xFF);
    PutU8(out, bits == 4 ? 16 : 0);
    PutU8(out, 0);
    PutU16LE(out, cursor ? uint32_t(hotX) : 1);
    PutU16LE(out, cursor ? uint32_t(std::max(hotY, 0)) : uint32_t(bits));
    PutU32LE(out, uint32_t(resourceSize));
    // The image starts right after the 6-byte directory and its single 16-byte entry.
    PutU32LE(out, 22);

    PutU32LE(out, 40);
    PutU32LE(out, uint32_t(W));
    PutU32LE(out, uint32_t(2 * H));
    PutU16LE(out, 1);
    PutU16LE(out, uint32_t(bits));
    out.append(24, '\0');

    const TRGBTable8& table = *color->getRgbTablePtr();
    const int32_t transparent = FTransparentColor;
    if (bits <= 8) {
        const int32_t entries = 1 << bits;
        for (int32_t i = 0; i < entries; ++i) {
            TRGBTableEntry e = table[size_t(i)];
            // Windows combines masked pixels with the background by XOR, so they must be black for
            // it to show unchanged.
            if (bits == 8 && i == transparent)
                e = TRGBTableEntry{0, 0, 0, e.padder};
            PutU8(out, e.blue);
            PutU8(out, e.green);
            PutU8(out, e.red);
            PutU8(out, e.padder);
        }
    }

    TProgressScope progress(IcoProgressId());
    std::vector<uint8_t> pixels(static_cast<size_t>(W));
    std::vector<uint8_t> alphaPixels(static_cast<size_t>(W));
    const int64_t rowSize = bits == 32 ? int64_t{W} * 4 : ColorRowSize(W, bits);
    for (int32_t i = 0; i < H; ++i) {
        const int32_t y = H - 1 - i;
        color->getPixels(0, y, pixels.data(), W);
        QByteArray row(qsizetype(rowSize), '\0');
        auto* b = reinterpret_cast<uint8_t*>(row.data());
        if (bits == 4) {
            for (int32_t x = 0; x < W; ++x) {
                // Four bits cannot hold a transparent index such as 255, which would be cut to 15,
                // so these pixels are written as 0 and the mask alone marks them.
                const uint8_t index = transparent >= 0 && pixels[size_t(x)] == transparent ? 0 : pixels[size_t(x)] & 0x0F;
                b[x >> 1] |= (x & 1) == 0 ? uint8_t(index << 4) : index;
            }
        } else if (bits == 8) {
            std::copy(pixels.begin(), pixels.end(), b);
        } else {
            alpha->getPixels(0, y, alphaPixels.data(), W);
            const TRGBTable8& alphaTable = *alpha->getRgbTablePtr();
            for (int32_t x = 0; x < W; ++x) {
                const TRGBTableEntry& e = table[pixels[size_t(x)]];
                b[x * 4] = e.blue;
                b[x * 4 + 1] = e.green;
                b[x * 4 + 2] = e.red;
                // The alpha byte is the gray level that the alpha palette gives the index, not the
                // index itself, so alpha frames with fewer levels are scaled by their palette.
                b[x * 4 + 3] = alphaTable[alphaPixels[size_t(x)]].red;
            }
        }
        out += row;
        progress.row(i, H);
    }
    const int64_t maskRow = MaskRowSize(W);
    for (int32_t i = 0; i < H; ++i) {
        const int32_t y = H - 1 - i;
        QByteArray row(qsizetype(maskRow), '\0');
        auto* b = reinterpret_cast<uint8_t*>(row.data());
        // With an alpha frame only index 0 is masked; partly transparent pixels stay unmasked and
        // rely on their alpha byte. Pixel 10 sets bit 0x20 of byte 1.
        if (alpha != nullptr) {
            alpha->getPixels(0, y, alphaPixels.data(), W);
            for (int32_t x = 0; x < W; ++x)
                if (alphaPixels[size_t(x)] == 0)
                    b[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else if (transparent >= 0) {
            color->getPixels(0, y, pixels.data(), W);
            for (int32_t x = 0; x < W; ++x)
                if (pixels[size_t(x)] == transparent)
                    b[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        out += row;
        progress.row(i, H);
    }
    return QString();
}

QString TImageFileAccessorIco::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    // Encoding finishes before the file is touched, so a refused picture leaves an existing file
    // as it was.
    QByteArray bytes;
    const QString error = encode(framePlanes, bytes);
    if (!error.isEmpty())
        return error;
    // The error names the file, says why and that the old file is unchanged.
    if (const QString error = WriteFileReplacing(fileName, bytes); !error.isEmpty())
        return error;
    // A 32-bit image has no colour table in the file, so the palette can be kept only beside it.
    // Indexed images carry their own.
    if (framePlanes.getFrame(fctAlpha, 1) != nullptr && FSaveTrueColorWithPalette) {
        FColorTable = *framePlanes.getFrame(fctIndexedColor, 1)->getRgbTablePtr();
        return saveSeparatePaletteFile(fileName);
    }
    return QString();
}

QString TImageFileAccessorIco::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.ico");
}
