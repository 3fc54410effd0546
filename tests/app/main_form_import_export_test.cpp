// The File menu's image and animation commands on the program's real
// services and formats: what loading, importing and appending put into the
// projects and their histories, what the exports write, and how failures of
// the undo data, of damaged files and of unwritable folders end.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/palette_file_accessor.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "platform/known_folders.h"
#include "platform/pngio_binding.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "support/special_files.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"

namespace {

class MainFormImportExportTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        MainFormFixture::SetUp();
    }
    void beforeFormCreated() override
    {
        ui->messageAnswer = mrYes;
        messageAnswer = mrYes;
        AppPresets.colorQuantizationPresets = {cqmNearestColor, pbmOptimized, 256, true};
    }
    void TearDown() override
    {
        UndoDataFiles::setWriterFactory(nullptr);
        MainFormFixture::TearDown();
    }
    QString path(const QString& name) const { return files.filePath(name); }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    // The command runs with the file the dialog answers.
    void triggerWithFile(const char* name, const QString& file)
    {
        chosenFiles = {file};
        trigger(name);
    }

    // A project whose frame k shows colour k at (k - 1, 0) (wrapping) over colour 1.
    TProject* openProject(int32_t width, int32_t height, int32_t frames)
    {
        TProject* project = ProjectManager()->createNewProject(width, height, frames, false, false);
        TProjectLayer* layer = project->layerStack()->activeLayer();
        for (int32_t frame = 1; frame <= frames; ++frame) {
            TFrame* color = layer->framePlanes()->getFrame(fctIndexedColor, frame);
            color->fillArea(1, color->getRectangle());
            color->setPixel((frame - 1) % width, 0, static_cast<uint8_t>(frame + 1));
            project->delays[static_cast<size_t>(frame)] = static_cast<uint16_t>(10 * frame);
        }
        form->switchProject(project, false);
        project->backupActiveFrameData();
        return project;
    }
    // Written through Save Animation as; the project stays open.
    QString writeAnimation(int32_t width, int32_t height, int32_t frames, const QString& name)
    {
        TProject* source = openProject(width, height, frames);
        triggerWithFile("miSaveAnimationAs", path(name));
        EXPECT_EQ(source->animationFileName, path(name));
        return path(name);
    }
    // A red picture of 6 x 2 pixels, indexed, as another program writes it.
    QString writeRedPicture(const QString& name)
    {
        QImage image(6, 2, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
        image.fill(1);
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }
    static TRGBTableEntry rgbAt(const TProject& project, int32_t frame, int32_t x, int32_t y)
    {
        const TFrame* color = project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame);
        return color->getRgbTableEntry(color->getPixel(x, y));
    }
    static TOperationHistory& history(const TProject& project) { return *TOperationHistory::of(project); }
    // What message boxes showed, through the presenter or the window-system answers.
    QStringList shown() const
    {
        QStringList all = messages;
        for (const TFakeUiServices::TShownMessage& message : ui->shownMessages)
            all << message.text;
        return all;
    }
    TAnimationFileAccessor& gif() const
    {
        return *FileAccessorManager()->getAnimationFileAccessor(QStringLiteral("gif"), true, true);
    }
    int32_t framesIn(const QString& file) const
    {
        TAnimationFileAccessor& reader = gif();
        reader.reset();
        reader.setFilename(file);
        return reader.getFileInfo().isEmpty() ? reader.numberOfFrames() : -1;
    }

    QTemporaryDir files;
};

// --- Loading and importing ------------------------------------------------------------------------

TEST_F(MainFormImportExportTest, WithoutAProjectOnlyTheLoadCommandsAskForAFile)
{
    for (const char* name : {"miImportImage", "miAppedAnimationFile", "miSaveImage", "miSaveImageAs",
                             "miSaveAnimation", "miSaveAnimationAs", "miLoadAnimationAsSingleImages"}) {
        trigger(name);
        EXPECT_TRUE(requests.empty()) << name;
    }
    trigger("miLoadImage");
    trigger("miLoadAnimation");
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(ProjectManager()->getCount(), 0);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(MainFormImportExportTest, ATrueColorPngWithAlphaBecomesANewProjectReducedTo255Colors)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 2 ? qRgba(0, 0, 0, 0) : qRgba(x * 6, y * 12, (x * y) % 256, 255));
    ASSERT_TRUE(image.save(path(QStringLiteral("true.png"))));
    const int32_t projects = ProjectManager()->getCount();

    triggerWithFile("miLoadImage", path(QStringLiteral("true.png")));

    ASSERT_EQ(ProjectManager()->getCount(), projects + 1) << messages.join(u'\n').toStdString();
    TProject* project = CurrentProject;
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getWidth(), 40);
    EXPECT_EQ(project->getHeight(), 20);
    QString error;
    TImageFileAccessor* png = FileAccessorManager()->getMatchingImageFileAccessor(path(QStringLiteral("true.png")), error);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->quantizeColorCount(), 255);
    // The transparent pixels share the colour the project takes as transparent.
    const int32_t transparent = project->transparentColorIndex();
    ASSERT_NE(transparent, -1);
    EXPECT_EQ(project->getSelectedFramePlane(fctIndexedColor)->getPixel(0, 0), transparent);
    EXPECT_EQ(project->getActiveFrameSettings()->imageFileName, path(QStringLiteral("true.png")));
    EXPECT_EQ(requests.front().title, QStringLiteral("Open Image"));
    EXPECT_EQ(requests.front().filterIndex, 2);
    EXPECT_EQ(AppPresets.imageLoadFolder, files.path());
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(MainFormImportExportTest, ImportedImagesOfAnotherSizeLandClippedAtTheTopLeftAsOneStep)
{
    QImage image(6, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)});
    image.fill(1);
    image.setPixel(2, 1, 2);
    ASSERT_TRUE(image.save(path(QStringLiteral("wide.png"))));
    TProject* project = openProject(4, 4, 2);
    const TRGBTableEntry below = rgbAt(*project, 1, 1, 3);
    const int32_t steps = history(*project).getCount();

    triggerWithFile("miImportImage", path(QStringLiteral("wide.png")));

    EXPECT_EQ(project->getWidth(), 4);
    EXPECT_EQ(rgbAt(*project, 1, 0, 0), (TRGBTableEntry{255, 0, 0, 0}));
    EXPECT_EQ(rgbAt(*project, 1, 2, 1), (TRGBTableEntry{0, 255, 0, 0}));
    EXPECT_EQ(rgbAt(*project, 1, 3, 1), (TRGBTableEntry{255, 0, 0, 0}));
    // Below the image the frame is cleared, not left as it was.
    EXPECT_EQ(project->getSelectedFramePlane(fctIndexedColor)->getPixel(1, 3), 0);
    EXPECT_EQ(history(*project).getCount(), steps + 1);
    trigger("miUndo");
    EXPECT_EQ(rgbAt(*project, 1, 1, 3), below);
}

TEST_F(MainFormImportExportTest, LoadAnimationOpensANewProjectThatSavesBackToItsFileUnasked)
{
    const QString file = writeAnimation(5, 3, 4, QStringLiteral("walk.gif"));
    triggerWithFile("miLoadAnimation", file);
    TProject* project = CurrentProject;
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getFrameCount(), 4);
    EXPECT_EQ(project->animationFileName, file);
    EXPECT_EQ(project->animationFileType, QStringLiteral("gif"));
    EXPECT_EQ(project->delays[3], 30);

    const size_t asked = requests.size();
    trigger("miSaveAnimation");
    EXPECT_EQ(requests.size(), asked);
    EXPECT_EQ(framesIn(file), 4);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

