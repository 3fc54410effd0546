/*
 * Checks the BMF font reader and writer on small font files built in memory and on one font image
 * drawn pixel by pixel. A BMF file stores glyphs one by one, while the program holds a font as one
 * picture: row 0 carries marker pixels at the cell borders, and the glyphs stand below in cells
 * for consecutive codes from 33 on. The tests send bytes from MakeBmf through a file to ReadImage,
 * then look at pixels or let TBitmapFont cut the picture into characters. Round trips add
 * WriteImage and a second read. The remaining tests cover refused fonts, refused images and
 * damaged files.
 */
#include "fileformats/image_file_accessor_bmf.h"

#include <gtest/gtest.h>

#include "image_format_test_support.h"
#include "model/paint/bitmap_font.h"

using namespace formats_test;

namespace {

class BmfTest : public FormatTest
{
protected:
    TImageFileAccessorBmf bmf;
};

// One glyph record for MakeBmf: six numbers of one byte each, followed by width x height pixel
// bytes that all equal value. The offsets are signed in the file, so -3 is stored as 0xFD and they
// must stay within -128 to 127.
struct TGlyph
{
    int code;
    int width;
    int height;
    int xOffset;
    int yOffset;
    int advance;
    uint8_t value;
};

// A font file of the glyphs (each filled with its value) and a palette whose
// first entry is (63, 0, 0).
QByteArray MakeBmf(int lineHeight, const std::vector<TGlyph>& glyphs, int addSpace = 0)
{
    // The tests count on fixed positions: the palette count lands at byte 16 and the palette
    // entries start at byte 17. Adding a byte before them would make the palette patch in the
    // all-black test hit the wrong place.
    QByteArray out = QByteArray::fromHex("e1e6d51a11");
    out.append(char(lineHeight));
    out.append(char(lineHeight));
    out.append('\0');
    out.append(char(addSpace));
    out.append(char(lineHeight));
    out.append(char(2));
    out.append(char(2));
    out += QByteArray(4, '\0');
    out.append(char(2));
    // Two palette entries of three bytes, with levels from 0 to 63. They belong to indexes 1 and
    // 2, since index 0 is the background and is not stored. The reader multiplies by 4, so the 63
    // here comes back as 252.
    out += QByteArray::fromHex("3f0000" "001020");
    out.append(char(3));
    out += "abc";
    // The glyph count takes two bytes, low byte first.
    out.append(char(glyphs.size() & 0xFF));
    out.append(char(glyphs.size() >> 8));
    for (const TGlyph& g : glyphs) {
        for (int v : {g.code, g.width, g.height, g.xOffset, g.yOffset, g.advance})
            out.append(char(v));
        out += QByteArray(g.width * g.height, char(g.value));
    }
    return out;
}

// Codes 33 and 34 are absent from the file, yet the cutter numbers cells from 33 without gaps, so
// each needs a cell of one column. Markers at 0, 2 and 4 enclose those two cells, the glyph of
// code 35 fills columns 5 to 8, and the closing marker stands at 9: ten columns. The height is the
// line height 5 plus the marker row.
TEST_F(BmfTest, MissingCodesGetMarkedCellsBeforeTheGlyph)
{
    const QString file = path(QStringLiteral("font.bmf"));
    WriteAll(file, MakeBmf(5, {{35, 4, 3, 0, 0, 4, 1}}));
    TFrame back;
    ASSERT_EQ(ReadImage(bmf, file, back), QString());
    EXPECT_EQ(bmf.info(), "abc");
    EXPECT_EQ(back.width(), 10);
    EXPECT_EQ(back.height(), 6);
    const uint8_t marker = back.getPixel(0, 0);
    EXPECT_NE(marker, 0);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(back.getPixel(x, 0), (x == 0 || x == 2 || x == 4 || x == 9) ? marker : 0) << x;
    for (int32_t x = 5; x <= 8; ++x)
        EXPECT_EQ(back.getPixel(x, 1), 1) << x;
    EXPECT_EQ(back.getPixel(4, 1), 0);
    EXPECT_EQ(back.getRgbTableEntry(1), (TRGBTableEntry{252, 0, 0, 0}));
    EXPECT_EQ(back.getRgbTableEntry(0), (TRGBTableEntry{0, 0, 0, 0}));
}

// The first cell is 3 columns wide, advance 2 plus extra space 1, so it covers columns 1 to 3, its
// end marker is at 4 and the second cell starts at 5. The second glyph begins at row 1 + 2 = 3 and
// has 4 rows, which reaches row 6 and needs a height of 7 although the line height is only 3.
TEST_F(BmfTest, OffsetsPlaceGlyphsAndGrowTheImage)
{
    const QString file = path(QStringLiteral("offsets.bmf"));
    WriteAll(file, MakeBmf(3, {{33, 2, 2, 0, -3, 2, 1}, {34, 2, 4, 1, 2, 3, 2}}, 1));
    TFrame back;
    ASSERT_EQ(ReadImage(bmf, file, back), QString());
    EXPECT_EQ(back.height(), 7); // 4 rows from row 3
    EXPECT_EQ(back.getPixel(1, 1), 1); // negative y offset: row 1
    EXPECT_EQ(back.getPixel(1 + 4 + 1, 3), 2); // x 5, x offset 1, y offset 2
    EXPECT_EQ(back.getPixel(1 + 4 + 1, 6), 2);
}

TEST_F(BmfTest, WrittenFontsHaveTheTableLayoutAndReadBack)
{
    // A font image: separator colour 9 at (0, 0), glyphs of 3 and 2 columns.
    TFrame image;
    image.resize(8, 4);
    TRGBTable8 table{};
    table[1] = TRGBTableEntry{252, 0, 0, 0};
    table[2] = TRGBTableEntry{0, 64, 128, 0};
    table[9] = TRGBTableEntry{200, 200, 200, 0};
    image.setPalette(table, fpsOverrideBackup);
    image.setPixel(0, 0, 9);
    image.setPixel(4, 0, 9);
    image.setPixel(7, 0, 9);
    for (int32_t y = 1; y < 4; ++y) {
        for (int32_t x = 1; x < 4; ++x)
            image.setPixel(x, y, 1);
        image.setPixel(5, y, 2);
    }
    const QString file = path(QStringLiteral("ours.bmf"));
    ASSERT_EQ(WriteImage(bmf, file, image), QString());
    const QByteArray bytes = ReadAll(file);
    // The shortest possible length: 17 bytes up to the palette, 63 entries of 3 bytes, one length
    // byte for the info text and two bytes for the glyph count. The checks below may index up to
    // byte 206 only after this has held.
    ASSERT_GE(bytes.size(), 17 + 189 + 1 + 2);
    EXPECT_EQ(bytes.left(5), QByteArray::fromHex("e1e6d51a11"));
    EXPECT_EQ(uint8_t(bytes[16]), 63);
    EXPECT_EQ(bytes.mid(17, 3), QByteArray::fromHex("3f0000")); // entry 1 divided by 4
    EXPECT_EQ(uint8_t(bytes[17 + 189]), 0);                     // no info text

    // An independent reader of the layout tables.
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    QByteArray listing;
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:4] == bytes.fromhex('e1e6d51a')
n = d[16]; p = 17 + 3 * n; p += 1 + d[p]
count, = struct.unpack_from('<H', d, p); p += 2
out = []
for i in range(count):
    code, w, h, xo, yo, adv = struct.unpack_from('<BBBbbB', d, p); p += 6
    out.append('%d:%dx%d:%s' % (code, w, h, d[p:p + w * h].hex())); p += w * h
assert p == len(d)
print(' '.join(out))
)"), file}, &listing));
    // Cells are stored whole, background included: the second glyph has colour 2 in its left
    // column and 0 in its right one, hence 02 00 in each of three rows. The script also asserts
    // that the last glyph ends exactly at the end of the file.
    EXPECT_EQ(listing.trimmed(), "33:3x3:010101010101010101 34:2x3:020002000200");

    TFrame back;
    ASSERT_EQ(ReadImage(bmf, file, back), QString());
    // The file has no marker columns, so the reader chooses a marker index of its own, which need
    // not be 9. Both images are therefore cut into characters, and the glyphs are compared by
    // colour instead of comparing the images pixel by pixel.
    TBitmapFont original;
    original.setData(image, nullptr);
    TBitmapFont reread;
    reread.setData(back, nullptr);
    ASSERT_EQ(reread.getCharCount(), 2);
    for (uint8_t code : {uint8_t(33), uint8_t(34)}) {
        const TFrame* a = nullptr;
        const TFrame* b = nullptr;
        const TFrame* alpha = nullptr;
        ASSERT_TRUE(original.getChar(code, a, alpha));
        ASSERT_TRUE(reread.getChar(code, b, alpha));
        EXPECT_TRUE(SameColors(*a, *b)) << int(code);
    }
}

