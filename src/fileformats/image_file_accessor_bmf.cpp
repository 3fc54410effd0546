/*
 * Converts BMF font files to 8-bit font images and cuts such images back into characters. One
 * parsing step does the checks and the layout: it fills the header, palette, glyph list and image
 * size, and both the information call and the plane reader run it on bytes they have just read.
 * The plane reader then paints the glyph list with the same cell widths and gap rule that the
 * parser added up, so the two must change together. Writing starts from the frame; of the font
 * last parsed, only the four id bytes go into the new file.
 */
#include "fileformats/image_file_accessor_bmf.h"

#include <algorithm>
#include <cstring>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/format_bytes.h"
#include "model/color/color_table.h"
#include "model/paint/bitmap_font.h"

using namespace formatbytes;

namespace {

int32_t BmfProgressId()
{
    // Made on the first call and kept, so that reading and writing report under one id.
    static const int32_t id = CreateProgressId();
    return id;
}

// Codes pass one byte: at most this many characters from code 33.
constexpr int32_t MaxWrittenCharacters = 256 - 33;
// A glyph's width and height are bytes.
constexpr int32_t MaxGlyphSide = 255;
// The writer stores 63 palette entries; pixels index them.
constexpr int32_t MaxColorIndex = 63;

} // namespace

// Both parse, which adds up the image width, and readPlanes, which places the markers, take the
// cell from here. Width 5, x offset 2, advance 6 and one added column give max(7, 6) + 1 = 8.
// Negative offsets and negative added space count as 0, so a cell is never narrower than its
// pixels.
int32_t TImageFileAccessorBmf::cellWidth(const TGlyph& glyph) const
{
    // A positive x offset moves the pixels right inside the cell, which grows
    // to hold them; a glyph without columns draws nothing and keeps its advance.
    const int32_t drawn = glyph.width > 0 ? glyph.width + std::max<int32_t>(glyph.xOffset, 0) : 0;
    return std::max<int32_t>(drawn, glyph.advance) + std::max<int32_t>(FFileHeader.addSpaceAfterChar, 0);
}