// The frames an FLC holds come over pixel for pixel; the frames its header
// counts but a short or cut file does not reach are blank, the one cut inside
// its own header included.
TEST_F(MainFormImportExportTest, LoadAnimationOfAnFlcLeavesTheFramesTheFileDoesNotReachBlank)
{
    const QString file = writeAnimation(4, 2, 5, QStringLiteral("walk.flc"));
    const TProject* source = CurrentProject;
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray whole = saved.readAll();
    saved.close();
    // Where each frame chunk starts, after the 128-byte file header.
    std::vector<qsizetype> frameStarts;
    const auto byteAt = [&whole](qsizetype at) { return uint32_t(uint8_t(whole[at])); };
    for (qsizetype at = 128; at + 6 <= whole.size();) {
        const uint32_t size = byteAt(at) | byteAt(at + 1) << 8 | byteAt(at + 2) << 16 | byteAt(at + 3) << 24;
        if ((byteAt(at + 4) | byteAt(at + 5) << 8) == 0xF1FA)
            frameStarts.push_back(at);
        if (size == 0)
            break;
        at += size;
    }
    ASSERT_GE(frameStarts.size(), 5u);

    struct TShortCase
    {
        const char* name;
        QByteArray bytes;
        int32_t framesInFile;
    };
    const TShortCase cases[] = {
        {"whole", whole, 5},
        {"ends after frame 3", whole.left(frameStarts[3]), 3},
        {"cut inside the header of frame 3", whole.left(frameStarts[2] + 10), 2},
    };
    for (const TShortCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QString name = path(QStringLiteral("short.flc"));
        QFile shortFile(name);
        ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
        ASSERT_EQ(shortFile.write(test.bytes), test.bytes.size());
        shortFile.close();
        const int32_t projects = ProjectManager()->getCount();

        triggerWithFile("miLoadAnimation", name);

        // A failed read leaves its project listed, not current.
        ASSERT_EQ(ProjectManager()->getCount(), projects + 1);
        const TProject* loaded = ProjectManager()->getProject(projects);
        ASSERT_EQ(loaded->getFrameCount(), 5);
        const TFramePlanes& planes = *loaded->layerStack()->activeLayer()->framePlanes();
        const TFramePlanes& original = *source->layerStack()->activeLayer()->framePlanes();
        for (int32_t frame = 1; frame <= 5; ++frame)
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    ASSERT_EQ(planes.getFrame(fctIndexedColor, frame)->getPixel(x, y),
                              frame <= test.framesInFile ? original.getFrame(fctIndexedColor, frame)->getPixel(x, y)
                                                         : 0)
                        << "frame " << frame << " at " << x << "," << y;
    }
}

TEST_F(MainFormImportExportTest, AppendingFiveGifFramesToTenGivesFifteenInOneStepThatOneUndoTakesBack)
{
    const QString file = writeAnimation(4, 2, 5, QStringLiteral("five.gif"));
    TProject* project = openProject(4, 2, 10);
    const int32_t steps = history(*project).getCount();
    const TRGBTableEntry firstFrameColor = rgbAt(*project, 1, 0, 0);

    triggerWithFile("miAppedAnimationFile", file);

    ASSERT_EQ(project->getFrameCount(), 15);
    EXPECT_EQ(history(*project).getCount(), steps + 1);
    EXPECT_FALSE(history(*project).isCombinedOperationOpen());
    // Source frame k is frame 10 + k, with its delay; the old frames keep theirs.
    for (int32_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(rgbAt(*project, 10 + k, (k - 1) % 4, 0), rgbAt(*project, k, (k - 1) % 4, 0)) << k;
        EXPECT_EQ(project->delays[static_cast<size_t>(10 + k)], 10 * k) << k;
    }
    EXPECT_EQ(project->delays[1], 10);
    EXPECT_EQ(rgbAt(*project, 1, 0, 0), firstFrameColor);
    EXPECT_EQ(AppPresets.defaultAnimationFileType, QStringLiteral("gif"));

    trigger("miUndo");
    EXPECT_EQ(project->getFrameCount(), 10);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(MainFormImportExportTest, AnAppendedAnimationOfAnotherSizeLandsClippedAtTheTopLeft)
{
    const QString file = writeAnimation(6, 1, 5, QStringLiteral("wide.gif"));
    const TProject* source = CurrentProject;
    TProject* project = openProject(4, 3, 2);
    triggerWithFile("miAppedAnimationFile", file);
    ASSERT_EQ(project->getFrameCount(), 7);
    // Source frame 3 has its mark at (2, 0), frame 5 its at (4, 0): cut off.
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(rgbAt(*project, 5, x, 0), rgbAt(*source, 3, x, 0)) << x;
        EXPECT_EQ(rgbAt(*project, 7, x, 0), rgbAt(*source, 5, x, 0)) << x;
    }
    EXPECT_EQ(project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 5)->getPixel(0, 2), 0);
    EXPECT_EQ(rgbAt(*project, 7, 3, 0), rgbAt(*source, 1, 3, 0));
}

TEST_F(MainFormImportExportTest, AppendSingleImagesGivesOneFramePerImageWithoutAlphaSideFilesInOneStep)
{
    const auto writeImage = [this](const char* name, int width, QRgb colour) {
        QImage image(width, 2, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 0), colour});
        image.fill(1);
        ASSERT_TRUE(image.save(path(QString::fromLatin1(name))));
    };
    writeImage("a.png", 3, qRgb(255, 0, 0));
    writeImage("a.alpha.png", 3, qRgb(255, 255, 255));
    writeImage("b.png", 5, qRgb(0, 255, 0));
    TProject* project = openProject(4, 4, 2);
    const int32_t steps = history(*project).getCount();
    TMainFormDialogSlots dialogs = form->dialogSlots();
    dialogs.loadSingleImages = [this](TProject* target) -> std::optional<TSingleImagesAnswer> {
        EXPECT_EQ(target, CurrentProject);
        return TSingleImagesAnswer{files.path(), {"a.png", "a.alpha.png", "b.png"}, 1, 1};
    };
    form->setDialogSlots(dialogs);

    trigger("miLoadAnimationAsSingleImages");

    ASSERT_EQ(project->getFrameCount(), 4);
    EXPECT_EQ(rgbAt(*project, 3, 1, 1), (TRGBTableEntry{255, 0, 0, 0}));
    EXPECT_EQ(rgbAt(*project, 4, 3, 2), (TRGBTableEntry{0, 255, 0, 0}));
    // Outside the placed image the frame is cleared; a wider one is clipped.
    const TFramePlanes& planes = *project->layerStack()->activeLayer()->framePlanes();
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 3)->getPixel(0, 0), 0);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 3)->getPixel(1, 3), 0);
    EXPECT_EQ(project->timeLine()->getFrameSettings(4)->imageFileName, path(QStringLiteral("b.png")));
    EXPECT_EQ(history(*project).getCount(), steps + 1);
    trigger("miUndo");
    EXPECT_EQ(project->getFrameCount(), 2);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

// --- Failures while appending ------------------------------------------------------------------------

TEST_F(MainFormImportExportTest, AppendWhoseUndoDataCannotBeWrittenTakesTheFramesAwayAndRecordsNothing)
{
    const QString file = writeAnimation(4, 2, 5, QStringLiteral("five.gif"));
    TProject* project = openProject(4, 2, 10);
    const int32_t steps = history(*project).getCount();
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    messages.clear();
    ui->shownMessages.clear();

    triggerWithFile("miAppedAnimationFile", file);

    EXPECT_EQ(project->getFrameCount(), 10);
    EXPECT_EQ(history(*project).getCount(), steps);
    EXPECT_FALSE(history(*project).isCombinedOperationOpen());
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(MainFormImportExportTest, ATruncatedGifReportsItsErrorAndOneUndoRemovesTheFramesItAdded)
{
    const QString file = writeAnimation(8, 8, 5, QStringLiteral("cut.gif"));
    QFile cut(file);
    // The last image loses its end and the trailer.
    ASSERT_TRUE(cut.resize(cut.size() - 12));
    TProject* project = openProject(8, 8, 3);
    const int32_t steps = history(*project).getCount();
    messages.clear();
    ui->shownMessages.clear();

    triggerWithFile("miAppedAnimationFile", file);

    EXPECT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_GT(project->getFrameCount(), 3);
    EXPECT_EQ(history(*project).getCount(), steps + 1);
    trigger("miUndo");
    EXPECT_EQ(project->getFrameCount(), 3);
}

// --- Exports ---------------------------------------------------------------------------------------

struct RangeCase
{
    int32_t first;
    int32_t last;
    int32_t firstFrame;
    int32_t count;
};

TEST_F(MainFormImportExportTest, AnimationExportRangesAreClampedToTheProject)
{
    const RangeCase cases[] = {{3, 5, 2, 3}, {20, 25, 9, 1}, {5, 2, 4, 6}, {-1, -1, 0, 0}};
    TProject* project = openProject(4, 2, 10);
    for (const RangeCase& c : cases) {
        project->frameExportSettings.firstFrame = c.first;
        project->frameExportSettings.lastFrame = c.last;
        const QString file = path(QStringLiteral("range%1-%2.gif").arg(c.first).arg(c.last));
        triggerWithFile("miSaveAnimationAs", file);
        EXPECT_EQ(gif().firstFrame(), c.firstFrame) << c.first << "-" << c.last;
        EXPECT_EQ(gif().framesToProcess(), c.count) << c.first << "-" << c.last;
        EXPECT_EQ(framesIn(file), c.count == 0 ? 10 : c.count) << c.first << "-" << c.last;
    }
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(MainFormImportExportTest, AnExportClearsTheUnsavedMarkOnlyWhenTheFileHoldsTheWholeProject)
{
    TProject* project = openProject(4, 2, 6);
    project->setUnsavedChanges(true);
    project->frameExportSettings.firstFrame = 2;
    project->frameExportSettings.lastFrame = 3;
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("part.gif")));
    EXPECT_TRUE(project->unsavedChanges());

    project->frameExportSettings.firstFrame = -1;
    project->frameExportSettings.lastFrame = -1;
    ASSERT_NE(project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("layers.gif")));
    EXPECT_TRUE(project->unsavedChanges());

    TProject* single = openProject(4, 2, 6);
    single->setUnsavedChanges(true);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("all.gif")));
    EXPECT_FALSE(single->unsavedChanges());

    // A project file named but not on disk (a connected map not yet written)
    // keeps nothing the animation does not; one on disk is another file.
    single->setFileName(path(QStringLiteral("unwritten.tsr")));
    single->setUnsavedChanges(true);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("unwritten.gif")));
    EXPECT_FALSE(single->unsavedChanges());
    QFile written(path(QStringLiteral("written.tsr")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    single->setFileName(written.fileName());
    single->setUnsavedChanges(true);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("written.gif")));
    EXPECT_TRUE(single->unsavedChanges());
}

