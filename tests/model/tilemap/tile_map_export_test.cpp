#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "model/image/base_bitmap.h"
#include "model/paint/bitmap_font.h"
#include "model/tilemap/tile_export_accessors.h"
#include "model/tilemap/tile_index_renderer.h"
#include "tile_map_test_support.h"

namespace
{

// Stand-ins for the file formats: they note what was written and may fail.
class TStandInImageWriter : public ITileExportImageWriter
{
public:
    QStringList written;
    // Writes whose number (from 1) is listed fail with "error n".
    std::vector<int32_t> failing;
    QString FFileName;

    QString getFileTypeId() const override { return QStringLiteral("png"); }
    QString getFileExtension() const override { return QStringLiteral("png"); }
    void setFilename(const QString& fileName) override { FFileName = fileName; }
    void setTransparentColor(int32_t) override {}
    QString writeImage(const TFrame&, const TFrame*) override
    {
        written.append(FFileName);
        const auto n = static_cast<int32_t>(written.size());
        if (std::find(failing.begin(), failing.end(), n) != failing.end())
            return QStringLiteral("error %1").arg(n);
        QFile file(FFileName);
        return file.open(QIODevice::WriteOnly) ? QString() : file.errorString();
    }
};

class TStandInMapWriter : public ITileExportMapWriter
{
public:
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
        SetTileExportAccessors(&accessors);
    }
    void TearDown() override
    {
        SetTileExportAccessors(nullptr);
        TileMapTestBase::TearDown();
    }
    TTileMapEngine& exportingProject(const QString& caption)
    {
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
    EXPECT_EQ(engine.exportAll(), QString());
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("world.level2.layer-Back.map001.tmx"))));
    QFile list(out.filePath(QStringLiteral("world.filelist.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(QString::fromUtf8(list.readAll())
                    .contains(out.filePath(QStringLiteral("world.level2.layer-Back.map003.tmx"))));
}

TEST_F(TileMapExportTest, CaptionsCannotLeadOutOfTheFolder)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("../x"));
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
    accessors.image.failing = {2, 3};
    QStringList created;
    EXPECT_EQ(engine.exportTileLibrary(out.filePath(QStringLiteral("world.tiles")), &created), QStringLiteral("error 2"));
    ASSERT_EQ(accessors.image.written.size(), 3);
    EXPECT_EQ(QFileInfo(accessors.image.written[0]).fileName(), QStringLiteral("world0000.png"));
    EXPECT_EQ(QFileInfo(accessors.image.written[2]).fileName(), QStringLiteral("world0002.png"));
}

TEST_F(TileMapExportTest, ErrorsWriteNothingFurtherAndThePostProcessorRunsOnlyWhenAgreed)
{
    TTileMapEngine& engine = exportingProject(QStringLiteral("Back"));
    TExportSettings settings = engine.exportSettings();
    settings.tileMapFileType = QStringLiteral("nothing");
    engine.setExportSettings(settings);
    EXPECT_EQ(engine.exportAll(), GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileMapFileType")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("world.filelist.txt"))));

    settings.tileMapFileType = QStringLiteral("tmxmap");
    settings.executePostProcessor = true;
    settings.postProcessorFile = QStringLiteral("/nonexistent/post-process");
    engine.setExportSettings(settings);
    answer = mrNo;
    popups.clear();
    EXPECT_EQ(engine.exportAll(), QString());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].contains(QStringLiteral("/nonexistent/post-process")));
    answer = mrYes;
    EXPECT_NE(engine.exportAll(), QString());

    settings.destinationDirectory = QStringLiteral("/proc/no-folder-here/out");
    engine.setExportSettings(settings);
    EXPECT_TRUE(engine.exportAll().startsWith(GetText(QStringLiteral("STRING_CONST.general.error.couldNotCreateFolder"))));
}

// --- Tile index labels -----------------------------------------------------------------

class TFixedView : public ICanvasViewGeometry
{
public:
    double scale = 4.0;
    TRectangle getViewPortCanvas() const override { return TRectangle::fromValues(0, 0, 128, 64); }
    TRectangle getViewPortProject() const override { return TRectangle::fromValues(0, 0, 32, 16); }
    double getScale() const override { return scale; }
    TFloatPoint getPixelSize() const override { return TFloatPoint{1.0, 1.0}; }
};

// A font of two-pixel-wide digits, 3 pixels high.
std::unique_ptr<TBitmapFont> DigitFont()
{
    TFrame image;
    const int32_t characters = 26; // "!" (33) .. ":" (58) covers the digits
    image.resize(1 + characters * 3, 4);
    image.fill(1);
    for (int32_t c = 0; c <= characters; ++c)
        image.setPixel(c * 3, 0, 9);
    for (int32_t c = 0; c < characters; ++c)
        for (int32_t y = 1; y < 4; ++y)
            image.setPixel(c * 3 + 1, y, 2);
    TRGBTable8 table{};
    table[2] = TRGBTableEntry{255, 255, 255, 0};
    image.setPalette(table, fpsOverrideBackup);
    return std::make_unique<TBitmapFont>(QStringLiteral("digits"), image, nullptr);
}

TEST_F(TileMapExportTest, TileIndexLabelsUseTheCellsColour)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    engine.setMirrorX(true);
    auto tile = engine.tileLibrary()->createEmptyTile();
    tile->colorFrame()->setPixel(0, 0, 5);
    tile->resetHashes();
    engine.tileLibrary()->addTile(std::move(tile));
    mapOf(project).setTile(1, 0, 1, TTileOrientation{true, false});
    engine.setShowTileIndexesOnCanvas(tidmAll);
    std::unique_ptr<TBitmapFont> font = DigitFont();
    TTileIndexRenderer renderer(project, font.get(), nullptr);
    TBaseBitmap canvas;
    ASSERT_TRUE(canvas.resize(128, 64, true));
    TFixedView view;
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    bool orange = false;
    bool elsewhere = false;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            TPixel pixel;
            canvas.getPixel(x, y, pixel);
            if (pixel.alpha == 0)
                continue;
            orange = orange || (pixel.red == 255 && pixel.green == 200 && pixel.blue == 15);
            elsewhere = elsewhere || x < 32;
        }
    EXPECT_TRUE(orange);
    EXPECT_FALSE(elsewhere);

    // Cells too low on screen for a number show none.
    canvas.clear();
    view.scale = 0.5;
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    TPixel pixel;
    canvas.getPixel(33, 1, pixel);
    EXPECT_EQ(pixel.alpha, 0);
}

} // namespace
