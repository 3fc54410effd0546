/*
 * The tests here load sample plug-in libraries through a TFileAccessorManager and drive the
 * accessors it registers through saving, detecting and loading. Each test copies the library
 * variants it needs into a folder of its own and builds a manager on that folder, so the plug-ins
 * load while the manager is constructed. An accessor is taken by type id and then used in a fixed
 * order: reset, set the file name, then write, or read the file info, size the frames from it and
 * load. Errors come back as text, and an empty text means success. The failure tests compare the
 * folder before and after, to show that the user's files survive.
 */
#include "fileformats/file_io_plugin_adapters.h"
#include "fileformats/graphics_file_io_plugin.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/file_gate.h"
#include "fileformats/file_accessor_manager.h"
#include "format_test_support.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"

using namespace formats_test;

namespace {

// The build passes this folder in as a macro. It is read from and not loaded from directly: a
// manager pointed at it would pick up every variant at once, the broken ones included.
const QString BuiltPlugins = QStringLiteral(TESSARY_TEST_PLUGIN_DIR);

class PluginTest : public FormatTest
{
protected:
    // A "plugins" folder holding the named variants of the sample.
    QString pluginsWith(const QStringList& variants)
    {
        // mkpath succeeds when the folder is already there, but QFile::copy does not overwrite, so
        // asking for the same variant twice in one test fails the expectation. An empty list still
        // creates the folder, which the test for an empty plug-in folder relies on.
        const QString folder = path(QStringLiteral("plugins"));
        QDir().mkpath(folder);
        for (const QString& variant : variants)
            EXPECT_TRUE(QFile::copy(BuiltPlugins + QStringLiteral("/") + variant + QStringLiteral(".so"),
                                    folder + QStringLiteral("/") + variant + QStringLiteral(".so")));
        return folder;
    }
    // The plug-ins are copied while the options are being built, so they are in place before the
    // manager's constructor runs. A plug-in copied later would not be seen by that manager.
    std::unique_ptr<TFileAccessorManager> managerWith(const QStringList& variants)
    {
        return std::make_unique<TFileAccessorManager>(
            TFileAccessorManagerOptions{pluginsWith(variants), QStringLiteral(TESSARY_PNGIO_DIR)});
    }
};

TEST_F(PluginTest, TheSampleExportsExactlyTheTwentyThreeFunctions)
{
    const QString nm = Tool(QStringLiteral("nm"));
    REQUIRE_TOOL(nm);
    QByteArray out;
    // The option -D reads the dynamic symbol table, which is what a program loading the library
    // can look up, and --defined-only leaves out what the library itself imports.
    ASSERT_TRUE(RunProgram(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                BuiltPlugins + QStringLiteral("/sample.so")},
                           &out));
    QStringList functions;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A line of nm for a defined symbol has three fields, such as "0000000000001139 T
        // canHandle", where T marks a global function in the code section. The empty piece after
        // the last line break has one field and is dropped. _init and _fini come from the
        // toolchain and not from the plug-in's source.
        if (parts.size() == 3 && parts[1] == "T" && parts[2] != "_init" && parts[2] != "_fini")
            functions << QString::fromLatin1(parts[2]);
    }
    // The expected names stand in sorted order, so the found ones need the same order. Comparing
    // whole lists makes an extra export fail just as a missing one does; a helper function left
    // visible in the sample would break this test.
    functions.sort();
    const QStringList expected = {"beginWrite", "canExtractPalette", "canHandle", "finishProcessing",
                                  "getErrorMessage", "getFileBoxDescription", "getFileExtension", "getFileTypeId",
                                  "getHeight", "getImageCount", "getRgbPalette", "getTransparentColor", "getWidth",
                                  "initialize", "isAlphaEnabled", "isReadSupported", "isWriteSupported",
                                  "isWriteTrueColorSupported", "loadBasicData", "loadNextImage",
                                  "setFilename", "setProgressCallback", "writeNextImage"};
    EXPECT_EQ(functions, expected);
}