TEST_F(MainFormImportExportTest, AnUnwritableExportFolderKeepsNamesTypesAndTheUnsavedMark)
{
    TProject* project = openProject(4, 2, 3);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("kept.gif")));
    project->setUnsavedChanges(true);
    // A folder that takes no new file, whoever runs the test (one that is
    // not there is refused in the dialog already).
    ASSERT_TRUE(QFileInfo(QStringLiteral("/sys")).isDir());
    messages.clear();
    ui->shownMessages.clear();

    triggerWithFile("miSaveAnimationAs", QStringLiteral("/sys/new.gif"));
    chosenFiles = {QStringLiteral("/sys/new.png")};
    trigger("miSaveImageAs");

    EXPECT_EQ(shown().size(), 2) << shown().join(u'\n').toStdString();
    EXPECT_EQ(project->animationFileName, path(QStringLiteral("kept.gif")));
    EXPECT_EQ(project->animationFileType, QStringLiteral("gif"));
    EXPECT_FALSE(project->getActiveFrameSettings()->hasImageFile());
    EXPECT_TRUE(project->unsavedChanges());
}

TEST_F(MainFormImportExportTest, SaveImageAsksOnlyWithoutAStoredFileAndTakesTheTypeFromTheExtension)
{
    TProject* project = openProject(4, 2, 1);
    trigger("miSaveImage");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back().title, QStringLiteral("Save Image"));

    triggerWithFile("miSaveImage", path(QStringLiteral("frame.png")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("frame.png"))));
    EXPECT_EQ(project->getActiveFrameSettings()->imageFileType, QStringLiteral("png"));
    EXPECT_EQ(AppPresets.defaultImageFileType, QStringLiteral("png"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("frame.png"))));

    const size_t asked = requests.size();
    trigger("miSaveImage");
    EXPECT_EQ(requests.size(), asked);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("frame.png"))));
}

struct SeriesCase
{
    const char* startIndex;
    QStringList expected;
};

TEST_F(MainFormImportExportTest, ImageSeriesNumbersArePaddedToTheStartText)
{
    TProject* project = openProject(4, 2, 12);
    const SeriesCase cases[] = {
        {"007", {"s007.png", "s008.png", "s009.png", "s010.png", "s011.png", "s012.png", "s013.png", "s014.png",
                 "s015.png", "s016.png", "s017.png", "s018.png"}},
        {"ab", {"s00.png", "s01.png", "s02.png", "s03.png", "s04.png", "s05.png", "s06.png", "s07.png", "s08.png",
                "s09.png", "s10.png", "s11.png"}},
    };
    for (const SeriesCase& c : cases) {
        const QString folder = path(QString::fromLatin1(c.startIndex));
        ASSERT_TRUE(QDir().mkpath(folder));
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.saveAsSingleImages = [&](TProject& target) -> std::optional<QString> {
            target.frameExportSettings.imageSeriesExportFolder = folder;
            target.frameExportSettings.imageSeriesFileNamePrefix = QStringLiteral("s");
            target.frameExportSettings.imageSeriesFileNameStartIndex = QString::fromLatin1(c.startIndex);
            return QStringLiteral("png");
        };
        form->setDialogSlots(dialogs);
        ASSERT_TRUE(item("miSaveAnimationAsSingleImages")->isEnabled());

        trigger("miSaveAnimationAsSingleImages");

        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.expected) << c.startIndex;
        EXPECT_EQ(project->timeLine()->getFrameSettings(12)->imageFileName, folder + u'/' + c.expected.last());
    }
    EXPECT_TRUE(project->unsavedChanges());
}

// The writers behind a save dialog's type list, by the list's name.
std::vector<QString> WriterTypes(const char* list)
{
    TFileAccessorManager& formats = *FileAccessorManager();
    std::vector<QString> types;
    const QString name = QString::fromLatin1(list);
    if (name == QStringLiteral("images"))
        for (TImageFileAccessor* writer : formats.imageWriteFileAccessors())
            types.push_back(writer->getFileTypeId());
    if (name == QStringLiteral("animations"))
        for (TAnimationFileAccessor* writer : formats.animationWriteFileAccessors())
            types.push_back(writer->getFileTypeId());
    if (name == QStringLiteral("palettes"))
        for (TPaletteFileAccessor* writer : formats.paletteFileAccessors())
            types.push_back(writer->getFileTypeId());
    return types;
}

int32_t TypePosition(const char* list, const char* typeId)
{
    const std::vector<QString> types = WriterTypes(list);
    const auto found = std::find(types.begin(), types.end(), QString::fromLatin1(typeId));
    return found == types.end() ? 0 : static_cast<int32_t>(found - types.begin()) + 1;
}

QString* StoredType(const char* list, bool brush)
{
    const QString name = QString::fromLatin1(list);
    if (name == QStringLiteral("palettes"))
        return &AppPresets.defaultPaletteFileType;
    if (name == QStringLiteral("animations") && brush)
        return &AppPresets.defaultAnimationFileType;
    return name == QStringLiteral("images") ? &AppPresets.defaultImageFileType : &AppPresets.defaultAnimationFileType;
}

struct TypedSaveCase
{
    const char* command;
    const char* list;
    const char* storedType;
    const char* pickedType;
    const char* typedName;
    const char* writtenName;
    QByteArray start;
};

// Every save dialog with a type list opens with the stored type; the type
// picked decides the writer and the ending of a bare name, and a typed
// ending of another type decides when it names one writer.
// A palette side file that cannot be written fails the save: the box names it
// with the reason, the frame keeps no file name and the project, whose only
// frame the picture holds, keeps its unsaved mark.
TEST_F(MainFormImportExportTest, APaletteSideFileThatCannotBeWrittenFailsTheSave)
{
    TProject* project = openProject(4, 2, 1);
    project->setUnsavedChanges(true);
    const QString palette = path(QStringLiteral("side.pal"));
    ASSERT_TRUE(QDir().mkdir(palette));
    messages.clear();
    ui->shownMessages.clear();

    chosenFiles = {path(QStringLiteral("side.png"))};
    pickedTypes = {TypePosition("images", "png24")};
    trigger("miSaveImageAs");

    // Asked first whether side.pal, which is there, may be replaced: Yes.
    QString told = shown().join(u'\n');
    told.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(told.contains(u'[' + palette + QStringLiteral("]\n") + QString::fromLocal8Bit(std::strerror(EISDIR))))
        << told.toStdString();
    EXPECT_FALSE(project->getActiveFrameSettings()->hasImageFile());
    EXPECT_TRUE(project->unsavedChanges());
    // Nothing of the save was written.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("side.png"))));
}

TEST_F(MainFormImportExportTest, TheTypePickedInASaveDialogDecidesTheWriterAndTheEnding)
{
    openProject(4, 2, 2);
    const TypedSaveCase cases[] = {
        {"miSaveImageAs", "images", "png", "gif", "shot", "shot.gif", "GIF8"},
        // The frame's type, stored by the save before, is preselected now.
        {"miSaveImageAs", "images", "gif", "gif", "typed.png", "typed.png", "\x89PNG"},
        {"miSaveAnimationAs", "animations", "flc", "gif", "walk", "walk.gif", "GIF8"},
        {"miSaveColorPalette", "palettes", "rgbpal", "gimppal", "walkpal", "walkpal.gpl", "GIMP Palette"},
        {"miSaveColorPalette", "palettes", "rgbpal", "jascpal", "jasc", "jasc.pal", "JASC-PAL"},
        // Four types write ".pal": the one picked decides.
        {"miSaveColorPalette", "palettes", "jascpal", "gimppal", "other.pal", "other.gpl", "GIMP Palette"},
        {"miSaveBrush", "images", "png", "bmp", "pen", "pen.bmp", "BM"},
        {"miSaveAnimBrush", "animations", "gif", "flc", "pens", "pens.flc", QByteArray("\x12\xAF", 2)},
    };
    for (const TypedSaveCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.typedName);
        const bool brush = QByteArray(c.command).contains("Brush");
        *StoredType(c.list, brush) = QString::fromLatin1(c.storedType);
        messages.clear();
        chosenFiles = {path(QString::fromLatin1(c.typedName))};
        pickedTypes = {TypePosition(c.list, c.pickedType)};
        ASSERT_GT(pickedTypes.front(), 0);
        trigger(c.command);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().filterIndex, TypePosition(c.list, c.storedType));
        EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
        QFile written(path(QString::fromLatin1(c.writtenName)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        if (c.start.size() == 2 && c.start.at(0) == '\x12')
            EXPECT_EQ(bytes.mid(4, 2), c.start);
        else
            EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(16).toStdString();
    }
}

