// The shared rules of the image and animation accessor bases: side-file
// names, separate-file loading, and the export of project frames.

#include "fileformats/accessor_support.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/frame_export_merger.h"
#include "fileformats/gif_file_accessors.h"
#include "fileformats/image_file_accessor_bmp.h"

#include <gtest/gtest.h>

#include "format_test_support.h"
#include "image_format_test_support.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_settings.h"

using namespace formats_test;

namespace {

// The layer name goes in first, then the plane tag, both before the last dot of the file name.
// With layer hero and the alpha plane, walk.tar.flc splits into walk.tar and .flc and becomes
// walk.tar-hero.alpha.flc.
TEST(SideFileNames, AreFormedOnTheFileNameOnly)
{
    struct Case
    {
        const char* file;
        TFrameContainerType plane;
        const char* layer;
        const char* expected;
    };
    // The rows with art.old hold a dot in the folder and none in the file name, so a search for
    // the last dot over the whole path would cut the folder in two. One of them uses backslashes,
    // which must count as folder separators too. The indexed plane adds no tag, so without a layer
    // name the file name comes back unchanged.
    const Case cases[] = {
        {"/art/walk.png", fctAlpha, "", "/art/walk.alpha.png"},
        {"/art/walk.png", fctIndexedColor, "2", "/art/walk-2.png"},
        {"/art/walk.png", fctAlpha, "2", "/art/walk-2.alpha.png"},
        {"/art/walk.png", fctIndexedColor, "", "/art/walk.png"},
        {"/art/walk", fctAlpha, "", "/art/walk.alpha"},
        {"/art.old/walk", fctAlpha, "", "/art.old/walk.alpha"},
        {"C:\\art.old\\walk", fctAlpha, "", "C:\\art.old\\walk.alpha"},
        {"/a.b/walk.tar.flc", fctAlpha, "hero", "/a.b/walk.tar-hero.alpha.flc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaneSideFileName(QString::fromUtf8(c.file), c.plane, QString::fromUtf8(c.layer)),
                  QString::fromUtf8(c.expected))
            << c.file;
    // A palette name replaces the extension instead of going in before it: walk.bmp gives
    // walk.pal. Without an extension .pal is appended, and the dot in the folder stays untouched.
    EXPECT_EQ(PaletteSideFileName(QStringLiteral("/art.old/walk")), QStringLiteral("/art.old/walk.pal"));
    EXPECT_EQ(PaletteSideFileName(QStringLiteral("/art/walk.bmp")), QStringLiteral("/art/walk.pal"));
}

// Merges by taking the top layer's frames; records what it was asked.
class TFakeMerger : public IFrameExportMerger
{
public:
    // Reports failure without touching the bitmap, which lets a test drive a writer that needs a
    // rendered frame into its error path.
    bool renderFrame(const TProject&, const TProjectLayerList&, int32_t, TBaseBitmap&,
                     const TExportMergeOptions&) override
    {
        return false;
    }
    // The range is inclusive and counts project frames from 1, while the new layer starts again at
    // 1: for 5 to 8, project frame 5 becomes frame 1 and frame 8 becomes frame 4. The list must
    // not be empty, since its front layer supplies the size and the pixels. The caller owns the
    // returned layer.
    std::unique_ptr<TProjectLayer> mergeToTemporaryLayer(TProject& project, const TProjectLayerList& layers,
                                                         int32_t firstFrame, int32_t lastFrame,
                                                         const TExportMergeOptions& options) override
    {
        askedFirst = firstFrame;
        askedLast = lastFrame;
        askedOptions = options;
        askedLayers = int32_t(layers.size());
        auto layer = std::make_unique<TProjectLayer>(project.layerStack(), TProjectLayer::ltMultiFrame);
        TFramePlanes* source = layers.front()->framePlanes();
        // Both ends of the range count, hence the added one: 8 - 5 + 1 makes four frames.
        layer->framePlanes()->setDimensions({fctIndexedColor}, source->width(), source->height(),
                                            lastFrame - firstFrame + 1);
        for (int32_t f = firstFrame; f <= lastFrame; ++f)
            layer->framePlanes()->getFrame(fctIndexedColor, f - firstFrame + 1)
                ->assign(*source->getFrame(fctIndexedColor, f));
        // Differs from the 4 that the tests set on the accessor, so the written index shows
        // whether it came from the merged layer or from the caller.
        layer->setTransparentColor(9);
        return layer;
    }

    // Frames count from 1, so a 0 left in these fields means that no merge was asked for.
    int32_t askedFirst = 0;
    int32_t askedLast = 0;
    int32_t askedLayers = 0;
    TExportMergeOptions askedOptions;
};

// Keeps what reaches its writer.
class TRecordingAnimationAccessor : public TAnimationFileAccessor
{
public:
    QString readPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    // The frame range, delays and transparent index are read here, during the write, because they
    // are what a real writer would see at that moment. The empty string returned means success.
    QString writePlanes(const QString& fileName, TFramePlanes& planes, TPlaneTypeSet) override
    {
        writtenFile = fileName;
        writtenFirstFrame = FFirstFrame;
        writtenCount = getFramesToProcess(planes);
        writtenDelays = getDelays();
        writtenTransparent = FTransparentColor;
        // One pixel identifies a frame, because the fixture fills each frame with a single value.
        for (int32_t f = 1; f <= planes.getFrameCount(); ++f)
            writtenTopLeft.push_back(planes.getFrame(fctIndexedColor, f)->getPixel(0, 0));
        return QString();
    }
    QString writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString getFileInfo(const QString&) override { return QString(); }
    QString getFileBoxDescription() override { return QString(); }
    QString getFileExtension() override { return QStringLiteral("rec"); }
    QString getFileTypeId() override { return QStringLiteral("rec"); }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }

    QString writtenFile;
    // The start values are ones that no test expects: 0 is a valid first frame and -1 stands for
    // no transparent index, so -1 and -2 show that the writer was not reached.
    int32_t writtenFirstFrame = -1;
    int32_t writtenCount = 0;
    int32_t writtenTransparent = -2;
    TDelays writtenDelays{};
    std::vector<uint8_t> writtenTopLeft;
};

// Gives each test a project of 5 by 3 pixels with ten frames and two visible layers. Pixel values
// and delays are derived from the frame number, so a test can tell from the output which frame and
// which layer it came from.
class ExportTest : public FormatTest
{
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        project = std::make_unique<TProject>(true);
        ASSERT_TRUE(project->setSize(5, 3, 10));
        TProjectLayerStack& stack = *project->layerStack();
        stack.layer(0)->setVisible(true);
        stack.layer(0)->setCaption(QStringLiteral("hero"));
        TProjectLayer* second = stack.appendLayer(TProjectLayer::ltMultiFrame);
        ASSERT_NE(second, nullptr);
        second->setVisible(true);
        // Frame f of layer i holds f * 10 + i: frame 5 is 50 on layer 0 and 51 on layer 1. The
        // largest value, 101, still fits a byte.
        for (int32_t i = 0; i < stack.count(); ++i)
            for (int32_t f = 1; f <= 10; ++f)
                stack.layer(i)->framePlanes()->getFrame(fctIndexedColor, f)->fill(uint8_t(f * 10 + i));
        // Delays are indexed by frame number from 1, as the frames are: frame 5 gets 500.
        for (int32_t f = 1; f <= 10; ++f)
            project->delays[size_t(f)] = uint16_t(f * 100);
    }
    std::unique_ptr<TProject> project;
};