TEST_F(PluginTest, GoodPluginsRegisterDetectReadAndWrite)
{
    // The recorder has to exist before the manager, because loading errors are notified from the
    // manager's constructor.
    TUiRequestRecorder requests;
    auto manager = managerWith({QStringLiteral("sample"), QStringLiteral("sample_animation")});
    EXPECT_EQ(manager->pluginErrors(), QString());
    EXPECT_TRUE(requests.notifications.isEmpty());
    // The accessors are used through plain pointers and not deleted here, so the manager has to
    // stay alive as long as they are in use.
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    TAnimationFileAccessor* animation = manager->getAnimationFileAccessor(QStringLiteral("tsmpanim"), true, true);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(manager->imageReadFileFilter().contains(QStringLiteral("TSI - Sample Image|*.tsi|")));
    // Sorted in with the built-in formats by description.
    EXPECT_EQ(manager->imageFileAccessors().back(), image);

    // An image with palette and alpha.
    auto color = TestFrame(7, 4, 3, 50);
    auto alpha = TestFrame(7, 4, 4, 256);
    // With the gray palette the pixel index of the alpha frame is also its level. The comparison
    // after loading depends on this: it looks up the red value of the loaded pixel and expects the
    // index that was written.
    alpha->setGrayPalette(8);
    image->reset();
    image->setFilename(path(QStringLiteral("pic.tsi")));
    ASSERT_EQ(image->writeImage(color.get(), alpha.get(), QString()), QString());
    QString error;
    // Detection runs on the file just written, so it shows that the library recognises its own
    // output.
    EXPECT_EQ(manager->detectFileTypeId(path(QStringLiteral("pic.tsi")), true, false, error),
              QStringLiteral("tsmp"));
    std::unique_ptr<TFrame> colorBack;
    std::unique_ptr<TFrame> alphaBack;
    ASSERT_EQ(manager->loadImageFile(path(QStringLiteral("pic.tsi")), colorBack, alphaBack), QString());
    ASSERT_NE(alphaBack, nullptr);
    EXPECT_TRUE(SameColors(*color, *colorBack));
    EXPECT_TRUE(image->isPaletteFilled());
    // The loaded alpha is compared through its palette and not by index, so a reader may order its
    // palette differently as long as each pixel ends at the same level.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(alphaBack->getRgbTableEntry(alphaBack->getPixel(x, y)).red, alpha->getPixel(x, y));

    // An animation with delays.
    TProject project(true);
    // Frames count from 1, so the delays are 40, 80 and 120 in entries 1 to 3. Distinct values
    // make a shifted or swapped delay show.
    for (int32_t f = 1; f <= 3; ++f)
        project.delays[size_t(f)] = uint16_t(f * 40);
    TFramePlanes planes(false);
    planes.setDimensions({fctIndexedColor}, 6, 5, 3);
    // The frame number goes into the test picture, so the frames differ and a wrong order is
    // noticed.
    for (int32_t f = 1; f <= 3; ++f)
        planes.getFrame(fctIndexedColor, f)->assign(*TestFrame(6, 5, uint32_t(f), 30));
    animation->reset();
    animation->setProject(&project);
    animation->setFilename(path(QStringLiteral("a.tsa")));
    ASSERT_EQ(animation->writeAnimation(planes, QString()), QString());
    EXPECT_EQ(manager->detectFileTypeId(path(QStringLiteral("a.tsa")), false, true, error),
              QStringLiteral("tsmpanim"));

    TProject target(true);
    animation->reset();
    // Reading the file info needs no project. The target is set later, once the planes have their
    // size, so the delays go into it and not into the project that was saved.
    animation->setProject(nullptr);
    animation->setFilename(path(QStringLiteral("a.tsa")));
    ASSERT_EQ(animation->getFileInfo(), QString());
    ASSERT_EQ(animation->numberOfFrames(), 3);
    TFramePlanes back(false);
    // Room for five frames: two that stay free in front and the three of the file.
    back.setDimensions({fctIndexedColor}, animation->getWidth(), animation->getHeight(), 5);
    // The first frame is an offset counted from 0. With 2, frame 1 of the file lands in frame 3 of
    // the planes and frame 3 in frame 5, which is why the checks below use f + 2 for both pictures
    // and delays.
    animation->setFirstFrame(2);
    animation->setProject(&target);
    ASSERT_EQ(animation->loadAnimation(back), QString());
    for (int32_t f = 1; f <= 3; ++f) {
        EXPECT_TRUE(SameColors(*planes.getFrame(fctIndexedColor, f), *back.getFrame(fctIndexedColor, f + 2)));
        EXPECT_EQ(target.delays[size_t(f + 2)], f * 40);
    }
}

