/*
 * Tests the cut and cel accessors, first by comparing the exact bytes of the row and palette
 * encoders, then by going through files on disk. Writing a picture also puts a .pal file with the
 * same base name beside it, and a cut file reads differently once that file is gone, so some tests
 * remove it between writing and reading. Outside checks compare the decoded pixels with what
 * ImageMagick's convert gets from the same file. The last test feeds in damaged and oversized
 * data.
 */
#include "fileformats/image_file_accessor_cut.h"

#include <gtest/gtest.h>

#include "fileformats/palette_files.h"
#include "image_format_test_support.h"

using namespace formats_test;

namespace {

// googletest builds a new fixture object for each test, so no file name or setting in either
// accessor carries over from one test to the next.
class CutTest : public FormatTest
{
protected:
    TImageFileAccessorCut cut;
    TImageFileAccessorCel cel;
};

TEST_F(CutTest, RowsArePackedInRunsAndLiterals)
{
    const uint8_t abbc[] = {'A', 'B', 'B', 'C'};
    // The first two bytes hold the record length, low byte first, without counting themselves:
    // three pairs and the closing zero make 7. A count with the high bit set is a run, so 82 42
    // means two B, while 01 41 copies one byte.
    EXPECT_EQ(TImageFileAccessorCut::EncodeRow(abbc, 4), QByteArray::fromHex("0700" "0141" "8242" "0143" "00"));
    const QByteArray equal(300, char(9));
    // A count has seven bits, so 300 equal pixels split into runs of 127, 127 and 46, written as
    // ff, ff and ae (0x80 + 46).
    EXPECT_EQ(TImageFileAccessorCut::EncodeRow(reinterpret_cast<const uint8_t*>(equal.constData()), 300),
              QByteArray::fromHex("0700" "ff09" "ff09" "ae09" "00"));
}

TEST_F(CutTest, PaletteFilesKeepColoursOffBlockEdges)
{
    const TRGBTable8 table = TestPalette(4);
    const QByteArray bytes = TImageFileAccessorCut::EncodePalette(table);
    ASSERT_EQ(bytes.size(), 2048);
    EXPECT_EQ(bytes.left(2), "AH");
    EXPECT_EQ(bytes.mid(20, 8), "Dr. Halo");
    // Entries never straddle a 512-byte block. The first block, which also holds the header, takes
    // entries 0 to 77, so entry 78 opens the second block. The second takes 85 more, so entry 163
    // opens the third. The 93 entries left need two blocks, which gives the 2048 bytes above.
    EXPECT_EQ(uint8_t(bytes[512]), table[78].red);
    EXPECT_EQ(uint8_t(bytes[1024]), table[163].red);
    TRGBTable8 back{};
    TImageFileAccessorCut::DecodePalette(bytes, back);
    EXPECT_EQ(back, table);
}

TEST_F(CutTest, ImagesReadBackAndImageMagickReadsThemWithTheirPalette)
{
    auto frame = TestFrame(37, 9, 6, 256);
    // Twenty equal pixels make sure that at least one row holds a long run, whatever the test
    // pattern contains.
    for (int32_t x = 0; x < 20; ++x)
        frame->setPixel(x, 3, 77);
    const QString file = path(QStringLiteral("halo.cut"));
    ASSERT_EQ(WriteImage(cut, file, *frame), QString());
    EXPECT_EQ(ReadAll(path(QStringLiteral("halo.pal"))).size(), 2048);
    TFrame back;
    ASSERT_EQ(ReadImage(cut, file, back), QString());
    EXPECT_TRUE(SameColors(*frame, back));
    // The tool is asked for only after the accessor's own round trip, so the checks above do not
    // depend on it.
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    EXPECT_TRUE(FrameMatchesRgb(*frame, MagickRgb(file)));
}

TEST_F(CutTest, WithoutAPaletteIndexesAreStretchedToGray)
{
    auto frame = TestFrame(11, 2, 1, 11);
    for (int32_t x = 0; x < 11; ++x)
        frame->setPixel(x, 0, uint8_t(10 + x));
    // The second row stays at the lowest index, so the picture's range remains 10 to 20.
    for (int32_t x = 0; x < 11; ++x)
        frame->setPixel(x, 1, 10);
    const QString file = path(QStringLiteral("gray.cut"));
    ASSERT_EQ(WriteImage(cut, file, *frame), QString());
    // WriteImage has just created this palette; with it in place the read would not take the gray
    // path.
    QFile::remove(path(QStringLiteral("gray.pal")));
    TFrame back;
    ASSERT_EQ(ReadImage(cut, file, back), QString());
    EXPECT_EQ(back.getPixel(0, 0), 0);
    // Indexes 10 to 20 are spread over 0 to 255 and rounded down: index 11 gives 1 * 255 / 10 =
    // 25, index 12 gives 51 and index 20 gives 255.
    EXPECT_EQ(back.getPixel(1, 0), 25);
    EXPECT_EQ(back.getPixel(2, 0), 51);
    EXPECT_EQ(back.getPixel(10, 0), 255);
    EXPECT_EQ(back.getRgbTableEntry(51), (TRGBTableEntry{51, 51, 51, 0}));

    // One index only: the pixels stay.
    auto flat = TestFrame(4, 4, 1, 1);
    // With lowest and highest index equal there is no range to divide by, so 42 must come back as
    // 42 and not as 0.
    flat->fill(42);
    ASSERT_EQ(WriteImage(cut, file, *flat), QString());
    QFile::remove(path(QStringLiteral("gray.pal")));
    ASSERT_EQ(ReadImage(cut, file, back), QString());
    EXPECT_EQ(back.getPixel(3, 3), 42);
}

TEST_F(CutTest, MissingRowRecordsAreAReadErrorNotBlackRows)
{
    // Rows of four different pixels: one literal record of 8 bytes each, so
    // a 4 x 3 file cut to 14 or 22 bytes ends right behind a record.
    struct Case
    {
        int32_t height;
        // File lengths to cut to. For one row, 4 and 5 end inside the six-byte header and 6 ends
        // right after it, before any row record.
        std::vector<qsizetype> lengths;
    };
    const QString file = path(QStringLiteral("rows.cut"));
    for (const Case& c : {Case{1, {4, 5, 6}}, Case{3, {14, 22}}}) {
        SCOPED_TRACE(c.height);
        auto frame = TestFrame(4, c.height, 1, 4);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < 4; ++x)
                frame->setPixel(x, y, uint8_t(x + 1));
        ASSERT_EQ(WriteImage(cut, file, *frame), QString());
        const QByteArray whole = ReadAll(file);
        // Each record is 2 length bytes, 1 count, 4 pixels and 1 closing zero, so three rows give
        // 6 + 24 = 30 bytes.
        ASSERT_EQ(whole.size(), 6 + 8 * c.height);
        for (const qsizetype length : c.lengths) {
            ASSERT_TRUE(WriteAll(file, whole.left(length)));
            TFrame back;
            EXPECT_EQ(ReadImage(cut, file, back),
                      GetText(QStringLiteral("STRING_CONST.0037")) + QStringLiteral(" [") + file + QStringLiteral("]"))
                << length;
        }
        // The loop left a shortened file behind, so the full bytes go back before the helper takes
        // the file by name.
        ASSERT_TRUE(WriteAll(file, whole));
        EXPECT_TRUE(EveryTruncationFailsOrReadsWhole(cut, file));
    }
    // A larger picture of runs and literals, with and without its palette file.
    auto frame = TestFrame(19, 7, 9, 6);
    ASSERT_EQ(WriteImage(cut, file, *frame), QString());
    EXPECT_TRUE(EveryTruncationFailsOrReadsWhole(cut, file));
    QFile::remove(path(QStringLiteral("rows.pal")));
    EXPECT_TRUE(EveryTruncationFailsOrReadsWhole(cut, file));
}