// Follows a part of the project through the merge. The merger is asked in project frame numbers,
// but the writer gets a layer that holds just those frames, so its first frame goes back to 0 and
// the delays have to move along with the pixels.
TEST_F(ExportTest, MergedFramesFiveToEightReachTheWriterAsOneToFourWithTheirDelays)
{
    TFakeMerger merger;
    TRecordingAnimationAccessor accessor;
    accessor.setExportMerger(&merger);
    project->frameExportSettings.flattenLayers = true;
    accessor.setProject(project.get());
    accessor.setFilename(path(QStringLiteral("anim.rec")));
    accessor.setTransparentColor(4);
    // The accessor counts its first frame from 0 and the merger counts from 1, so 4 here means
    // project frame 5, and four frames end at 8.
    accessor.setFirstFrame(4);
    accessor.setFramesToProcess(4);
    ASSERT_EQ(accessor.writeAnimation(), QString());
    EXPECT_EQ(merger.askedFirst, 5);
    EXPECT_EQ(merger.askedLast, 8);
    EXPECT_EQ(merger.askedLayers, 2);
    EXPECT_EQ(accessor.writtenFirstFrame, 0);
    EXPECT_EQ(accessor.writtenCount, 4);
    // These are the values of layer 0, frames 5 to 8; layer 1 would give 51, 61, 71 and 81.
    EXPECT_EQ(accessor.writtenTopLeft, (std::vector<uint8_t>{50, 60, 70, 80}));
    // Delay 1 of the output must be 500, that of project frame 5, and delay 4 must be 800.
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(accessor.writtenDelays[size_t(i)], (4 + i) * 100);
    // The index of the merged layer replaces the 4 set by the caller, since merged pixels follow
    // the merged layer's palette.
    EXPECT_EQ(accessor.writtenTransparent, 9);

    // Flattened onto the background colour: no transparent index.
    project->frameExportSettings.flattenToBackgroundColor = true;
    accessor.setProject(project.get());
    // The range is given again so that the second export does not depend on what the first one
    // left in the accessor.
    accessor.setFirstFrame(4);
    accessor.setFramesToProcess(4);
    ASSERT_EQ(accessor.writeAnimation(), QString());
    // The fake merger still sets 9 on its layer, so the -1 shows that the accessor itself drops
    // the index for this setting.
    EXPECT_EQ(accessor.writtenTransparent, -1);
    EXPECT_TRUE(merger.askedOptions.flattenToBackgroundColor);
}

