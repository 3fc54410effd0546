/*
 * Tests the AVI accessor by writing small animations, reading them back and comparing the pixels
 * with what ffmpeg decodes. A fake codec chooser stands in for the dialog; it is registered
 * globally for the length of each test and sets the coding, quality and key frame interval of the
 * files written. Writes use a fresh accessor unless a test is about state kept between calls, and
 * reads go through the fixture's accessor, which is asked for the frame count afterwards. Other
 * tests cover timing arithmetic, export areas, cancelled choices and files that are cut short or
 * damaged.
 */
#include "fileformats/animation_file_accessor_avi.h"

#include <gtest/gtest.h>

#include "fileformats/avi_codec_chooser.h"
#include "fileformats/frame_export_merger.h"
#include "image_format_test_support.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "platform/avi_file.h"

using namespace formats_test;

namespace {

// Answers the codec question without a user. Tests set the public fields before writing and
// afterwards look at how often the question was asked.
class FakeChooser : public IAviCodecChooser
{
public:
    bool chooseCompression(TAviCompressOptions& options) override
    {
        // Counted before the cancel check, so a refused question counts as well.
        ++asked;
        if (cancel)
            return false;
        options.fccHandler = handler;
        options.dwQuality = 9000;
        options.dwKeyFrameEvery = keyFrameEvery;
        return true;
    }
    int asked = 0;
    // When set, the options are left untouched and the answer is false, as if the user had closed
    // the dialog.
    bool cancel = false;
    uint32_t handler = AviHandlerUncompressed;
    // Frames from one key frame to the next; 0 has the same effect as 1, a key frame every time.
    uint32_t keyFrameEvery = 0;
};

// Renders frame f as colour (40 x, 60 y, 50 f) at pixel (x, y).
class GradientMerger : public IFrameExportMerger
{
public:
    bool renderFrame(const TProject&, const TProjectLayerList&, int32_t frameIndex, TBaseBitmap& target,
                     const TExportMergeOptions&) override
    {
        // Every pixel tells its own position and frame, so a shifted, scaled or swapped picture
        // shows up in the colour values.
        for (int32_t y = 0; y < target.getHeight(); ++y)
            for (int32_t x = 0; x < target.getWidth(); ++x)
                target.setPixel(x, y, Gradient(x, y, frameIndex));
        return true;
    }
    std::unique_ptr<TProjectLayer> mergeToTemporaryLayer(TProject&, const TProjectLayerList&, int32_t, int32_t,
                                                         const TExportMergeOptions&) override
    {
        return nullptr;
    }
    static TPixel Gradient(int32_t x, int32_t y, int32_t frame)
    {
        TPixel p;
        // The value wraps above 255, so positions are distinct just for small pictures: in a 6 x 4
        // project red reaches 200 and green 180.
        p.red = uint8_t(40 * x);
        p.green = uint8_t(60 * y);
        p.blue = uint8_t(50 * frame);
        p.alpha = 255;
        return p;
    }
};

// The area of a frame as a frame of its own, with the same colours.
std::unique_ptr<TFrame> Crop(const TFrame& frame, const TRectangle& area)
{
    // The area must lie inside the frame, as it is not cut here; callers pass the rectangle
    // already cut to the frame.
    auto part = std::make_unique<TFrame>();
    EXPECT_TRUE(part->resize(area.width, area.height));
    std::vector<uint8_t> row(static_cast<size_t>(area.width));
    for (int32_t y = 0; y < area.height; ++y) {
        frame.getPixels(area.left, area.top + y, row.data(), area.width);
        part->setPixels(0, y, row.data(), area.width);
    }
    // Pixels were copied as indexes, so the part needs the same palette to show the same colours.
    part->setPalette(*frame.getRgbTablePtr(), fpsOverrideBackup);
    return part;
}

class AviTest : public FormatTest
{
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // The registration holds a pointer to a member of this fixture, so it has to end before
        // the fixture does.
        SetAviCodecChooser(&chooser);
    }
    void TearDown() override
    {
        // Taken back before the base class cleans up, in the reverse order of SetUp.
        SetAviCodecChooser(nullptr);
        FormatTest::TearDown();
    }

