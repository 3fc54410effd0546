// The files a write replaces are known before it runs: every file a writer
// creates, changes or removes beside the one named is in its list, and no
// file it leaves alone is, so that the save's one question names exactly the
// files at stake.

#include "fileformats/accessor_support.h"
#include "fileformats/animation_file_accessor_sprite_sheet.h"
#include "fileformats/gif_file_accessors.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_cut.h"
#include "fileformats/image_file_accessor_ico.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/image_file_accessor_tga.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>

#include "format_test_support.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_settings.h"
#include "support/fake_sprite_sheet_dialogs.h"

using namespace formats_test;

namespace {

// A complete palette of a single colour, so a .pal file with these bytes can be parsed. The tests
// give every user's file this content and notice a replaced file by its bytes, so it has to differ
// from what the writers produce.
const QByteArray UsersBytes = QByteArrayLiteral("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n");

// The names of the files in the folder with their bytes.
std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    // Subfolders are not entered and hidden files are not listed. The map is keyed by the bare
    // name, so snapshots of one folder can be compared directly.
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        files[info.fileName()] = ReadAll(info.absoluteFilePath());
    return files;
}

// The files created, changed or removed between the two snapshots.
QStringList Touched(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    // The first loop finds new and changed files, the second those that are gone. From {a: 1, b:
    // 1} to {a: 2, c: 1} it gives a and c, then b, sorted to a, b, c. A file rewritten with the
    // same bytes does not count as touched.
    QStringList touched;
    for (const auto& [name, bytes] : after)
        if (auto old = before.find(name); old == before.end() || old->second != bytes)
            touched << name;
    for (const auto& [name, bytes] : before)
        if (after.find(name) == after.end())
            touched << name;
    touched.sort();
    return touched;
}

QStringList NamesIn(const QString& folder, const QStringList& files)
{
    QStringList names;
    for (const QString& file : files) {
        // The paths are cut to bare names below, which would hide a file listed in the wrong
        // folder, so the folder is checked first.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath()) << file.toStdString();
        names << QFileInfo(file).fileName();
    }
    // A list may name a file twice. Removing the repeats and sorting gives the form that Touched
    // returns, so the two can be compared with ==.
    names.removeDuplicates();
    names.sort();
    return names;
}

// What the list tells as written is on disk after the write, what it tells
// as removed is not.
void ExpectWrittenAndRemovedAsTold(const TSaveFiles& files)
{
    // To be called after the write. It adds what Touched cannot tell, since that puts written and
    // removed files into one list. A file told as removed passes as well if it was not there to
    // begin with.
    for (const QString& file : files.written)
        EXPECT_TRUE(QFileInfo::exists(file)) << "told as written: " << file.toStdString();
    for (const QString& file : files.removed)
        EXPECT_FALSE(QFileInfo::exists(file)) << "told as removed: " << file.toStdString();
}

class FilesWrittenTest : public FormatTest
{
protected:
    // A folder of its own with the user's files of these names in it.
    QString folderWith(const QString& folderName, const QStringList& names)
    {
        // Each case works in its own folder, so the files of one run are not taken for those of
        // another. A name given twice is simply written twice.
        const QString folder = path(folderName);
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString& name : names)
            EXPECT_TRUE(WriteAll(QDir(folder).filePath(name), UsersBytes));
        return folder;
    }
};

