/*
 * Tests reading and writing of TGA images through two accessors, one that stores colour-mapped
 * pixels and one that stores true colour. Frames are written and read back with WriteImage and
 * ReadImage, and the result is checked against the source frame, against what ImageMagick decodes,
 * or directly against header bytes. Later tests go the other way and feed short, crafted,
 * truncated and damaged files to the reader, which has to answer with an error text or a correct
 * picture. The compression preference is shared state that decides how files are packed, so tests
 * set it before writing and the fixture puts it back.
 */
#include "fileformats/image_file_accessor_tga.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "core/preferences.h"
#include "fileformats/palette_files.h"
#include "image_format_test_support.h"

using namespace formats_test;

namespace {

// Keeps the global compression preference from leaking between tests: it is saved after the base
// set-up and restored before the base tear-down. GoogleTest builds a new fixture for each test, so
// both accessors start fresh, but within one test they keep their state from call to call.
class TgaTest : public FormatTest
{
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        savedCompressed = Preferences.TgaCompressed;
    }
    void TearDown() override
    {
        Preferences.TgaCompressed = savedCompressed;
        FormatTest::TearDown();
    }

    TImageFileAccessorTga tga;
    TImageFileAccessorTga24 tga24;
    bool savedCompressed = false;
};

TEST_F(TgaTest, UncompressedIndexedImageHasHeaderMapAndPixelsOnly)
{
    // Packed pixels would make the file size depend on the picture, and the exact size below could
    // not be stated.
    Preferences.TgaCompressed = false;
    auto frame = TestFrame(4, 2, 5, 256);
    const QString file = path(QStringLiteral("small.tga"));
    ASSERT_EQ(WriteImage(tga, file, *frame), QString());
    const QByteArray bytes = ReadAll(file);
    // 18 header bytes, 256 map entries of 3 bytes and 4 x 2 one-byte pixels: 18 + 768 + 8 = 794,
    // which leaves no room for an identification text or a footer.
    EXPECT_EQ(bytes.size(), 794);
    EXPECT_EQ(uint8_t(bytes[2]), 1);
    TFrame back;
    ASSERT_EQ(ReadImage(tga, file, back), QString());
    EXPECT_EQ(tga.getColorBitDepth(), 8);
    EXPECT_TRUE(SameColors(*frame, back));
}

TEST_F(TgaTest, OurFilesReadInImageMagickAndBack)
{
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    auto frame = TestFrame(37, 11, 9, 200);
    for (bool compressed : {false, true}) {
        Preferences.TgaCompressed = compressed;
        // The cast gives both list elements the same pointer type; without it the type of the
        // braced list could not be deduced.
        for (TImageFileAccessorTga* accessor : {&tga, static_cast<TImageFileAccessorTga*>(&tga24)}) {
            SCOPED_TRACE((accessor->getFileTypeId() + (compressed ? " packed" : " raw")).toStdString());
            const QString file = path(accessor->getFileTypeId() + QStringLiteral(".tga"));
            ASSERT_EQ(WriteImage(*accessor, file, *frame), QString());
            // Byte 2 is the image type: 1 for colour-mapped and 2 for true colour, plus 8 when
            // run-length packed, so the four passes expect 1, 2, 9 and 10.
            EXPECT_EQ(uint8_t(ReadAll(file)[2]), (accessor == &tga ? 1 : 2) + (compressed ? 8 : 0));
            EXPECT_TRUE(FrameMatchesRgb(*frame, MagickRgb(file)));
            TFrame back;
            ASSERT_EQ(ReadImage(*accessor, file, back), QString());
            EXPECT_TRUE(SameColors(*frame, back));
        }
    }
}