// A blank name, a folder and a folder that is not there are refused with a
// word in every save dialog, which comes back with the user's words and type.
TEST_F(MainFormImportExportTest, EverySaveDialogRefusesNamesThatCannotBeWrittenAndAsksAgain)
{
    openProject(4, 2, 2);
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("folder")));
    const QStringList blank{GetText(QStringLiteral("STRING_CONST.general.error.fileNameBlank")),
                            GetText(QStringLiteral("STRING_CONST.general.error.folderMissing")),
                            GetText(QStringLiteral("STRING_CONST.general.error.fileIsFolder")),
                            GetText(QStringLiteral("STRING_CONST.general.error.folderMissing")),
                            GetText(QStringLiteral("STRING_CONST.general.error.fileNameTooLong"))};
    // Too long for the file system only with the type's ending.
    const QString tooLong(254, u'n');
    for (const char* command :
         {"miSaveImageAs", "miSaveAnimationAs", "miSaveColorPalette", "miSaveBrush", "miSaveAnimBrush"}) {
        SCOPED_TRACE(command);
        messages.clear();
        requests.clear();
        chosenFiles = {path(QStringLiteral(" ")), path(QStringLiteral("nope/x")), path(QStringLiteral("folder")),
                       path(QStringLiteral("x/")), path(tooLong)};
        pickedTypes = {2, 2, 2, 2, 2};
        chosenFile.reset();
        trigger(command);
        ASSERT_EQ(requests.size(), 6u);
        ASSERT_EQ(messages.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(messages[i].endsWith(u'\n' + blank[i])) << messages[i].toStdString();
        EXPECT_EQ(requests[1].fileName, QStringLiteral(" "));
        EXPECT_EQ(requests[1].filterIndex, 2);
        EXPECT_EQ(requests[2].fileName, QStringLiteral("nope/x"));
        EXPECT_EQ(requests[3].fileName, QStringLiteral("folder"));
        EXPECT_EQ(requests[4].fileName, QStringLiteral("x/"));
        EXPECT_EQ(requests[5].fileName, tooLong);
        EXPECT_EQ(requests[5].filterIndex, 2);
        EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("folder")});
    }
}

// A type that cannot take the picture (its size, its colours) is refused
// before any other question, and the dialog comes back with the typed name
// and that type, so that another type can be picked.
TEST_F(MainFormImportExportTest, ATypeThatRefusesThePictureBringsTheSaveDialogBack)
{
    TProject* project = openProject(4, 2, 2);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    // More colours than a bitmap font takes, and a second colour table.
    for (int32_t frame = 1; frame <= 2; ++frame)
        layer->framePlanes()->getFrame(fctIndexedColor, frame)->setPixel(3, 1, 200);
    layer->framePlanes()->getFrame(fctIndexedColor, 2)->setPalette(TRGBTable8{}, fpsOverrideBackup);
    trigger("miGrabFrameAsBrush");
    ASSERT_EQ(CurrentBitmapBrush->framePlanes().width(), 4);
    struct TRefusedType
    {
        const char* command;
        const char* list;
        const char* refusedType;
        const char* refusalKey;
    };
    const TRefusedType cases[] = {
        {"miSaveAnimationAs", "animations", "ani", "STRING_CONST.0191"},
        {"miSaveAnimationAs", "animations", "sbmp24", "STRING_CONST.saving.error.animStripColorDepth"},
        {"miSaveAnimationAs", "animations", "spng24", "STRING_CONST.saving.error.animStripColorDepth"},
        {"miSaveAnimBrush", "animations", "ani", "STRING_CONST.0191"},
        {"miSaveImageAs", "images", "bmf", "STRING_CONST.bmfformat.error.tooManyColorsForSaving"},
        {"miSaveBrush", "images", "bmf", "STRING_CONST.bmfformat.error.tooManyColorsForSaving"},
        // 4 x 2 pixels hold no whole 8 x 8 tile: the file would be empty.
        {"miSaveImageAs", "images", "gbcel", "STRING_CONST.gbcelformat.error.noWholeTile"},
        {"miSaveBrush", "images", "gbcel", "STRING_CONST.gbcelformat.error.noWholeTile"},
    };
    for (const TRefusedType& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.refusedType);
        const QString name = QString::fromLatin1(c.command).mid(2) + u'_' + QString::fromLatin1(c.refusedType);
        const int32_t refused = TypePosition(c.list, c.refusedType);
        ASSERT_GT(refused, 0);
        messages.clear();
        requests.clear();
        chosenFiles = {path(name), path(name)};
        pickedTypes = {refused, TypePosition(c.list, "gif")};
        trigger(c.command);
        ASSERT_EQ(messages.size(), 1) << shown().join(u'\n').toStdString();
        EXPECT_EQ(messages[0], GetText(QString::fromLatin1(c.refusalKey)));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].fileName, name);
        EXPECT_EQ(requests[1].filterIndex, refused);
        EXPECT_TRUE(QFileInfo::exists(path(name + QStringLiteral(".gif"))));
    }
    // The refused types wrote nothing.
    const QStringList written = QDir(files.path()).entryList(QDir::Files);
    EXPECT_EQ(written.filter(QStringLiteral(".gif")).size(), 8) << written.join(u' ').toStdString();
    EXPECT_EQ(written.size(), 8) << written.join(u' ').toStdString();
}

// The overwrite question comes once the Export Settings have decided which
// files are written, and No brings the dialog back with the typed name and
// the type picked, the settings not asked again; Yes then writes.
TEST_F(MainFormImportExportTest, NoToTheOverwriteQuestionBringsTheSaveDialogBack)
{
    openProject(4, 2, 2);
    for (const char* command : {"miSaveImageAs", "miSaveAnimationAs"}) {
        SCOPED_TRACE(command);
        const bool image = QByteArray(command) == "miSaveImageAs";
        const QString name = QString::fromLatin1(command).mid(2);
        const QString target = path(name + QStringLiteral(".gif"));
        QFile users(target);
        ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write("the user's") > 0);
        users.close();
        QList<qsizetype> settingsAskedAt; // after so many boxes
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.frameExportSettings = [&](TProject&, int32_t) {
            settingsAskedAt << shown().size();
            return true;
        };
        form->setDialogSlots(dialogs);
        messages.clear();
        requests.clear();
        const int32_t gif = TypePosition(image ? "images" : "animations", "gif");
        chosenFiles = {path(name), path(name)};
        pickedTypes = {gif, gif};
        ui->shownMessages.clear();
        ui->messageAnswers = {mrNo, mrYes};
        trigger(command);
        EXPECT_EQ(settingsAskedAt, QList<qsizetype>{0});
        ASSERT_EQ(shown().size(), 2) << shown().join(u'\n').toStdString();
        EXPECT_EQ(shown()[0], target + QStringLiteral(" exists!\nOverwrite?"));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].fileName, name);
        EXPECT_EQ(requests[1].filterIndex, gif);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith("GIF8"));
    }
}

// A save that writes just the file chosen (Save Selection here, like the
// key and preset exports) brings its dialog back after No as well.
TEST_F(MainFormImportExportTest, NoToTheQuestionOfASaveOfOneFileBringsItsDialogBack)
{
    openProject(4, 2, 2);
    trigger("miSelectAll");
    ASSERT_TRUE(CurrentProject->isPixelSelectionEnabled());
    const QString target = path(QStringLiteral("area.sel"));
    QFile users(target);
    ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write("the user's") > 0);
    users.close();
    messages.clear();
    requests.clear();
    chosenFiles = {path(QStringLiteral("area")), path(QStringLiteral("area"))};
    ui->shownMessages.clear();
    ui->messageAnswers = {mrNo, mrYes};
    trigger("miSaveSelection");
    ASSERT_EQ(shown().size(), 2) << shown().join(u'\n').toStdString();
    EXPECT_EQ(shown()[0], target + QStringLiteral(" exists!\nOverwrite?"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].fileName, QStringLiteral("area"));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), QByteArray("the user's"));
}