    // Planes of count frames of test content.
    static std::unique_ptr<TFramePlanes> Frames(int32_t width, int32_t height, int32_t count, int32_t colors)
    {
        auto planes = std::make_unique<TFramePlanes>(false);
        EXPECT_TRUE(planes->setDimensions({fctIndexedColor}, width, height, count));
        for (int32_t f = 1; f <= count; ++f)
            planes->getFrame(fctIndexedColor, f)->assign(*TestFrame(width, height, uint32_t(f * 5), colors));
        return planes;
    }

    QString write(const QString& file, TFramePlanes& planes, TProject* project, const TRectangle& area = {})
    {
        // A new accessor for each call, so the area and file name of an earlier write cannot carry
        // over. What does carry over is the codec choice stored in the project. An empty area
        // means whole frames.
        TAnimationFileAccessorAvi writer;
        writer.setProject(project);
        writer.setFilename(file);
        writer.setAreaToWrite(area);
        return writer.writeAnimation(planes, QString());
    }

    QString read(const QString& file, std::unique_ptr<TFramePlanes>& planes, TProject* project = nullptr)
    {
        accessor.reset();
        accessor.setFilename(file);
        const QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // A damaged header can claim huge dimensions; this stops before planes of that size are
        // requested. The first factor is widened so that the product is formed in 64 bits.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() * accessor.numberOfFrames() > 20000000)
            return QStringLiteral("too large for the test");
        planes = std::make_unique<TFramePlanes>(false);
        // A file reporting no frames still gets planes for one, which leaves the verdict to
        // loadAnimation.
        if (!planes->setDimensions({fctIndexedColor}, accessor.getWidth(), accessor.getHeight(),
                                   std::max(accessor.numberOfFrames(), 1)))
            return QStringLiteral("no planes");
        accessor.setProject(project);
        return accessor.loadAnimation(*planes);
    }

    // The frames ffmpeg decodes, as RGB bytes one after another.
    static QByteArray FfmpegRgb(const QString& file)
    {
        QProcess process;
        process.start(Tool(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                       QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
        // A failure or a timeout gives an empty array, which the callers notice when they check
        // the size.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QByteArray();
        return process.readAllStandardOutput();
    }

    static QString Probe(const QString& file, const QString& entry)
    {
        QByteArray out;
        // The output options strip names and wrappers, leaving the bare value. Frames are counted
        // by reading the stream, so nb_read_frames does not rest on the header. If the program
        // fails, the text is empty and the caller's comparison fails.
        RunProgram(Tool(QStringLiteral("ffprobe")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                    QStringLiteral("-count_frames"), QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry,
                    QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file},
                   &out);
        return QString::fromUtf8(out).trimmed();
    }

    // The frame ffprobe starts from when asked for each frame of a 50 frames
    // per second file in turn, as digits: it seeks back to the nearest key
    // frame of the index. (Its packet flags cannot show the index: ffmpeg
    // marks every packet of an intra-only coding as a key frame.)
    static QString SeekLandings(const QString& file, int32_t frames)
    {
        QString landings;
        // Frame k starts at k x 0.02 s, and one packet is read from there. With key frames at 0, 3
        // and 6, frames 0 to 6 give "0003336". One digit a frame limits this to ten frames.
        for (int32_t k = 0; k < frames; ++k) {
            QByteArray out;
            RunProgram(Tool(QStringLiteral("ffprobe")),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                        QStringLiteral("v:0"), QStringLiteral("-read_intervals"),
                        QString::number(k * 0.02, 'f', 2) + QStringLiteral("%+#1"), QStringLiteral("-show_entries"),
                        QStringLiteral("packet=pts"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file},
                       &out);
            landings += QString::fromUtf8(out).trimmed();
        }
        return landings;
    }

    // Every cut of the file gives an error text or all of the whole file's
    // frames: never fewer frames reported as success.
    void expectEveryCutFailsOrReadsWhole(const QString& file)
    {
        const QByteArray whole = ReadAll(file);
        std::unique_ptr<TFramePlanes> planes;
        ASSERT_EQ(read(file, planes), QString());
        // Saved now, as every later read resets the accessor.
        const int32_t frames = accessor.numberOfFrames();
        const QString cut = path(QStringLiteral("cut.avi"));
        // One write and one read for every byte of the file, so it has to be small.
        for (qsizetype length = 0; length < whole.size(); ++length) {
            WriteAll(cut, whole.left(length));
            std::unique_ptr<TFramePlanes> back;
            // Any error text is good enough; the checks below are for cuts that claim success.
            if (!read(cut, back).isEmpty())
                continue;
            ASSERT_EQ(accessor.numberOfFrames(), frames) << "cut to " << length << " of " << whole.size();
            for (int32_t f = 1; f <= frames; ++f)
                ASSERT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, f)))
                    << "cut to " << length << ", frame " << f;
        }
    }

    FakeChooser chooser;
    TAnimationFileAccessorAvi accessor;
};