// With the second layer hidden there is nothing to merge, so the index set by the caller must
// survive. No range is set either, and the writer then gets the whole project of ten frames.
TEST_F(ExportTest, SingleLayerKeepsTheCallersTransparentIndex)
{
    project->layerStack()->layer(1)->setVisible(false);
    TRecordingAnimationAccessor accessor;
    accessor.setProject(project.get());
    accessor.setFilename(path(QStringLiteral("one.rec")));
    accessor.setTransparentColor(4);
    ASSERT_EQ(accessor.writeAnimation(), QString());
    EXPECT_EQ(accessor.writtenTransparent, 4);
    EXPECT_EQ(accessor.writtenCount, 10);
    EXPECT_EQ(accessor.writtenFile, path(QStringLiteral("one.rec")));
}

// An accessor whose project has only hidden layers and one that was never given a project must
// both return the same message.
TEST_F(ExportTest, NoLayersAndAMissingMergeAreReported)
{
    TRecordingAnimationAccessor accessor;
    accessor.setProject(project.get());
    for (int32_t i = 0; i < project->layerStack()->count(); ++i)
        project->layerStack()->layer(i)->setVisible(false);
    EXPECT_EQ(accessor.writeAnimation(), GetText(QStringLiteral("STRING_CONST.error.noLayersToProcess")));
    TRecordingAnimationAccessor unbound;
    EXPECT_EQ(unbound.writeAnimation(), GetText(QStringLiteral("STRING_CONST.error.noLayersToProcess")));
}

// Without flattening, each visible layer goes to a file of its own, named by its caption or, if
// that is empty, by its position in the stack. Zoom and pixel size multiply: zoom 2 with pixels of
// 2 by 1 scales by 4 across and 2 down, so 5 by 3 becomes 20 by 6.
TEST_F(ExportTest, PerLayerImagesAreNamedByCaptionOrPositionAndScaled)
{
    project->frameExportSettings.flattenLayers = false;
    project->frameExportSettings.zoomValue = 2;
    project->frameExportSettings.scalePixelSize = true;
    project->projectSettings()->setPixelSize(TPoint{2, 1});
    TProjectLayer* unnamed = project->layerStack()->layer(1);
    unnamed->setCaption(QString());
    // Asked from the stack instead of written as a number, so the test does not depend on how
    // positions are counted.
    const QString position = QString::number(project->layerStack()->getLayerPosition(unnamed));
    TImageFileAccessorBmp bmp;
    bmp.setProject(project.get());
    bmp.reset();
    bmp.setFilename(path(QStringLiteral("walk.bmp")));
    ASSERT_EQ(bmp.writeImage(3, project->frameExportSettings), QString());
    for (const QString& name : {QStringLiteral("walk-hero.bmp"), QStringLiteral("walk-") + position + QStringLiteral(".bmp")}) {
        SCOPED_TRACE(name.toStdString());
        TImageFileAccessorBmp reader;
        reader.setFilename(path(name));
        ASSERT_EQ(reader.getFileInfo(), QString());
        EXPECT_EQ(reader.getWidth(), 5 * 4);
        EXPECT_EQ(reader.getHeight(), 3 * 2);
    }
    // The plain name must stay unused, as the output went to the two layer files.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("walk.bmp"))));
}