// The image series names every file it replaces in one question; No brings
// its dialog back, and nothing is written until Yes.
TEST_F(MainFormImportExportTest, TheImageSeriesNamesEveryFileItReplaces)
{
    openProject(4, 2, 3);
    QStringList existing;
    for (const char* name : {"walk0.png", "walk1.png", "walk2.png"}) {
        QFile users(path(QString::fromLatin1(name)));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write("the user's") > 0);
        existing << users.fileName();
    }
    int32_t asked = 0;
    TMainFormDialogSlots dialogs = form->dialogSlots();
    dialogs.saveAsSingleImages = [&](TProject& target) -> std::optional<QString> {
        ++asked;
        // Nothing of the series is written while the question is open.
        for (const QString& file : existing) {
            QFile users(file);
            EXPECT_TRUE(users.open(QIODevice::ReadOnly) && users.readAll() == "the user's");
        }
        target.frameExportSettings.imageSeriesExportFolder = files.path();
        target.frameExportSettings.imageSeriesFileNamePrefix = QStringLiteral("walk");
        target.frameExportSettings.imageSeriesFileNameStartIndex = QStringLiteral("0");
        return QStringLiteral("png");
    };
    form->setDialogSlots(dialogs);
    messages.clear();
    ui->shownMessages.clear();
    ui->messageAnswers = {mrNo, mrYes};
    trigger("miSaveAnimationAsSingleImages");
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[0],
              QStringLiteral("These Files exist:\n") + existing.join(u'\n') + QStringLiteral("\nOverwrite?"));
    QFile written(existing.last());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\x89PNG"));
}

// --- Dropped and handed-over files -------------------------------------------------------------------

TEST_F(MainFormImportExportTest, DroppedImagesAndAnimationsOpenAsUntitledProjectsThatSaveBackToTheirFiles)
{
    const QString animation = writeAnimation(5, 3, 4, QStringLiteral("walk.gif"));
    const QString picture = writeRedPicture(QStringLiteral("tile.png"));
    const int32_t projects = ProjectManager()->getCount();
    const size_t asked = requests.size();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(animation)});
    form->filesDropped(data);
    form->openPendingFiles();

    ASSERT_EQ(ProjectManager()->getCount(), projects + 2) << shown().join(u'\n').toStdString();
    EXPECT_EQ(requests.size(), asked);
    // Named like any imported file, never after the file itself: a project
    // saved under that name would overwrite the picture.
    const TProject* still = ProjectManager()->getProject(projects);
    EXPECT_TRUE(still->fileName().startsWith(QStringLiteral("Untitled "))) << still->fileName().toStdString();
    EXPECT_EQ(still->getActiveFrameSettings()->imageFileName, picture);
    TProject* moving = CurrentProject;
    ASSERT_EQ(moving, ProjectManager()->getProject(projects + 1));
    EXPECT_TRUE(moving->fileName().startsWith(QStringLiteral("Untitled "))) << moving->fileName().toStdString();
    EXPECT_EQ(moving->animationFileName, animation);
    EXPECT_EQ(moving->getFrameCount(), 4);
    // One number per project: the second of two untitled projects in a row
    // follows the first without a gap.
    const QString first = still->fileName().mid(QStringLiteral("Untitled ").size());
    EXPECT_EQ(moving->fileName().toStdString(), "Untitled " + std::to_string(first.toInt() + 1));

    // Save Animation writes the dropped file back without asking.
    trigger("miSaveAnimation");
    EXPECT_EQ(requests.size(), asked);
    EXPECT_EQ(framesIn(animation), 4);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

} // namespace

// --- Files that cannot be read or written ------------------------------------------------------------

namespace {

struct TUnreadableCase
{
    QString fileName;
    QString reason;
};

QString SystemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

// Whatever way a file comes in, what is not a regular file or cannot be read
// is refused at once, before a reader waits on it, in one box that names the
// file and says why; nothing opens.
TEST_F(MainFormImportExportTest, AFileThatCannotBeReadIsNamedWithItsReasonInOneBoxOnEveryWayIn)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.png"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.tsr"))));
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.png"))));
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.tsr"))));
    const special_files::TBoundSocket socket(path(QStringLiteral("socket.gif")));
    ASSERT_TRUE(socket.isBound());
    ASSERT_TRUE(special_files::MakeSelfLink(path(QStringLiteral("loop.png"))));
    const QString folderReason = QStringLiteral("It is a Folder, not a File.");
    const QString pipeReason = QStringLiteral("It is a named Pipe, not a File.");
    const TUnreadableCase cases[] = {
        {path(QStringLiteral("folder.png")), folderReason},
        {path(QStringLiteral("folder.tsr")), folderReason},
        {path(QStringLiteral("pipe.png")), pipeReason},
        {path(QStringLiteral("pipe.tsr")), pipeReason},
        {special_files::CharacterDevice(), QStringLiteral("It is a Device, not a File.")},
        {path(QStringLiteral("socket.gif")), QStringLiteral("It is a Socket, not a File.")},
        {path(QStringLiteral("loop.png")), SystemReason(ELOOP)},
        {path(QStringLiteral("missing.tsr")), SystemReason(ENOENT)},
    };
    const QString expectedStart = QStringLiteral("Error opening File! [");
    const int32_t projects = ProjectManager()->getCount();
    const std::pair<const char*, std::function<void(const QString&)>> waysIn[] = {
        {"queued (command line, drop, second start)",
         [this](const QString& name) {
             form->filesToLoad() << name;
             form->openPendingFiles();
         }},
        {"recent files", [this](const QString& name) { form->loadFile(name); }},
        {"Open Image", [this](const QString& name) { triggerWithFile("miLoadImage", name); }},
        {"Open Animation", [this](const QString& name) { triggerWithFile("miLoadAnimation", name); }},
        {"Open Project", [this](const QString& name) { triggerWithFile("miLoadProject", name); }},
    };
    for (const auto& [way, open] : waysIn) {
        for (const TUnreadableCase& test : cases) {
            SCOPED_TRACE(std::string(way) + ": " + test.fileName.toStdString());
            messages.clear();
            ui->shownMessages.clear();
            open(test.fileName);
            ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
            const QString text = shown().front();
            EXPECT_EQ(text.toStdString(),
                      (expectedStart + test.fileName + QStringLiteral("]\r\n") + test.reason).toStdString());
            EXPECT_EQ(ProjectManager()->getCount(), projects);
        }
    }
}

// A save the disk refuses (here a write that fails as on a full disk) names
// the file and the system's reason and says that the file on disk is the old
// one, in one box; and the old file is indeed whole. The dialog comes back,
// as nothing was written.
TEST_F(MainFormImportExportTest, ASaveTheDiskRefusesNamesTheFileItsReasonAndThatTheOldFileIsUnchanged)
{
    TProject* project = openProject(4, 2, 3);
    struct TSaveCase
    {
        const char* command;
        QString fileName;
        QString text; // the format's words for a write cut short
    };
    const QString writing = QStringLiteral("Error writing File!");
    const TSaveCase cases[] = {
        {"miSaveImageAs", path(QStringLiteral("frame.png")), writing},
        {"miSaveImageAs", path(QStringLiteral("frame.bmp")), writing},
        {"miSaveImageAs", path(QStringLiteral("frame.pcx")), QStringLiteral("Error while saving Image File!")},
        {"miSaveAnimationAs", path(QStringLiteral("walk.gif")), writing},
    };
    for (const TSaveCase& test : cases) {
        SCOPED_TRACE(test.fileName.toStdString());
        triggerWithFile(test.command, test.fileName);
        QFile saved(test.fileName);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();
        ASSERT_FALSE(before.isEmpty());
        project->setUnsavedChanges(true);
        messages.clear();
        ui->shownMessages.clear();

        SetInjectedWriteErrorForTesting(ENOSPC);
        answers = {mrYes}; // the overwrite question
        const size_t asked = requests.size();
        triggerWithFile(test.command, test.fileName);
        SetInjectedWriteErrorForTesting(0);
        // Nothing was written: the dialog comes back with the name.
        ASSERT_EQ(requests.size(), asked + 2);
        EXPECT_EQ(requests.back().fileName, QFileInfo(test.fileName).fileName());

        const QStringList errors = shown().filter(test.text);
        ASSERT_EQ(errors.size(), 1) << shown().join(u'\n').toStdString();
        EXPECT_EQ(errors.front().toStdString(),
                  (test.text + QStringLiteral(" [") + test.fileName + QStringLiteral("]\r\n")
                   + SystemReason(ENOSPC) + QStringLiteral("\r\nThe File on Disk is unchanged."))
                      .toStdString());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), before);
        saved.close();
        EXPECT_EQ(QDir(files.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
        EXPECT_TRUE(project->unsavedChanges());
    }
}