TEST_F(AviTest, FrameTimeRateAndRepetitions)
{
    // The frame time is the greatest common divisor of the delays: 100, 100 and 150 give 50, and
    // each frame is then repeated delay / 50 times.
    EXPECT_EQ(TAnimationFileAccessorAvi::FrameTime({100, 100, 150}), 50);
    EXPECT_EQ(TAnimationFileAccessorAvi::Repetitions(100, 50), 2);
    EXPECT_EQ(TAnimationFileAccessorAvi::Repetitions(150, 50), 3);
    EXPECT_EQ(TAnimationFileAccessorAvi::FrameTime({20, 20}), 20);
    // Without any delay there is no divisor to take, and 20 ms is used.
    EXPECT_EQ(TAnimationFileAccessorAvi::FrameTime({0, 0}), 20);
    // The common divisor is 2000, but the frame time stops at 1000; the two repetitions expected
    // below make up the rest.
    EXPECT_EQ(TAnimationFileAccessorAvi::FrameTime({2000, 2000}), 1000);
    EXPECT_EQ(TAnimationFileAccessorAvi::Repetitions(2000, 1000), 2);
    EXPECT_EQ(TAnimationFileAccessorAvi::FrameTime({60, 90}), 30);

    EXPECT_EQ(TAnimationFileAccessorAvi::DelayOf(25, 1), 40);
    // Takes rate and scale: 1000 x 1001 / 30000 is 33.4, which comes out as 34.
    EXPECT_EQ(TAnimationFileAccessorAvi::DelayOf(30000, 1001), 34);
    EXPECT_EQ(TAnimationFileAccessorAvi::DelayOf(1000, 30), 30);
    EXPECT_EQ(TAnimationFileAccessorAvi::DelayOf(1, 2), 2000); // less than one frame per second
    // A rate of zero gives no delay instead of a division by zero.
    EXPECT_EQ(TAnimationFileAccessorAvi::DelayOf(0, 1), 0);
}

TEST_F(AviTest, ExpandedDelaysGive20FpsAndRepeatedFramesThatFfmpegDecodes)
{
    REQUIRE_TOOL(Tool(QStringLiteral("ffprobe")));
    TProject project(true);
    ASSERT_TRUE(project.setSize(30, 7, 3));
    // With this setting, unequal delays are kept by storing a frame several times at one constant
    // rate.
    project.projectSettings()->setExpandDelayForAVI(true);
    project.delays[1] = 100;
    project.delays[2] = 100;
    project.delays[3] = 150;
    auto planes = Frames(30, 7, 3, 256);
    const QString file = path(QStringLiteral("expand.avi"));
    ASSERT_EQ(write(file, *planes, &project), QString());
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(project.AviCompressOptionsDefined);
    EXPECT_EQ(Probe(file, QStringLiteral("r_frame_rate")), QStringLiteral("20/1"));
    // At 50 ms a frame the delays need 2 + 2 + 3 = 7 stored frames.
    EXPECT_EQ(Probe(file, QStringLiteral("nb_read_frames")), QStringLiteral("7"));
    EXPECT_EQ(Probe(file, QStringLiteral("width")), QStringLiteral("30"));

    const QByteArray rgb = FfmpegRgb(file);
    // ffmpeg's rows have no padding, while a 24-bit AVI row of 90 bytes is filled up to 92; a
    // width of 30 therefore also tests the row padding.
    const qsizetype frameBytes = 30 * 7 * 3;
    ASSERT_EQ(rgb.size(), 7 * frameBytes);
    // The source frame behind each stored frame, after delays of 100, 100 and 150 ms.
    const int sources[] = {1, 1, 2, 2, 3, 3, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(FrameMatchesRgb(*planes->getFrame(fctIndexedColor, sources[i]), rgb.mid(i * frameBytes, frameBytes)))
            << i;

    // Read back: every stored frame, the stream's delay, the same colours.
    std::unique_ptr<TFramePlanes> back;
    TProject target(true);
    ASSERT_EQ(read(file, back, &target), QString());
    EXPECT_EQ(accessor.numberOfFrames(), 7);
    // Reading does not fold repeated frames together: all seven come back with the 50 ms of the
    // stream.
    EXPECT_EQ(target.delays[5], 50);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, sources[i]), *back->getFrame(fctIndexedColor, i + 1)))
            << i;

    // The second export reuses the stored choice.
    ASSERT_EQ(write(file, *planes, &project), QString());
    // Still 1, because the first export stored the options in the project.
    EXPECT_EQ(chooser.asked, 1);
}

