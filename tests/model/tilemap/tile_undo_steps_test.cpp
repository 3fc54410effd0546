/*
 * Checks that tile map changes can be undone and redone, in the cells, the rendered pixels, the
 * tile library, the layers and the sync mode. A step that records old state must store it before
 * the change and be appended to the project's history afterwards; layer steps make their change
 * themselves, and calls through TileMapOperationBroker append their own step. After undo or redo
 * the tests compare cells with pixels, and several ask the engine's checkIntegrity, where an empty
 * string means no complaint. Undo data passes through a replaceable file writer, which lets a test
 * simulate a failing disk.
 */
#include <gtest/gtest.h>

#include "model/history/undo_block_file.h"
#include "model/tilemap/clear_tile_maps_operation.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_layer_operation.h"
#include "model/tilemap/tile_map_operation.h"
#include "support/tile_map_test_support.h"

namespace
{

// Adds a project with a known tile pattern to the shared base, so that a test can tell from a cell
// or a pixel which tile was there before.
class TileUndoStepsTest : public TileMapTestBase
{
protected:
    // Cell (x, y) of map 1 shows tile 1 + (x + y) % 3 of three solid tiles.
    TProject& makePatternProject(int32_t width = 32, int32_t height = 24, int32_t frames = 1)
    {
        TProject& project = makeProject(width, height, frames);
        // Tiles 1 to 3 are filled with colours 21 to 23, so a rendered pixel equals 20 plus the
        // tile index of its cell.
        for (int32_t i = 1; i <= 3; ++i)
            addSolidTile(project, static_cast<uint8_t>(20 + i));
        // The frame number shifts the pattern: cell (1, 1) gets 1 + (1 + 1 + 1) % 3 = 1 in frame
        // 1, but 2 in frame 2 and 3 in frame 3. Restoring the wrong frame's map is therefore
        // noticed.
        for (int32_t f = 1; f <= frames; ++f)
            for (int32_t y = 0; y < mapOf(project, f).height(); ++y)
                for (int32_t x = 0; x < mapOf(project, f).width(); ++x)
                    mapOf(project, f).setTile(x, y, static_cast<uint16_t>(1 + (x + y + f) % 3));
        // Rendering comes before the backup, so that the backup is taken from a frame that already
        // shows the pattern.
        engineOf(project).renderMaps(false);
        project.backupActiveFrameData();
        return project;
    }
};

// A writer that fails from its n-th write on.
class TFailingWriter : public TFileWriter
{
public:
    explicit TFailingWriter(int32_t failAt) : FInner(TileMapUndoBlockSize), FFailAt(failAt) {}
    bool openFile(const QString& fileName, bool erase) override { return FInner.openFile(fileName, erase); }
    bool write(const void* data, int32_t size) override
    {
        // The count goes up on each call, so once the limit is reached later writes fail as well.
        // With 1 the very first write fails; with 0 or less none is refused here.
        if (++FWrites >= FFailAt && FFailAt > 0)
            return false;
        return FInner.write(data, size);
    }
    bool flush() override { return FInner.flush(); }
    bool seek(int64_t offset) override { return FInner.seek(offset); }
    bool seekToEnd() override { return FInner.seekToEnd(); }
    int64_t getPosition() override { return FInner.getPosition(); }
    QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }

private:
    TCompressedFileWriter FInner;
    int32_t FFailAt;
    int32_t FWrites = 0;
};