// The widths of the characters the cutter finds in a font image.
std::vector<int32_t> CellWidths(const TFrame& image)
{
    TBitmapFont font;
    font.setData(image, nullptr);
    std::vector<int32_t> widths;
    // The counter is wider than a character code on purpose: a uint8_t would wrap from 255 to 0
    // and the loop would not end.
    for (int32_t code = TBitmapFont::FirstCharacterCode; code < 256; ++code) {
        const TFrame* glyph = nullptr;
        const TFrame* alpha = nullptr;
        // The count is tested first, so getChar is asked only for codes within the font. A code it
        // declines adds no width, which would show up as a shorter list.
        if (code - TBitmapFont::FirstCharacterCode < font.getCharCount() && font.getChar(uint8_t(code), glyph, alpha))
            widths.push_back(glyph->width());
    }
    return widths;
}

// How often the value stands in the glyph rows (row 0 holds the markers).
int32_t GlyphPixelsOf(const TFrame& frame, uint8_t value)
{
    int32_t count = 0;
    for (int32_t y = 1; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            count += frame.getPixel(x, y) == value ? 1 : 0;
    return count;
}

TEST_F(BmfTest, FontsComeBackFromTheWriterWithTheSameGlyphCells)
{
    struct Case
    {
        const char* name;
        int lineHeight;
        std::vector<TGlyph> glyphs;
        int addSpace;
        std::vector<int32_t> widths; // of the cells from code 33 on
    };
    // A cell is as wide as the larger of the advance and x offset + glyph width, plus the extra
    // space. For "offset and extra space" that is max(2, 1 + 3) + 2 = 6. A negative x offset
    // counts as 0, and a glyph without columns ignores its offset, so code 36 below gets width 0
    // despite its offset of 2.
    const Case cases[] = {
        // The cell grows to hold the glyph where it is drawn.
        {"positive x offset", 3, {{33, 2, 2, 3, 0, 2, 1}, {34, 2, 2, 0, 0, 2, 2}}, 0, {5, 2}},
        {"offset within the advance", 3, {{33, 2, 2, 1, 0, 4, 1}, {34, 1, 1, 0, 0, 1, 2}}, 0, {4, 1}},
        {"offset and extra space", 2, {{33, 3, 1, 1, 1, 2, 1}}, 2, {6}},
        {"negative x offset", 2, {{33, 2, 2, -2, 0, 2, 1}}, 0, {2}},
        // No columns: an empty cell between two markers.
        {"zero width between glyphs", 3, {{33, 2, 2, 0, 0, 2, 1}, {34, 0, 0, 0, 0, 0, 0}, {35, 2, 2, 0, 0, 2, 2}}, 0,
         {2, 0, 2}},
        {"zero width first and last", 3, {{33, 0, 3, 0, 0, 0, 0}, {34, 1, 1, 0, 0, 1, 1}, {36, 0, 0, 2, 0, 0, 0}}, 0,
         {0, 1, 1, 0}},
        {"zero width with an advance", 3, {{33, 0, 0, 0, 0, 3, 0}, {34, 1, 1, 0, 0, 1, 1}}, 0, {3, 1}},
        // Still one glyph row, or the cutter would find no glyphs.
        {"zero height, line height 0", 0, {{33, 3, 0, 0, 0, 3, 0}, {34, 2, 0, 0, 0, 4, 0}}, 0, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("font.bmf"));
        WriteAll(file, MakeBmf(c.lineHeight, c.glyphs, c.addSpace));
        TFrame image;
        ASSERT_EQ(ReadImage(bmf, file, image), QString());
        EXPECT_EQ(CellWidths(image), c.widths);
        // Every glyph pixel is inside its cell, none over a marker or cut off.
        for (const TGlyph& g : c.glyphs) {
            // Value 0 is the background and cannot be counted. Glyphs with visible pixels use
            // different values within a case, so each count belongs to one glyph.
            if (g.value != 0) {
                EXPECT_EQ(GlyphPixelsOf(image, g.value), g.width * g.height) << g.code;
            }
        }

        const QString saved = path(QStringLiteral("saved.bmf"));
        ASSERT_EQ(WriteImage(bmf, saved, image), QString());
        TFrame back;
        ASSERT_EQ(ReadImage(bmf, saved, back), QString());
        ASSERT_EQ(back.width(), image.width());
        ASSERT_EQ(back.height(), image.height());
        // Here the indexes themselves must match, markers included: writing a font that was read
        // and reading it again has to choose the same marker and the same cell widths.
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                ASSERT_EQ(back.getPixel(x, y), image.getPixel(x, y)) << x << "," << y;
    }
}

TEST_F(BmfTest, AnAllBlackPaletteStillGetsMarkersApartFromTheBackground)
{
    // Both glyphs consist of background only, so the markers are the only thing that can tell the
    // cutter where the cells end.
    QByteArray bytes = MakeBmf(2, {{33, 1, 1, 0, 0, 1, 0}, {34, 2, 1, 0, 0, 2, 0}});
    // Blanks the two palette entries of three bytes at byte 17. With no colour differing from
    // black, the reader must still pick a marker index other than 0.
    bytes.replace(17, 6, QByteArray(6, '\0'));
    const QString file = path(QStringLiteral("black.bmf"));
    WriteAll(file, bytes);
    TFrame image;
    ASSERT_EQ(ReadImage(bmf, file, image), QString());
    EXPECT_NE(image.getPixel(0, 0), 0);
    EXPECT_EQ(CellWidths(image), (std::vector<int32_t>{1, 2}));
}

TEST_F(BmfTest, FontsTheWriterCouldNotGiveBackAreRefused)
{
    struct Case
    {
        const char* name;
        int lineHeight;
        std::vector<TGlyph> glyphs;
        int addSpace;
    };
    // Each font breaks one limit of the cell picture or of the writer. The sums matter, not the
    // single fields: 100 + 200 = 300 columns, 250 + 10 = 260 columns, and 10 + 250 = 260 rows,
    // each past 255 although its parts fit in a byte.
    const Case cases[] = {
        {"codes out of order", 3, {{35, 1, 1, 0, 0, 1, 1}, {34, 1, 1, 0, 0, 1, 1}}, 0},
        {"a code twice", 3, {{33, 1, 1, 0, 0, 1, 1}, {33, 1, 1, 0, 0, 1, 1}}, 0},
        {"a cell wider than 255", 3, {{33, 200, 1, 100, 0, 1, 1}}, 0},
        {"advance and extra space past 255", 3, {{33, 1, 1, 0, 0, 250, 1}}, 10},
        {"taller than 255 glyph rows", 255, {{33, 1, 250, 0, 10, 1, 1}}, 0},
        {"a pixel past the 63 palette entries", 3, {{33, 1, 1, 0, 0, 1, 64}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("refused.bmf"));
        WriteAll(file, MakeBmf(c.lineHeight, c.glyphs, c.addSpace));
        TFrame image;
        EXPECT_EQ(ReadImage(bmf, file, image),
                  GetText(QStringLiteral("STRING_CONST.0028")) + QStringLiteral(" [") + file + QStringLiteral("]"));
    }
    // Codes below 33 have no cell and may come in any order.
    const QString file = path(QStringLiteral("low.bmf"));
    WriteAll(file, MakeBmf(3, {{32, 1, 1, 0, 0, 1, 1}, {33, 1, 1, 0, 0, 1, 1}, {10, 1, 1, 0, 0, 1, 1}}));
    TFrame image;
    EXPECT_EQ(ReadImage(bmf, file, image), QString());
}

TEST_F(BmfTest, IndexesAbove63CannotBeWritten)
{
    auto frame = TestFrame(6, 4, 2, 64);
    // Makes sure the highest permitted index is in use, so the first write tests the limit itself
    // and the second one the step past it.
    frame->setPixel(0, 0, 63);
    EXPECT_EQ(WriteImage(bmf, path(QStringLiteral("63.bmf")), *frame), QString());
    frame->setPixel(0, 0, 64);
    EXPECT_EQ(WriteImage(bmf, path(QStringLiteral("64.bmf")), *frame),
              GetText(QStringLiteral("STRING_CONST.bmfformat.error.tooManyColorsForSaving")));
    // A refused image must leave no file behind, so the indexes have to be checked before the file
    // is created or the file removed afterwards.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("64.bmf"))));
}

TEST_F(BmfTest, DamagedFilesEndInAnErrorOrARead)
{
    // Gaps in the codes, offsets of both signs and extra space are all present, so that damage can
    // reach each of these paths in the reader.
    const QByteArray good = MakeBmf(6, {{33, 3, 5, 0, 1, 4, 1}, {36, 2, 6, -1, -2, 2, 2}, {40, 5, 2, 2, 3, 1, 1}}, 2);
    const QString damaged = path(QStringLiteral("damaged.bmf"));
    ForEveryDamage(good, 31, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFrame back;
        const QString error = ReadImage(bmf, damaged, back);
        // Nothing follows the last glyph: any cut loses part of the font.
        if (bytes.size() < good.size()) {
            // Only cuts have a required outcome. A changed byte may still give a valid font, so
            // for those copies it is enough that the read returns.
            EXPECT_FALSE(error.isEmpty()) << "cut to " << bytes.size();
        }
    });
}

} // namespace