// A file cut short is named in one box with its reader's own text and the
// reason that the file ends early; a project names the file and says why in
// its own way.
TEST_F(MainFormImportExportTest, ATruncatedFileOfEveryReaderIsNamedWithItsReasonInOneBox)
{
    openProject(24, 20, 3);
    const QString endsEarly = QStringLiteral("\r\nUnexpected End of File.");
    struct TCutCase
    {
        const char* saveCommand;
        const char* extension;
        QString text; // and then " [file]"
        QString reason;
        qsizetype shortBy = 0; // bytes cut off beyond half the file
    };
    const TCutCase cases[] = {
        {"miSaveImageAs", "png", QStringLiteral("Unexpected end of PNG file"), QString()},
        {"miSaveImageAs", "bmp", QStringLiteral("Error reading File!"), endsEarly},
        {"miSaveImageAs", "pcx", QStringLiteral("Not a valid PCX Image!"), endsEarly},
        {"miSaveImageAs", "tga", QStringLiteral("Error reading File!"), endsEarly},
        {"miSaveImageAs", "jpg", QStringLiteral("Error while loading Image!"), endsEarly},
        {"miSaveImageAs", "lbm", QStringLiteral("Not a valid LBM/IFF Image!"), endsEarly},
        {"miSaveImageAs", "cut", QStringLiteral("Error reading File!"), endsEarly},
        {"miSaveImageAs", "ico", QStringLiteral("Error reading File!"), endsEarly},
        {"miSaveImageAs", "bmf", QStringLiteral("Error while loading Image!"), endsEarly},
        // Cut to a size that is no whole number of tiles, a tile set is no
        // longer recognised as one; its first bytes pass for an icon. (Half
        // of its six tiles is a smaller tile set.)
        {"miSaveImageAs", "cel", QStringLiteral("Not a valid icon File!"), QString(), 1},
        {"miSaveAnimationAs", "gif", QStringLiteral("Not a valid GIF File!"), endsEarly},
        {"miSaveAnimationAs", "flc", QStringLiteral("Not a valid FLIC File!"), endsEarly},
        {"miSaveAnimationAs", "spr", QStringLiteral("Error while loading sprite File!"), endsEarly},
        {"miSaveProjectas", "tsr", QString(), QString()},
    };
    for (const TCutCase& test : cases) {
        const QString saved = path(QStringLiteral("whole.") + QLatin1String(test.extension));
        SCOPED_TRACE(saved.toStdString());
        answers = {mrYes, mrYes, mrYes};
        triggerWithFile(test.saveCommand, saved);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        ASSERT_GT(whole.size(), 16);
        const QString cut = path(QStringLiteral("cut.") + QLatin1String(test.extension));
        QFile cutFile(cut);
        ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
        const qsizetype kept = whole.size() / 2 - test.shortBy;
        ASSERT_EQ(cutFile.write(whole.left(kept)), kept);
        cutFile.close();
        messages.clear();
        ui->shownMessages.clear();

        form->filesToLoad() << cut;
        form->openPendingFiles();

        ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
        if (test.text.isEmpty())
            EXPECT_EQ(shown().front(), QStringLiteral("Could not unzip the specified File. \r\nNot a ZIP archive: ") + cut);
        else
            EXPECT_EQ(shown().front(), test.text + QStringLiteral(" [") + cut + u']' + test.reason);
    }
}

// --- Saves through the armed file gate ------------------------------------------------------------

namespace {

// The program's rule for replacing files, as it runs: the gate armed and
// each command in its own scope.
class MainFormGatedSaveTest : public MainFormImportExportTest
{
protected:
    void SetUp() override
    {
        MainFormImportExportTest::SetUp();
        ArmFileGate({});
    }
    void TearDown() override
    {
        DisarmFileGate();
        MainFormImportExportTest::TearDown();
    }
    void run(const char* name)
    {
        const TFileCommandScope command;
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    void runWithFile(const char* name, const QString& file)
    {
        chosenFiles = {file};
        run(name);
    }
    // A file of the user's beside the saves.
    QString usersFile(const QString& name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's " + name.toUtf8()) > 0);
        return file.fileName();
    }
    static QByteArray bytesOf(const QString& file)
    {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }
    // Two layers, "Layer 1" and the given caption; the layers are written apart.
    TProject* openTwoLayers(int32_t frames, const QString& second = QStringLiteral("Layer 2"),
                            const QString& first = QStringLiteral("Layer 1"))
    {
        TProject* project = openProject(4, 2, frames);
        project->layerStack()->activeLayer()->setCaption(first);
        TProjectLayer* layer = project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        EXPECT_NE(layer, nullptr);
        if (layer != nullptr)
            layer->setCaption(second);
        project->frameExportSettings.flattenLayers = false;
        project->frameExportSettings.defined = true;
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.frameExportSettings = [](TProject&, int32_t) { return true; };
        form->setDialogSlots(dialogs);
        return project;
    }
    void clearShown()
    {
        messages.clear();
        ui->shownMessages.clear();
    }
};

// A save that did not write its main file (the layers written apart) leaves
// no stored name pointing at it: the title does not take the user's own file
// and the next save by key asks for a name.
TEST_F(MainFormGatedSaveTest, AStoredNameIsOnlyAFileTheSaveWrote)
{
    for (const char* command : {"miSaveAnimationAs", "miSaveImageAs"}) {
        SCOPED_TRACE(command);
        const bool image = QByteArray(command) == "miSaveImageAs";
        const QString name = image ? QStringLiteral("keep") : QStringLiteral("ml");
        const QString users = usersFile(name + QStringLiteral(".gif"));
        const QByteArray before = bytesOf(users);
        TProject* project = openTwoLayers(2);
        pickedTypes = {TypePosition(image ? "images" : "animations", "gif")};
        runWithFile(command, path(name));
        EXPECT_TRUE(QFileInfo::exists(path(name + QStringLiteral("-Layer 1.gif"))));
        EXPECT_TRUE(QFileInfo::exists(path(name + QStringLiteral("-Layer 2.gif"))));
        EXPECT_EQ(bytesOf(users), before);
        EXPECT_EQ(image ? project->getActiveFrameSettings()->imageFileName : project->animationFileName, QString());

        // Flattened now: the key asks for a name, which the user cancels.
        project->frameExportSettings.flattenLayers = true;
        const size_t asked = requests.size();
        chosenFiles.clear();
        chosenFile.reset();
        run(image ? "miSaveImage" : "miSaveAnimation");
        EXPECT_EQ(requests.size(), asked + 1);
        EXPECT_EQ(bytesOf(users), before);
    }
}

// A save by its key replaces unasked only what the project's last save under
// its name wrote. Any other file it would replace or remove is named first;
// No leaves every file as it was, Yes writes. Export settings that write the
// layers apart would not write the file the title names: the key shows the
// save's dialog, and Cancel leaves every file as it was.
TEST_F(MainFormGatedSaveTest, ASaveByItsKeyAsksBeforeReplacingAFileItsLastSaveDidNotWrite)
{
    struct TKeyCase
    {
        const char* name;
        const char* mainFile;
        const char* saveAs; // the save that stores the name, flattened
        const char* key;
        const char* typeList;
        const char* typeId;
        QStringList users;  // the user's files beside it afterwards
        bool perLayer;      // the settings write the layers apart
    };
    const TKeyCase cases[] = {
        {"walk", "walk.gif", "miSaveAnimationAs", "miSaveAnimation", "animations", "gif",
         {QStringLiteral("walk-Layer 1.gif"), QStringLiteral("walk-Layer 2.gif")}, true},
        {"keep", "keep.png", "miSaveImageAs", "miSaveImage", "images", "png",
         {QStringLiteral("keep-Layer 1.png"), QStringLiteral("keep-Layer 2.png")}, true},
        {"tc", "tc.png", "miSaveImageAs", "miSaveImage", "images", "png24",
         {QStringLiteral("tc.pal"), QStringLiteral("tc.alpha.png")}, false},
    };
    for (const TKeyCase& test : cases) {
        SCOPED_TRACE(test.name);
        TProject* project = openTwoLayers(2);
        project->frameExportSettings.flattenLayers = true;
        const QString name = QString::fromLatin1(test.name);
        pickedTypes = {TypePosition(test.typeList, test.typeId)};
        runWithFile(test.saveAs, path(name));
        const QString main = path(QString::fromLatin1(test.mainFile));
        ASSERT_TRUE(QFileInfo::exists(main)) << shown().join(u'\n').toStdString();
        QStringList users;
        for (const QString& file : test.users)
            users << usersFile(file);
        std::vector<QByteArray> before;
        for (const QString& file : users)
            before.push_back(bytesOf(file));
        project->frameExportSettings.flattenLayers = !test.perLayer;
        clearShown();
        const size_t dialogs = requests.size();
        if (test.perLayer) {
            chosenFiles.clear();
            chosenFile.reset();
            run(test.key);
            ASSERT_EQ(requests.size(), dialogs + 1);
            EXPECT_EQ(requests.back().fileName, name);
            EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(bytesOf(users[qsizetype(i)]), before[i]) << users[qsizetype(i)].toStdString();
            EXPECT_EQ(test.key == QByteArray("miSaveImage") ? project->getActiveFrameSettings()->imageFileName
                                                            : project->animationFileName,
                      main);
            continue;
        }
        ui->messageAnswers = {mrNo};
        answers = {mrNo};
        run(test.key);
        EXPECT_EQ(requests.size(), dialogs);
        ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
        for (const QString& file : users)
            EXPECT_TRUE(shown().front().contains(file)) << shown().front().toStdString();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(bytesOf(users[qsizetype(i)]), before[i]) << users[qsizetype(i)].toStdString();

        // Yes: the save goes through the armed gate.
        clearShown();
        ui->messageAnswers = {mrYes};
        answers = {mrYes};
        run(test.key);
        EXPECT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tc.alpha.png"))));
    }
}

// A stored name from a project file, or one whose layers were since written
// flattened: the key save asks before it replaces a file no save wrote, and
// once that save is confirmed, the next replaces it unasked.
TEST_F(MainFormGatedSaveTest, AStoredFileNoSaveWroteIsAskedAboutAndThenNotAgain)
{
    TProject* project = openProject(4, 2, 2);
    const QString users = usersFile(QStringLiteral("ml.gif"));
    const QByteArray before = bytesOf(users);
    project->animationFileName = users;
    project->animationFileType = QStringLiteral("gif");
    project->frameExportSettings.defined = true;
    clearShown();
    ui->messageAnswers = {mrNo};
    answers = {mrNo};
    run("miSaveAnimation");
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front(), users + QStringLiteral(" exists!\nOverwrite?"));
    EXPECT_EQ(bytesOf(users), before);