TEST_F(FilesWrittenTest, ASingleImageNamesEveryFileItReplacesOrRemovesAndNoOther)
{
    struct Case
    {
        const char* name;
        // Makes a new writer for each combination, so no setting of one run carries over to the
        // next.
        std::function<std::unique_ptr<TImageFileAccessor>()> make;
    };
    const QString pngio = QStringLiteral(TESSARY_PNGIO_DIR);
    const Case cases[] = {
        {"png", [&] { return std::make_unique<TImageFileAccessorPng>(pngio); }},
        {"png24", [&] { return std::make_unique<TImageFileAccessorPng24>(pngio); }},
        {"bmp", [] { return std::make_unique<TImageFileAccessorBmp>(); }},
        {"bmp24", [] { return std::make_unique<TImageFileAccessorBmp24>(); }},
        {"tga", [] { return std::make_unique<TImageFileAccessorTga>(); }},
        {"tga24", [] { return std::make_unique<TImageFileAccessorTga24>(); }},
        {"ico", [] { return std::make_unique<TImageFileAccessorIco>(); }},
        {"cut", [] { return std::make_unique<TImageFileAccessorCut>(); }},
        {"cel", [] { return std::make_unique<TImageFileAccessorCel>(); }},
    };
    const std::unique_ptr<TFrame> color = TestFrame(16, 8, 3, 12);
    TFrame alpha;
    alpha.resize(16, 8);
    // Entry i holds the gray level i, so the fill with 200 below means level 200 everywhere:
    // partly transparent, neither 0 nor 255.
    TRGBTable8 grays{};
    for (int32_t i = 0; i < 256; ++i)
        grays[size_t(i)] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    alpha.setPalette(grays, fpsOverrideBackup);
    alpha.fill(200);
    // Each writer runs with and without alpha and with and without a palette file, four runs in
    // all, in folders such as "bmp24-alpha-pal".
    for (const Case& c : cases)
        for (const bool withAlpha : {false, true})
            for (const bool withPalette : {false, true}) {
                const QString folderName = QString::fromLatin1(c.name) + (withAlpha ? "-alpha" : "")
                                           + (withPalette ? "-pal" : "");
                SCOPED_TRACE(folderName.toStdString());
                const std::unique_ptr<TImageFileAccessor> writer = c.make();
                // The ending comes from the writer, so the prepared names match what it will use.
                // "other.pal" belongs to no picture here: a writer that lists or touches it fails
                // the comparison.
                const QString ending = writer->getFileExtension();
                // Every name a write could touch is the user's before it.
                const QString folder = folderWith(folderName, {"pic." + ending, "pic.pal", "pic.alpha." + ending,
                                                               "pic.alpha.pal", "pic.alpha.png", "other.pal"});
                writer->reset();
                // Set after reset, which could otherwise undo it, and before the lists are asked
                // for, since the palette file depends on it.
                writer->setSaveTrueColorWithPalette(withPalette);
                writer->setFilename(QDir(folder).filePath("pic." + ending));
                // Both lists have to be taken before the write, because that is when the save puts
                // its question.
                const QStringList listed = NamesIn(folder, writer->getFilesWritten(QString(), withAlpha));
                const TSaveFiles told = writer->getSaveFiles(QString(), withAlpha);
                const auto before = Snapshot(folder);
                ASSERT_EQ(writer->writeImage(color.get(), withAlpha ? &alpha : nullptr, QString()), QString());
                // Compared both ways: a touched file missing from the list fails, and so does a
                // listed file left alone. This works because all the names were there before, so
                // even a removal leaves a trace.
                EXPECT_EQ(listed, Touched(before, Snapshot(folder)));
                ExpectWrittenAndRemovedAsTold(told);
            }
}

// Two visible layers, the top one named "hero", of 5 x 3 pixels.
class ExportFilesTest : public FilesWrittenTest
{
protected:
    void SetUp() override
    {
        FilesWrittenTest::SetUp();
        project = std::make_unique<TProject>(true);
        // Each test changes the export settings or the visible layers of this project, so it is
        // built anew for each of them.
        ASSERT_TRUE(project->setSize(5, 3, 2));
        TProjectLayerStack& stack = *project->layerStack();
        stack.layer(0)->setVisible(true);
        stack.layer(0)->setCaption(QStringLiteral("hero"));
        TProjectLayer* second = stack.appendLayer(TProjectLayer::ltMultiFrame);
        ASSERT_NE(second, nullptr);
        second->setVisible(true);
        second->setCaption(QStringLiteral("ground"));
        // Switched on so that the true colour writers have a palette file to write or remove,
        // which most of the export tests are about.
        project->projectSettings()->setSaveTrueColorWithPalette(true);
    }