// The two writers use different halves of the merger. The indexed one takes a merged layer, which
// the fake can supply; the 24-bit one takes a rendered frame, which the fake refuses.
TEST_F(ExportTest, MergedImageWithoutCompositingReportsMemoryNotSuccess)
{
    TFakeMerger merger;
    TImageFileAccessorBmp bmp;
    bmp.setExportMerger(&merger);
    bmp.setProject(project.get());
    bmp.reset();
    bmp.setFilename(path(QStringLiteral("merged.bmp")));
    ASSERT_EQ(bmp.writeImage(2, project->frameExportSettings), QString());
    // The frame number given to writeImage counts from 1 and reaches the merger unchanged, unlike
    // the first frame of an animation, which counts from 0.
    EXPECT_EQ(merger.askedFirst, 2);
    TImageFileAccessorBmp reader;
    reader.setFilename(path(QStringLiteral("merged.bmp")));
    ASSERT_EQ(reader.getFileInfo(), QString());

    // The 24-bit writer needs a rendered frame; a failed render is an error.
    TImageFileAccessorBmp24 bmp24;
    bmp24.setExportMerger(&merger);
    bmp24.setProject(project.get());
    bmp24.setFilename(path(QStringLiteral("merged24.bmp")));
    EXPECT_EQ(bmp24.writeImage(2, project->frameExportSettings), GetText(QStringLiteral("STRING_CONST.000D")));
}

// No merger is set here, so the accessors have to merge the two visible layers by the project's
// own means.
TEST_F(ExportTest, TheProjectsCompositingMergesLayersForGifAndTrueColor)
{
    // The top layer covers the frame: the merge shows its colours.
    const TFrame& top2 = *project->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 2);
    const TFrame& top3 = *project->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 3);

    TAnimationFileAccessorGif gif;
    gif.setProject(project.get());
    gif.setFilename(path(QStringLiteral("merged.gif")));
    // Counted from 0: two frames from here are project frames 2 and 3, which come back from the
    // file as frames 1 and 2.
    gif.setFirstFrame(1);
    gif.setFramesToProcess(2);
    ASSERT_EQ(gif.writeAnimation(), QString());
    TAnimationFileAccessorGif reader;
    reader.setFilename(path(QStringLiteral("merged.gif")));
    // Has to run before the planes are made, as their size is taken from what it read.
    ASSERT_EQ(reader.getFileInfo(), QString());
    ASSERT_EQ(reader.numberOfFrames(), 2);
    TFramePlanes back(false);
    back.setDimensions({fctIndexedColor}, reader.getWidth(), reader.getHeight(), 2);
    ASSERT_EQ(reader.loadAnimation(back), QString());
    EXPECT_TRUE(SameColors(top2, *back.getFrame(fctIndexedColor, 1)));
    EXPECT_TRUE(SameColors(top3, *back.getFrame(fctIndexedColor, 2)));

    TImageFileAccessorBmp24 bmp24;
    bmp24.setProject(project.get());
    bmp24.reset();
    bmp24.setFilename(path(QStringLiteral("merged.bmp")));
    ASSERT_EQ(bmp24.writeImage(3, project->frameExportSettings), QString());
    TImageFileAccessorBmp reader24;
    reader24.setFilename(path(QStringLiteral("merged.bmp")));
    ASSERT_EQ(reader24.getFileInfo(), QString());
    TFrame merged;
    merged.resize(reader24.getWidth(), reader24.getHeight());
    ASSERT_EQ(reader24.loadImage(&merged, nullptr), QString());
    // A single pixel is enough, since the fixture fills the whole frame with one value.
    EXPECT_EQ(RgbAt(merged, 2, 1), RgbAt(top3, 2, 1));
}

// Two layers with palettes of their own show 384 colours: the top layer's
// left half over the bottom layer's right half, each pixel a colour of its own.
// Frame 2 shows the same colours in reverse order.
class ManyColoursExportTest : public FormatTest
{
protected:
    // Each layer shows 12 * 16 = 192 colours. That fits one palette of 256 entries, but the two
    // layers together, with 384, do not.
    static constexpr int32_t Width = 24;
    static constexpr int32_t Height = 16;
    static constexpr int32_t Half = Width / 2;

