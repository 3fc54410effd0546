#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "model/tilemap/tile_export_accessors.h"
#include "support/tile_map_test_support.h"

namespace
{

// Stand-ins for the file formats: they note what was written and may fail.
class TStandInImageWriter : public ITileExportImageWriter
{
public:
    // Holds each attempt in order, failed ones included, so its size is also the number of the
    // latest write.
    QStringList written;
    // Writes whose number (from 1) is listed fail with "error n".
    std::vector<int32_t> failing;
    // Carried over from setFilename to the next writeImage, which has no file name parameter of
    // its own.
    QString FFileName;

    QString getFileTypeId() const override { return QStringLiteral("png"); }
    QString getFileExtension() const override { return QStringLiteral("png"); }
    void setFilename(const QString& fileName) override { FFileName = fileName; }
    void setTransparentColor(int32_t) override {}
    QString writeImage(const TFrame&, const TFrame*) override
    {
        // Logged before the failure check, because the number compared with the failing list is
        // the size after this append: the first write is 1.
        written.append(FFileName);
        const auto n = static_cast<int32_t>(written.size());
        if (std::find(failing.begin(), failing.end(), n) != failing.end())
            return QStringLiteral("error %1").arg(n);
        // Opening for writing is enough to create an empty file, which makes the name show up in
        // the folder listing. The image content is never looked at.
        QFile file(FFileName);
        return file.open(QIODevice::WriteOnly) ? QString() : file.errorString();
    }
};

class TStandInMapWriter : public ITileExportMapWriter
{
public:
    // Switched by the tests between exports: true stands for a format that keeps all layers in one
    // file, false for one that needs a file per layer.
    bool layers = true;
    QStringList written;
    QString getFileExtension() const override { return QStringLiteral("tmx"); }
    bool requiresLibrary() const override { return false; }
    bool supportsLayers() const override { return layers; }
    void setTileLibrary(std::shared_ptr<ITileLibrary>) override {}
    bool saveToFile(const QString& fileName, const TTileMap&) override { return touch(fileName); }
    bool saveToFile(const QString& fileName, const QList<TTileMap*>&) override { return touch(fileName); }
    QString lastError() const override { return QStringLiteral("map error"); }

private:
    // Both saveToFile overloads end here, so single maps and lists of maps are logged alike and
    // leave an empty file behind.
    bool touch(const QString& fileName)
    {
        written.append(fileName);
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly);
    }
};

class TStandInAccessors : public ITileExportAccessors
{
public:
    TStandInImageWriter image;
    TStandInMapWriter map;
    ITileExportImageWriter* getImageFileAccessor(const QString& id) override
    {
        // Only this one id is known; any other gives null, which is how a test provokes the error
        // for an invalid file type.
        return id == QStringLiteral("png") ? &image : nullptr;
    }
    ITileExportMapWriter* getTileMapFileAccessor(const QString& id) override
    {
        return id == QStringLiteral("tmxmap") ? &map : nullptr;
    }
    QString saveTileCodes(const QString&, ITileLibrary&) override { return QString(); }
};

class TileMapExportTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        // The hook gets the address of a fixture member, so it must be cleared again before the
        // fixture is destroyed.
        SetTileExportAccessors(&accessors);
    }
    void TearDown() override
    {
        SetTileExportAccessors(nullptr);
        TileMapTestBase::TearDown();
    }
    TTileMapEngine& exportingProject(const QString& caption)
    {
        // The library name matters: "level2" becomes the middle part of the map file names, as in
        // "world.level2.map001.tmx". The three frames give maps 001 to 003.
        TProject& project = makeProject(16, 16, 3, 8, 8, out.filePath(QStringLiteral("level2.tsr")));
        project.layerStack()->activeLayer()->setCaption(caption);
        addSolidTile(project, 3);
        addSolidTile(project, 4);
        TTileMapEngine& engine = engineOf(project);
        TExportSettings settings = engine.exportSettings();
        settings.destinationDirectory = out.path();
        settings.baseFileName = QStringLiteral("world");
        engine.setExportSettings(settings);
        return engine;
    }
    // Plain names sorted by name, without folders, so the result can be compared directly with a
    // sorted list.
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    TStandInAccessors accessors;
    QTemporaryDir out;
};