    // The export's list and the files its write touched, in a folder that
    // holds the user's files of these names.
    void expectListedAsTouched(TImageFileAccessor& writer, const QString& folderName, const QStringList& users)
    {
        const QString folder = folderWith(folderName, users);
        // The writer gets a plain pointer to the project. The fixture owns the project and
        // outlives the writers, which are local to the tests.
        writer.setProject(project.get());
        writer.reset();
        writer.setFilename(QDir(folder).filePath(QStringLiteral("walk.") + writer.getFileExtension()));
        const QStringList listed = NamesIn(folder, writer.getFilesWrittenByExport(project->frameExportSettings));
        const TSaveFiles told = writer.getSaveFilesByExport(project->frameExportSettings);
        const auto before = Snapshot(folder);
        // An ASSERT in a helper leaves the helper and not the calling test, so the lines after the
        // call still run when the write fails.
        ASSERT_EQ(writer.writeImage(1, project->frameExportSettings), QString());
        ExpectWrittenAndRemovedAsTold(told);
        const QStringList touched = Touched(before, Snapshot(folder));
        // A listed file that is not there may stay absent (an alpha side file
        // removed when there is none).
        QStringList listedThere;
        // Drops a listed name just when it was neither there before nor touched. With no
        // "walk.alpha.png" in the folder and none written, that name may be listed without harm;
        // had the user owned one that was left alone, it would stay and fail the comparison.
        for (const QString& name : listed)
            if (before.count(name) != 0 || touched.contains(name))
                listedThere << name;
        EXPECT_EQ(listedThere, touched);
    }

    std::unique_ptr<TProject> project;
};

TEST_F(ExportFilesTest, LayersWrittenApartNameEachLayersPictureAndPalette)
{
    // Each layer goes into a file of its own, such as walk-hero.bmp and walk-ground.bmp. The
    // user's walk.bmp and walk.pal are there to show that the plain name is left alone.
    project->frameExportSettings.flattenLayers = false;
    TImageFileAccessorBmp24 bmp24;
    // walk.bmp and walk.pal themselves are not written.
    expectListedAsTouched(bmp24, QStringLiteral("apart"),
                          {"walk.bmp", "walk.pal", "walk-hero.pal", "walk-ground.pal", "walk-hero.bmp"});
    // The writer still has the name and folder set by the helper, so the list can be asked for
    // again. The palette is checked by name because the helper would also pass if it were neither
    // listed nor written.
    const QStringList listed = NamesIn(path(QStringLiteral("apart")),
                                       bmp24.getFilesWrittenByExport(project->frameExportSettings));
    EXPECT_FALSE(listed.contains(QStringLiteral("walk.bmp")));
    EXPECT_TRUE(listed.contains(QStringLiteral("walk-ground.pal")));
}

TEST_F(ExportFilesTest, AMergedTrueColorPictureNamesThePaletteItRemoves)
{
    project->frameExportSettings.flattenLayers = true;
    TImageFileAccessorPng24 png24{QStringLiteral(TESSARY_PNGIO_DIR)};
    // "walk-hero.png" is the name a layer would get if written apart. In a merged export it has to
    // stay untouched and unlisted.
    expectListedAsTouched(png24, QStringLiteral("merged"), {"walk.pal", "walk.alpha.png", "walk-hero.png"});
}

TEST_F(ExportFilesTest, ASingleLayerNamesThePaletteWrittenBesideIt)
{
    // One visible layer is left, so the picture keeps the plain name walk.png. Unlike the merged
    // picture, it comes with walk.pal beside it.
    project->layerStack()->layer(1)->setVisible(false);
    TImageFileAccessorPng24 png24{QStringLiteral(TESSARY_PNGIO_DIR)};
    expectListedAsTouched(png24, QStringLiteral("single"), {"walk.png", "walk.pal"});
    EXPECT_TRUE(NamesIn(path(QStringLiteral("single")), png24.getFilesWrittenByExport(project->frameExportSettings))
                    .contains(QStringLiteral("walk.pal")));
}