TEST_F(CutTest, CelTilesRunInBandsAndImageMagickReadsThemAsGray)
{
    auto frame = TestFrame(16, 16, 2, 256);
    const QString file = path(QStringLiteral("tiles.cel"));
    ASSERT_EQ(WriteImage(cel, file, *frame), QString());
    const QByteArray bytes = ReadAll(file);
    // Each 8 x 8 tile is stored as 64 bytes in one piece, and the file has no header, so tile n
    // starts at byte 64 * n.
    ASSERT_EQ(bytes.size(), 4 * 64);
    EXPECT_EQ(uint8_t(bytes[64]), frame->getPixel(8, 0));   // top-right tile second
    EXPECT_EQ(uint8_t(bytes[128]), frame->getPixel(0, 8));  // then bottom-left
    EXPECT_EQ(ReadAll(path(QStringLiteral("tiles.pal"))).size(), 512);
    TFrame back;
    ASSERT_EQ(ReadImage(cel, file, back), QString());
    // The file does not record the picture's shape, so the four tiles come back side by side in
    // one strip, 32 wide and 8 high. The bottom-left tile is third and starts at x = 16, which is
    // why (3, 10) is found at (19, 2).
    EXPECT_EQ(back.width(), 32);
    EXPECT_EQ(back.height(), 8);
    EXPECT_EQ(back.getPixel(8 + 3, 2), frame->getPixel(8 + 3, 2));
    EXPECT_EQ(back.getPixel(16 + 3, 2), frame->getPixel(3, 10));

    // A 20 x 12 image keeps its two whole tiles.
    auto odd = TestFrame(20, 12, 3, 256);
    ASSERT_EQ(WriteImage(cel, file, *odd), QString());
    // Two tiles fit across 20 pixels and one down 12; the 4 columns and 4 rows left over are not
    // written.
    EXPECT_EQ(ReadAll(file).size(), 128);

    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    QByteArray gray;
    ASSERT_TRUE(RunProgram(Tool(QStringLiteral("convert")),
                           {QStringLiteral("-size"), QStringLiteral("8x16"), QStringLiteral("-depth"), QStringLiteral("8"),
                            QStringLiteral("gray:") + file, path(QStringLiteral("tiles.pgm"))}));
    TFrame strip;
    ASSERT_EQ(ReadImage(cel, file, strip), QString());
    const QByteArray pgm = ReadAll(path(QStringLiteral("tiles.pgm")));
    // Taking the last 128 bytes skips the PGM header, whatever its length.
    const QByteArray pixels = pgm.right(128);
    // Read as raw gray 8 wide, the two tiles stand one above the other, while the accessor puts
    // them side by side. Row i = 9 is therefore row 1 of the second tile, at x = 8 to 15 in the
    // strip.
    for (int32_t i = 0; i < 16; ++i)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(uint8_t(pixels[i * 8 + x]), strip.getPixel((i / 8) * 8 + x, i % 8)) << i << "," << x;
}