TEST_F(TileUndoStepsTest, AMapCellStepCoversTheCellsUnderItsClippedArea)
{
    TProject& project = makePatternProject();
    TTileMapOperation step(&historyOf(project), QString(), QString(), 1);
    ASSERT_TRUE(step.store(TRectangle::fromDots(5, 5, 20, 12)));
    // With cells of 8 x 8 pixels, columns 5 to 20 touch cells 0 to 2 and rows 5 to 12 touch cells
    // 0 to 1, hence 3 x 2 cells.
    EXPECT_EQ(step.cellArea(), TRectangle::fromValues(0, 0, 3, 2));
    TTileMapOperation beyond(&historyOf(project), QString(), QString(), 1);
    ASSERT_TRUE(beyond.store(TRectangle::fromValues(20, 20, 100, 100)));
    // Clipped to the 32 x 24 canvas, 12 x 4 pixels remain. They touch cell columns 2 and 3 but
    // only row 2.
    EXPECT_EQ(beyond.pixelArea(), TRectangle::fromValues(20, 20, 12, 4));
    EXPECT_EQ(beyond.cellArea(), TRectangle::fromValues(2, 2, 2, 1));
}

TEST_F(TileUndoStepsTest, UndoWithSyncOffRestoresCellsNotPixelsAndRedoRendersEitherWay)
{
    TProject& project = makePatternProject();
    TTileMapEngine& engine = engineOf(project);
    // Copied by value, because setTile below overwrites the cell the pointer refers to.
    const TTileReference before = *mapOf(project).getTile(1, 1);
    auto step = std::make_unique<TTileMapOperation>(&historyOf(project), QString(), QString(), 1);
    ASSERT_TRUE(step->store(TRectangle::fromDots(5, 5, 20, 12)));
    mapOf(project).setTile(1, 1, 0);
    engine.renderMap(QString(), 1);
    ASSERT_TRUE(historyOf(project).append(std::move(step)));
    engine.setSyncModeEnabled(false);
    historyOf(project).undo();
    EXPECT_EQ(*mapOf(project).getTile(1, 1), before);
    // Pixel (9, 9) belongs to cell (1, 1). With sync off the undo brings back the cell alone, so
    // the pixel keeps the cleared value 0.
    EXPECT_EQ(frameOf(project).getPixel(9, 9), 0);
    historyOf(project).redo();
    EXPECT_EQ(mapOf(project).getTile(1, 1)->tileIndex, 0);
    EXPECT_EQ(frameOf(project).getPixel(9, 9), 0);
    engine.setSyncModeEnabled(true);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project).getPixel(9, 9), 20 + before.tileIndex);
}

TEST_F(TileUndoStepsTest, AFailingTileWriteLeavesEverythingAsItWasWithAMessage)
{
    TProject& project = makePatternProject();
    // The undo block cannot be written: the step is refused.
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(1); });
    auto refused = std::make_unique<TTileMapOperation>(&historyOf(project), QString(), QString(), 1);
    EXPECT_FALSE(refused->store(project.getSizeAsRectangle()));
    // A step whose store failed must not enter the history, as it has no old state to go back to.
    // Both refusals together give one message.
    EXPECT_FALSE(historyOf(project).append(std::move(refused)));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], QStringLiteral("disk full"));

    // The redo block cannot be written at undo: the undo is refused, the map stays.
    UndoDataFiles::setWriterFactory(nullptr);
    auto step = std::make_unique<TTileMapOperation>(&historyOf(project), QString(), QString(), 1);
    ASSERT_TRUE(step->store(project.getSizeAsRectangle()));
    mapOf(project).setTile(0, 0, 0);
    ASSERT_TRUE(historyOf(project).append(std::move(step)));
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(1); });
    historyOf(project).undo();
    // The position stays at 1, so the step still counts as done and the undo can be tried again
    // once writing works.
    EXPECT_EQ(historyOf(project).getPosition(), 1);
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, 0);
    EXPECT_EQ(popups.size(), 2u);
    // The factory is a global setting. Without this reset the retry below would fail too, and so
    // could tests that run later.
    UndoDataFiles::setWriterFactory(nullptr);
    historyOf(project).undo();
    EXPECT_EQ(historyOf(project).getPosition(), 0);
    EXPECT_NE(mapOf(project).getTile(0, 0)->tileIndex, 0);
}

