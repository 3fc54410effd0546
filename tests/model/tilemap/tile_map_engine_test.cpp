/*
 * Tests the tile map engine of a project, which ties the pixels of each layer and frame to maps of
 * tile references and to a shared tile library. A project made by the fixture gets its engine,
 * then frames, maps or library are changed and the other sides are checked for agreement, often
 * through checkIntegrity, which returns an empty string when all is in order. An empty layer id
 * stands for the active layer, and frames count from 1. Map positions are given in cells and frame
 * positions in pixels.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/current_project.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "model/paint/bitmap_brush.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"
#include "support/tile_map_test_support.h"

namespace
{

class TileMapEngineTest : public TileMapTestBase
{
};

TEST_F(TileMapEngineTest, ANewEngineHasTheDocumentedDefaultsAndMapsForEveryLayer)
{
    // 40 x 24 pixels with tiles of 8 x 8 give a map of 5 x 3 cells.
    TProject& project = makeProject(40, 24, 3);
    TTileMapEngine& engine = engineOf(project);
    EXPECT_TRUE(engine.syncModeEnabled());
    EXPECT_FALSE(engine.duplicateModeEnabled());
    EXPECT_EQ(engine.newTilesEditMode(), ntemCreateTiles);
    EXPECT_EQ(engine.existingTilesEditMode(), etemModify);
    EXPECT_EQ(engine.updateMode(), tmumModifyTiles);
    EXPECT_EQ(engine.showTileIndexesOnCanvas(), tidmNone);
    EXPECT_EQ(engine.exportSettings().tileMapFileType, QStringLiteral("tmxmap"));
    EXPECT_EQ(engine.exportSettings().tileLibraryFileType, QStringLiteral("png"));
    EXPECT_EQ(engine.exportSettings().limitTilesPerLineInLibrary, 20);
    EXPECT_TRUE(engine.exportSettings().exportConnectedProjectMaps);
    EXPECT_TRUE(engine.tileSetDisplaySettings().markDuplicateTiles);
    EXPECT_FALSE(engine.tileSetDisplaySettings().markEmptyTiles);
    EXPECT_EQ(engine.mapWidth(), 5);
    EXPECT_EQ(engine.mapHeight(), 3);
    EXPECT_EQ(engine.tileGrid()->width(), 8);
    // Three frames give four maps, one more than there are frames. The same surplus appears in the
    // other map counts of these tests.
    EXPECT_EQ(engine.getTileMapsOfLayer(QString())->getCount(), 4);
    EXPECT_EQ(engine.determineLayerId(QString()), project.layerStack()->activeLayer()->id());
    EXPECT_EQ(engine.connectedMapProjects().count(), 1);
    EXPECT_FALSE(engine.connectedMapProjects().isUsed());
}

TEST_F(TileMapEngineTest, WithoutTheFactoryAProjectStaysPlain)
{
    SetTileMapEngineFactory(nullptr);
    TProject project;
    // Without a factory no engine can be made, so the call reports false and the project goes on
    // without one.
    EXPECT_FALSE(project.initTileMappingEnine(8, 8));
    EXPECT_EQ(project.tileMapEngine(), nullptr);
}

TEST_F(TileMapEngineTest, CellGeometry)
{
    TTileMapEngine& engine = engineOf(makeProject(64, 64));
    // A pixel area is widened to each cell it touches: x 7 to 8 lies in cells 0 and 1, and the
    // same holds for y.
    EXPECT_EQ(engine.getTileArea(TRectangle::fromValues(7, 7, 2, 2)), TRectangle::fromValues(0, 0, 2, 2));
    EXPECT_EQ(engine.getTileArea(TRectangle::fromValues(8, 0, 8, 8)), TRectangle::fromValues(1, 0, 1, 1));
    // x runs from 5 to 20 and so touches cells 0 to 2; y runs from 5 to 12 and touches cells 0 and
    // 1.
    EXPECT_EQ(engine.getTileArea(TRectangle::fromValues(5, 5, 16, 8)), TRectangle::fromValues(0, 0, 3, 2));
    EXPECT_EQ(engine.getPixelArea(TRectangle::fromValues(1, 2, 3, 1)), TRectangle::fromValues(8, 16, 24, 8));
    EXPECT_EQ(engine.getTilePos(TPoint{17, 9}), (TPoint{2, 1}));
    // Rounds down to the corner of the cell: 17 / 8 is 2 and 9 / 8 is 1, which gives pixel (16,
    // 8).
    EXPECT_EQ(engine.getTilePixelPosFromFreePixelPos(TPoint{17, 9}), (TPoint{16, 8}));
    EXPECT_TRUE(engine.areaMatchesTileArea(TRectangle::fromValues(0, 0, 16, 8)));
    EXPECT_FALSE(engine.areaMatchesTileArea(TRectangle::fromValues(0, 0, 12, 8)));
    // The size is exactly one tile, but the start at x = 4 is not on a cell border; both
    // conditions must hold.
    EXPECT_FALSE(engine.areaMatchesTileArea(TRectangle::fromValues(4, 0, 8, 8)));
}

TEST_F(TileMapEngineTest, ABrushThatIsNoWholeNumberOfTilesSwitchesToModifyMode)
{
    TProject& project = makeProject(32, 32);
    TTileMapEngine& engine = engineOf(project);
    // CurrentProject is a global that is set before the brush events are processed and cleared at
    // the end, as the project belongs to this test.
    CurrentProject = &project;
    TBitmapBrush brush;
    engine.setUpdateMode(tmumPlaceTiles);
    // 16 x 8 is two whole tiles, so placing remains possible; 12 x 8 further down is one and a
    // half and forces the switch.
    ASSERT_TRUE(brush.resize(16, 8, 1, {fctIndexedColor}));
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    EXPECT_EQ(engine.updateMode(), tmumPlaceTiles);
    ASSERT_TRUE(brush.resize(12, 8, 1, {fctIndexedColor}));
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    EXPECT_EQ(engine.updateMode(), tmumModifyTiles);
    CurrentProject = nullptr;
}

TEST_F(TileMapEngineTest, ExportSettingsLoadWithCurrentValuesAsDefaultsAndMinusOneTilesPerLineAs40)
{
    QTemporaryDir folder;
    TMemIniFile ini(folder.filePath(QStringLiteral("settings.ini")));
    TPropertyContainerFacade facade(&ini);
    TTileMapEngine& engine = engineOf(makeProject(16, 16));
    TExportSettings settings = engine.exportSettings();
    settings.baseFileName = QStringLiteral("world");
    engine.setExportSettings(settings);
    // Writes this one key to the section. The base file name is missing there, so loading has to
    // keep the engine's current value for it.
    facade.WriteInteger(QStringLiteral("tiles"), QStringLiteral("limitTilesPerLineInLibrary"), -1);
    engine.loadExportSettings(facade, QStringLiteral("tiles"));
    EXPECT_EQ(engine.exportSettings().limitTilesPerLineInLibrary, 40);
    EXPECT_EQ(engine.exportSettings().baseFileName, QStringLiteral("world"));

    engine.storeExportSettings(facade, QStringLiteral("other"));
    // A second project starts from its own defaults, so equal settings afterwards can come only
    // from the stored section.
    TTileMapEngine& second = engineOf(makeProject(16, 16));
    second.loadExportSettings(facade, QStringLiteral("other"));
    EXPECT_TRUE(second.exportSettings().equals(engine.exportSettings()));
}

TEST_F(TileMapEngineTest, QuarterTurnsSwapMapAndTileSizesAndKeepPixelsAndMapsInStep)
{
    TProject& project = makeProject(40, 30, 1, 10, 5);
    TTileMapEngine& engine = engineOf(project);
    EXPECT_EQ(engine.mapWidth(), 4);
    EXPECT_EQ(engine.mapHeight(), 6);
    // The strokes are uneven and lie in cells (0, 0) and (1, 1), so maps and pixels turned in
    // different ways would no longer agree.
    stroke(project, {{TRectangle::fromValues(0, 0, 3, 1), 7}, {TRectangle::fromValues(12, 6, 1, 2), 9}});
    ASSERT_EQ(engine.checkIntegrity(), QString());

    // A quarter turn swaps both pairs of sizes: 4 x 6 cells of 10 x 5 pixels become 6 x 4 cells of
    // 5 x 10. The half turn that follows leaves the sizes alone.
    ASSERT_TRUE(project.rotate(rm90));
    EXPECT_EQ(engine.mapWidth(), 6);
    EXPECT_EQ(engine.mapHeight(), 4);
    EXPECT_EQ(engine.tileWidth(), 5);
    EXPECT_EQ(engine.tileHeight(), 10);
    EXPECT_EQ(engine.tileLibrary()->getTileWidth(), 5);
    EXPECT_EQ(engine.tileGrid()->height(), 10);
    EXPECT_EQ(mapOf(project).width(), 6);
    EXPECT_EQ(engine.checkIntegrity(), QString());
    ASSERT_TRUE(project.rotate(rm180));
    EXPECT_EQ(engine.mapWidth(), 6);
    EXPECT_EQ(engine.checkIntegrity(), QString());
    project.flip(fmHorizontal);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TileMapEngineTest, FortyByThirtyMapsTurnedNinetyDegreesAreThirtyByForty)
{
    TProject& project = makeProject(320, 240);
    ASSERT_TRUE(project.rotate(rm90));
    EXPECT_EQ(engineOf(project).mapWidth(), 30);
    EXPECT_EQ(engineOf(project).mapHeight(), 40);
}

TEST_F(TileMapEngineTest, MapsFollowInsertedRemovedAndResizedFrames)
{
    TProject& project = makeProject(16, 16, 2);
    TTileMapEngine& engine = engineOf(project);
    // Index 5 is used as a mark to follow the map of frame 2 while frames are inserted and removed
    // around it.
    mapOf(project, 2).setTile(1, 1, 5);
    // Two frames go in at position 2, so the marked map moves to frame 4 and the new ones come
    // before it. Removing them brings it back to 2.
    ASSERT_TRUE(project.insertFrames(2, 2, false));
    EXPECT_EQ(engine.getTileMapsOfLayer(QString())->getCount(), 5);
    EXPECT_EQ(mapOf(project, 4).getTile(1, 1)->tileIndex, 5);
    project.removeFrames(2, 2);
    EXPECT_EQ(engine.getTileMapsOfLayer(QString())->getCount(), 3);
    EXPECT_EQ(mapOf(project, 2).getTile(1, 1)->tileIndex, 5);
    ASSERT_TRUE(project.setFrameCount(4));
    EXPECT_EQ(engine.getTileMapsOfLayer(QString())->getCount(), 5);
    ASSERT_TRUE(project.setSize(32, 16, 4));
    EXPECT_EQ(mapOf(project, 1).width(), 4);
}

TEST_F(TileMapEngineTest, SingleFrameLayersGetOneSharedMap)
{
    TProject& project = makeProject(16, 16, 3);
    TProjectLayer* single = project.layerStack()->appendLayer(TProjectLayer::ltSingleFrame);
    ASSERT_NE(single, nullptr);
    TTileMapEngine& engine = engineOf(project);
    ASSERT_TRUE(engine.addTileMapsForLayer(single->id()));
    const TTileMapLayer* maps = engine.getTileMapsOfLayer(single->id());
    ASSERT_NE(maps, nullptr);
    EXPECT_TRUE(maps->isSingleMapInstance());
    // Both calls return the same map object, so a change made for one frame holds for all frames
    // of the layer.
    EXPECT_EQ(engine.getTileMap(single->id(), 1), engine.getTileMap(single->id(), 3));
}

// A tile of the engine's size (at most 64 pixels) that no mirroring turns into itself.
std::unique_ptr<TTile> PatternTile(const TTileMapEngine& engine, uint8_t base)
{
    // Starting from an empty tile of the library gives the right size, and an alpha frame exactly
    // when the library uses alpha.
    auto tile = engine.tileLibrary()->createEmptyTile();
    for (int32_t y = 0; y < tile->getHeight(); ++y)
        for (int32_t x = 0; x < tile->getWidth(); ++x) {
            // Each pixel gets its own value, which is what rules out any symmetry. With 64 pixels,
            // bases 1, 70 and 140 give 1 to 64, 70 to 133 and 140 to 203: no overlap, and all fit
            // in a byte.
            tile->colorFrame()->setPixel(x, y, static_cast<uint8_t>(base + y * tile->getWidth() + x));
            if (tile->alphaFrame() != nullptr)
                tile->alphaFrame()->setPixel(x, y, 255);
        }
    tile->resetHashes();
    return tile;
}

// The parameter is the tile size, x for the width and y for the height.
class RebuildTest : public TileMapTestBase, public ::testing::WithParamInterface<TPoint>
{
};

// Tiles a word wide and of another width, compared row by row.
INSTANTIATE_TEST_SUITE_P(TileSizes, RebuildTest, ::testing::Values(TPoint{8, 8}, TPoint{6, 3}));

TEST_P(RebuildTest, RebuildingKeepsCellsThatShowTheirTileAndMatchesTheOthersAgain)
{
    const int32_t tw = GetParam().x;
    const int32_t th = GetParam().y;
    // The project is four tiles wide and two high, one cell for each case in the table.
    TProject& project = makeProject(4 * tw, 2 * th, 1, tw, th);
    TTileMapEngine& engine = engineOf(project);
    ITileLibrary& library = *engine.tileLibrary();
    ASSERT_TRUE(library.addTile(PatternTile(engine, 1)));
    ASSERT_TRUE(library.addTile(PatternTile(engine, 70)));
    const TTile& a = *library.getTile(1);
    const TTile& b = *library.getTile(2);
    // This tile is kept out of the library, so its pixels are unknown until the rebuild adds them.
    const std::unique_ptr<TTile> c = PatternTile(engine, 140);
    const TTileOrientation none;
    const TTileOrientation x{true, false};
    const TTileOrientation y{false, true};
    const TTileOrientation xy{true, true};
    const struct
    {
        // Each case draws `shown`, oriented as `shownAs`, into the cell but makes the map name
        // `before`; `after` is what the rebuild must leave there. The order matters, since cells
        // later in the map can use a tile added for an earlier one.
        TPoint cell;
        const TTile* shown;
        TTileOrientation shownAs;
        TTileReference before;
        TTileReference after;
    } cells[] = {
        // Mirrored cells showing their tile stay, though the library allows no mirroring.
        {{0, 0}, &a, x, {1, x}, {1, x}},
        {{1, 0}, &a, y, {1, y}, {1, y}},
        {{2, 0}, &a, xy, {1, xy}, {1, xy}},
        // Another tile's pixels, or a tile not (yet) in the library: matched again.
        {{3, 0}, &a, none, {2, none}, {1, none}},
        {{0, 1}, &b, none, {3, none}, {2, none}},
        // New pixels become tile 3; a later cell naming it, mirrored, then shows it.
        {{1, 1}, c.get(), none, {2, none}, {3, none}},
        {{2, 1}, c.get(), x, {3, x}, {3, x}},
        {{3, 1}, c.get(), none, {0, none}, {3, none}},
    };
    for (const auto& cell : cells) {
        // Pixels and references are written separately, so that they can contradict each other as
        // the case demands.
        cell.shown->placeData(frameOf(project), nullptr, TPoint{cell.cell.x * tw, cell.cell.y * th}, cell.shownAs,
                              nullptr);
        mapOf(project).setTile(cell.cell.x, cell.cell.y, cell.before);
    }
    TTileMapModificationRecorder maps;
    TTileLibraryModificationRecorder additions;
    engine.rebuildMap(QString(), 1, &maps, &additions);
    for (const auto& cell : cells)
        EXPECT_EQ(*mapOf(project).getTile(cell.cell.x, cell.cell.y), cell.after)
            << "cell " << cell.cell.x << "," << cell.cell.y;
    // The empty tile, a, b and one added tile. Mirroring is not allowed, so searching for the
    // mirrored cell (2, 1) would have failed and added a fifth; it stays because its reference is
    // checked against the pixels first.
    EXPECT_EQ(library.getTileCount(), 4);
    EXPECT_EQ(additions.entries().size(), 1u);
    EXPECT_EQ(engine.checkIntegrity(), QString());

    // Undone, the cells name their tiles as before.
    for (auto it = maps.entries().rbegin(); it != maps.entries().rend(); ++it)
        (*it)->applyModifications(true);
    // The recorded changes are undone from last to first. The library's additions are not undone
    // here, so just the references return.
    for (const auto& cell : cells)
        EXPECT_EQ(*mapOf(project).getTile(cell.cell.x, cell.cell.y), cell.before);
}

TEST_F(TileMapEngineTest, RebuildingWithAlphaComparesTheAlphaToo)
{
    TProject& project = makeProject(16, 8);
    TTileMapEngine& engine = engineOf(project);
    engine.enableAlpha(true, 8);
    ASSERT_TRUE(engine.tileLibrary()->addTile(PatternTile(engine, 1)));
    mapOf(project).setTile(0, 0, 1);
    mapOf(project).setTile(1, 0, 1);
    // Draws tile 1 into both cells, so pixels and map agree before one alpha value is changed.
    engine.renderMap(QString(), 1);
    // Same colours, one pixel of the second cell transparent.
    project.layerStack()->activeLayer()->framePlanes()->getFrame(fctAlpha, 1)->setPixel(9, 1, 0);
    // Both recorders may be null when no undo information is wanted.
    engine.rebuildMap(QString(), 1, nullptr, nullptr);
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, 1);
    EXPECT_EQ(mapOf(project).getTile(1, 0)->tileIndex, 2);
    // Frame pixel (9, 1) is pixel (1, 1) of the second cell, and the new tile 2 has taken over its
    // alpha of 0.
    EXPECT_EQ(engine.tileLibrary()->getTile(2)->alphaFrame()->getPixel(1, 1), 0);
}

TEST_F(TileMapEngineTest, RestoringFramePlanesPutsTheBackedUpCellsBack)
{
    TProject& project = makeProject(16, 16);
    project.backupActiveFrameData();
    mapOf(project).setTile(1, 0, 3);
    // The arguments are the two corners, both included: x 8 to 15 and y 0 to 7 cover exactly cell
    // (1, 0).
    project.restoreFramePlanes(8, 0, 15, 7);
    EXPECT_EQ(mapOf(project).getTile(1, 0)->tileIndex, 0);
}

TEST_F(TileMapEngineTest, AnIntegrityFailureNamesTheLayerTheMapAndTheCell)
{
    TProject& project = makeProject(64, 64, 3);
    TTileMapEngine& engine = engineOf(project);
    ASSERT_EQ(engine.checkIntegrity(), QString());
    // Pixels of cell (2, 5) of frame 3 changed behind the engine's back.
    frameOf(project, 3).setPixel(17, 42, 9);
    // Pixel (17, 42) lies in cell (17 / 8, 42 / 8) = (2, 5). The map still names the old tile
    // there, and that disagreement is reported.
    const QString report = engine.checkIntegrity();
    EXPECT_TRUE(report.contains(QStringLiteral("Layer: Main"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Map: 3"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Tile position: 2:5"))) << report.toStdString();
    // A cell on a tile beyond the library is reported too, never read.
    frameOf(project, 3).setPixel(17, 42, 0);
    mapOf(project, 2).setTile(4, 1, 77);
    // The pixel was set back to 0 first, so the report can come only from the reference to tile 77
    // in frame 2.
    EXPECT_TRUE(engine.checkIntegrity().contains(QStringLiteral("Tile position: 4:1")));
}

} // namespace