    ui->messageAnswers = {mrYes};
    answers = {mrYes};
    run("miSaveAnimation");
    EXPECT_TRUE(bytesOf(users).startsWith("GIF8"));
    clearShown();
    run("miSaveAnimation");
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_TRUE(FilesLeftByProjects().leftAsIs(*project, users));
}

// Files the save removes are told as removed, in the words of what they are;
// Yes removes them and writes the picture.
TEST_F(MainFormGatedSaveTest, AFileTheSaveRemovesIsToldAsRemoved)
{
    openTwoLayers(1)->frameExportSettings.flattenLayers = true;
    const QString palette = usersFile(QStringLiteral("keep.pal"));
    const QString alpha = usersFile(QStringLiteral("keep.alpha.png"));
    clearShown();
    pickedTypes = {TypePosition("images", "png24")};
    ui->messageAnswers = {mrYes};
    answers = {mrYes};
    runWithFile("miSaveImageAs", path(QStringLiteral("keep")));
    ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_EQ(shown().front(),
              QStringLiteral("The Alpha Transparency file ") + alpha
                  + QStringLiteral(" beside keep.png is removed: this save writes none.\n"
                                   "The Palette file ")
                  + palette
                  + QStringLiteral(" beside keep.png is removed: the picture holds its colours itself.\nRemove them?"));
    EXPECT_FALSE(QFileInfo::exists(palette));
    EXPECT_FALSE(QFileInfo::exists(alpha));
    EXPECT_TRUE(bytesOf(path(QStringLiteral("keep.png"))).startsWith("\x89PNG"));

    // A sprite sheet's older grid file is removed as well.
    TProject* sheet = openProject(4, 2, 2);
    const QString png = path(QStringLiteral("sheet.png"));
    const QString grid = usersFile(QStringLiteral("sheet.asd"));
    sheet->animationFileName = png;
    sheet->animationFileType = QStringLiteral("spng");
    sheet->spriteSheetRows = 1;
    sheet->frameExportSettings.defined = true;
    clearShown();
    ui->messageAnswers = {mrNo};
    answers = {mrNo};
    run("miSaveAnimation");
    ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_TRUE(shown().front().contains(QStringLiteral("The older Grid file ") + grid
                                         + QStringLiteral(" beside sheet.png is removed")))
        << shown().front().toStdString();
    EXPECT_TRUE(QFileInfo::exists(grid));
    EXPECT_FALSE(QFileInfo::exists(png));
}

// A save by its key replaces unasked only what it writes again of the files
// the opening read: a side file it removes is told as removed, also one the
// opening read (the true-colour picture holds its alpha itself), and No
// keeps every file.
TEST_F(MainFormGatedSaveTest, ASaveByItsKeyTellsEverySideFileItRemoves)
{
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 30, 30, 128));
    const QString png = path(QStringLiteral("keep.png"));
    ASSERT_TRUE(picture.save(png));
    QImage levels(32, 24, QImage::Format_Grayscale8);
    levels.fill(200);
    const QString alpha = path(QStringLiteral("keep.alpha.png"));
    ASSERT_TRUE(levels.save(alpha));
    const QString palette = path(QStringLiteral("keep.pal"));
    {
        QFile file(palette);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(768, '\x40')), 768);
    }
    runWithFile("miLoadImage", png);
    ASSERT_NE(CurrentProject, nullptr);
    ASSERT_EQ(CurrentProject->getActiveFrameSettings()->imageFileName, png);
    const QByteArray before[] = {bytesOf(png), bytesOf(alpha), bytesOf(palette)};
    clearShown();
    ui->messageAnswers = {mrNo};
    answers = {mrNo};
    run("miSaveImage");
    ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_EQ(shown().front(), QStringLiteral("The Palette of keep.png is written beside it as ") + palette
                                   + QStringLiteral(", which exists.\nThe Alpha Transparency file ") + alpha
                                   + QStringLiteral(" beside keep.png is removed: this save writes none.\nOverwrite?"));
    EXPECT_EQ(bytesOf(png), before[0]);
    EXPECT_EQ(bytesOf(alpha), before[1]);
    EXPECT_EQ(bytesOf(palette), before[2]);
}

// A side file that does not fit the picture is left aside: the picture
// opens, a box names the side file and why, the side file is not taken as
// read with the picture, and a save by its key tells it before removing it.
TEST_F(MainFormGatedSaveTest, APictureOpensBesideAnAlphaSideFileThatDoesNotFitAndTellsIt)
{
    QImage picture(32, 24, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    picture.fill(1);
    const QString png = path(QStringLiteral("keep.png"));
    ASSERT_TRUE(picture.save(png));
    QImage levels(8, 8, QImage::Format_Grayscale8);
    levels.fill(10);
    const QString alpha = path(QStringLiteral("keep.alpha.png"));
    ASSERT_TRUE(levels.save(alpha));
    clearShown();
    runWithFile("miLoadImage", png);
    ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_EQ(shown().front(), QStringLiteral("The Alpha Transparency file ") + alpha
                                   + QStringLiteral(" is 8 x 8 Pixels and keep.png beside it is 32 x 24: it is left "
                                                    "aside, and the Image opens without it."));
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->getActiveFrameSettings()->imageFileName, png);
    EXPECT_EQ(CurrentProject->getWidth(), 32);
    EXPECT_EQ(CurrentProject->getHeight(), 24);
    EXPECT_FALSE(CurrentProject->isAlphaEnabled());
    EXPECT_TRUE(FilesLeftByProjects().leftAsIs(*CurrentProject, png));
    EXPECT_FALSE(FilesLeftByProjects().leftAsIs(*CurrentProject, alpha));

    const QByteArray side = bytesOf(alpha);
    clearShown();
    ui->messageAnswers = {mrNo};
    answers = {mrNo};
    run("miSaveImage");
    ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
    EXPECT_EQ(shown().front(), QStringLiteral("The Alpha Transparency file ") + alpha
                                   + QStringLiteral(" beside keep.png is removed: this save writes none.\nRemove it?"));
    EXPECT_EQ(bytesOf(alpha), side);
}

// Two layers whose files would be one file (one name, names that differ only
// in case, as a disk that ignores case takes them, or a name like the other
// layer's alpha side file): the save says so before anything is written, and
// its dialog comes back.
TEST_F(MainFormGatedSaveTest, LayersOfOneFileAreRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        QString first, second, file;
    } cases[] = {
        {QStringLiteral("Layer 1"), QStringLiteral("Layer 1"), QStringLiteral("same-Layer 1")},
        {QStringLiteral("Hero"), QStringLiteral("hero"), QStringLiteral("same-hero")},
        {QStringLiteral("a"), QStringLiteral("a.alpha"), QStringLiteral("same-a.alpha")},
    };
    for (const auto& c : cases)
        for (const char* command : {"miSaveAnimationAs", "miSaveImageAs"}) {
            SCOPED_TRACE(command);
            SCOPED_TRACE(c.second.toStdString());
            openTwoLayers(2, c.second, c.first);
            clearShown();
            const size_t asked = requests.size();
            chosenFiles = {path(QStringLiteral("same"))};
            pickedTypes = {TypePosition(QByteArray(command) == "miSaveImageAs" ? "images" : "animations", "gif")};
            run(command);
            EXPECT_EQ(requests.size(), asked + 2);
            ASSERT_EQ(shown().size(), 1) << shown().join(u'\n').toStdString();
            EXPECT_EQ(shown().front(), QStringLiteral("The Layers \"") + c.first + QStringLiteral("\" and \"") + c.second
                                           + QStringLiteral("\" would both be written as ")
                                           + path(c.file + QStringLiteral(".gif"))
                                           + QStringLiteral(". Nothing was written: give the Layers different Names."));
            EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList());
        }
}