TEST_F(AviTest, ThirtyMillisecondsStayExact)
{
    REQUIRE_TOOL(Tool(QStringLiteral("ffprobe")));
    TProject project(true);
    ASSERT_TRUE(project.setSize(8, 8, 2));
    // The common divisor of 60 and 90 is 30 ms, which is no whole number of frames per second.
    project.delays[1] = 60;
    project.delays[2] = 90;
    auto planes = Frames(8, 8, 2, 16);
    const QString file = path(QStringLiteral("thirty.avi"));
    ASSERT_EQ(write(file, *planes, &project), QString());
    // 1000 / 30 reduced. A rate rounded to 33 would drift away from the project's timing.
    EXPECT_EQ(Probe(file, QStringLiteral("r_frame_rate")), QStringLiteral("100/3"));
}

TEST_F(AviTest, MotionJpegIsWrittenAndReadBack)
{
    chooser.handler = AviHandlerMjpeg;
    TProject project(true);
    ASSERT_TRUE(project.setSize(32, 16, 2));
    auto planes = std::make_unique<TFramePlanes>(false);
    ASSERT_TRUE(planes->setDimensions({fctIndexedColor}, 32, 16, 2));
    for (int32_t f = 1; f <= 2; ++f)
        planes->getFrame(fctIndexedColor, f)->assign(*BlockFrame(32, 16, 4 + f, 8));
    const QString file = path(QStringLiteral("mjpeg.avi"));
    ASSERT_EQ(write(file, *planes, &project), QString());
    EXPECT_EQ(project.AviCompressOptions.fccHandler, AviHandlerMjpeg);
    EXPECT_EQ(project.AviCompressOptions.dwQuality, 9000u);
    REQUIRE_TOOL(Tool(QStringLiteral("ffmpeg")));
    const QByteArray rgb = FfmpegRgb(file);
    ASSERT_EQ(rgb.size(), 2 * 32 * 16 * 3);
    // JPEG loses detail, so single samples may be off by up to 60 while the mean difference has to
    // stay within 4.
    EXPECT_TRUE(FrameMatchesRgb(*planes->getFrame(fctIndexedColor, 2), rgb.mid(32 * 16 * 3), 60, 4.0));
    std::unique_ptr<TFramePlanes> back;
    ASSERT_EQ(read(file, back), QString());
    // Our reader is measured against ffmpeg's decoding of the same file and not against the
    // source, which keeps the loss from coding out of the comparison.
    EXPECT_TRUE(FrameMatchesRgb(*back->getFrame(fctIndexedColor, 2), rgb.mid(32 * 16 * 3), 64, 4.0));
}

TEST_F(AviTest, MotionJpegKeyFramesFollowTheChosenIntervalAndEveryFrameStillDecodes)
{
    const QString ffprobe = Tool(QStringLiteral("ffprobe"));
    REQUIRE_TOOL(ffprobe);
    struct Case
    {
        uint32_t handler;
        uint32_t every;
        // For each of the seven frames, the frame a seek lands on. An interval of 5 puts key
        // frames at 0 and 5, so frames 0 to 4 land on 0 and the rest on 5.
        const char* landings;
    };
    // Uncompressed frames are all key frames whatever the options say.
    const Case cases[] = {{AviHandlerMjpeg, 3, "0003336"},
                          {AviHandlerMjpeg, 5, "0000055"},
                          {AviHandlerMjpeg, 1, "0123456"},
                          {AviHandlerMjpeg, 0, "0123456"},
                          {AviHandlerUncompressed, 3, "0123456"}};
    auto planes = std::make_unique<TFramePlanes>(false);
    ASSERT_TRUE(planes->setDimensions({fctIndexedColor}, 16, 8, 7));
    for (int32_t f = 1; f <= 7; ++f)
        planes->getFrame(fctIndexedColor, f)->assign(*BlockFrame(16, 8, 2 + f, 4));
    const qsizetype frameBytes = 16 * 8 * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.every << " " << c.landings);
        chooser.handler = c.handler;
        chooser.keyFrameEvery = c.every;
        const QString file = path(QStringLiteral("keys.avi"));
        // With no project there is no stored choice, so each case gets the chooser's current
        // answer. SeekLandings also relies on such a file running at 50 frames per second.
        ASSERT_EQ(write(file, *planes, nullptr), QString());
        EXPECT_EQ(SeekLandings(file, 7).toStdString(), c.landings);

        // Frames between key frames are whole pictures to ffmpeg and to us.
        const QByteArray rgb = FfmpegRgb(file);
        ASSERT_EQ(rgb.size(), 7 * frameBytes);
        std::unique_ptr<TFramePlanes> back;
        ASSERT_EQ(read(file, back), QString());
        ASSERT_EQ(accessor.numberOfFrames(), 7);
        for (int32_t f = 0; f < 7; ++f) {
            EXPECT_TRUE(FrameMatchesRgb(*planes->getFrame(fctIndexedColor, f + 1), rgb.mid(f * frameBytes, frameBytes),
                                        64, 8.0))
                << f;
            // The two JPEG decoders differ in chroma smoothing.
            EXPECT_TRUE(FrameMatchesRgb(*back->getFrame(fctIndexedColor, f + 1), rgb.mid(f * frameBytes, frameBytes),
                                        64, 8.0))
                << f;
        }
    }
}

