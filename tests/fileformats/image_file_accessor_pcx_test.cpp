/*
 * Checks the PCX accessor on its row coding, on headers it must take or refuse, and on exchange
 * with ImageMagick and Pillow. MakePcx builds small files from a few header fields and ready-coded
 * rows; tests then alter single bytes of the result to reach one particular check. Refusals are
 * compared with the program's own message texts, and files that stop too soon carry an extra
 * remark. Files made by other programs are compared by colour, not by palette index.
 */
#include "fileformats/image_file_accessor_pcx.h"

#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "image_format_test_support.h"

using namespace formats_test;

namespace {

class PcxTest : public FormatTest
{
protected:
    TImageFileAccessorPcx pcx;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A header of the given fields, the rows as given, then the marker and a gray palette.
QByteArray MakePcx(int32_t width, int32_t height, const QByteArray& rows, int bitsPerPixel = 8, int planes = 1,
                   int32_t bytesPerLine = -1, int version = 5)
{
    QByteArray out(128, '\0');
    out[0] = 10;
    out[1] = char(version);
    out[2] = 1;
    out[3] = char(bitsPerPixel);
    // The header stores the last column and row, not the size, low byte first: width 4 gives 3.
    // The first column and row stay 0.
    out[8] = char((width - 1) & 0xFF);
    out[9] = char((width - 1) >> 8);
    out[10] = char((height - 1) & 0xFF);
    out[11] = char((height - 1) >> 8);
    out[65] = char(planes);
    // A negative argument picks the width rounded up to even, so width 3 gives 4 bytes per line.
    const int32_t perLine = bytesPerLine < 0 ? ((width + 1) & ~1) : bytesPerLine;
    out[66] = char(perLine & 0xFF);
    out[67] = char(perLine >> 8);
    out += rows;
    // The marker 12 and the 768 palette bytes close the file, so the marker stands 769 bytes from
    // the end.
    out.append(char(12));
    for (int i = 0; i < 256; ++i)
        out += QByteArray(3, char(i));
    return out;
}

TEST_F(PcxTest, RowsAreCodedInRunsOfAtMost63)
{
    const QByteArray equal(200, char(0x33));
    QByteArray out;
    TImageFileAccessorPcx::EncodeRow(reinterpret_cast<const uint8_t*>(equal.constData()), 200, out);
    // A run is 0xC0 plus its count, then the value. 200 equal pixels are three runs of 63 (FF) and
    // one of 11 (CB).
    EXPECT_EQ(out, Bytes({0xFF, 0x33, 0xFF, 0x33, 0xFF, 0x33, 0xCB, 0x33}));
    const uint8_t high = 200;
    const uint8_t low = 100;
    out.clear();
    TImageFileAccessorPcx::EncodeRow(&high, 1, out);
    // 200 is 0xC8, and with its two top bits set it would be read as a run count. It therefore
    // needs a run of one, while 100 (0x64) can stand alone.
    EXPECT_EQ(out, Bytes({0xC1, 0xC8}));
    out.clear();
    TImageFileAccessorPcx::EncodeRow(&low, 1, out);
    EXPECT_EQ(out, Bytes({0x64}));
}

TEST_F(PcxTest, OddWidthsArePaddedAndReadBack)
{
    auto frame = TestFrame(5, 4, 3, 256);
    const QString file = path(QStringLiteral("odd.pcx"));
    ASSERT_EQ(WriteImage(pcx, file, *frame), QString());
    const QByteArray bytes = ReadAll(file);
    // Byte 66 is the low byte of the bytes per line: 5 pixels are padded to 6.
    EXPECT_EQ(uint8_t(bytes[66]), 6);
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 769]), 12);
    TFrame back;
    ASSERT_EQ(ReadImage(pcx, file, back), QString());
    EXPECT_TRUE(pcx.compressed());
    EXPECT_TRUE(SameColors(*frame, back));
}

TEST_F(PcxTest, OutsideProgramsReadOursAndWeReadTheirs)
{
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    REQUIRE_TOOL(PythonWithPillow());
    auto frame = TestFrame(41, 13, 8, 256);
    const QString ours = path(QStringLiteral("ours.pcx"));
    ASSERT_EQ(WriteImage(pcx, ours, *frame), QString());
    EXPECT_TRUE(FrameMatchesRgb(*frame, MagickRgb(ours)));
    EXPECT_TRUE(FrameMatchesRgb(*frame, PillowRgb(ours)));

    const QString png = path(QStringLiteral("source.png"));
    ASSERT_TRUE(WritePng(*BlockFrame(33, 10, 9, 4), png));
    const QString magick = path(QStringLiteral("magick.pcx"));
    // The palette type matters, because the accessor refuses 24-bit files; convert('P') does the
    // same for Pillow below.
    ASSERT_TRUE(RunProgram(Tool(QStringLiteral("convert")), {png, QStringLiteral("-type"), QStringLiteral("Palette"), magick}));
    TFrame back;
    ASSERT_EQ(ReadImage(pcx, magick, back), QString());
    EXPECT_TRUE(FrameMatchesRgb(back, MagickRgb(magick)));
    const QString pillow = path(QStringLiteral("pillow.pcx"));
    ASSERT_TRUE(RunProgram(PythonWithPillow(), {QStringLiteral("-c"),
                                                QStringLiteral("import sys; from PIL import Image; "
                                                               "Image.open(sys.argv[1]).convert('P').save(sys.argv[2])"),
                                                png, pillow}));
    ASSERT_EQ(ReadImage(pcx, pillow, back), QString());
    EXPECT_TRUE(FrameMatchesRgb(back, PillowRgb(pillow)));
}

