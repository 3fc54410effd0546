/*
 * Drives the GIF and FLC accessors end to end on files in the fixture's scratch folder: planes
 * with seeded content are written, read back and compared frame by frame. Planes and project
 * delays are both numbered from 1, and delays travel through the project given with setProject,
 * not through the planes. Reading has a fixed order: getFileInfo first, then planes sized from its
 * answer, then loadAnimation into the range that setFirstFrame selects. gifsicle and ffmpeg serve
 * as independent readers, and the last test feeds damaged files through the same load path.
 */
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/gif_file_accessors.h"

#include <gtest/gtest.h>

#include "fileformats/flc_codec.h"
#include "format_test_support.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"

using namespace formats_test;

namespace {

// Planes of `frames` frames with distinct content per frame.
std::unique_ptr<TFramePlanes> TestPlanes(int32_t width, int32_t height, int32_t frames, bool alpha, int32_t colors)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (alpha)
        types.include(fctAlpha);
    planes->setDimensions(types, width, height, frames);
    for (int32_t f = 1; f <= frames; ++f) {
        // Colour frames use seeds 1..frames and alpha frames 101 upward, so a swapped frame, or
        // alpha read as colour, shows up as differing pixels.
        auto source = TestFrame(width, height, uint32_t(f), colors);
        planes->getFrame(fctIndexedColor, f)->assign(*source);
        if (alpha) {
            // Alpha draws from all 256 values whatever `colors` says, and the gray palette
            // replaces the seeded one before the frame is copied.
            auto a = TestFrame(width, height, uint32_t(100 + f), 256);
            a->setGrayPalette(8);
            planes->getFrame(fctAlpha, f)->assign(*a);
        }
    }
    return planes;
}

class AnimationAccessorTest : public FormatTest
{
protected:
    // Returns null when the file information fails or the size is over the limit. Otherwise the
    // planes come back even if loading failed, so callers must check `error` before they use the
    // result.
    std::unique_ptr<TFramePlanes> load(TAnimationFileAccessor& accessor, const QString& file, bool alpha,
                                       QString& error, int32_t extraFrames = 0)
    {
        // One accessor may read many files in a row. The project must survive this reset, because
        // the round-trip tests call setProject before load and still expect the delays to arrive.
        accessor.reset();
        accessor.setFilename(file);
        error = accessor.getFileInfo();
        if (!error.isEmpty())
            return nullptr;
        // A flipped byte can turn a tiny header into a huge size, so the pixel total is capped
        // before the planes are allocated. Widening the first factor makes the whole product
        // 64-bit.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() * accessor.numberOfFrames() > 200000) {
            error = QStringLiteral("too large for the test");
            return nullptr;
        }
        auto planes = std::make_unique<TFramePlanes>(false);
        TPlaneTypeSet types{fctIndexedColor};
        if (alpha)
            types.include(fctAlpha);
        // The extra frames lie in front of the loaded ones: a 3-frame file with extraFrames 5
        // gives 8 frames, and the file fills 6 to 8.
        planes->setDimensions(types, accessor.getWidth(), accessor.getHeight(),
                              accessor.numberOfFrames() + extraFrames);
        accessor.setFirstFrame(extraFrames);
        error = accessor.loadAnimation(*planes);
        return planes;
    }
};

// --- GIF -------------------------------------------------------------------------------------------------

