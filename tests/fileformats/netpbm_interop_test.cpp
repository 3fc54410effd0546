// The netpbm converters as a second outside reader and writer of the indexed
// formats: their files read to the pixels they were made from, and they
// decode ours to our pixels.

#include <gtest/gtest.h>

#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_lbm.h"
#include "fileformats/image_file_accessor_pcx.h"
#include "fileformats/image_file_accessor_tga.h"
#include "image_format_test_support.h"

using namespace formats_test;

namespace {

class NetpbmTest : public FormatTest
{
protected:
    // The frame's colours as a binary PPM.
    static QByteArray Ppm(const TFrame& frame)
    {
        QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(frame.width()).arg(frame.height()).toLatin1();
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x) {
                const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
                out.append(char(e.red));
                out.append(char(e.green));
                out.append(char(e.blue));
            }
        return out;
    }

    // The RGB samples of a binary PPM as netpbm writes it ("P6\nW H\n255\n").
    static QByteArray PpmSamples(const QByteArray& ppm)
    {
        qsizetype at = -1;
        for (int line = 0; line < 3; ++line)
            if ((at = ppm.indexOf('\n', at + 1)) < 0)
                return QByteArray();
        return ppm.startsWith("P6") ? ppm.mid(at + 1) : QByteArray();
    }

    // Runs a converter from file to file (netpbm writes to standard output).
    bool convert(const QString& tool, const QString& input, const QString& output, QStringList options = {})
    {
        const QString program = Tool(tool);
        if (program.isEmpty())
            return false;
        QProcess process;
        process.setStandardOutputFile(output);
        process.start(program, options << input);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
};

TEST_F(NetpbmTest, TheirFilesReadToTheirSourcePixels)
{
    struct Case
    {
        const char* tool;
        const char* option;
        TImageFileAccessor* accessor;
    };
    TImageFileAccessorPcx pcx;
    TImageFileAccessorIff iff;
    TImageFileAccessorBmp bmp;
    TImageFileAccessorTga tga;
    // The reader takes 256-colour PCX files only, not 16-colour planar ones;
    // ppmtoilbm writes 24-bit "deep" files above 5 planes unless told otherwise.
    const Case cases[] = {{"ppmtopcx", "-8bit", &pcx},
                          {"ppmtoilbm", "-maxplanes 8", &iff},
                          {"ppmtobmp", "", &bmp},
                          {"ppmtotga", "", &tga}};
    // Few colours (planar and packed low depths) and many (8 bits).
    const std::unique_ptr<TFrame> frames[] = {BlockFrame(21, 9, 5, 3), TestFrame(19, 7, 6, 200)};
    for (const Case& c : cases) {
        REQUIRE_TOOL(Tool(QString::fromLatin1(c.tool)));
        for (const auto& frame : frames) {
            SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(frame->width()));
            const QString source = path(QStringLiteral("source.ppm"));
            ASSERT_TRUE(WriteAll(source, Ppm(*frame)));
            const QString file = path(QStringLiteral("netpbm.") + c.accessor->getFileExtension());
            ASSERT_TRUE(convert(QString::fromLatin1(c.tool), source, file,
                                QString::fromLatin1(c.option).split(QLatin1Char(' '), Qt::SkipEmptyParts)));
            TFrame back;
            ASSERT_EQ(ReadImage(*c.accessor, file, back), QString());
            EXPECT_TRUE(SameColors(*frame, back));
        }
    }
}

TEST_F(NetpbmTest, TheyDecodeOurFilesToOurPixels)
{
    struct Case
    {
        const char* tool;
        TImageFileAccessor* accessor;
        int32_t width;
    };
    TImageFileAccessorPcx pcx;
    TImageFileAccessorIff iff;
    TImageFileAccessorLbm lbm;
    TImageFileAccessorBmp bmp;
    TImageFileAccessorTga tga;
    // ilbmtoppm takes the rows of a chunky (PBM) body as padded to even
    // widths, which the format does not ask for: PBM is checked at an even width.
    const Case cases[] = {{"pcxtoppm", &pcx, 23},  {"ilbmtoppm", &iff, 23}, {"ilbmtoppm", &lbm, 24},
                          {"bmptopnm", &bmp, 23}, {"tgatoppm", &tga, 23}};
    for (const Case& c : cases) {
        REQUIRE_TOOL(Tool(QString::fromLatin1(c.tool)));
        SCOPED_TRACE(c.tool + (" " + c.accessor->getFileTypeId()).toStdString());
        auto frame = TestFrame(c.width, 11, 9, 256);
        const QString file = path(QStringLiteral("ours.") + c.accessor->getFileExtension());
        ASSERT_EQ(WriteImage(*c.accessor, file, *frame), QString());
        const QString decoded = path(QStringLiteral("decoded.ppm"));
        ASSERT_TRUE(convert(QString::fromLatin1(c.tool), file, decoded));
        EXPECT_TRUE(FrameMatchesRgb(*frame, PpmSamples(ReadAll(decoded))));
    }
}

TEST_F(NetpbmTest, IlbmtoppmReadsOurIffFilesWithoutAWarning)
{
    const QString ilbmtoppm = Tool(QStringLiteral("ilbmtoppm"));
    REQUIRE_TOOL(ilbmtoppm);
    // What ilbmtoppm says beyond naming the kind of file, and its pixels.
    const auto decode = [&](const QString& file, QByteArray& rgb) {
        QProcess process;
        process.start(ilbmtoppm, {file});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QStringLiteral("failed");
        rgb = PpmSamples(process.readAllStandardOutput());
        QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("ilbmtoppm: input is a")); });
        return lines.join(u'\n');
    };
    TImageFileAccessorIff iff;
    TImageFileAccessorLbm lbm;
    bool oddBody = false;
    // Even widths: ilbmtoppm takes chunky rows as padded to even widths.
    for (TImageFileAccessor* accessor : {static_cast<TImageFileAccessor*>(&iff), static_cast<TImageFileAccessor*>(&lbm)})
        for (int32_t width : {8, 10, 16, 22}) {
            SCOPED_TRACE(accessor->getFileTypeId().toStdString() + " " + std::to_string(width));
            auto frame = TestFrame(width, 5, uint32_t(width), 256);
            const QString file = path(QStringLiteral("ours.") + accessor->getFileExtension());
            ASSERT_EQ(WriteImage(*accessor, file, *frame), QString());
            QByteArray rgb;
            EXPECT_EQ(decode(file, rgb), QString());
            EXPECT_TRUE(FrameMatchesRgb(*frame, rgb));

            // The BODY length is the payload's; an odd one is followed by a pad byte.
            QByteArray bytes = ReadAll(file);
            const qsizetype body = bytes.indexOf("BODY");
            ASSERT_GT(body, 0);
            const qsizetype length = (qsizetype(uint8_t(bytes[body + 4])) << 24) | (uint8_t(bytes[body + 5]) << 16)
                                     | (uint8_t(bytes[body + 6]) << 8) | uint8_t(bytes[body + 7]);
            EXPECT_EQ(bytes.size(), body + 8 + length + (length & 1));
            if ((length & 1) == 0)
                continue;
            oddBody = true;
            // Counting the pad byte in the length is what it warns about.
            bytes[body + 7] = char(uint8_t(bytes[body + 7]) + 1);
            WriteAll(file, bytes);
            EXPECT_TRUE(decode(file, rgb).contains(QStringLiteral("extraneous")));
        }
    EXPECT_TRUE(oddBody) << "no case wrote a BODY of odd length";
}

} // namespace