TEST_F(TileMapExportTest, ExportsTheSheetOneFilePerFrameAndTheFileList)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("Back"));
    EXPECT_EQ(engine.exportAll(), QString());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("world.filelist.txt"), QStringLiteral("world.level2.map001.tmx"), QStringLiteral("world.level2.map002.tmx"),
                                     QStringLiteral("world.level2.map003.tmx"), QStringLiteral("world.png")}));
    EXPECT_EQ(engine.tileLibrary()->getImageFileName(), QDir(out.path()).filePath(QStringLiteral("world.png")));
    EXPECT_EQ(engine.tileLibrary()->getTilesPerLine(), 3);

    // A per-layer format names the layer, and lists full paths.
    accessors.map.layers = false;
    // The files of the first export are still in the folder, so this part looks for single names
    // instead of comparing the whole listing.
    EXPECT_EQ(engine.exportAll(), QString());
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("world.level2.layer-Back.map001.tmx"))));
    QFile list(out.filePath(QStringLiteral("world.filelist.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(QString::fromUtf8(list.readAll())
                    .contains(out.filePath(QStringLiteral("world.level2.layer-Back.map003.tmx"))));
}

// The question before an export names what it will write: the list known
// beforehand equals the files the export then writes, for a sheet or a file
// per tile, maps of all layers in one file or one per layer.
TEST_F(TileMapExportTest, TheFilesWrittenAreKnownBeforeTheExport)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("Back"));
    for (const bool perTile : {false, true})
        for (const bool layers : {true, false}) {
            SCOPED_TRACE(std::string(perTile ? "per tile" : "sheet") + (layers ? ", layers" : ", per layer"));
            // Empties the folder left by the previous round; otherwise files of another
            // combination would appear in the comparison below.
            for (const QString& name : files())
                ASSERT_TRUE(QFile::remove(out.filePath(name)));
            TExportSettings settings = engine.exportSettings();
            settings.oneImageFilePerTile = perTile;
            engine.setExportSettings(settings);
            accessors.map.layers = layers;
            // Has to be asked before exportAll, since the point is that the answer does not depend
            // on files already written.
            const TFilesToWrite known = engine.exportAllFilesWritten();
            ASSERT_EQ(engine.exportAll(), QString());
            QStringList listed = known.named;
            for (const TFilesToWrite::TSideFile& side : known.beside)
                listed << side.fileName;
            for (QString& path : listed) {
                // The folder is checked while the path is still full; after that only the name is
                // kept, to match what files() returns.
                EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
                path = QFileInfo(path).fileName();
            }
            listed.sort();
            EXPECT_EQ(listed, files());
            // The list of the export is not a name the user gave: it is told.
            ASSERT_EQ(known.beside.size(), 1);
            EXPECT_TRUE(known.beside[0].sentence.contains(out.filePath(QStringLiteral("world.filelist.txt"))));
        }
    // The last round ran with one file per tile, so the third tile has an image of its own,
    // numbered from 0000.
    EXPECT_TRUE(files().contains(QStringLiteral("world0002.png")));
}

TEST_F(TileMapExportTest, CaptionsCannotLeadOutOfTheFolder)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("../x"));
    // The caption enters the file name only when each layer has its own file, so this switch is
    // what puts "../x" to the test.
    accessors.map.layers = false;
    EXPECT_EQ(engine.exportAll(), QString());
    for (const QString& path : accessors.map.written)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(out.path()).absoluteFilePath()) << path.toStdString();
}

TEST_F(TileMapExportTest, OneImagePerTileReportsTheFirstError)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("Back"));
    TExportSettings settings = engine.exportSettings();
    settings.oneImageFilePerTile = true;
    engine.setExportSettings(settings);
    // Writes 2 and 3 both fail. The result must be "error 2", not "error 3", while three logged
    // attempts show that the export carries on after a failure.
    accessors.image.failing = {2, 3};
    QStringList created;
    EXPECT_EQ(engine.exportTileLibrary(out.filePath(QStringLiteral("world.tiles")), &created), QStringLiteral("error 2"));
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(accessors.image.written.size(), 3);
    EXPECT_EQ(QFileInfo(accessors.image.written[0]).fileName(), QStringLiteral("world0000.png"));
    EXPECT_EQ(QFileInfo(accessors.image.written[2]).fileName(), QStringLiteral("world0002.png"));
}

TEST_F(TileMapExportTest, ErrorsWriteNothingFurtherAndThePostProcessorRunsOnlyWhenAgreed)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("Back"));
    TExportSettings settings = engine.exportSettings();
    // No map writer is registered under this id, so the accessor returns null and the export stops
    // before the file list is written.
    settings.tileMapFileType = QStringLiteral("nothing");
    engine.setExportSettings(settings);
    EXPECT_EQ(engine.exportAll(), GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileMapFileType")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("world.filelist.txt"))));

    settings.tileMapFileType = QStringLiteral("tmxmap");
    settings.executePostProcessor = true;
    settings.postProcessorFile = QStringLiteral("/nonexistent/post-process");
    engine.setExportSettings(settings);
    // Declining the question is not an error: the export still returns an empty message, and the
    // one popup names the program that would have run.
    answer = mrNo;
    popups.clear();
    EXPECT_EQ(engine.exportAll(), QString());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].contains(QStringLiteral("/nonexistent/post-process")));
    // Once agreed to, the missing program is really started, and its failure becomes the export's
    // result.
    answer = mrYes;
    EXPECT_NE(engine.exportAll(), QString());

    // Folders cannot be created below /proc, whatever rights the test runs with. Only the start of
    // the message is compared, as more text may follow it.
    settings.destinationDirectory = QStringLiteral("/proc/no-folder-here/out");
    engine.setExportSettings(settings);
    EXPECT_TRUE(engine.exportAll().startsWith(GetText(QStringLiteral("STRING_CONST.general.error.couldNotCreateFolder"))));
}

} // namespace