    void SetUp() override
    {
        FormatTest::SetUp();
        project = std::make_unique<TProject>(true);
        ASSERT_TRUE(project->setSize(Width, Height, 2));
        TProjectLayerStack& stack = *project->layerStack();
        TProjectLayer* top = stack.layer(0);
        TProjectLayer* bottom = stack.appendLayer(TProjectLayer::ltMultiFrame);
        ASSERT_NE(bottom, nullptr);
        top->setVisible(true);
        bottom->setVisible(true);
        // Index 255 fills the right half of the top layer, so making it transparent lets the
        // bottom layer show there. The bottom layer has no transparent index.
        top->setTransparentColor(255);
        bottom->setTransparentColor(-1);
        for (int32_t f = 1; f <= 2; ++f) {
            paint(*top->framePlanes()->getFrame(fctIndexedColor, f), 0, f);
            paint(*bottom->framePlanes()->getFrame(fctIndexedColor, f), Half, f);
        }
        // The scan has to follow the painting, which gives the layers their palettes. The check
        // after it guards the premise of these tests: with equal palettes there would be no
        // colours to reduce.
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
        ASSERT_FALSE(stack.isLayerColorPalettesEqual());
    }

    // Colour k of a layer's ramp, 8 steps apart so that no two colours fall
    // together before the quantiser chooses: the top ramp yellowish, the
    // bottom one bluish.
    static TRGBTableEntry rampColor(bool top, int32_t k)
    {
        // k runs from 0 to 191, so red takes 32 values up to 248 and the step goes from 0 to 40.
        // For k = 37, red is 40 and the step is 8, which gives 40, 168, 40 on top and 40, 8, 200
        // at the bottom.
        const auto red = uint8_t(8 * (k % 32));
        const auto step = uint8_t(8 * (k / 32));
        return top ? TRGBTableEntry{red, uint8_t(160 + step), 40, 0} : TRGBTableEntry{red, step, 200, 0};
    }
    static int32_t rampIndex(int32_t x, int32_t y, int32_t frame)
    {
        // The remainder makes both halves count alike: x = 14, y = 1 gives 12 + 2 = 14, as x = 2
        // would. Frame 2 mirrors it to 191 - 14 = 177.
        const int32_t k = y * Half + x % Half;
        return frame == 1 ? k : Half * Height - 1 - k;
    }
    // The columns from `first` on show the ramp; the others are index 255.
    static void paint(TFrame& frame, int32_t first, int32_t f)
    {
        TRGBTable8 palette{};
        for (int32_t k = 0; k < Half * Height; ++k)
            palette[size_t(k)] = rampColor(first == 0, k);
        // Magenta is in neither ramp, so a pixel that wrongly shows index 255 is far from the
        // expected colour.
        palette[255] = TRGBTableEntry{255, 0, 255, 0};
        frame.setPalette(palette, fpsOverrideBackup);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                frame.setPixel(x, y, x >= first && x < first + Half ? uint8_t(rampIndex(x, y, f)) : uint8_t(255));
    }
    // What the merged frame shows, as RGB bytes.
    static QByteArray expectedRgb(int32_t frame)
    {
        QByteArray rgb;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                // Uses the same two functions as the painting, with the top ramp on the left half
                // and the bottom ramp on the right, row by row from the top.
                const TRGBTableEntry e = rampColor(x < Half, rampIndex(x, y, frame));
                rgb.append(char(e.red)).append(char(e.green)).append(char(e.blue));
            }
        return rgb;
    }
    // Every channel of every pixel within `tolerance`.
    static ::testing::AssertionResult closeTo(const QByteArray& actual, const QByteArray& expected, int32_t tolerance)
    {
        // Must come first, because the loop below reads both arrays up to the length of the first
        // one.
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << "size " << actual.size() << " for " << expected.size();
        int32_t worst = 0;
        qsizetype worstAt = 0;
        for (qsizetype i = 0; i < actual.size(); ++i) {
            // The bytes are stored as char, which may be signed; without the step through uint8_t
            // a channel of 200 could count as -56.
            const int32_t difference = std::abs(int32_t(uint8_t(actual[i])) - int32_t(uint8_t(expected[i])));
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
        // Three bytes make a pixel, so byte 100 is reported as pixel 33, channel 1, which is
        // green.
        if (worst > tolerance)
            return ::testing::AssertionFailure() << "pixel " << worstAt / 3 << " channel " << worstAt % 3
                                                 << " differs by " << worst;
        return ::testing::AssertionSuccess();
    }
    // ImageMagick's count of distinct colours and of palette entries.
    static QString magickFormat(const QString& file, const QString& format)
    {
        // A failed run gives an empty string, which matches no expected text and turns into 0 as a
        // number, so the checks fail instead of passing unnoticed.
        QByteArray out;
        return RunProgram(Tool(QStringLiteral("identify")), {QStringLiteral("-format"), format, file}, &out)
                   ? QString::fromUtf8(out).trimmed()
                   : QString();
    }

    std::unique_ptr<TProject> project;
};