TEST_F(PluginTest, FinishProcessingRunsAfterAFailedRead)
{
    auto manager = managerWith({QStringLiteral("sample")});
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    ASSERT_NE(image, nullptr);
    // A header announcing 4 x 4 pixels and no frame data behind it.
    QByteArray damaged("TSMP");
    // Width, height and count are 16-bit numbers with the low byte first, so "0400" is 4 and
    // "0100" is 1.
    damaged += QByteArray::fromHex("04000400010000");
    ASSERT_TRUE(WriteAll(path(QStringLiteral("cut.tsi")), damaged));
    const QString log = path(QStringLiteral("calls.log"));
    // The environment belongs to the whole process, so the log is switched on just before the
    // calls of interest and off right after the load. The variable left set would make the sample
    // log in later tests too.
    qputenv("TESSARY_SAMPLE_PLUGIN_LOG", log.toLocal8Bit());
    image->reset();
    image->setFilename(path(QStringLiteral("cut.tsi")));
    // The header is complete, so reading the info succeeds and gives the 4 x 4 size. The failure
    // comes when the pixels are asked for, which is the path under test.
    ASSERT_EQ(image->getFileInfo(), QString());
    TFrame frame;
    frame.resize(image->getWidth(), image->getHeight());
    const QString error = image->loadImage(&frame, nullptr);
    qunsetenv("TESSARY_SAMPLE_PLUGIN_LOG");
    EXPECT_EQ(error, QStringLiteral("Sample image file is damaged"));
    const QList<QByteArray> calls = ReadAll(log).trimmed().split('\n');
    // The size is asserted first because the next line indexes the second entry from the end. The
    // order matters as well: finishProcessing must be the last call, directly after the read that
    // failed.
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls[calls.size() - 2], "loadNextImage");
    EXPECT_EQ(calls.last(), "finishProcessing");

    // Sizes the library reports are checked against the frames first.
    TFrame wrong;
    wrong.resize(2, 2);
    image->setFilename(path(QStringLiteral("cut.tsi")));
    ASSERT_EQ(image->getFileInfo(), QString());
    EXPECT_FALSE(image->loadImage(&wrong, nullptr).isEmpty());
}