TEST_F(AnimationAccessorTest, GifAnimationRoundTripsFramesAlphaAndDelays)
{
    TProject project(true);
    auto planes = TestPlanes(8, 6, 4, true, 20);
    // GIF stores delays in hundredths of a second, so 30, 60, 90 and 120 ms survive the round trip
    // without rounding.
    for (int32_t f = 1; f <= 4; ++f)
        project.delays[size_t(f)] = uint16_t(f * 30);
    project.projectSettings()->setGifLoopCount(3);
    TAnimationFileAccessorGif gif;
    gif.reset();
    gif.setProject(&project);
    gif.setFilename(path(QStringLiteral("anim.gif")));
    ASSERT_EQ(gif.writeAnimation(*planes, QString()), QString());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("anim.alpha.gif"))));

    // A separate project receives the delays, so the values checked below can only come from the
    // file.
    TProject target(true);
    TAnimationFileAccessorGif reader;
    reader.setProject(&target);
    QString error;
    auto back = load(reader, path(QStringLiteral("anim.gif")), true, error);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(back->getFrameCount(), 4);
    for (int32_t f = 1; f <= 4; ++f) {
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, f)));
        EXPECT_EQ(target.delays[size_t(f)], f * 30);
    }

    // A mistake made alike by the writer and the reader would cancel out above; gifsicle judges
    // the file on its own.
    const QString gifsicle = Tool(QStringLiteral("gifsicle"));
    REQUIRE_TOOL(gifsicle);
    QByteArray info;
    ASSERT_TRUE(RunProgram(gifsicle, {QStringLiteral("--info"), path(QStringLiteral("anim.gif"))}, &info));
    EXPECT_TRUE(info.contains("4 images")) << info.constData();
    EXPECT_TRUE(info.contains("loop count 3")) << info.constData();
    // Frame 1 was given 30 ms and frame 4 was given 120 ms.
    EXPECT_TRUE(info.contains("delay 0.03s")) << info.constData();
    EXPECT_TRUE(info.contains("delay 0.12s")) << info.constData();
}

TEST_F(AnimationAccessorTest, GifSingleImageCarriesTransparencyLoopOneAndNoDelay)
{
    const QString gifsicle = Tool(QStringLiteral("gifsicle"));
    REQUIRE_TOOL(gifsicle);
    auto frame = TestFrame(5, 5, 3, 16);
    TImageFileAccessorGif gif;
    gif.reset();
    // Index 2 is among the 16 indexes the frame may use, so real pixels can carry the transparent
    // index.
    gif.setTransparentColor(2);
    gif.setFilename(path(QStringLiteral("one.gif")));
    ASSERT_EQ(gif.writeImage(frame.get(), nullptr, QString()), QString());
    QByteArray info;
    ASSERT_TRUE(RunProgram(gifsicle, {QStringLiteral("--info"), path(QStringLiteral("one.gif"))}, &info));
    EXPECT_TRUE(info.contains("transparent 2")) << info.constData();
    EXPECT_TRUE(info.contains("disposal background")) << info.constData();
    EXPECT_TRUE(info.contains("loop count 1")) << info.constData();
    EXPECT_TRUE(info.contains("global color table")) << info.constData();

    TFrame back;
    gif.reset();
    gif.setFilename(path(QStringLiteral("one.gif")));
    ASSERT_EQ(gif.getFileInfo(), QString());
    // The caller sizes the frame from getFileInfo before loadImage fills it.
    back.resize(gif.getWidth(), gif.getHeight());
    ASSERT_EQ(gif.loadImage(&back, nullptr), QString());
    // The comparison looks up palette colours and ignores transparency, so pixels of index 2 must
    // keep their colour too.
    EXPECT_TRUE(SameColors(*frame, back));
}

TEST_F(AnimationAccessorTest, GifWriteFailuresReturnTheWritersText)
{
    auto frame = TestFrame(4, 4, 1, 4);
    TImageFileAccessorGif gif;
    // The folders in this path do not exist, so the output file cannot be opened. Any text passes,
    // since only its presence matters here.
    gif.setFilename(path(QStringLiteral("no/such/folder/x.gif")));
    EXPECT_FALSE(gif.writeImage(frame.get(), nullptr, QString()).isEmpty());
    auto planes = TestPlanes(4, 4, 2, false, 4);
    TAnimationFileAccessorGif animation;
    animation.setFilename(path(QStringLiteral("no/such/folder/x.gif")));
    EXPECT_FALSE(animation.writeAnimation(*planes, QString()).isEmpty());
}