TEST_F(AviTest, AnAreaToWriteKeepsOnlyThatPartOfEveryFrame)
{
    REQUIRE_TOOL(Tool(QStringLiteral("ffprobe")));
    auto planes = Frames(9, 6, 2, 256);
    struct Case
    {
        // The rectangle as requested, which may reach beyond the 9 x 6 frames.
        TRectangle area;
        TRectangle written; // empty: nothing may be written
    };
    // Cutting works on both sides: x from -3 with width 6 leaves columns 0 to 2. In the far
    // outside case left + width passes the largest 32-bit value, so a plain sum would overflow.
    // Column 9 is the first one past the frame.
    const Case cases[] = {
        {TRectangle::fromValues(2, 1, 5, 3), TRectangle::fromValues(2, 1, 5, 3)},
        {TRectangle::fromValues(-3, -2, 6, 5), TRectangle::fromValues(0, 0, 3, 3)}, // cut to the frames
        {TRectangle::fromValues(7, 4, 10, 10), TRectangle::fromValues(7, 4, 2, 2)},
        {TRectangle::fromValues(2147483600, 0, 100, 3), TRectangle()},              // far outside
        {TRectangle::fromValues(9, 0, 4, 4), TRectangle()},                         // just beside
        {TRectangle(), TRectangle::fromValues(9, 6)},                              // none: whole frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << "," << c.area.top << " " << c.area.width << "x"
                                        << c.area.height);
        const QString file = path(QStringLiteral("area.avi"));
        // A file left by the previous case would defeat the check that nothing was written.
        QFile::remove(file);
        const QString error = write(file, *planes, nullptr, c.area);
        // Nothing of the area lies on the frames: the write must report an error and leave no file
        // behind.
        if (c.written.width == 0) {
            EXPECT_EQ(error, GetText(QStringLiteral("STRING_CONST.0034")));
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        ASSERT_EQ(error, QString());
        EXPECT_EQ(Probe(file, QStringLiteral("width")), QString::number(c.written.width));
        EXPECT_EQ(Probe(file, QStringLiteral("height")), QString::number(c.written.height));
        const QByteArray rgb = FfmpegRgb(file);
        const qsizetype frameBytes = qsizetype(c.written.width) * c.written.height * 3;
        ASSERT_EQ(rgb.size(), 2 * frameBytes);
        for (int32_t f = 0; f < 2; ++f)
            EXPECT_TRUE(FrameMatchesRgb(*Crop(*planes->getFrame(fctIndexedColor, f + 1), c.written),
                                        rgb.mid(f * frameBytes, frameBytes)))
                << f;
    }

    // The area lasts until the accessor is reset.
    const QString file = path(QStringLiteral("reset.avi"));
    // Uses the fixture's accessor instead of the write helper, whose new accessor on every call
    // could not show that the area persists.
    accessor.setAreaToWrite(TRectangle::fromValues(1, 1, 2, 2));
    accessor.setFilename(file);
    ASSERT_EQ(accessor.writeAnimation(*planes, QString()), QString());
    EXPECT_EQ(Probe(file, QStringLiteral("width")), QStringLiteral("2"));
    // After the reset, the same call on the same planes writes the full width of 9 again.
    accessor.reset();
    accessor.setFilename(file);
    ASSERT_EQ(accessor.writeAnimation(*planes, QString()), QString());
    EXPECT_EQ(Probe(file, QStringLiteral("width")), QStringLiteral("9"));
}