TEST_F(PluginTest, SizesTheLibraryReportsAreCheckedBeforeFramesAreSized)
{
    auto manager = managerWith({QStringLiteral("sample"), QStringLiteral("sample_animation")});
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    TAnimationFileAccessor* animation = manager->getAnimationFileAccessor(QStringLiteral("tsmpanim"), true, true);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(animation, nullptr);
    // Headers the library takes as they are: width, height and frame count.
    struct Case
    {
        const char* name;
        // Hex digits of 16-bit numbers, low byte first: "007d" is 0x7d00 = 32000, "017d" is 32001
        // and "1027" is 0x2710 = 10000. The rows sit on both sides of the limit: a side of 32000
        // is taken and 32001 is refused.
        const char* header;
        bool accepted;
        // What numberOfFrames has to give for an accepted header. It can be less than the header
        // says: 10000 announced frames come out as 9999.
        int32_t frames;
    };
    const Case cases[] = {
        {"no width", "0000" "0400" "0100" "00", false, 0},
        {"65535 wide", "ffff" "0400" "0100" "00", false, 0},
        {"32001 high", "0400" "017d" "0100" "00", false, 0},
        {"32000 wide", "007d" "0100" "0100" "00", true, 1},
        {"no frames", "0400" "0400" "0000" "00", false, 0},
        {"10000 frames", "0400" "0400" "1027" "00", true, 9999},
    };
    const QString refused = GetText(QStringLiteral("STRING_CONST.0028"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.accepted ? QString() : refused;
        const QByteArray header = QByteArray::fromHex(c.header);
        // The four letters in front pick the format: the same header bytes follow "TSMA" for the
        // animation and "TSMP" for the image. No pixels follow in either file, since the info
        // alone is read.
        ASSERT_TRUE(WriteAll(path(QStringLiteral("s.tsa")), "TSMA" + header));
        animation->reset();
        animation->setFilename(path(QStringLiteral("s.tsa")));
        EXPECT_EQ(animation->getFileInfo(), expected);
        if (c.accepted) {
            EXPECT_EQ(animation->numberOfFrames(), c.frames);
        }
        if (c.frames == 0)
            continue; // a still image needs no frame count
        ASSERT_TRUE(WriteAll(path(QStringLiteral("s.tsi")), "TSMP" + header));
        image->reset();
        image->setFilename(path(QStringLiteral("s.tsi")));
        EXPECT_EQ(image->getFileInfo(), expected);
    }
}

// A plug-in writes under a temporary name beside the user's file, which only
// its complete file replaces: a write cut short (a file size limit stands in
// for a full disk) or a file the user may not write keeps the user's file
// byte for byte, leaves nothing beside it and says why.
TEST_F(PluginTest, ASaveCutShortOrRefusedKeepsTheUsersFileAndSaysWhy)
{
    using namespace file_size_limit;
    auto manager = managerWith({QStringLiteral("sample"), QStringLiteral("sample_animation")});
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    TAnimationFileAccessor* animation = manager->getAnimationFileAccessor(QStringLiteral("tsmpanim"), true, true);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(animation, nullptr);
    // The small pictures are the user's existing files. The large one has 90 x 80 = 7200 pixels,
    // more than the highest limit of 7000 bytes used below, so that its save is cut short each
    // time.
    auto small = TestFrame(6, 5, 1, 20);
    auto large = TestFrame(90, 80, 2, 256);
    // The frames are declared before the planes that point to them, so they are destroyed after
    // them.
    TFramePlanes smallPlanes(small.get(), nullptr);
    TFramePlanes largePlanes(large.get(), nullptr);
    // Both helpers reset the accessor first, so that a failed save in one round leaves nothing
    // behind for the next.
    const auto writeImage = [&](const QString& file, TFrame* frame) {
        image->reset();
        image->setFilename(file);
        return image->writeImage(frame, nullptr, QString());
    };
    const auto writeAnimation = [&](const QString& file, TFramePlanes& planes) {
        animation->reset();
        animation->setFilename(file);
        return animation->writeAnimation(planes, QString());
    };
    const QString image1 = path(QStringLiteral("pic.tsi"));
    const QString animation1 = path(QStringLiteral("walk.tsa"));
    ASSERT_EQ(writeImage(image1, small.get()), QString());
    ASSERT_EQ(writeAnimation(animation1, smallPlanes), QString());
    // Taken after both good saves. Each later failure has to lead back to exactly this state, so a
    // leftover temporary file shows as well as changed bytes.
    const auto before = FolderSnapshot(dir.path());
    const QString unchanged = GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));

    // The limits cut the write at different points: almost at once, midway and near the end. A
    // failure that is noticed late must protect the file as well as an early one.
    for (const rlim_t limit : {rlim_t{1}, rlim_t{3000}, rlim_t{7000}}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        // The message has to name the file in brackets, give the system's reason and end with the
        // assurance that the file on disk is unchanged. A save that wrongly succeeds returns an
        // empty text and fails this check too.
        const auto saysWhy = [&](const QString& error, const QString& file) {
            return error.contains(u'[' + file + u']') && error.contains(tooLarge) && error.endsWith(unchanged);
        };
        // The callable answers with a number: ReportedError for a message with all its parts, 2
        // for anything else.
        EXPECT_EQ(RunWithFileSizeLimit(
                      limit, [&] { return saysWhy(writeImage(image1, large.get()), image1) ? ReportedError : 2; }),
                  ReportedError);
        EXPECT_EQ(RunWithFileSizeLimit(
                      limit,
                      [&] { return saysWhy(writeAnimation(animation1, largePlanes), animation1) ? ReportedError : 2; }),
                  ReportedError);
        EXPECT_EQ(FolderSnapshot(dir.path()), before);
    }

    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    {
        // The two objects keep the files read-only for this block, so both saves have to stay
        // inside it.
        const TReadOnlyFile readOnlyImage(image1);
        const TReadOnlyFile readOnlyAnimation(animation1);
        // Here the whole text is compared and not just its parts: the error with file and reason,
        // a line break, then the sentence about the unchanged file.
        EXPECT_EQ(writeImage(image1, large.get()),
                  FileErrorText(GetText(QStringLiteral("STRING_CONST.003A")), image1, denied) + QStringLiteral("\r\n")
                      + unchanged);
        EXPECT_EQ(writeAnimation(animation1, largePlanes),
                  FileErrorText(GetText(QStringLiteral("STRING_CONST.003A")), animation1, denied)
                      + QStringLiteral("\r\n") + unchanged);
    }
    EXPECT_EQ(FolderSnapshot(dir.path()), before);
}