TEST_F(PcxTest, RunsCrossingARowEndAreClippedThere)
{
    // Width 4: a run of 6 pixels of 9 would spill into the next row.
    const QByteArray rows = Bytes({0xC6, 9, 0xC4, 7});
    const QString file = path(QStringLiteral("spill.pcx"));
    WriteAll(file, MakePcx(4, 2, rows));
    TFrame back;
    ASSERT_EQ(ReadImage(pcx, file, back), QString());
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(back.getPixel(x, 0), 9);
        EXPECT_EQ(back.getPixel(x, 1), 7);
    }
}

TEST_F(PcxTest, RowsFollowTheHeaderBytesPerLine)
{
    // 3 pixels in rows of 8 bytes (raw encoding).
    QByteArray file = MakePcx(3, 2, Bytes({1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0}), 8, 1, 8);
    // Encoding 0 means raw rows, so no byte is taken for a run count.
    file[2] = 0;
    WriteAll(path(QStringLiteral("wide.pcx")), file);
    TFrame back;
    ASSERT_EQ(ReadImage(pcx, path(QStringLiteral("wide.pcx")), back), QString());
    EXPECT_EQ(back.getPixel(2, 0), 3);
    // The second row starts at byte 8. Rows of 4 bytes, as the width alone suggests, would give 0
    // here.
    EXPECT_EQ(back.getPixel(0, 1), 4);
    EXPECT_EQ(back.getPixel(2, 1), 6);
}

TEST_F(PcxTest, HeadersItCannotTakeGiveTheirTexts)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* text;
    };
    QByteArray xMaxBelowMin = MakePcx(4, 1, Bytes({0xC4, 1}));
    xMaxBelowMin[4] = 9; // x min 9, x max 3
    QByteArray badManufacturer = MakePcx(4, 1, Bytes({0xC4, 1}));
    badManufacturer[0] = 11;
    // Two bytes per line cannot hold the four pixels of a row.
    QByteArray shortPerLine = MakePcx(4, 1, Bytes({0xC4, 1}), 8, 1, 2);
    // The -1 in the version case keeps the default bytes per line, so that the version after it
    // can be given.
    const Case cases[] = {
        {"1 bit x 8 planes", MakePcx(4, 1, Bytes({0xC4, 1}), 1, 8), "STRING_CONST.001C"},
        {"24-bit", MakePcx(4, 1, Bytes({0xC4, 1}), 8, 3), "STRING_CONST.001C"},
        {"version 3", MakePcx(4, 1, Bytes({0xC4, 1}), 8, 1, -1, 3), "STRING_CONST.0039"},
        {"x max below x min", xMaxBelowMin, "STRING_CONST.0038"},
        {"manufacturer", badManufacturer, "STRING_CONST.0038"},
        {"bytes per line below width", shortPerLine, "STRING_CONST.0038"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("bad.pcx"));
        WriteAll(file, c.bytes);
        TFrame back;
        EXPECT_EQ(ReadImage(pcx, file, back), GetText(QString::fromLatin1(c.text)));
    }
    // A signature without room for a palette, and rows missing after the
    // first: both files end early.
    WriteAll(path(QStringLiteral("short.pcx")), QByteArray(200, '\n'));
    TFrame back;
    // '\n' is 10, so the first byte passes as the manufacturer, but 200 bytes are fewer than the
    // 128 of the header and the 769 of marker and palette.
    EXPECT_EQ(ReadImage(pcx, path(QStringLiteral("short.pcx")), back),
              WithEndsEarly(GetText(QStringLiteral("STRING_CONST.0038"))));
    WriteAll(path(QStringLiteral("cut.pcx")), MakePcx(4, 3, Bytes({0xC4, 1})));
    EXPECT_EQ(ReadImage(pcx, path(QStringLiteral("cut.pcx")), back),
              WithEndsEarly(GetText(QStringLiteral("STRING_CONST.0028"))));
}

TEST_F(PcxTest, DamagedFilesEndInAnErrorOrARead)
{
    auto frame = TestFrame(13, 6, 4, 256);
    const QString good = path(QStringLiteral("good.pcx"));
    ASSERT_EQ(WriteImage(pcx, good, *frame), QString());
    const QString damaged = path(QStringLiteral("damaged.pcx"));
    ForEveryDamage(ReadAll(good), 5, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFrame back;
        // The result is not checked, since an error and a read are both accepted; the test guards
        // against crashes and endless loops.
        ReadImage(pcx, damaged, back);
    });
}

} // namespace