TEST_F(AviTest, AFlattenedAreaIsTakenAtTheExportScale)
{
    REQUIRE_TOOL(Tool(QStringLiteral("ffmpeg")));
    TProject project(true);
    ASSERT_TRUE(project.setSize(6, 4, 2));
    // The area is given in project pixels and doubled on export, so 3 x 2 becomes the 6 x 4
    // checked below.
    project.frameExportSettings.zoomValue = 2;
    project.frameExportSettings.scalePixelSize = false;
    GradientMerger merger;
    TAnimationFileAccessorAvi writer;
    writer.setExportMerger(&merger);
    writer.setProject(&project);
    const QString file = path(QStringLiteral("flat.avi"));
    writer.setFilename(file);
    const TRectangle area = TRectangle::fromValues(1, 2, 3, 2);
    writer.setAreaToWrite(area);
    ASSERT_EQ(writer.writeFlattenedAnimationTrueColor(), QString());

    const QByteArray rgb = FfmpegRgb(file);
    const int32_t width = 6;
    const int32_t height = 4;
    ASSERT_EQ(rgb.size(), 2 * width * height * 3);
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Halving undoes the zoom. Output pixel (5, 3) of the first frame comes from (1 +
                // 2, 2 + 1) = (3, 3), so it must be red 120, green 180, blue 50.
                const TPixel expected = GradientMerger::Gradient(area.left + x / 2, area.top + y / 2, f + 1);
                const qsizetype at = ((qsizetype(f) * height + y) * width + x) * 3;
                // Compared exactly, which is possible because the chooser's default is
                // uncompressed.
                ASSERT_EQ(uint8_t(rgb[at]), expected.red) << f << " " << x << "," << y;
                ASSERT_EQ(uint8_t(rgb[at + 1]), expected.green) << f << " " << x << "," << y;
                ASSERT_EQ(uint8_t(rgb[at + 2]), expected.blue) << f << " " << x << "," << y;
            }
}

TEST_F(AviTest, FfmpegFilesReadToThePixelsItDecodes)
{
    const QString ffmpeg = Tool(QStringLiteral("ffmpeg"));
    REQUIRE_TOOL(ffmpeg);
    // Three frames of few colours, so that quantising keeps them exact.
    QByteArray raw;
    for (int32_t f = 0; f < 3; ++f) {
        auto frame = BlockFrame(36, 20, 5 + f, 4);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 36; ++x) {
                // The raw input for ffmpeg needs colours, so each index is looked up in the
                // frame's palette.
                const TRGBTableEntry e = frame->getRgbTableEntry(frame->getPixel(x, y));
                raw.append(char(e.red));
                raw.append(char(e.green));
                raw.append(char(e.blue));
            }
    }
    const QString source = path(QStringLiteral("source.rgb"));
    ASSERT_TRUE(WriteAll(source, raw));
    struct Case
    {
        const char* pixelFormat;
        const char* codec;
        // Largest difference allowed for one sample. For 5-5-5 it is 7, because a full 31 shifted
        // by three gives 248 where ffmpeg gives 255.
        int32_t tolerance;
        double meanTolerance;
    };
    // 5-5-5 samples are widened by a shift (ffmpeg repeats the top bits);
    // the two JPEG decoders differ in chroma smoothing.
    const Case cases[] = {{"bgr24", "rawvideo", 0, 0.0}, {"rgb555le", "rawvideo", 7, 4.0}, {"pal8", "rawvideo", 0, 0.0},
                          {"bgra", "rawvideo", 0, 0.0}, {"yuvj420p", "mjpeg", 64, 8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        const QString file = path(QStringLiteral("ffmpeg.avi"));
        // ffmpeg does not overwrite an existing file unless told to, so the one from the previous
        // case has to go.
        QFile::remove(file);
        ASSERT_TRUE(RunProgram(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                        QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                        QStringLiteral("-s"), QStringLiteral("36x20"), QStringLiteral("-r"),
                                        QStringLiteral("25"), QStringLiteral("-i"), source, QStringLiteral("-c:v"),
                                        QString::fromLatin1(c.codec), QStringLiteral("-pix_fmt"),
                                        QString::fromLatin1(c.pixelFormat), file}));
        const QByteArray decoded = FfmpegRgb(file);
        ASSERT_EQ(decoded.size(), raw.size());
        std::unique_ptr<TFramePlanes> back;
        TProject project(true);
        ASSERT_EQ(read(file, back, &project), QString());
        EXPECT_EQ(accessor.numberOfFrames(), 3);
        // 25 frames per second are 40 ms a frame.
        EXPECT_EQ(project.delays[2], 40);
        const qsizetype frameBytes = 36 * 20 * 3;
        // The reference is ffmpeg's decoding of the file, so what the pixel format itself loses is
        // not blamed on our reader.
        for (int32_t f = 0; f < 3; ++f)
            EXPECT_TRUE(FrameMatchesRgb(*back->getFrame(fctIndexedColor, f + 1), decoded.mid(f * frameBytes, frameBytes),
                                        c.tolerance, c.meanTolerance))
                << f;
    }
}