TEST_F(TgaTest, ImageMagickFilesReadToItsPixels)
{
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    // Seven colours are few enough to survive the reduction of true-colour files to an indexed
    // frame unchanged, which the comparison without tolerance below relies on.
    auto frame = BlockFrame(23, 9, 7, 3);
    const QString png = path(QStringLiteral("source.png"));
    ASSERT_TRUE(WritePng(*frame, png));
    struct Case
    {
        const char* name;
        QStringList options;
    };
    const Case cases[] = {
        {"truecolor raw", {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-compress"), QStringLiteral("None")}},
        {"truecolor rle", {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-compress"), QStringLiteral("RLE")}},
        {"palette rle", {QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("-compress"), QStringLiteral("RLE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("magick.tga"));
        ASSERT_TRUE(RunProgram(Tool(QStringLiteral("convert")), QStringList{png} + c.options + QStringList{file}));
        TFrame back;
        ASSERT_EQ(ReadImage(tga, file, back), QString());
        // The reference is ImageMagick's decoding of the same TGA, not the source frame, so
        // whatever its own conversion did to the colours does not count against the reader.
        EXPECT_TRUE(FrameMatchesRgb(back, MagickRgb(file)));
    }
}

TEST_F(TgaTest, AlphaGoesIntoPixelsOrIntoTheSideFile)
{
    Preferences.TgaCompressed = true;
    auto frame = TestFrame(6, 5, 4, 50);
    TFrame alpha;
    alpha.resize(6, 5);
    alpha.setGrayPalette(8);
    alpha.fill(255);
    // Row 2 gets the levels 0, 40, 80, 120, 160 and 200, all within a byte; the other rows stay at
    // 255.
    for (int32_t x = 0; x < 6; ++x)
        alpha.setPixel(x, 2, uint8_t(x * 40));
    const QString file = path(QStringLiteral("alpha.tga"));
    const QString side = path(QStringLiteral("alpha.alpha.tga"));

    // Indexed: two 8-bit files.
    ASSERT_EQ(WriteImage(tga, file, *frame, &alpha), QString());
    ASSERT_TRUE(QFile::exists(side));
    EXPECT_EQ(uint8_t(ReadAll(side)[16]), 8);

    // True colour: 32-bit pixels, and the stale side file goes.
    ASSERT_EQ(WriteImage(tga24, file, *frame, &alpha), QString());
    EXPECT_FALSE(QFile::exists(side));
    EXPECT_EQ(uint8_t(ReadAll(file)[16]), 32);
    tga24.reset();
    tga24.setFilename(file);
    ASSERT_EQ(tga24.getFileInfo(), QString());
    // The file says 32 bits per pixel, but the accessor reports 24 bits of colour and announces
    // the alpha separately.
    EXPECT_EQ(tga24.getColorBitDepth(), 24);
    EXPECT_TRUE(tga24.isAlphaEnabled());
    TFrame back;
    TFrame backAlpha;
    ASSERT_EQ(ReadImage(tga24, file, back, &backAlpha), QString());
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(backAlpha.getRgbTableEntry(backAlpha.getPixel(x, 2)).red, x * 40) << x;
    for (int32_t y : {0, 1, 3, 4})
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(RgbAt(*frame, x, y), RgbAt(back, x, y)) << x << "," << y;

    // Without alpha and transparent colour: 24 bits.
    tga24.setTransparentColor(-1);
    // The accessor has just read a file with alpha and is not reset, so this also shows that the
    // earlier alpha does not carry over into the new file.
    ASSERT_EQ(WriteImage(tga24, file, *frame), QString());
    EXPECT_EQ(uint8_t(ReadAll(file)[16]), 24);
}

TEST_F(TgaTest, TrueColorFileLoadsOntoItsPaletteSideFile)
{
    auto frame = BlockFrame(8, 8, 6, 2);
    const QString file = path(QStringLiteral("pal.tga"));
    ASSERT_EQ(WriteImage(tga24, file, *frame), QString());
    TRGBTable8 palette{};
    // The six colours sit at entries 200 to 205, with zeros elsewhere. A palette built from the
    // picture itself would hardly place them there, so the table comparison at the end proves that
    // the side file was used.
    for (int32_t i = 0; i < 6; ++i)
        palette[size_t(200 + i)] = frame->getRgbTableEntry(i);
    TRGBPaletteFileAccessor plain;
    ASSERT_TRUE(plain.saveToFile(path(QStringLiteral("pal.pal")), palette));
    TFrame back;
    ASSERT_EQ(ReadImage(tga24, file, back), QString());
    EXPECT_TRUE(tga24.quantizeUseColorTable());
    EXPECT_TRUE(SameColors(*frame, back));
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(back.getRgbTableEntry(i), palette[size_t(i)]) << i;
}

TEST_F(TgaTest, ShortAndOversizedHeadersAreRefused)
{
    const QString file = path(QStringLiteral("bad.tga"));
    // One byte short of the 18-byte header.
    WriteAll(file, QByteArray(17, '\0'));
    tga.setFilename(file);
    EXPECT_EQ(tga.getFileInfo(), GetText(QStringLiteral("STRING_CONST.0029")));
    QByteArray header(18, '\0');
    header[2] = 2;
    // Bytes 12 and 13 hold the width, low byte first: 0xFFFF is 65535 pixels, by a height of 1.
    header[12] = char(0xFF);
    header[13] = char(0xFF);
    header[14] = 1;
    header[16] = 24;
    WriteAll(file, header);
    EXPECT_EQ(tga.getFileInfo(), GetText(QStringLiteral("STRING_CONST.0029")));
    tga.setFilename(path(QStringLiteral("absent.tga")));
    EXPECT_TRUE(tga.getFileInfo().startsWith(GetText(QStringLiteral("STRING_CONST.001A"))));
}

TEST_F(TgaTest, HeadersAnnouncingPixelsTheFileLacksAreRefusedAtOnce)
{
    // 20000 x 20000 x 32 bits announced by 18 bytes: of image type 0 (no
    // pixel data), of an unknown type, and of types whose pixels are missing.
    const QString file = path(QStringLiteral("crafted.tga"));
    struct Case
    {
        const char* name;
        uint8_t mapType, imageType;
    };
    const Case cases[] = {{"no image data", 0, 0}, {"unknown type", 0, 22}, {"raw", 0, 2},
                          {"packed", 0, 10}, {"colour-mapped", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray header(18, '\0');
        header[1] = char(c.mapType);
        header[2] = char(c.imageType);
        header[6] = char(c.mapType == 1 ? 1 : 0); // 256 entries
        header[7] = char(c.mapType == 1 ? 24 : 0);
        // 20000 is 0x4E20, stored low byte first as 0x20 and 0x4E.
        header[12] = char(20000 & 0xFF);
        header[13] = char(20000 >> 8);
        header[14] = char(20000 & 0xFF);
        header[15] = char(20000 >> 8);
        header[16] = char(c.mapType == 1 ? 8 : 32);
        header[17] = 0x20;
        ASSERT_TRUE(WriteAll(file, header));
        QElapsedTimer timer;
        timer.start();
        tga.reset();
        tga.setFilename(file);
        EXPECT_EQ(tga.getFileInfo(), GetText(QStringLiteral("STRING_CONST.0037")));
        // Nothing was sized: the frames a caller makes follow the reported size.
        EXPECT_EQ(int64_t{tga.getWidth()} * tga.getHeight(), 0);
        TFrame frame;
        frame.resize(1, 1);
        TFramePlanes planes(&frame, nullptr);
        // Called directly because ReadImage stops at the getFileInfo error; the pixel reader has
        // to refuse the file by itself too.
        EXPECT_EQ(tga.readPlanes(file, planes, {fctIndexedColor}), GetText(QStringLiteral("STRING_CONST.0037")));
        // Going through the announced 400 million pixels would take far longer.
        EXPECT_LT(timer.elapsed(), 2000);
    }
}

TEST_F(TgaTest, EveryTruncationGivesAnErrorOrTheWholePicture)
{
    auto frame = TestFrame(7, 3, 6, 5);
    auto alpha = TestFrame(7, 3, 2, 256);
    alpha->setGrayPalette(8);
    for (const bool compressed : {false, true}) {
        Preferences.TgaCompressed = compressed;
        for (TImageFileAccessorTga* accessor : {&tga, static_cast<TImageFileAccessorTga*>(&tga24)}) {
            SCOPED_TRACE((accessor->getFileTypeId() + (compressed ? " packed" : " raw")).toStdString());
            const QString file = path(QStringLiteral("cut.tga"));
            // Alpha goes only to the true-colour accessor, which keeps it in the file being cut;
            // the indexed one would put it in a side file that the truncation never touches.
            ASSERT_EQ(WriteImage(*accessor, file, *frame, accessor == &tga24 ? alpha.get() : nullptr), QString());
            EXPECT_TRUE(EveryTruncationFailsOrReadsWhole(*accessor, file));
        }
    }
}

TEST_F(TgaTest, DamagedFilesEndInAnErrorOrARead)
{
    Preferences.TgaCompressed = true;
    auto frame = TestFrame(9, 7, 2, 30);
    const QString good = path(QStringLiteral("good.tga"));
    ASSERT_EQ(WriteImage(tga, good, *frame), QString());
    const QString damaged = path(QStringLiteral("damaged.tga"));
    ForEveryDamage(ReadAll(good), 11, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFrame back;
        // The result is dropped on purpose: a damaged file may still read as some picture, so the
        // test asks only that the call returns. ReadImage refuses sizes above 4 million pixels,
        // which keeps damaged dimensions from allocating huge frames.
        ReadImage(tga, damaged, back);
    });
}

} // namespace