TEST_F(CutTest, OversizedAndDamagedFilesEndInAnErrorOrARead)
{
    // 4001 tiles would make a strip 32008 pixels wide, which is refused; 4000 tiles give exactly
    // 32000, the widest accepted here.
    WriteAll(path(QStringLiteral("huge.cel")), QByteArray(4001 * 64, '\0'));
    cel.setFilename(path(QStringLiteral("huge.cel")));
    EXPECT_FALSE(cel.getFileInfo().isEmpty());
    WriteAll(path(QStringLiteral("most.cel")), QByteArray(4000 * 64, '\0'));
    cel.setFilename(path(QStringLiteral("most.cel")));
    EXPECT_EQ(cel.getFileInfo(), QString());
    EXPECT_EQ(cel.getWidth(), 32000);

    auto frame = TestFrame(19, 7, 9, 40);
    const QString good = path(QStringLiteral("good.cut"));
    ASSERT_EQ(WriteImage(cut, good, *frame), QString());
    const QString damaged = path(QStringLiteral("damaged.cut"));
    // The result of each read is ignored because either an error or a picture will do; the test is
    // that every read returns. No damaged.pal exists, so these reads run without a palette.
    ForEveryDamage(ReadAll(good), 23, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFrame back;
        ReadImage(cut, damaged, back);
    });
}

} // namespace
