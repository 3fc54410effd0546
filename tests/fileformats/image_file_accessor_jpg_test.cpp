/*
 * Checks the JPEG accessor in three ways: against marker streams built byte by byte, against the
 * cjpeg and djpeg programs, and against damaged copies of its own output. The handmade streams go
 * through scan(), which boils a result down to one string, while whole pictures go through
 * WriteImage and ReadImage. One accessor serves a whole test, so state left by an earlier file or
 * write can show in a later check. The JPEG preferences are global, and the fixture puts them back
 * after each test.
 */
#include "fileformats/image_file_accessor_jpg.h"

#include <gtest/gtest.h>

#include "core/preferences.h"
#include "image_format_test_support.h"

using namespace formats_test;

namespace {

class JpgTest : public FormatTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so this fixture's own work
        // happens while the base is ready.
        FormatTest::SetUp();
        savedQuality = Preferences.JPEGQuality;
        savedProgressive = Preferences.JPEGProgressive;
    }
    void TearDown() override
    {
        Preferences.JPEGQuality = savedQuality;
        Preferences.JPEGProgressive = savedProgressive;
        FormatTest::TearDown();
    }

    // The size the marker scan finds, or the error.
    QString scan(const QByteArray& bytes)
    {
        const QString file = path(QStringLiteral("scan.jpg"));
        // Each call overwrites the same file and uses the same accessor, so a size kept from the
        // last call would show up as a wrong answer.
        WriteAll(file, bytes);
        jpg.setFilename(file);
        const QString error = jpg.getFileInfo();
        // Size and error share one string, so a single comparison also fails when an error turns
        // up where a size was expected.
        return error.isEmpty() ? QStringLiteral("%1x%2").arg(jpg.getWidth()).arg(jpg.getHeight()) : error;
    }

    TImageFileAccessorJpg jpg;
    int32_t savedQuality = 0;
    bool savedProgressive = false;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    // The values arrive as int because 0xFF does not fit a signed char without a narrowing error
    // in a braced list.
    for (int v : values)
        out.append(char(v));
    return out;
}

// A frame header marker with 8-bit precision, height 0x0102 and width 0x0304.
QByteArray FrameMarker(int marker)
{
    // The segment length 11 counts its own two bytes: 2 + 1 precision + 4 size + 1 component count
    // + 3 component bytes.
    return Bytes({0xFF, marker, 0, 11, 8, 0x01, 0x02, 0x03, 0x04, 1, 1, 0x11, 0});
}

TEST_F(JpgTest, TheMarkerScanFindsTheFrameSize)
{
    const QByteArray start = Bytes({0xFF, 0xD8});
    // The length 16 includes its own two bytes, which leaves 14 bytes of filler.
    const QByteArray app0 = Bytes({0xFF, 0xE0, 0, 16}) + QByteArray(14, 'j');
    // JPEG stores the height before the width, so 0x0304 gives 772 wide and 0x0102 gives 258 high.
    const QString size = QStringLiteral("772x258");
    EXPECT_EQ(scan(start + app0 + FrameMarker(0xC0)), size);
    EXPECT_EQ(scan(start + FrameMarker(0xC1)), size);
    EXPECT_EQ(scan(start + app0 + FrameMarker(0xC2)), size);
    // Extra 0xFF bytes may stand before a marker code; mid(1) drops the frame's own 0xFF, which
    // leaves FF FF FF C0.
    EXPECT_EQ(scan(start + Bytes({0xFF, 0xFF, 0xFF}) + FrameMarker(0xC0).mid(1)), size);
    // 0xD3 is a restart marker and has no length field. Reading one would take FF C0 as a length
    // and jump over the frame.
    EXPECT_EQ(scan(start + Bytes({0xFF, 0xD3}) + FrameMarker(0xC0)), size);

    // No baseline, extended or progressive frame: refused, not the old size.
    const QString refused = GetText(QStringLiteral("STRING_CONST.0028"));
    // 0xC3 is a lossless frame and 0xC9 an arithmetic-coded one. The last two cases lack the start
    // marker FF D8, or announce a segment of 0xFFF0 bytes that runs past the end of the file.
    EXPECT_TRUE(scan(start + app0 + FrameMarker(0xC3)).startsWith(refused));
    EXPECT_TRUE(scan(start + FrameMarker(0xC9)).startsWith(refused));
    EXPECT_TRUE(scan(Bytes({0x89, 0x50}) + FrameMarker(0xC0)).startsWith(refused));
    EXPECT_TRUE(scan(start + Bytes({0xFF, 0xE0, 0xFF, 0xF0})).startsWith(refused));
}