// --- FLC -------------------------------------------------------------------------------------------------

TEST_F(AnimationAccessorTest, FlcLayerWithAlphaMakesTwoFilesAndLoadsIntoARange)
{
    TProject project(true);
    auto planes = TestPlanes(10, 7, 3, true, 64);
    // The delays 101, 102 and 103 ms differ per frame and are not multiples of ten, so neither one
    // speed for the whole file nor rounding to hundredths would pass.
    for (int32_t f = 1; f <= 3; ++f)
        project.delays[size_t(f)] = uint16_t(100 + f);
    TAnimationFileAccessorFlc flc;
    flc.reset();
    flc.setProject(&project);
    flc.setFilename(path(QStringLiteral("walk.flc")));
    ASSERT_EQ(flc.writeAnimation(*planes, QString()), QString());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("walk.alpha.flc"))));

    TProject target(true);
    // The value 7 marks slots the reader must leave alone.
    for (auto& d : target.delays)
        d = 7;
    TAnimationFileAccessorFlc reader;
    reader.setProject(&target);
    QString error;
    auto back = load(reader, path(QStringLiteral("walk.flc")), true, error, 5);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(back->getFrameCount(), 8);
    for (int32_t f = 1; f <= 3; ++f) {
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, 5 + f)));
        // Alpha is compared as whole frames, not just by colour as above.
        EXPECT_TRUE(planes->getFrame(fctAlpha, f)->equals(*back->getFrame(fctAlpha, 5 + f)));
        EXPECT_EQ(target.delays[size_t(5 + f)], 100 + f);
    }
    // Slots 5 and 9 border the loaded range 6 to 8, so a range off by one on either side
    // overwrites a 7.
    EXPECT_EQ(target.delays[5], 7);
    EXPECT_EQ(target.delays[9], 7);
}

TEST_F(AnimationAccessorTest, FlcWithoutAlphaFileReadsOpaqueOnlyInTheRange)
{
    auto planes = TestPlanes(4, 4, 2, false, 8);
    TAnimationFileAccessorFlc flc;
    flc.setFilename(path(QStringLiteral("plain.flc")));
    ASSERT_EQ(flc.writeAnimation(*planes, QString()), QString());
    // The filename is not set again before getFileInfo, so reset has to keep it.
    flc.reset();
    ASSERT_EQ(flc.getFileInfo(), QString());
    TFramePlanes target(false);
    target.setDimensions({fctIndexedColor, fctAlpha}, 4, 4, 4);
    // The two file frames land in 2 and 3. Alpha there becomes 255, while frames 1 and 4 keep the
    // 0 of new planes.
    flc.setFirstFrame(1);
    ASSERT_EQ(flc.loadAnimation(target), QString());
    EXPECT_EQ(target.getFrame(fctAlpha, 1)->getPixel(0, 0), 0);
    EXPECT_EQ(target.getFrame(fctAlpha, 2)->getPixel(0, 0), 255);
    EXPECT_EQ(target.getFrame(fctAlpha, 3)->getPixel(3, 3), 255);
    EXPECT_EQ(target.getFrame(fctAlpha, 4)->getPixel(0, 0), 0);
}