TEST_F(TileUndoStepsTest, ClearingMapsFollowsThePixelsAndUndoesAsOneStep)
{
    TProject& project = makePatternProject(32, 24, 3);
    TileMapOperationBroker()->clearMaps(project, flsAll, 2, 3);
    EXPECT_EQ(mapOf(project, 2).getTile(1, 1)->tileIndex, 0);
    EXPECT_NE(mapOf(project, 1).getTile(1, 1)->tileIndex, 0);
    EXPECT_EQ(frameOf(project, 3).getPixel(9, 9), 0);
    // A fresh project's history already counts 1, so 2 means that both cleared frames went into a
    // single step.
    EXPECT_EQ(historyOf(project).getCount(), 2);
    historyOf(project).undo();
    EXPECT_NE(mapOf(project, 2).getTile(1, 1)->tileIndex, 0);
    EXPECT_EQ(engineOf(project).checkIntegrity(), QString());
}

TEST_F(TileUndoStepsTest, LayerStepsRestoreMapsAndMapModes)
{
    TProject& project = makePatternProject(32, 24, 3);
    TTileMapEngine& engine = engineOf(project);
    const QString layer = project.layerStack()->activeLayer()->id();
    const TTileReference cellOfFrame2 = *mapOf(project, 2).getTile(1, 1);

    auto remove = std::make_unique<TTileMapLayerOperation>(&historyOf(project), QString());
    // This call removes the layer's maps itself and records them; the step is appended only after
    // the change is made.
    remove->executeRemoveLayer(layer);
    EXPECT_EQ(engine.getTileMapsOfLayer(layer), nullptr);
    ASSERT_TRUE(historyOf(project).append(std::move(remove)));
    historyOf(project).undo();
    // Must stop the test on failure, because the next check reads a cell from these maps.
    ASSERT_NE(engine.getTileMapsOfLayer(layer), nullptr);
    EXPECT_EQ(*mapOf(project, 2).getTile(1, 1), cellOfFrame2);
    historyOf(project).redo();
    EXPECT_EQ(engine.getTileMapsOfLayer(layer), nullptr);
    // Brings the maps back once more, as the second half of the test needs the layer.
    historyOf(project).undo();

    auto single = std::make_unique<TTileMapLayerOperation>(&historyOf(project), QString());
    single->executeTurnToSingleMapLayer(layer, 3);
    EXPECT_TRUE(engine.getTileMapsOfLayer(layer)->isSingleMapInstance());
    ASSERT_TRUE(historyOf(project).append(std::move(single)));
    historyOf(project).undo();
    EXPECT_FALSE(engine.getTileMapsOfLayer(layer)->isSingleMapInstance());
    // Frame 2 had tile 2 in this cell and frame 3 had tile 3, so a map still shared between the
    // frames would be caught.
    EXPECT_EQ(*mapOf(project, 2).getTile(1, 1), cellOfFrame2);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TileUndoStepsTest, AnEngineStepWithOnlyLibraryRecordsStillReRendersTheCellsOfItsTiles)
{
    TProject& project = makePatternProject();
    ITileLibrary& library = *engineOf(project).tileLibrary();
    auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
    // Works on a copy, so the library keeps the old tile until redo applies the recorded change.
    TTile changed(*library.getTile(2));
    changed.colorFrame()->fill(77);
    recorder->add(std::make_unique<TTileModification>(&project, 2, *library.getTile(2), changed));
    TTileEngineOperation step(&historyOf(project), QString(), nullptr, std::move(recorder));
    step.redo();
    EXPECT_EQ(library.getTile(2)->colorFrame()->getPixel(0, 0), 77);
    // The step holds no map records, so it has to find and redraw the cells showing tile 2 by
    // itself; otherwise the frame would keep colour 22 while the library has 77.
    EXPECT_EQ(engineOf(project).checkIntegrity(), QString());
    step.undo();
    EXPECT_EQ(library.getTile(2)->colorFrame()->getPixel(0, 0), 22);
    EXPECT_EQ(engineOf(project).checkIntegrity(), QString());
}