// Width and height are assigned only once every check has passed. A refused file therefore leaves
// the earlier size in place, while the header, palette and glyph list may already be replaced.
QString TImageFileAccessorBmf::parse(const QByteArray& bytes, const QString& fileName)
{
    TByteReader r(bytes);
    const uint8_t* h = r.take(HeaderSize);
    if (h == nullptr)
        return TextWithFile("STRING_CONST.001A", fileName);
    std::memcpy(FFileHeader.id, h, 4);
    FFileHeader.version = h[4];
    FFileHeader.lineHeight = h[5];
    FFileHeader.sizeOverBaseLine = int8_t(h[6]);
    FFileHeader.sizeUnderBaseLine = int8_t(h[7]);
    FFileHeader.addSpaceAfterChar = int8_t(h[8]);
    FFileHeader.innerSizeNonCaps = int8_t(h[9]);
    FFileHeader.usedColors = h[10];
    FFileHeader.highestColorUsed = h[11];
    FFileHeader.numberOfPaletteEntries = h[16];
    const int32_t entries = FFileHeader.numberOfPaletteEntries;
    const uint8_t* palette = r.take(int64_t{entries} * 3);
    // Colour indexes above 63 cannot be written back: the format has 63 entries.
    if (palette == nullptr || entries > MaxColorIndex)
        return ReadFailureWithFile("STRING_CONST.0028", fileName, r);
    // Index 0 stays black: the background of the font image.
    FColorTable.fill(TRGBTableEntry{});
    // File entry 0 becomes colour 1, and so on. Components are stored in steps of four: 63 is read
    // as 252, and the writer's division by 4 turns 252 into 63 again.
    for (int32_t i = 0; i < entries && i + 1 < 256; ++i)
        FColorTable[size_t(i + 1)] = TRGBTableEntry{uint8_t(palette[i * 3] * 4), uint8_t(palette[i * 3 + 1] * 4),
                                                    uint8_t(palette[i * 3 + 2] * 4), 0};
    const uint8_t infoLength = r.u8();
    const uint8_t* info = r.take(infoLength);
    FCharacterCount = r.u16le();
    if (info == nullptr || !r.ok())
        return ReadFailureWithFile("STRING_CONST.0028", fileName, r);
    FInfo = QByteArray(reinterpret_cast<const char*>(info), infoLength);

    // Every character must be whole: a file cut short would otherwise load
    // with fewer glyphs than it has.
    FGlyphs.clear();
    // Column 0 holds the marker before the first glyph.
    int64_t width = 1;
    // At least one glyph row, or the cutter finds no glyphs.
    int32_t height = std::max(FFileHeader.lineHeight + 1, 2);
    int32_t expected = FirstCode;
    for (int32_t i = 0; i < FCharacterCount; ++i) {
        const uint8_t* c = r.take(6);
        if (c == nullptr)
            return ReadFailureWithFile("STRING_CONST.0028", fileName, r);
        // The position is taken after the six bytes of the record and before its pixels. It is an
        // offset into this very buffer, so a glyph list is of use only together with the bytes it
        // was parsed from.
        const TGlyph glyph{c[0], c[1], c[2], int8_t(c[3]), int8_t(c[4]), c[5], r.pos()};
        const uint8_t* pixels = r.take(int64_t{glyph.width} * glyph.height);
        if (pixels == nullptr)
            return ReadFailureWithFile("STRING_CONST.0028", fileName, r);
        for (int64_t k = 0; k < int64_t{glyph.width} * glyph.height; ++k)
            if (pixels[k] > MaxColorIndex)
                return TextWithFile("STRING_CONST.0028", fileName);
        // Characters below 33 have no cell in the image. They are dropped only here, after their
        // pixels were consumed, because the next record starts behind those pixels.
        if (glyph.code < FirstCode)
            continue;
        // Cells follow the codes: a glyph out of order would land in the
        // cell of another code.
        const int32_t cell = cellWidth(glyph);
        // Codes must rise strictly, so a repeated code is refused as well: after code 40 the next
        // one accepted is 41 or higher.
        if (glyph.code < expected || cell > MaxGlyphSide)
            return TextWithFile("STRING_CONST.0028", fileName);
        // A missing code takes one blank column and its marker, a present one its cell and a
        // marker. Code 33 with a cell of 6 and then code 35 with a cell of 4 give 1 + 7 = 8, then
        // 8 + 2 + 5 = 15 columns.
        width += 2 * (glyph.code - expected) + cell + 1;
        // Glyph rows start at row 1, moved down by a positive y offset.
        height = std::max(height, glyph.height + 1 + std::max<int32_t>(glyph.yOffset, 0));
        expected = glyph.code + 1;
        FGlyphs.push_back(glyph);
    }
    // Tested while still 64 bits wide, before the narrowing below. With 223 codes of at most 256
    // columns each, the width cannot pass 57089. One row of the height is the marker row, hence
    // the 1 taken off.
    if (width > TFrame::MaxRunLength || height - 1 > MaxGlyphSide)
        return TextWithFile("STRING_CONST.0028", fileName);
    FWidth = int32_t(width);
    FHeight = height;
    FColorBitDepth = 8;
    FTransparentColor = -1;
    FAlphaEnabled = false;
    return QString();
}

// The whole file is read even for the size, since the width is known only after the last glyph.
QString TImageFileAccessorBmf::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parse(bytes, fileName);
}

QString TImageFileAccessorBmf::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    // Parsed again, even after getFileInfo, so that the glyph offsets belong to the bytes read
    // here.
    QString error = parse(bytes, fileName);
    if (!error.isEmpty())
        return error;
    TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (target == nullptr)
        return QString();
    TColorTable colors;
    colors.setPalette(FColorTable);
    // Never the background, or every column of row 0 would be a marker.
    const uint8_t marker = colors.getInvertedColor(255, 0);
    target->fill(0);
    TProgressScope progress(BmfProgressId());
    const int32_t frameWidth = target->width();
    const int32_t frameHeight = target->height();
    // Clips to the frame, so a frame of another size than parse worked out loses pixels instead of
    // being written outside its bounds.
    const auto put = [&](int32_t x, int32_t y, uint8_t value) {
        if (x >= 0 && x < frameWidth && y >= 0 && y < frameHeight)
            target->setPixel(x, y, value);
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    int32_t x = 1;
    int32_t expected = FirstCode;
    put(0, 0, marker);
    for (size_t i = 0; i < FGlyphs.size(); ++i) {
        const TGlyph& c = FGlyphs[i];
        // Follows the gap rule of parse. In its example of codes 33 and 35, the markers fall on
        // columns 0, 7, 9 and 14, and the second glyph starts at column 10.
        for (; expected < c.code; ++expected) {
            put(x + 1, 0, marker);
            x += 2;
        }
        if (x >= frameWidth)
            break;
        const int32_t top = 1 + std::max<int32_t>(c.yOffset, 0);
        const int32_t left = x + std::max<int32_t>(c.xOffset, 0);
        const uint8_t* pixels = data + c.pixels;
        for (int32_t k = 0; k < c.height; ++k)
            for (int32_t column = 0; column < c.width; ++column)
                put(left + column, top + k, pixels[k * c.width + column]);
        // x moves to the first column of the next cell, and the marker goes in the column just
        // before it.
        x += cellWidth(c) + 1;
        put(x - 1, 0, marker);
        expected = c.code + 1;
        progress.row(int32_t(i), int32_t(FGlyphs.size()));
    }
    target->setPalette(FColorTable, fpsOverrideBackup);
    return QString();
}