TEST_F(AviTest, TopDownFramesAreTurnedRound)
{
    auto planes = Frames(6, 5, 1, 256);
    const QString file = path(QStringLiteral("down.avi"));
    ASSERT_EQ(write(file, *planes, nullptr), QString());
    // Turn the stored rows round and mark the format top-down.
    QByteArray bytes = ReadAll(file);
    // The 8 skips the chunk id and size, leaving the offset at the start of the bitmap header.
    const qsizetype strf = bytes.indexOf("strf") + 8;
    // A failed search gives -1 + 8 = 7 and ends the test before the bytes are changed.
    ASSERT_GT(strf, 8);
    // A negative height marks a bitmap whose rows run from top to bottom; the field lies 8 bytes
    // into the header.
    const int32_t height = -5;
    std::memcpy(bytes.data() + strf + 8, &height, 4);
    const qsizetype data = bytes.indexOf("00db") + 8;
    // Six pixels of three bytes are 18, filled up to a multiple of four.
    const qsizetype stride = 20;
    QByteArray flipped;
    for (int32_t y = 4; y >= 0; --y)
        flipped += bytes.mid(data + y * stride, stride);
    // The same number of bytes goes back in, so the chunk sizes and offsets in the file still
    // hold.
    bytes.replace(data, flipped.size(), flipped);
    WriteAll(file, bytes);
    std::unique_ptr<TFramePlanes> back;
    ASSERT_EQ(read(file, back), QString());
    // The sign is about row order alone, and the height reported has to be positive.
    EXPECT_EQ(accessor.getHeight(), 5);
    EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, 1), *back->getFrame(fctIndexedColor, 1)));
}

TEST_F(AviTest, ACancelledChoiceWritesNothingAndLeavesTheOptionsUndefined)
{
    chooser.cancel = true;
    TProject project(true);
    ASSERT_TRUE(project.setSize(4, 4, 1));
    auto planes = Frames(4, 4, 1, 16);
    const QString file = path(QStringLiteral("cancel.avi"));
    // The same text that the error code for a user abort maps to.
    EXPECT_EQ(write(file, *planes, &project), GetText(QStringLiteral("STRING_CONST.101E")));
    EXPECT_FALSE(project.AviCompressOptionsDefined);
    EXPECT_FALSE(QFile::exists(file));

    // The flattened export must stop at the choice too. It has no merger set, and the expected
    // text is still the one for cancelling.
    TAnimationFileAccessorAvi flattened;
    flattened.setProject(&project);
    flattened.setFilename(file);
    EXPECT_EQ(flattened.writeFlattenedAnimationTrueColor(), GetText(QStringLiteral("STRING_CONST.101E")));
    EXPECT_FALSE(project.AviCompressOptionsDefined);
}