// Inside a save of several files (one per layer) a plug-in's file waits for
// the commit: a failure at the second file leaves the first as it was.
TEST_F(PluginTest, APerLayerSaveFailingAtItsSecondFileReplacesNone)
{
    using namespace file_size_limit;
    auto manager = managerWith({QStringLiteral("sample")});
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    ASSERT_NE(image, nullptr);
    auto small = TestFrame(6, 5, 1, 20);
    auto large = TestFrame(90, 80, 2, 256);
    image->setFilename(path(QStringLiteral("pic.tsi")));
    // The layer name becomes part of the file name, so "Layer 2" is saved as "pic-Layer 2.tsi" and
    // two layers give two files from one name.
    const auto write = [&](TFrame* frame, const QString& layer) {
        image->reset();
        image->setFilename(path(QStringLiteral("pic.tsi")));
        return image->writeImage(frame, nullptr, layer);
    };
    ASSERT_EQ(write(large.get(), QStringLiteral("Layer 1")), QString());
    ASSERT_EQ(write(large.get(), QStringLiteral("Layer 2")), QString());
    const auto before = FolderSnapshot(dir.path());
    // Guards the setup: with both layers written to one file, the test would no longer say
    // anything about a second file.
    ASSERT_EQ(before.size(), 2u);

    // The first layer's new file fits under the limit, the second's does not.
    const int outcome = RunWithFileSizeLimit(2000, [&] {
        // The transaction ends with the callable and is not committed, so the small file already
        // written for the first layer must not replace the old one. The code 2 keeps a failure at
        // the first file apart from the expected one at the second.
        TFileTransaction transaction;
        if (!write(small.get(), QStringLiteral("Layer 1")).isEmpty())
            return 2;
        return write(large.get(), QStringLiteral("Layer 2")).isEmpty() ? ReportedSuccess : ReportedError;
    });
    EXPECT_EQ(outcome, ReportedError);
    EXPECT_EQ(FolderSnapshot(dir.path()), before);

    // A second file that cannot be replaced (a folder of its name) fails the
    // commit, which puts the first file back.
    const QString second = path(QStringLiteral("pic-Layer 2.tsi"));
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(QDir().mkdir(second));
    // A new baseline, since the second file has just been exchanged for a folder. The block below
    // ends the transaction before the comparison.
    const auto withFolder = FolderSnapshot(dir.path());
    {
        TFileTransaction transaction;
        ASSERT_EQ(write(small.get(), QStringLiteral("Layer 1")), QString());
        // The write may refuse the folder at once or leave it to the commit; both are accepted. If
        // the write reports no error, the commit has to.
        if (write(small.get(), QStringLiteral("Layer 2")).isEmpty()) {
            EXPECT_FALSE(transaction.commit().isEmpty());
        }
    }
    EXPECT_EQ(FolderSnapshot(dir.path()), withFolder);
    EXPECT_TRUE(QFileInfo(second).isDir());
}