// A save one of whose files cannot be put in place (replaced or removed)
// changes no file, says so naming it, and brings its dialog back.
TEST_F(MainFormGatedSaveTest, ASaveWithAFileThatCannotBeReplacedChangesNothing)
{
    struct TFailCase
    {
        const char* command;
        const char* typeList;
        const char* typeId;
        bool perLayer;
        QStringList users;
        const char* failing;
    };
    const TFailCase cases[] = {
        {"miSaveAnimationAs", "animations", "gif", true,
         {QStringLiteral("ro-Layer 1.gif"), QStringLiteral("ro-Layer 2.gif")}, "ro-Layer 2.gif"},
        {"miSaveImageAs", "images", "png24", false, {QStringLiteral("ro.png"), QStringLiteral("ro.alpha.png")},
         "ro.alpha.png"},
    };
    for (const TFailCase& test : cases) {
        SCOPED_TRACE(test.failing);
        TProject* project = openTwoLayers(2);
        project->frameExportSettings.flattenLayers = !test.perLayer;
        QStringList users;
        std::vector<QByteArray> before;
        for (const QString& file : test.users) {
            users << usersFile(file);
            before.push_back(bytesOf(users.last()));
        }
        const QString failing = path(QString::fromLatin1(test.failing));
        const QStringList inFolder = QDir(files.path()).entryList(QDir::Files);
        InjectCommitFailureForTesting(failing, EPERM);
        clearShown();
        const size_t asked = requests.size();
        chosenFiles = {path(QStringLiteral("ro"))};
        pickedTypes = {TypePosition(test.typeList, test.typeId)};
        ui->messageAnswers = {mrYes};
        answers = {mrYes};
        run(test.command);
        EXPECT_EQ(requests.size(), asked + 2);
        const QStringList errors = shown().filter(failing);
        ASSERT_EQ(errors.size(), 2) << shown().join(u'\n').toStdString(); // the question, the error
        EXPECT_EQ(errors.filter(SystemReason(EPERM)).size(), 1) << shown().join(u'\n').toStdString();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(bytesOf(users[qsizetype(i)]), before[i]) << users[qsizetype(i)].toStdString();
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), inFolder);
        EXPECT_EQ(project->animationFileName, QString());
        EXPECT_FALSE(project->getActiveFrameSettings()->hasImageFile());
    }
}

// Two projects saved to one file: the one whose work the file no longer
// holds is marked unsaved, and its save by its key asks before it replaces
// the other's file (No keeps it). Once it wrote the file again, its key saves
// it unasked until another program writes the file; a file removed meanwhile
// is written without a question, as nothing is replaced.
TEST_F(MainFormGatedSaveTest, ASaveByItsKeyAsksWhenAnotherProjectOrProgramWroteItsFile)
{
    const struct
    {
        const char* file;
        const char* saveAs;
        const char* key;
        const char* typeList; // none: a project file
        const char* typeId;
        int32_t frames;
    } cases[] = {
        {"same.png", "miSaveImageAs", "miSaveImage", "images", "png", 1},
        {"same.gif", "miSaveAnimationAs", "miSaveAnimation", "animations", "gif", 2},
        {"same.tsr", "miSaveProjectas", "miSaveProject", nullptr, nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString same = path(QString::fromLatin1(c.file));
        const auto saveAs = [&] {
            if (c.typeList != nullptr)
                pickedTypes = {TypePosition(c.typeList, c.typeId)};
            ui->messageAnswers = {mrYes};
            answers = {mrYes};
            runWithFile(c.saveAs, same);
        };
        const auto stroke = [](TProject* project, uint8_t color) {
            project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(0, 1, color);
            project->setUnsavedChanges(true);
        };
        // Asked with No, or not asked: what was asked, and the file kept.
        const auto keyWithNo = [&](TProject* project) {
            form->switchProject(project, false);
            clearShown();
            ui->messageAnswers = {mrNo};
            answers = {mrNo};
            const size_t dialogs = requests.size();
            const QByteArray before = bytesOf(same);
            run(c.key);
            EXPECT_EQ(requests.size(), dialogs);
            if (!shown().isEmpty()) {
                EXPECT_EQ(bytesOf(same), before);
            }
            return shown();
        };
        const QStringList question{same + QStringLiteral(" exists!\nOverwrite?")};

        TProject* first = openProject(4, 2, c.frames);
        stroke(first, 2);
        saveAs();
        ASSERT_TRUE(QFileInfo::exists(same)) << shown().join(u'\n').toStdString();
        ASSERT_FALSE(first->unsavedChanges());
        TProject* second = openProject(4, 2, c.frames);
        stroke(second, 3);
        saveAs();
        ASSERT_FALSE(second->unsavedChanges());
        EXPECT_TRUE(first->unsavedChanges()) << "its work is in no file";

        stroke(first, 4);
        const QByteArray seconds = bytesOf(same);
        EXPECT_EQ(keyWithNo(first), question);
        EXPECT_EQ(bytesOf(same), seconds);
        EXPECT_TRUE(first->unsavedChanges());
        EXPECT_FALSE(second->unsavedChanges());

        // Yes: the first's work is in the file, the second's in none.
        clearShown();
        ui->messageAnswers = {mrYes};
        answers = {mrYes};
        run(c.key);
        EXPECT_NE(bytesOf(same), seconds);
        EXPECT_FALSE(first->unsavedChanges());
        EXPECT_TRUE(second->unsavedChanges());

        stroke(first, 5);
        EXPECT_EQ(keyWithNo(first), QStringList()) << "its own file";
        ASSERT_FALSE(first->unsavedChanges());

        // Another program wrote it since.
        usersFile(QString::fromLatin1(c.file));
        stroke(first, 6);
        EXPECT_EQ(keyWithNo(first), question);
        EXPECT_EQ(bytesOf(same), "the user's " + QByteArray(c.file));
        EXPECT_TRUE(first->unsavedChanges());

        // Removed meanwhile: nothing to replace, nothing to ask. A project
        // whose file is gone asks for a name, as one never saved does.
        ASSERT_TRUE(QFile::remove(same));
        const bool project = c.typeList == nullptr;
        const size_t dialogs = requests.size();
        chosenFiles = {same};
        clearShown();
        run(c.key);
        EXPECT_EQ(requests.size(), dialogs + (project ? 1 : 0));
        EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(same));
        EXPECT_FALSE(first->unsavedChanges());
    }
}

// A file the user opened is what its save by key may replace: no question.
TEST_F(MainFormGatedSaveTest, AnOpenedFileIsSavedBackByItsKeyUnasked)
{
    const QString gif = writeAnimation(5, 3, 2, QStringLiteral("walk.gif"));
    const QString png = writeRedPicture(QStringLiteral("still.png"));
    const struct
    {
        const char* open;
        QString file;
        const char* key;
    } cases[] = {{"miLoadAnimation", gif, "miSaveAnimation"}, {"miLoadImage", png, "miSaveImage"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        runWithFile(c.open, c.file);
        clearShown();
        const size_t asked = requests.size();
        run(c.key);
        EXPECT_EQ(requests.size(), asked);
        EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
        EXPECT_TRUE(FilesLeftByProjects().leftAsIs(*CurrentProject, c.file));
    }
    EXPECT_EQ(framesIn(gif), 2);
}

// The brush saves write all or nothing too: a file that cannot be put in
// place leaves the user's as it was, is named, and the dialog comes back.
TEST_F(MainFormGatedSaveTest, ABrushSaveThatCannotBePutInPlaceChangesNothing)
{
    openProject(4, 2, 2);
    const struct
    {
        const char* command;
        const char* list;
        const char* file;
    } cases[] = {{"miSaveBrush", "images", "pen.gif"}, {"miSaveAnimBrush", "animations", "pens.gif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString users = usersFile(QString::fromLatin1(c.file));
        const QByteArray before = bytesOf(users);
        InjectCommitFailureForTesting(users, EPERM);
        clearShown();
        const size_t asked = requests.size();
        chosenFiles = {users};
        pickedTypes = {TypePosition(c.list, "gif")};
        ui->messageAnswers = {mrYes};
        answers = {mrYes};
        run(c.command);
        EXPECT_EQ(requests.size(), asked + 2);
        EXPECT_EQ(shown().filter(SystemReason(EPERM)).size(), 1) << shown().join(u'\n').toStdString();
        EXPECT_EQ(bytesOf(users), before);
    }
}

} // namespace