// The highest index decides, not the number of colours: a single pixel of index 64 is refused even
// in a picture of two colours.
QString TImageFileAccessorBmf::frameRefusal(const TFrame& frame) const
{
    return frame.getMaxColorUsed() > MaxColorIndex ? Text("STRING_CONST.bmfformat.error.tooManyColorsForSaving")
                                                   : QString();
}

QString TImageFileAccessorBmf::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (source == nullptr)
        return TextWithFile("STRING_CONST.001F", fileName);
    if (const QString refusal = frameRefusal(*source); !refusal.isEmpty())
        return refusal;
    TProgressScope progress(BmfProgressId());
    TFrame counted(*source);
    TBitmapFont font;
    font.setData(*source, nullptr);
    // Codes 33 to 255 make 223 characters; a further one would wrap in the code byte. Glyphs
    // beyond that are left out of the file.
    const int32_t count = std::min(font.getCharCount(), MaxWrittenCharacters);
    const uint8_t height = uint8_t(std::min(font.height(), 255));

    QByteArray out;
    // These fields must add up to HeaderSize, 17 bytes in the order parse takes them, ending with
    // the number of palette entries.
    out.append(reinterpret_cast<const char*>(FFileHeader.id), 4);
    PutU8(out, 17);
    PutU8(out, height);
    PutU8(out, height);
    PutU8(out, 0);
    PutU8(out, 0);
    PutU8(out, height);
    PutU8(out, uint32_t(counted.countColorsUsed()) & 0xFF);
    PutU8(out, uint32_t(source->getMaxColorUsed()) & 0xFF);
    PutU32LE(out, 0);
    PutU8(out, 63);
    const TRGBTable8& table = *source->getRgbTablePtr();
    // Colour 0 is not stored and is read back as black. The division drops the two low bits, so
    // 255 is stored as 63 and comes back as 252.
    for (int32_t i = 1; i <= 63; ++i) {
        PutU8(out, table[size_t(i)].red / 4);
        PutU8(out, table[size_t(i)].green / 4);
        PutU8(out, table[size_t(i)].blue / 4);
    }
    // An info block of length zero; the text held in FInfo is not carried over.
    PutU8(out, 0);
    PutU16LE(out, uint32_t(count));
    std::vector<uint8_t> row;
    for (int32_t j = 0; j < count; ++j) {
        const TFrame* glyph = nullptr;
        const TFrame* alpha = nullptr;
        font.getChar(uint8_t(FirstCode + j), glyph, alpha);
        // A code without a glyph is still written, as a record of no columns and no rows, because
        // the count is already in the file.
        const int32_t w = glyph != nullptr ? std::min(glyph->width(), 255) : 0;
        const int32_t h = glyph != nullptr ? std::min(glyph->height(), 255) : 0;
        PutU8(out, uint32_t(FirstCode + j));
        PutU8(out, uint32_t(w));
        PutU8(out, uint32_t(h));
        // Both offsets are 0, as any shift is already part of the cell's pixels. The advance
        // equals the width, so reading the file again gives a cell of the same width.
        PutU8(out, 0);
        PutU8(out, 0);
        PutU8(out, uint32_t(w));
        row.resize(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
            glyph->getPixels(0, y, row.data(), w);
            out.append(reinterpret_cast<const char*>(row.data()), w);
        }
        progress.row(j, count);
    }
    // The error names the file, says why and that the old file is unchanged.
    return WriteFileReplacing(fileName, out);
}

QString TImageFileAccessorBmf::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.bmf");
}