TEST_F(JpgTest, CjpegFilesReadToThePixelsDjpegDecodes)
{
    const QString cjpeg = Tool(QStringLiteral("cjpeg"));
    const QString djpeg = Tool(QStringLiteral("djpeg"));
    REQUIRE_TOOL(cjpeg);
    REQUIRE_TOOL(djpeg);
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    auto frame = BlockFrame(48, 32, 5, 8);
    const QString ppm = path(QStringLiteral("source.ppm"));
    ASSERT_TRUE(WritePng(*frame, ppm));
    // Without options cjpeg writes a baseline file, so both kinds of frame are decoded.
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("-progressive")}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const QString file = path(QStringLiteral("cjpeg.jpg"));
        ASSERT_TRUE(RunProgram(cjpeg, options + QStringList{QStringLiteral("-outfile"), file, ppm}));
        const QString decoded = path(QStringLiteral("decoded.ppm"));
        ASSERT_TRUE(RunProgram(djpeg, {QStringLiteral("-outfile"), decoded, file}));
        TFrame back;
        ASSERT_EQ(ReadImage(jpg, file, back), QString());
        EXPECT_EQ(jpg.getColorBitDepth(), 24);
        // Quantised to 256 colours: close to the decoded pixels.
        EXPECT_TRUE(FrameMatchesRgb(back, MagickRgb(decoded), 24, 3.0));
    }
}

TEST_F(JpgTest, OurFilesDecodeInDjpegAndKeepTheFirstQuality)
{
    const QString djpeg = Tool(QStringLiteral("djpeg"));
    REQUIRE_TOOL(djpeg);
    REQUIRE_TOOL(Tool(QStringLiteral("convert")));
    Preferences.JPEGQuality = 95;
    Preferences.JPEGProgressive = true;
    auto frame = BlockFrame(40, 24, 4, 8);
    const QString file = path(QStringLiteral("ours.jpg"));
    ASSERT_EQ(WriteImage(jpg, file, *frame), QString());
    EXPECT_EQ(jpg.writeQuality(), 95);
    // FF C2 opens a progressive frame. Coded image data cannot imitate it, because an 0xFF there
    // is followed by a zero or a restart code.
    EXPECT_TRUE(ReadAll(file).contains(Bytes({0xFF, 0xC2})));
    const QString decoded = path(QStringLiteral("ours.ppm"));
    ASSERT_TRUE(RunProgram(djpeg, {QStringLiteral("-outfile"), decoded, file}));
    EXPECT_TRUE(FrameMatchesRgb(*frame, MagickRgb(decoded), 40, 3.0));

    // The accessor keeps the quality of its first write: the second write still reports 95, not
    // the 10 set here.
    Preferences.JPEGQuality = 10;
    ASSERT_EQ(WriteImage(jpg, file, *frame), QString());
    EXPECT_EQ(jpg.writeQuality(), 95);
    EXPECT_TRUE(jpg.writeProgressive());
}

TEST_F(JpgTest, DamagedFilesEndInAnErrorOrARead)
{
    auto frame = BlockFrame(24, 16, 6, 4);
    const QString good = path(QStringLiteral("good.jpg"));
    ASSERT_EQ(WriteImage(jpg, good, *frame), QString());
    const QString damaged = path(QStringLiteral("damaged.jpg"));
    int32_t errors = 0;
    ForEveryDamage(ReadAll(good), 3, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFrame back;
        if (!ReadImage(jpg, damaged, back).isEmpty())
            ++errors;
    });
    // At least one damaged copy must be refused; zero would mean that the damage never reached the
    // decoder.
    EXPECT_GT(errors, 0);
}

// The codec would fill the rows past the end grey and call it a success.
TEST_F(JpgTest, AFileCutInItsImageDataSaysItEndsEarly)
{
    auto frame = BlockFrame(96, 64, 6, 4);
    const QString good = path(QStringLiteral("good.jpg"));
    ASSERT_EQ(WriteImage(jpg, good, *frame), QString());
    const QByteArray whole = ReadAll(good);
    const QString cut = path(QStringLiteral("cut.jpg"));
    // The 40 bytes are the two-byte end marker and the 38 bytes before it.
    WriteAll(cut, whole.left(whole.size() - 40));
    TFrame back;
    EXPECT_EQ(ReadImage(jpg, cut, back),
              QStringLiteral("Error while loading Image! [") + cut + QStringLiteral("]\r\nUnexpected End of File."));
    // Without only its end marker the file has every row: it loads.
    ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
    WriteAll(cut, whole.left(whole.size() - 2));
    // A new frame, so the width checked below cannot come from the failed read.
    TFrame unmarked;
    EXPECT_EQ(ReadImage(jpg, cut, unmarked), QString());
    EXPECT_EQ(unmarked.width(), 96);
}

} // namespace