TEST_F(AviTest, ErrorCodesNameTheirTexts)
{
    // Success has no text, and a code without an entry falls back to a general one, as the last of
    // these checks shows.
    EXPECT_EQ(avi::AviErrorTextId(0), QString());
    EXPECT_EQ(avi::AviErrorTextId(avi::AVIERR_UNSUPPORTED), QStringLiteral("STRING_CONST.100D"));
    EXPECT_EQ(avi::AviErrorTextId(avi::AVIERR_NODATA), QStringLiteral("STRING_CONST.101B"));
    EXPECT_EQ(avi::AviErrorTextId(avi::AVIERR_CANTCOMPRESS), QStringLiteral("STRING_CONST.101D"));
    EXPECT_EQ(avi::AviErrorTextId(avi::AVIERR_USERABORT), QStringLiteral("STRING_CONST.101E"));
    EXPECT_EQ(avi::AviErrorTextId(0x12345678), QStringLiteral("STRING_CONST.101F"));

    const QString file = path(QStringLiteral("not.avi"));
    WriteAll(file, "RIFF\x04\0\0\0WAVE");
    accessor.setFilename(file);
    EXPECT_TRUE(accessor.getFileInfo().startsWith(GetText(QStringLiteral("STRING_CONST.0032"))));
    // A missing file must begin with the same text; comparing just the start leaves room for
    // details after it.
    accessor.setFilename(path(QStringLiteral("absent.avi")));
    EXPECT_TRUE(accessor.getFileInfo().startsWith(GetText(QStringLiteral("STRING_CONST.0032"))));
}

TEST_F(AviTest, CutShortFilesGiveAnErrorOrEveryFrame)
{
    // Frames are found by their chunks whatever their coding: ours are
    // tried uncompressed, ffmpeg's also as Motion-JPEG.
    auto planes = Frames(5, 3, 2, 64);
    const QString ours = path(QStringLiteral("ours.avi"));
    ASSERT_EQ(write(ours, *planes, nullptr), QString());
    // A failed assertion inside the helper ends the helper and not this test, so the ffmpeg files
    // are still tried.
    expectEveryCutFailsOrReadsWhole(ours);

    const QString ffmpeg = Tool(QStringLiteral("ffmpeg"));
    REQUIRE_TOOL(ffmpeg);
    for (const char* codec : {"rawvideo", "mjpeg"}) {
        SCOPED_TRACE(codec);
        const QString theirs = path(QStringLiteral("theirs.avi"));
        // The previous round shortened this file, and ffmpeg would not replace it by itself.
        QFile::remove(theirs);
        ASSERT_TRUE(RunProgram(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("testsrc=size=4x2:rate=25"), QStringLiteral("-frames:v"),
                                        QStringLiteral("2"), QStringLiteral("-c:v"), QString::fromLatin1(codec),
                                        QStringLiteral("-pix_fmt"),
                                        QLatin1String(codec) == QLatin1String("mjpeg") ? QStringLiteral("yuvj420p")
                                                                                       : QStringLiteral("bgr24"),
                                        // Without the room it keeps for a large index: fewer cuts to try.
                                        QStringLiteral("-reserve_index_space"), QStringLiteral("1"), theirs}));
        expectEveryCutFailsOrReadsWhole(theirs);

        // The second frame's chunk cut in half: that frame is reported missing.
        const QByteArray whole = ReadAll(theirs);
        // The second search starts four bytes after the first match, so it cannot find the same id
        // again.
        const qsizetype second = whole.indexOf("00dc", whole.indexOf("00dc") + 4);
        ASSERT_GT(second, 0);
        // Keeps the 8-byte chunk header and two bytes of data, so the chunk announces more than
        // the file holds.
        WriteAll(theirs, whole.left(second + 8 + 2));
        std::unique_ptr<TFramePlanes> back;
        EXPECT_EQ(read(theirs, back), GetText(QStringLiteral("STRING_CONST.0037")));
        // The frame count is still the full 2, so the caller learns of the loss from the error
        // text and not from a smaller count.
        EXPECT_EQ(accessor.numberOfFrames(), 2);
    }
}

TEST_F(AviTest, DamagedFilesEndInAnErrorOrARead)
{
    // Both codings are tried because their frame data goes through different decoding.
    for (uint32_t handler : {AviHandlerUncompressed, AviHandlerMjpeg}) {
        chooser.handler = handler;
        auto planes = Frames(9, 6, 2, 64);
        const QString good = path(QStringLiteral("good.avi"));
        ASSERT_EQ(write(good, *planes, nullptr), QString());
        const QString damaged = path(QStringLiteral("damaged.avi"));
        // Whatever read returns is accepted; the test is that it returns for each damaged file.
        // Its size limit keeps a damaged width or frame count from asking for huge planes.
        ForEveryDamage(ReadAll(good), 17, 300, [&](const QByteArray& bytes) {
            WriteAll(damaged, bytes);
            std::unique_ptr<TFramePlanes> back;
            read(damaged, back);
        });
    }
}

} // namespace
