/*
 * Checks projects that share one tile library: the list that names them, undo across them, drawing
 * in one and seeing it in another, and joining, leaving or loading the group. The fixture's
 * manager holds the projects that count as open, so a test closes one by erasing it from
 * manager.open while the object lives on. Popups and engine events are collected and show why an
 * action was refused. Two counts recur: a library without drawn tiles has one tile, and a history
 * without steps has one entry.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"
#include "support/frame_test_support.h"
#include "support/tile_map_test_support.h"

namespace
{

class ConnectedMapProjectsTest : public TileMapTestBase
{
protected:
    // A and B share one library.
    void connect(TProject& a, TProject& b)
    {
        engineOf(a).addConnectedProject(b);
        // A failed assertion leaves only this helper; the calling test would still run on.
        ASSERT_TRUE(engineOf(a).isAllConnectedProjectsLoaded(false));
        ASSERT_EQ(engineOf(a).tileLibrary(), engineOf(b).tileLibrary());
    }
};

TEST_F(ConnectedMapProjectsTest, EntryListMatchesByIdOrFileName)
{
    TConnectedMapProjects list;
    list.add(QStringLiteral("{A}"), QStringLiteral("/p/a.tsr"));
    list.add(QStringLiteral("{B}"), QStringLiteral("/p/b.tsr"));
    // The id {A} is already listed, so the different path does not make a third entry.
    list.add(QStringLiteral("{A}"), QStringLiteral("/other/a.tsr"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.isUsed());
    EXPECT_EQ(list.indexOf(QString(), QStringLiteral("/p/b.tsr")), 1);
    // An empty id together with an empty name must match nothing, not the first entry.
    EXPECT_EQ(list.indexOf(QString(), QString()), -1);
    TConnectedMapProjects same;
    same.add(QStringLiteral("{A}"), QStringLiteral("/p/a.tsr"));
    same.add(QStringLiteral("{B}"), QStringLiteral("/p/b.tsr"));
    // The result tells whether the list already had the same entries in the same order. The
    // swapped list gives false and is still taken over, as the order of the file names below
    // shows.
    EXPECT_TRUE(list.apply(same));
    TConnectedMapProjects swapped;
    swapped.add(QStringLiteral("{B}"), QStringLiteral("/p/b.tsr"));
    swapped.add(QStringLiteral("{A}"), QStringLiteral("/p/a.tsr"));
    EXPECT_FALSE(list.apply(swapped));
    EXPECT_EQ(list.getFileNames(true), (QStringList{QStringLiteral("b.tsr"), QStringLiteral("a.tsr")}));
}

TEST_F(ConnectedMapProjectsTest, ANewerTileChangeInBRefusesUndoInANamingB)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/levelA.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/levelB.tsr"));
    connect(a, b);
    stroke(a, {{TRectangle::fromValues(1, 1, 1, 1), 5}});
    stroke(b, {{TRectangle::fromValues(2, 2, 1, 1), 6}});
    // B's stroke is the newer change to the shared library, so A may not go back before it. The
    // position stays at 1 and the popup names B.
    historyOf(a).undo();
    EXPECT_EQ(historyOf(a).getPosition(), 1);
    ASSERT_FALSE(popups.empty());
    EXPECT_TRUE(popups.back().contains(b.getFilenameShortLabel(fnlmImageAnimIfNoProject)));
    // The empty tile plus one new tile from each stroke.
    EXPECT_EQ(engineOf(a).tileLibrary()->getTileCount(), 3);

    historyOf(b).undo();
    EXPECT_EQ(historyOf(b).getPosition(), 0);
    // With B's stroke undone, A's is the latest library change, and the same call now succeeds.
    historyOf(a).undo();
    EXPECT_EQ(historyOf(a).getPosition(), 0);
    // A's undo made B's redo step void.
    EXPECT_EQ(historyOf(b).getCount(), 1);
    // Both drawn tiles are gone and the empty one is left.
    EXPECT_EQ(engineOf(a).tileLibrary()->getTileCount(), 1);
    EXPECT_EQ(engineOf(a).checkIntegrity(), QString());
}

TEST_F(ConnectedMapProjectsTest, ATileChangeInOneProjectIsRenderedInTheOther)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    connect(a, b);
    addSolidTile(a, 4);
    mapOf(b).setTile(1, 1, 1);
    mapOf(a).setTile(0, 0, 1);
    engineOf(a).renderMaps(true);
    // Pixel (3, 3) of A lies in cell (0, 0), which shows tile 1. The stroke changes that shared
    // tile, so B shows the 9 in its cell (1, 1), whose corner is pixel (8, 8).
    stroke(a, {{TRectangle::fromValues(3, 3, 1, 1), 9}});
    EXPECT_EQ(frameOf(b).getPixel(8 + 3, 8 + 3), 9);
    EXPECT_EQ(engineOf(a).checkIntegrity(), QString());
}

TEST_F(ConnectedMapProjectsTest, AMissingConnectedProjectLeavesEverythingAsItWas)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    connect(a, b);
    addSolidTile(a, 4);
    mapOf(a).setTile(0, 0, 1);
    engineOf(a).renderMaps(true);
    a.backupActiveFrameData();
    // B counts as closed from here on, though its object still exists and A still lists it.
    manager.open.erase(std::find(manager.open.begin(), manager.open.end(), &b));
    const std::vector<uint8_t> pixels = PixelsOf(frameOf(a));
    engineEvents.clear();
    // The first area would change the existing tile 1, the second would need a new tile for the
    // empty cell (1, 1). Both ways have to be taken back: pixels, tile count, tile content and map
    // cell are checked in turn.
    stroke(a, {{TRectangle::fromValues(3, 3, 1, 1), 9}, {TRectangle::fromValues(10, 10, 1, 1), 8}});
    EXPECT_EQ(PixelsOf(frameOf(a)), pixels);
    EXPECT_EQ(engineOf(a).tileLibrary()->getTileCount(), 2);
    EXPECT_EQ(engineOf(a).tileLibrary()->getTile(1)->colorFrame()->getPixel(3, 3), 4);
    EXPECT_EQ(mapOf(a).getTile(1, 1)->tileIndex, 0);
    EXPECT_EQ(historyOf(a).getCount(), 1);
    ASSERT_FALSE(engineEvents.empty());
    EXPECT_TRUE(engineEvents.front().contains(tmTileChangeRevertedDueToMissingProjects));
    // Library edits and the sync switch refuse too.
    TTileMapModificationRecorder maps;
    TTileLibraryModificationRecorder library;
    // Tile 1 exists and could be removed if B were open.
    engineOf(a).removeTile(1, maps, library);
    EXPECT_EQ(engineOf(a).tileLibrary()->getTileCount(), 2);
    TileMapOperationBroker()->enableSyncMode(a, false);
    EXPECT_TRUE(engineOf(a).syncModeEnabled());
    EXPECT_EQ(historyOf(a).getCount(), 1);
}

TEST_F(ConnectedMapProjectsTest, RemovingAndAddingProjectsToTheConnection)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    TProject& c = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/c.tsr"));
    connect(a, b);
    addSolidTile(a, 4);
    // C has a tile of its own, which it loses when it joins.
    addSolidTile(c, 7);
    mapOf(c).setTile(0, 0, 1);
    // Gives C a history step, so that the cleared history further down proves something.
    stroke(c, {{TRectangle::fromValues(9, 9, 1, 1), 3}});
    // Starts C without the mark, so that unsavedChanges below can only come from joining.
    c.setUnsavedChanges(false);

    TConnectedMapProjects wanted;
    wanted.add(a.uid(), a.fileName());
    wanted.add(c.uid(), c.fileName());
    // The wanted list names A and C but not B, so one call makes B leave and C join.
    engineOf(a).setConnectedProjects(wanted, true);
    // B left with a private copy of the library.
    EXPECT_NE(engineOf(b).tileLibrary(), engineOf(a).tileLibrary());
    // The copy keeps what was shared: the empty tile and the solid one of colour 4.
    EXPECT_EQ(engineOf(b).tileLibrary()->getTileCount(), 2);
    EXPECT_EQ(engineOf(b).connectedMapProjects().count(), 1);
    // C joined: shared tiles rendered, history cleared, marked changed.
    EXPECT_EQ(engineOf(c).tileLibrary(), engineOf(a).tileLibrary());
    // Cell (0, 0) of C still holds index 1, but that index now means A's tile, so the pixel is 4
    // and no longer 7.
    EXPECT_EQ(frameOf(c).getPixel(0, 0), 4);
    EXPECT_EQ(historyOf(c).getCount(), 1);
    EXPECT_TRUE(c.unsavedChanges());
    EXPECT_EQ(engineOf(c).connectedMapProjects().count(), 2);
}

TEST_F(ConnectedMapProjectsTest, LoadingConnectedProjectsOffersAMovedFileAndDropsAMissingOne)
{
    QTemporaryDir folder;
    TProject& a = makeProject(16, 16, 1, 8, 8, folder.filePath(QStringLiteral("a.tsr")));
    TProject& moved = makeProject(16, 16, 1, 8, 8, folder.filePath(QStringLiteral("moved.tsr")));
    // The project is not open but can be loaded through the manager under its path.
    manager.open.erase(std::find(manager.open.begin(), manager.open.end(), &moved));
    manager.loadable.push_back({moved.fileName(), &moved});
    // An empty file is enough: the search needs a file of that name in A's folder, and the manager
    // supplies the project.
    QFile file(moved.fileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    for (int32_t reply : {mrYes, mrNo}) {
        TConnectedMapProjects list;
        list.add(a.uid(), a.fileName());
        // The listed path is gone, but the file name matches the one beside a.tsr, so the user is
        // asked. missing.tsr has no such match and is dropped whatever the answer.
        list.add(QString(), QStringLiteral("/gone/moved.tsr"));
        list.add(QString(), QStringLiteral("/gone/missing.tsr"));
        engineOf(a).connectedMapProjects().apply(list);
        answer = reply;
        popups.clear();
        manager.loaded.clear();
        engineOf(a).loadConnectedProjects();
        if (reply == mrYes) {
            EXPECT_EQ(manager.loaded, QStringList{moved.fileName()});
            // With yes, the entry keeps its place after A and now carries the id of the loaded
            // project. Two entries remain with yes, one with no.
            EXPECT_EQ(engineOf(a).connectedMapProjects().indexOf(moved.uid(), QString()), 1);
            EXPECT_EQ(engineOf(a).connectedMapProjects().count(), 2);
        } else {
            EXPECT_TRUE(manager.loaded.isEmpty());
            EXPECT_EQ(engineOf(a).connectedMapProjects().count(), 1);
        }
        EXPECT_TRUE(popups.back().contains(QStringLiteral("missing.tsr")));
        // Closes the project again for the next round. After a no it was not loaded; std::remove
        // copes with an absent element, while erasing the end iterator would be undefined.
        manager.open.erase(std::remove(manager.open.begin(), manager.open.end(), &moved), manager.open.end());
    }
}

TEST_F(ConnectedMapProjectsTest, SettingsAreForwardedAndTakenWithoutNeedlessMarks)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    connect(a, b);
    b.setUnsavedChanges(false);
    // Both projects have equal settings at this point, so taking them over must not mark B as
    // changed.
    engineOf(b).takeSettingsFromProject(a);
    EXPECT_FALSE(b.unsavedChanges());
    TExportSettings settings = engineOf(a).exportSettings();
    settings.baseFileName = QStringLiteral("world");
    // Changes A alone. B gets the new name and mode through the two forward calls below, and being
    // really different they do mark it.
    engineOf(a).setExportSettings(settings);
    engineOf(a).setUpdateMode(tmumPlaceTiles);
    engineOf(a).forwardExportSettings();
    engineOf(a).forwardEditModeAttributes();
    EXPECT_EQ(engineOf(b).exportSettings().baseFileName, QStringLiteral("world"));
    EXPECT_EQ(engineOf(b).updateMode(), tmumPlaceTiles);
    EXPECT_TRUE(b.unsavedChanges());
}

} // namespace