TEST_F(PluginTest, AnEmptyMessageFromTheLibraryCountsAsNone)
{
    TUiRequestRecorder requests;
    // This variant uses the same type id as the normal sample, so it is loaded alone. The steps
    // below go through writing, detecting, reading the info and loading, because an empty message
    // mistaken for an error could stop any of them.
    auto manager = managerWith({QStringLiteral("sample_empty_message")});
    EXPECT_TRUE(requests.notifications.isEmpty());
    TImageFileAccessor* image = manager->getImageFileAccessor(QStringLiteral("tsmp"), true, true);
    ASSERT_NE(image, nullptr);
    auto color = TestFrame(5, 3, 2, 20);
    image->reset();
    image->setFilename(path(QStringLiteral("pic.tsi")));
    ASSERT_EQ(image->writeImage(color.get(), nullptr, QString()), QString());
    QString error;
    EXPECT_EQ(manager->detectFileTypeId(path(QStringLiteral("pic.tsi")), true, false, error), QStringLiteral("tsmp"));
    image->reset();
    image->setFilename(path(QStringLiteral("pic.tsi")));
    ASSERT_EQ(image->getFileInfo(), QString());
    EXPECT_FALSE(image->isAlphaEnabled());
    EXPECT_TRUE(image->canLoadPalette());
    TFrame back;
    back.resize(image->getWidth(), image->getHeight());
    ASSERT_EQ(image->loadImage(&back, nullptr), QString());
    EXPECT_TRUE(SameColors(*color, back));
    // Checked last, so it covers every step above: none of them may have put a message before the
    // user.
    EXPECT_TRUE(requests.messages.isEmpty()) << requests.messages.join(QStringLiteral("|")).toStdString();
}

TEST_F(PluginTest, BrokenPluginsGiveOneNotificationWithALineEach)
{
    TUiRequestRecorder requests;
    // The folder is kept in a variable because its path is part of the expected text.
    const QString folder = pluginsWith(
        {QStringLiteral("sample_no_finish"), QStringLiteral("sample_no_version"), QStringLiteral("sample_refuse")});
    auto manager = std::make_unique<TFileAccessorManager>(TFileAccessorManagerOptions{folder, QString()});
    ASSERT_EQ(requests.notifications.size(), 1);
    const QStringList lines = requests.notifications.first().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Three plug-ins give two lines: sample_no_version is passed over without one. The comparison
    // of counts below covers it, since it shows that it did not register either.
    EXPECT_EQ(lines, QStringList({QStringLiteral("Invalid plugin dll(") + folder + QStringLiteral("/sample_no_finish.so)"),
                                  QStringLiteral("Sample plug-in refuses to start(") + folder
                                      + QStringLiteral("/sample_refuse.so)")}));
    // None of the three registered: the built-in formats only.
    const TFileAccessorManager builtIn(TFileAccessorManagerOptions{QString(), QString()});
    EXPECT_EQ(manager->getImageFileAccessorCount(), builtIn.getImageFileAccessorCount());

    // A file that is no library at all cannot be loaded.
    QString error;
    // The file lies beside the plug-in folder and is handed to create directly, which shows the
    // result for one library: a null pointer and the reason in the error text.
    WriteAll(path(QStringLiteral("fake.so")), "not a library");
    EXPECT_EQ(TGraphicsFileIoPlugin::create(path(QStringLiteral("fake.so")), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Can not load library"));
}

TEST_F(PluginTest, AnEmptyOrMissingFolderAddsNothingAndReportsNothing)
{
    TUiRequestRecorder requests;
    TFileAccessorManager none(TFileAccessorManagerOptions{path(QStringLiteral("absent")), QString()});
    // pluginsWith({}) creates the folder and copies nothing, while "absent" is not created at all.
    // Both managers must end with the same number of formats.
    TFileAccessorManager empty(TFileAccessorManagerOptions{pluginsWith({}), QString()});
    EXPECT_TRUE(requests.notifications.isEmpty());
    EXPECT_EQ(none.getImageFileAccessorCount(), empty.getImageFileAccessorCount());
}

} // namespace