TEST_F(TileUndoStepsTest, SyncSwitchStepsFlipEveryConnectedEngineAndARefusedSwitchAddsNone)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/tmp/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/tmp/b.tsr"));
    // Connecting the projects is what lets a switch made on one reach the other. The step goes
    // into the history of the project it was called on.
    engineOf(a).addConnectedProject(b);
    ASSERT_TRUE(engineOf(a).isAllConnectedProjectsLoaded(false));
    TileMapOperationBroker()->enableSyncMode(a, false);
    EXPECT_FALSE(engineOf(a).syncModeEnabled());
    EXPECT_FALSE(engineOf(b).syncModeEnabled());
    EXPECT_EQ(historyOf(a).getCount(), 2);
    // Painted while sync is off, then switched on: the maps follow the pixels.
    paint(a, TRectangle::fromValues(3, 3, 2, 2), 6);
    TileMapOperationBroker()->enableSyncMode(a, true);
    EXPECT_TRUE(engineOf(b).syncModeEnabled());
    // One more entry only: the map update from the painted pixels and the switch itself form one
    // step, so a single undo reverts both.
    EXPECT_EQ(historyOf(a).getCount(), 3);
    EXPECT_NE(mapOf(a).getTile(0, 0)->tileIndex, 0);
    historyOf(a).undo();
    EXPECT_FALSE(engineOf(a).syncModeEnabled());
    EXPECT_FALSE(engineOf(b).syncModeEnabled());
    EXPECT_EQ(mapOf(a).getTile(0, 0)->tileIndex, 0);
    historyOf(a).redo();
    EXPECT_TRUE(engineOf(b).syncModeEnabled());
    // Already on: refused, nothing appended.
    TileMapOperationBroker()->enableSyncMode(a, true);
    EXPECT_EQ(historyOf(a).getCount(), 3);
}

TEST_F(TileUndoStepsTest, FrameRangeWrapsPastTheLastFrame)
{
    TProject& project = makeProject(16, 16, 5);
    // Each frame is painted, so cells left at 0 in frames 3 and 4 show that the range was
    // respected, not that there was nothing to pick up.
    for (int32_t f = 1; f <= 5; ++f)
        paintPixel(project, 1, 1, static_cast<uint8_t>(10 + f), f);
    project.clearModificationMap();
    project.modificationMap()->setValue(1, 1);
    // Starts at frame 5 and handles 3 frames, so it continues with 1 and 2 after the last one.
    TileMapOperationBroker()->processCanvasChange(project, 5, 3, TRectangle::fromValues(1, 1, 1, 1), nullptr);
    for (int32_t f : {5, 1, 2})
        EXPECT_NE(mapOf(project, f).getTile(0, 0)->tileIndex, 0) << f;
    for (int32_t f : {3, 4})
        EXPECT_EQ(mapOf(project, f).getTile(0, 0)->tileIndex, 0) << f;
}

TEST_F(TileUndoStepsTest, WithSyncOffADrawnChangeIsAPlainPixelStep)
{
    TProject& project = makeProject(16, 16);
    engineOf(project).setSyncModeEnabled(false);
    stroke(project, {{TRectangle::fromValues(2, 2, 2, 2), 9}});
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, 0);
    // The count of 2 shows that the stroke is still undoable although no cell changed.
    ASSERT_EQ(historyOf(project).getCount(), 2);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project).getPixel(2, 2), 0);
}

TEST_F(TileUndoStepsTest, ANonTileMapProjectChangesNothing)
{
    TProject& project = makeProject(16, 16);
    project.projectType = ptUnspecified;
    paintPixel(project, 1, 1, 5);
    TRectangle area = TRectangle::fromValues(1, 1, 1, 1);
    // The area is a named variable so that the check below can tell whether the call altered it.
    TileMapOperationBroker()->processCanvasChange(project, QString(), 1, nullptr, area, nullptr);
    EXPECT_EQ(area, TRectangle::fromValues(1, 1, 1, 1));
    EXPECT_EQ(historyOf(project).getCount(), 1);
}

} // namespace