TEST_F(AnimationAccessorTest, FlicTypeOtherThanFliOrFlcIsRefusedByBoth)
{
    auto planes = TestPlanes(4, 4, 1, false, 8);
    TAnimationFileAccessorFlc flc;
    flc.setFilename(path(QStringLiteral("x.flc")));
    ASSERT_EQ(flc.writeAnimation(*planes, QString()), QString());
    QByteArray bytes = ReadAll(path(QStringLiteral("x.flc")));
    // Bytes 4 and 5 hold the type word, low byte first. They now read 0xAF13, which is neither FLI
    // (0xAF11) nor FLC (0xAF12).
    bytes[4] = char(0x13);
    bytes[5] = char(0xAF);
    ASSERT_TRUE(WriteAll(path(QStringLiteral("x.flc")), bytes));
    TAnimationFileAccessorFli fli;
    // The casts give the braced list one element type; two different pointer types would not
    // deduce.
    for (TAnimationFileAccessor* accessor : {static_cast<TAnimationFileAccessor*>(&flc),
                                             static_cast<TAnimationFileAccessor*>(&fli)}) {
        accessor->setFilename(path(QStringLiteral("x.flc")));
        EXPECT_EQ(accessor->getFileInfo(), GetText(QStringLiteral("STRING_CONST.0036")));
    }
    // Pins the wording itself, because the check above compares two results that both depend on
    // the text table.
    EXPECT_EQ(GetText(QStringLiteral("STRING_CONST.0036")), QStringLiteral("Not a valid FLIC File!"));
    // Saving through "fli" writes nothing and reports nothing.
    fli.setFilename(path(QStringLiteral("y.fli")));
    EXPECT_EQ(fli.writeAnimation(*planes, QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("y.fli"))));
}

TEST_F(AnimationAccessorTest, FfmpegDecodesOurFlcToOurFrames)
{
    const QString ffmpeg = Tool(QStringLiteral("ffmpeg"));
    REQUIRE_TOOL(ffmpeg);
    auto planes = TestPlanes(16, 8, 3, false, 40);
    TAnimationFileAccessorFlc flc;
    flc.setFilename(path(QStringLiteral("v.flc")));
    ASSERT_EQ(flc.writeAnimation(*planes, QString()), QString());
    ASSERT_TRUE(RunProgram(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                    path(QStringLiteral("v.flc")), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                    QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), path(QStringLiteral("v.rgb"))}));
    const QByteArray rgb = ReadAll(path(QStringLiteral("v.rgb")));
    // Only a lower bound of 1152 bytes: the output may hold further frames, and just the first
    // three are compared.
    ASSERT_GE(rgb.size(), 3 * 16 * 8 * 3);
    for (int32_t f = 1; f <= 3; ++f) {
        const TFrame& frame = *planes->getFrame(fctIndexedColor, f);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                // A frame has 16 * 8 = 128 pixels of 3 bytes, so frame 2 at x 1, y 0 starts at
                // byte (128 + 0 + 1) * 3 = 387.
                const qsizetype at = ((f - 1) * 128 + y * 16 + x) * 3;
                const uint32_t theirs = (uint32_t(uint8_t(rgb[at])) << 16) | (uint32_t(uint8_t(rgb[at + 1])) << 8)
                                        | uint8_t(rgb[at + 2]);
                ASSERT_EQ(theirs, RgbAt(frame, x, y)) << f << " " << x << "," << y;
            }
    }
}

TEST_F(AnimationAccessorTest, EveryTruncationAndByteFlipOfGifAndFlcEndsInATextOrARead)
{
    // Small frames keep the files short, since every possible length is tried.
    auto planes = TestPlanes(6, 5, 3, false, 12);
    TAnimationFileAccessorGif gif;
    TAnimationFileAccessorFlc flc;
    for (TAnimationFileAccessor* accessor : {static_cast<TAnimationFileAccessor*>(&gif),
                                             static_cast<TAnimationFileAccessor*>(&flc)}) {
        const QString file = path(QStringLiteral("d.") + accessor->getFileExtension());
        accessor->reset();
        accessor->setFilename(file);
        ASSERT_EQ(accessor->writeAnimation(*planes, QString()), QString());
        // The fixed seed makes the 150 flipped variants the same on each run.
        ForEveryDamage(ReadAll(file), 31, 150, [&](const QByteArray& bytes) {
            // The file is rewritten for each variant and the same accessor reads it again. The
            // outcome is not checked: returning from load is the test.
            WriteAll(file, bytes);
            QString error;
            (void)load(*accessor, file, false, error);
        });
    }
}

} // namespace
