/*
 * Tests the icon and cursor accessor against hand-built bytes, its own output and files made by
 * other programs. The hand-built icon pins down the bit and row order, and the round trips then
 * cover the depths, the mask, alpha and the cursor hot spot. icotool, ImageMagick and Pillow serve
 * as independent readers or writers. The accessor keeps state between calls: a read replaces its
 * transparent colour, and write settings stay until changed, so the order of steps within a test
 * matters.
 */
#include "fileformats/image_file_accessor_ico.h"

#include <gtest/gtest.h>

#include "image_format_test_support.h"

using namespace formats_test;

namespace {

// The accessor is new for each test, so settings such as the transparent colour or the minimised
// depth last only within one test.
class IcoTest : public FormatTest
{
protected:
    TImageFileAccessorIco ico;
};

void PutU16(QByteArray& out, uint32_t v)
{
    // Icon fields are little-endian, so the low byte goes first; PutU32 keeps the same order by
    // writing its low half first.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void PutU32(QByteArray& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A 1-bit icon: colour table black and the given second colour; colour rows
// and mask rows as given (bottom row first).
QByteArray OneBitIcon(int32_t width, int32_t height, uint32_t second, const QByteArray& colorRows,
                      const QByteArray& maskRows)
{
    QByteArray out;
    // Six bytes of file header: reserved, type 1 for an icon, and one image. The 16-byte directory
    // entry follows.
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    out.append(char(width));
    out.append(char(height));
    out.append(char(2));
    out.append('\0');
    PutU16(out, 1);
    PutU16(out, 1);
    // Size of the image data: the 40-byte info header, two colour entries of 4 bytes, then both
    // sets of rows.
    PutU32(out, uint32_t(40 + 8 + colorRows.size() + maskRows.size()));
    // The image data starts right after the file header and the single entry, 6 + 16 = 22.
    PutU32(out, 22);
    PutU32(out, 40);
    PutU32(out, uint32_t(width));
    // The info header counts colour rows and mask rows together, so its height is twice the
    // visible one.
    PutU32(out, uint32_t(height * 2));
    PutU16(out, 1);
    PutU16(out, 1);
    // The fields so far fill 16 bytes; 24 zero bytes complete the 40 announced above.
    out += QByteArray(24, '\0');
    PutU32(out, 0);
    PutU32(out, second);
    return out + colorRows + maskRows;
}

TEST_F(IcoTest, OneBitIconsReadAsIndexesZeroAnd255)
{
    // 20 pixels wide: 4-byte colour and mask rows.
    QByteArray colors;
    QByteArray masks;
    // Row 0 here is the bottom row of the picture. Its f0 sets pixels 0 to 3, while 0f in the top
    // row sets pixels 4 to 7. In the top mask row, 10 in the third byte is bit 3 of pixels 16 to
    // 23, which is pixel 19.
    for (int32_t row = 0; row < 2; ++row) {
        colors += QByteArray::fromHex(row == 0 ? "f0000000" : "0f000000");
        masks += QByteArray::fromHex(row == 0 ? "00000000" : "00001000");
    }
    const QString file = path(QStringLiteral("one.ico"));
    WriteAll(file, OneBitIcon(20, 2, 0x00FF8040, colors, masks));
    TFrame back;
    ASSERT_EQ(ReadImage(ico, file, back), QString());
    EXPECT_EQ(ico.getColorBitDepth(), 1);
    EXPECT_EQ(back.width(), 20);
    EXPECT_EQ(back.getPixel(0, 1), 255); // bottom row is stored first
    EXPECT_EQ(back.getPixel(4, 1), 0);
    EXPECT_EQ(back.getPixel(4, 0), 255);
    const TRGBTableEntry second = back.getRgbTableEntry(255);
    // 0x00FF8040 lies in the file as 40 80 FF 00, that is blue, green, red and an unused byte.
    EXPECT_EQ(second, (TRGBTableEntry{0xFF, 0x80, 0x40, 0}));
    // Pixel 19 of the top row is masked: it takes the free transparent index.
    EXPECT_EQ(ico.transparentColor(), 254);
    EXPECT_EQ(back.getPixel(19, 0), 254);
    EXPECT_EQ(back.getRgbTableEntry(254), (TRGBTableEntry{128, 128, 128, 0}));
}

TEST_F(IcoTest, CursorsKeepTheirHotSpotAndIcotoolShowsIt)
{
    auto frame = TestFrame(16, 16, 3, 7);
    ico.hotX = 5;
    ico.hotY = 7;
    const QString file = path(QStringLiteral("pointer.cur"));
    ASSERT_EQ(WriteImage(ico, file, *frame), QString());
    const QByteArray bytes = ReadAll(file);
    // The .cur suffix selects type 2. In a cursor, the entry's two fields at bytes 10 and 12 hold
    // the hot spot, where an icon has its planes and bit count.
    EXPECT_EQ(uint8_t(bytes[2]), 2);
    EXPECT_EQ(uint8_t(bytes[10]), 5);
    EXPECT_EQ(uint8_t(bytes[12]), 7);
    // A second accessor does the reading, since ico already holds 5 and 7 and would hide a hot
    // spot that was not read from the file.
    TImageFileAccessorIco reader;
    TFrame back;
    ASSERT_EQ(ReadImage(reader, file, back), QString());
    EXPECT_EQ(reader.hotX, 5);
    EXPECT_EQ(reader.hotY, 7);
    EXPECT_TRUE(SameColors(*frame, back));

    const QString icotool = Tool(QStringLiteral("icotool"));
    REQUIRE_TOOL(icotool);
    QByteArray listing;
    ASSERT_TRUE(RunProgram(icotool, {QStringLiteral("-l"), file}, &listing));
    EXPECT_TRUE(listing.contains("--hotspot-x=5")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("--hotspot-y=7")) << listing.toStdString();
}

TEST_F(IcoTest, DepthsMasksAndOutsideReaders)
{
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    auto frame = TestFrame(21, 13, 8, 200);
    // The test pattern uses indexes below 200, so 250 occurs at this pixel only.
    frame->setPixel(0, 0, 250);
    const QString file = path(QStringLiteral("icon.ico"));

    // 8 bits with a transparent colour: its entry is written black and masked.
    ico.setTransparentColor(250);
    ASSERT_EQ(WriteImage(ico, file, *frame), QString());
    QByteArray bytes = ReadAll(file);
    // Byte 22 starts the info header and its bit count lies 14 bytes in, after the size, width,
    // height and planes fields.
    EXPECT_EQ(uint8_t(bytes[22 + 14]), 8);
    TFrame back;
    ASSERT_EQ(ReadImage(ico, file, back), QString());
    EXPECT_EQ(back.getPixel(0, 0), ico.transparentColor());
    // The masked pixel is black in the file; the others keep their colours.
    QByteArray rgb = MagickRgb(file);
    ASSERT_EQ(rgb.size(), 21 * 13 * 3);
    EXPECT_EQ(rgb.left(3), QByteArray(3, '\0'));
    // The masked pixel lost its colour in the file, so all three pictures get the colour of index
    // 1 there. The comparisons below then cover the whole frame without failing on that pixel.
    frame->setPixel(0, 0, 1);
    back.setPixel(0, 0, 1);
    const TRGBTableEntry first = frame->getRgbTableEntry(1);
    rgb[0] = char(first.red);
    rgb[1] = char(first.green);
    rgb[2] = char(first.blue);
    EXPECT_TRUE(SameColors(*frame, back));
    EXPECT_TRUE(FrameMatchesRgb(*frame, rgb));

    // Minimised: highest index 7 gives 4 bits; without transparency the mask is all zero.
    auto few = TestFrame(9, 5, 4, 8);
    // Both the value set above and the one left by the last read have to go, or the mask would not
    // be empty.
    ico.setTransparentColor(-1);
    ico.setMinimizeColorDepth(true);
    ASSERT_EQ(WriteImage(ico, file, *few), QString());
    bytes = ReadAll(file);
    EXPECT_EQ(uint8_t(bytes[22 + 14]), 4);
    // The entry's colour count is the full table for 4 bits, 16, although the picture uses 8
    // colours.
    EXPECT_EQ(uint8_t(bytes[8]), 16);
    // A mask row of 9 pixels needs 2 bytes and is padded to 4; the mask is the last thing in the
    // file, so these are its final 20 bytes.
    const int32_t maskBytes = 5 * 4;
    EXPECT_EQ(bytes.right(maskBytes), QByteArray(maskBytes, '\0'));
    ASSERT_EQ(ReadImage(ico, file, back), QString());
    EXPECT_TRUE(SameColors(*few, back));

    // 32 bits with alpha: alpha levels come back and Pillow reads the file.
    ico.setMinimizeColorDepth(false);
    TFrame alpha;
    alpha.resize(21, 13);
    alpha.setGrayPalette(8);
    alpha.fill(255);
    alpha.setPixel(3, 4, 0);
    alpha.setPixel(4, 4, 100);
    // Passing an alpha frame is what raises the depth to 32 bits; the picture itself is still
    // indexed.
    ASSERT_EQ(WriteImage(ico, file, *frame, &alpha), QString());
    EXPECT_EQ(uint8_t(ReadAll(file)[22 + 14]), 32);
    TFrame backAlpha;
    ASSERT_EQ(ReadImage(ico, file, back, &backAlpha), QString());
    // The alpha level is read through the palette, so the check holds whichever index the reader
    // gives to level 100.
    EXPECT_EQ(backAlpha.getRgbTableEntry(backAlpha.getPixel(4, 4)).red, 100);
    EXPECT_EQ(backAlpha.getRgbTableEntry(backAlpha.getPixel(5, 4)).red, 255);
    REQUIRE_TOOL(PythonWithPillow());
    EXPECT_EQ(PillowRgb(file).size(), 21 * 13 * 3);
}

TEST_F(IcoTest, SizesOverTheLimitAreRefusedAnd256IsStoredAsZero)
{
    auto frame = TestFrame(256, 256, 2, 16);
    const QString file = path(QStringLiteral("big.ico"));
    ASSERT_EQ(WriteImage(ico, file, *frame), QString());
    const QByteArray bytes = ReadAll(file);
    // Width and height have one byte each in the directory entry, so 256 does not fit and 0 stands
    // for it.
    EXPECT_EQ(uint8_t(bytes[6]), 0);
    EXPECT_EQ(uint8_t(bytes[7]), 0);
    auto wide = TestFrame(257, 2, 2, 16);
    EXPECT_EQ(WriteImage(ico, path(QStringLiteral("wide.ico")), *wide), GetText(QStringLiteral("STRING_CONST.0192")));
    // The refusal has to come before the file is created, so that no empty or partial icon is left
    // behind.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("wide.ico"))));
}

TEST_F(IcoTest, ForeignIconsReadToTheirPixelsAndPngEntriesAreRefused)
{
    const QString icotool = Tool(QStringLiteral("icotool"));
    REQUIRE_TOOL(icotool);
    REQUIRE_TOOL(PythonWithPillow());
    auto frame = BlockFrame(32, 32, 6, 5);
    const QString png = path(QStringLiteral("source.png"));
    ASSERT_TRUE(WritePng(*frame, png));
    const QString made = path(QStringLiteral("icotool.ico"));
    ASSERT_TRUE(RunProgram(icotool, {QStringLiteral("-c"), QStringLiteral("-o"), made, png}));
    TFrame back;
    ASSERT_EQ(ReadImage(ico, made, back), QString());
    // The icon was not written by this accessor, so ImageMagick's decoding of the same file serves
    // as the reference.
    EXPECT_TRUE(FrameMatchesRgb(back, MagickRgb(made)));

    // Pillow stores PNG images in its icons.
    const QString pillow = path(QStringLiteral("pillow.ico"));
    ASSERT_TRUE(RunProgram(PythonWithPillow(), {QStringLiteral("-c"),
                                                QStringLiteral("import sys; from PIL import Image; "
                                                               "Image.open(sys.argv[1]).save(sys.argv[2], sizes=[(32, 32)])"),
                                                png, pillow}));
    EXPECT_EQ(ReadImage(ico, pillow, back), GetText(QStringLiteral("STRING_CONST.0046")));
}

TEST_F(IcoTest, DamagedFilesEndInAnErrorOrARead)
{
    auto frame = TestFrame(11, 9, 6, 100);
    TFrame alpha;
    alpha.resize(11, 9);
    alpha.setGrayPalette(8);
    alpha.fill(200);
    // The first pass damages an indexed icon with a mask, the second a 32-bit one with alpha. The
    // cast gives both list elements the same type, which a braced list in a range-based for needs.
    for (TFrame* withAlpha : {static_cast<TFrame*>(nullptr), &alpha}) {
        const QString good = path(QStringLiteral("good.ico"));
        // Set again in each pass, because the damaged reads of the pass before may have changed
        // it.
        ico.setTransparentColor(3);
        ASSERT_EQ(WriteImage(ico, good, *frame, withAlpha), QString());
        const QString damaged = path(QStringLiteral("damaged.ico"));
        ForEveryDamage(ReadAll(good), 9, 300, [&](const QByteArray& bytes) {
            WriteAll(damaged, bytes);
            TFrame back;
            TFrame backAlpha;
            // The result is dropped on purpose: damage may still leave a readable icon, so the
            // test only asks that each read returns.
            ReadImage(ico, damaged, back, &backAlpha);
        });
    }
}

} // namespace