// A merged sheet in true colour holds its colours itself: the palette beside
// it is told as removed, and is.
TEST_F(ExportFilesTest, AMergedTrueColorSheetTellsItsPaletteAsRemoved)
{
    // Stands in for the dialogs of the sprite sheet and answers the question for the rows with 1,
    // so the write runs without a user. It has to be in place before the sheet is used.
    TFakeSpriteSheetDialogs dialogs;
    dialogs.rowsAnswer = 1;
    project->frameExportSettings.flattenLayers = true;
    const QString folder = folderWith(QStringLiteral("sheet-merged"), {"walk.png", "walk.pal", "walk.asd"});
    TAnimationFileAccessorPng24 sheet{QStringLiteral(TESSARY_PNGIO_DIR)};
    sheet.reset();
    sheet.setProject(project.get());
    sheet.setFilename(QDir(folder).filePath(QStringLiteral("walk.png")));
    const TSaveFiles told = sheet.getSaveFilesByExport();
    // Checked on the list itself: the comparison with the disk after the write would pass just as
    // well if the palette were not told at all.
    EXPECT_TRUE(told.removed.contains(QDir(folder).filePath(QStringLiteral("walk.pal"))));
    ASSERT_EQ(sheet.writeAnimation(), QString());
    ExpectWrittenAndRemovedAsTold(told);
}