// The merge reduces the 384 colours to one palette spread over all of them
// (taking the first 256 found would miss the brightest reds by 80 and more);
// an indexed writer gets it with the frame.
TEST_F(ManyColoursExportTest, MergedIndexedImageIsQuantisedOverEveryColour)
{
    REQUIRE_TOOL(Tool(QStringLiteral("identify")));
    project->frameExportSettings.flattenLayers = true;
    TImageFileAccessorBmp bmp;
    bmp.setProject(project.get());
    bmp.reset();
    bmp.setFilename(path(QStringLiteral("merged.bmp")));
    ASSERT_EQ(bmp.writeImage(2, project->frameExportSettings), QString());
    const QString file = path(QStringLiteral("merged.bmp"));
    // PseudoClass is ImageMagick's word for an image with a palette. The first of the two spaces
    // before the 8 belongs to the output of %r.
    EXPECT_EQ(magickFormat(file, QStringLiteral("%r %z")), QStringLiteral("PseudoClass sRGB  8"));
    // A palette holds at most 256 colours, so this asks for most of it to be in use.
    EXPECT_GE(magickFormat(file, QStringLiteral("%k")).toInt(), 200);
    // 384 colours cannot all survive in 256 entries, so some error is allowed: 24 is three ramp
    // steps of 8.
    EXPECT_TRUE(closeTo(MagickRgb(file), expectedRgb(2), 24));
    // The bottom layer is opaque: no merged colour may be written as transparent.
    EXPECT_EQ(bmp.transparentColor(), -1);

    // Onto the background colour: nothing is transparent.
    project->frameExportSettings.flattenToBackgroundColor = true;
    bmp.reset();
    bmp.setFilename(path(QStringLiteral("background.bmp")));
    ASSERT_EQ(bmp.writeImage(1, project->frameExportSettings), QString());
    EXPECT_EQ(bmp.transparentColor(), -1);
    EXPECT_TRUE(closeTo(MagickRgb(path(QStringLiteral("background.bmp"))), expectedRgb(1), 24));
}

// An animation merged into one GIF palette keeps every frame close to its
// colours, in frame order.
TEST_F(ManyColoursExportTest, MergedAnimationSharesOneQuantisedPalette)
{
    REQUIRE_TOOL(Tool(QStringLiteral("identify")));
    project->frameExportSettings.flattenLayers = true;
    TAnimationFileAccessorGif gif;
    gif.setProject(project.get());
    gif.setFilename(path(QStringLiteral("merged.gif")));
    ASSERT_EQ(gif.writeAnimation(), QString());
    const QString file = path(QStringLiteral("merged.gif"));
    // The format is printed once for each frame, so two frames give the count twice; the last
    // space is trimmed.
    EXPECT_EQ(magickFormat(file, QStringLiteral("%n ")), QStringLiteral("2 2"));
    QByteArray frames;
    // A GIF frame may store just the area that changed. Coalescing rebuilds full frames, so the
    // raw output can be cut at a fixed size.
    ASSERT_TRUE(RunProgram(Tool(QStringLiteral("convert")),
                           {file, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                            QStringLiteral("rgb:-")},
                           &frames));
    // 24 * 16 * 3 = 1152 bytes for a frame, 2304 for both.
    const qsizetype frameBytes = qsizetype(Width) * Height * 3;
    ASSERT_EQ(frames.size(), 2 * frameBytes);
    // Swapped frames would fail here: the first pixel has red 0 in frame 1 and red 248 in frame 2,
    // far beyond the tolerance.
    EXPECT_TRUE(closeTo(frames.left(frameBytes), expectedRgb(1), 24));
    EXPECT_TRUE(closeTo(frames.mid(frameBytes), expectedRgb(2), 24));
}

} // namespace