// The animation's list follows its export settings: merged, one file; apart,
// one file per layer and never the name typed, which is not written.
TEST_F(ExportFilesTest, AnAnimationNamesTheFilesItsExportSettingsWrite)
{
    struct Case
    {
        const char* folder;
        bool flatten;
        // In sorted order, since NamesIn sorts: '-' comes before '.', and "alpha" before "gif".
        QStringList listed;
    };
    const Case cases[] = {
        {"anim-merged", true, {"walk.alpha.gif", "walk.gif"}},
        {"anim-apart", false, {"walk-ground.alpha.gif", "walk-ground.gif", "walk-hero.alpha.gif", "walk-hero.gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Both cases share the project, so the setting is made anew in each round.
        project->frameExportSettings.flattenLayers = c.flatten;
        const QString folder =
            folderWith(QString::fromLatin1(c.folder), {"walk.gif", "walk-hero.gif", "walk-ground.gif"});
        TAnimationFileAccessorGif gif;
        gif.reset();
        gif.setProject(project.get());
        gif.setFilename(QDir(folder).filePath(QStringLiteral("walk.gif")));
        const QStringList listed = NamesIn(folder, gif.getFilesWrittenByExport());
        EXPECT_EQ(listed, c.listed);
        const auto before = Snapshot(folder);
        ASSERT_EQ(gif.writeAnimation(), QString());
        // Checked in one direction: what was touched must be listed. The alpha files are listed
        // although the user has none, and if none is written they leave no trace, so the lists
        // need not be equal.
        for (const QString& name : Touched(before, Snapshot(folder)))
            EXPECT_TRUE(listed.contains(name)) << name.toStdString();
    }
}

// For the question, a side file of another file in the list is told by what
// it is; the rest are named.
TEST_F(FilesWrittenTest, ASideFileIsToldByWhatItIs)
{
    const QString folder = path(QStringLiteral("told"));
    const auto in = [&folder](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    // None of these files is created, so the sorting into named and beside goes by the names
    // alone. A side file belongs to the picture whose name it extends: walk.alpha.pal goes with
    // walk.alpha.png, not with walk.png. "walk-2.png" extends no other name and is therefore named
    // itself.
    const TFilesToWrite files = FilesToWrite({in("walk.png"), in("walk.alpha.png"), in("walk.pal"),
                                              in("walk.alpha.pal"), in("walk.asd.json"), in("walk-2.png")});
    EXPECT_EQ(files.named, QStringList({in("walk.png"), in("walk-2.png")}));
    const QStringList sentences{
        "The Alpha Transparency of walk.png is kept beside it as " + in("walk.alpha.png") + ", which exists.",
        "The Palette of walk.png is written beside it as " + in("walk.pal") + ", which exists.",
        "The Palette of walk.alpha.png is written beside it as " + in("walk.alpha.pal") + ", which exists.",
        "The Grid of walk.png is written beside it as " + in("walk.asd.json") + ", which exists.",
    };
    // The sizes are asserted first because the loop reads both lists by the same index. The
    // sentences follow the order of the input.
    ASSERT_EQ(files.beside.size(), sentences.size());
    for (qsizetype i = 0; i < sentences.size(); ++i)
        EXPECT_EQ(files.beside[i].sentence, sentences[i]);
}

// A removed file is told as removed, in the words of what it is.
TEST_F(FilesWrittenTest, ARemovedSideFileIsToldAsRemoved)
{
    const QString folder = path(QStringLiteral("removed"));
    const auto in = [&folder](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    // The first list is written, the second removed. "walk.asd.json" stands in both and is told
    // once, as written. "old.png" belongs to no other file, so it gets the general sentence, and
    // still goes into beside, as named holds no removed file.
    const TFilesToWrite files = FilesToWrite(TSaveFiles{{in("walk.png"), in("walk.asd.json")},
                                                        {in("walk.alpha.png"), in("walk.pal"), in("walk.asd"),
                                                         in("old.png"), in("walk.asd.json")}});
    EXPECT_EQ(files.named, QStringList{in("walk.png")});
    const QStringList sentences{
        "The Grid of walk.png is written beside it as " + in("walk.asd.json") + ", which exists.",
        "The Alpha Transparency file " + in("walk.alpha.png") + " beside walk.png is removed: this save writes none.",
        "The Palette file " + in("walk.pal") + " beside walk.png is removed: the picture holds its colours itself.",
        "The older Grid file " + in("walk.asd") + " beside walk.png is removed: the Grid is written as .asd.json.",
        "The File " + in("old.png") + " is removed.",
    };
    ASSERT_EQ(files.beside.size(), sentences.size());
    for (qsizetype i = 0; i < sentences.size(); ++i)
        EXPECT_EQ(files.beside[i].sentence, sentences[i]);
}

TEST_F(FilesWrittenTest, ASpriteSheetNamesItsGridFiles)
{
    TFakeSpriteSheetDialogs dialogs;
    dialogs.rowsAnswer = 1;
    TProject project(true);
    ASSERT_TRUE(project.setSize(4, 4, 2));
    TFramePlanes planes(false);
    ASSERT_TRUE(planes.setDimensions({fctIndexedColor}, 4, 4, 2));
    // Frame 1 is filled with index 1 and frame 2 with index 2, so the two parts of the sheet
    // differ.
    for (int32_t f = 1; f <= 2; ++f)
        planes.getFrame(fctIndexedColor, f)->fill(uint8_t(f));
    TAnimationFileAccessorBmp sheet;
    // All the names that could be affected exist beforehand, so a removed file is seen too and the
    // list can be compared exactly, unlike in the test of the animation.
    const QString folder =
        folderWith(QStringLiteral("sheet"), {"walk.bmp", "walk.alpha.bmp", "walk.asd", "walk.asd.json", "walk.pal"});
    sheet.reset();
    sheet.setProject(&project);
    sheet.setFilename(QDir(folder).filePath(QStringLiteral("walk.bmp")));
    const QStringList listed = NamesIn(folder, sheet.getFilesWritten());
    const TSaveFiles told = sheet.getSaveFiles();
    // The old grid file is told as removed because the grid is now written as walk.asd.json. The
    // exact comparison below would not notice it in the wrong half of the list.
    EXPECT_TRUE(told.removed.contains(QDir(folder).filePath(QStringLiteral("walk.asd"))));
    const auto before = Snapshot(folder);
    ASSERT_EQ(sheet.writeAnimation(planes, QString()), QString());
    EXPECT_EQ(listed, Touched(before, Snapshot(folder)));
    ExpectWrittenAndRemovedAsTold(told);
}

} // namespace
