// The settings a project owns at its root: symmetry, lock grid, stereo
// drawing, the default drawing grids and the default gradients.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "model/paint/gradient.h"
#include "model/project/grid_settings_io.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/project.h"
#include "project_test_support.h"

namespace {

class ProjectRootSettingsTest : public ProjectTestBase
{
protected:
    // The base comes first because it creates the event queue and the texts. The settings store
    // then moves into the temporary folder before a test builds a project, since new projects take
    // stored grid defaults from it and would otherwise depend on whatever the machine has saved.
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
    }
    // The engine factory outlives a single test, so it is emptied here; otherwise the next test
    // would get a FakeTileEngine it never asked for. The store is pointed away from the folder the
    // test wrote to.
    void TearDown() override
    {
        SetTileMapEngineFactory({});
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("unused")));
        ProjectTestBase::TearDown();
    }

    QTemporaryDir folder;
};

TEST_F(ProjectRootSettingsTest, SymmetryCentreFollowsTheCanvasCentre)
{
    TProject project;
    TSymmetry* symmetry = project.symmetry();
    ASSERT_NE(symmetry, nullptr);
    EXPECT_FALSE(symmetry->enabled());
    EXPECT_EQ(symmetry->symmetryType(), stXMirror);
    EXPECT_EQ(symmetry->numDots(), 6);
    // Columns 0 to 200 have 100 as their middle and rows 0 to 100 have 50. The centre is a pixel
    // position, so half the width, 100.5, would fail the exact comparison.
    ASSERT_TRUE(project.setSize(201, 101, 1));
    EXPECT_DOUBLE_EQ(symmetry->center().Fx, 100);
    EXPECT_DOUBLE_EQ(symmetry->center().Fy, 50);
}

TEST_F(ProjectRootSettingsTest, ActiveSnapGridsFollowTheLockGridAndTheTileEngine)
{
    TProject project;
    TSnapGrid* lock = project.lockGrid();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->width(), 16);
    EXPECT_EQ(project.getActiveSnapGrid(), nullptr);
    // Dot lines alone activate nothing: the dot grid needs both Enabled and dotLines, while the
    // plain snap grid needs only Enabled.
    lock->dotLines = true;
    EXPECT_EQ(project.getActiveDotSnapGrid(), nullptr);
    lock->Enabled = true;
    EXPECT_EQ(project.getActiveSnapGrid(), lock);
    EXPECT_EQ(project.getActiveDotSnapGrid(), lock);
    lock->dotLines = false;
    EXPECT_EQ(project.getActiveDotSnapGrid(), nullptr);

    // A tile-map project snaps to its tiles, even with the lock grid on.
    SetTileMapEngineFactory([](TProject&) { return std::make_unique<FakeTileEngine>(); });
    ASSERT_TRUE(project.setSize(64, 48, 1));
    // The factory has to be in place before this call, because without one no engine is made and
    // the call returns false.
    ASSERT_TRUE(project.initTileMappingEnine(8, 12));
    project.projectType = ptTileMap;
    const TGrid* tiles = project.getActiveSnapGrid();
    ASSERT_NE(tiles, nullptr);
    // The lock grid is still enabled at this point, so a different pointer proves that the tile
    // grid takes precedence.
    EXPECT_NE(tiles, lock);
    EXPECT_EQ(tiles->width(), 8);
    EXPECT_EQ(tiles->height(), 12);
    EXPECT_TRUE(tiles->inbound());
}

TEST_F(ProjectRootSettingsTest, NewProjectGetsDefaultGridsAndGradients)
{
    TProject project;
    const TGridSettings& grids = project.gridSettings;
    // Ten grids appear only while the redirected store is empty. A stored set replaces them
    // instead of being added, as the single grid in the next test shows.
    ASSERT_EQ(grids.grids.size(), 10u);
    EXPECT_FALSE(grids.enabled);
    EXPECT_EQ(grids.grids[1]->mode, grPattern);
    // The line flags are computed: in the 32 x 16 pattern cell (0, 6) follows a 0 with a 3.
    EXPECT_TRUE(grids.grids[1]->patternGridLines[6].left);
    EXPECT_FALSE(grids.grids[1]->patternGridLines[7].left);

    const TGradientCollection& colors = *project.gradients(fctIndexedColor);
    ASSERT_EQ(colors.getCount(), 1);
    EXPECT_EQ(colors.selectedGradient(), colors.getGradient(0));
    EXPECT_EQ(colors.getGradient(0)->title, QStringLiteral("0-255"));
    EXPECT_EQ(colors.getGradient(0)->speed, 25);
    const TGradientCollection& alpha = *project.gradients(fctAlpha);
    ASSERT_EQ(alpha.getCount(), 4);
    EXPECT_EQ(alpha.selectedGradient(), alpha.getGradient(0));
    EXPECT_EQ(alpha.getGradient(1)->title, QStringLiteral("Alpha #2"));
}

TEST_F(ProjectRootSettingsTest, StoredGridDefaultsReachNewProjectsSwitchedOff)
{
    {
        // The inner block destroys the writer and its file object before the project below is
        // built, so the project can get the grids only from the store.
        TGridSettings stored;
        stored.enabled = true;
        stored.grids.push_back(std::make_unique<TGridEntry>());
        stored.grids[0]->boxWidth = 5;
        stored.grids[0]->boxHeight = 7;
        stored.grids[0]->enabled = true;
        TRegIniFile reg(GetRegistryRootKey());
        TPropertyContainerFacade facade(&reg);
        TGridSettingsIO(stored).writeGridSettings(facade, QStringLiteral("Preferences"));
    }
    TProject project;
    ASSERT_EQ(project.gridSettings.grids.size(), 1u);
    EXPECT_EQ(project.gridSettings.grids[0]->boxWidth, 5);
    EXPECT_TRUE(project.gridSettings.grids[0]->enabled);
    // Only the switch for the whole set is reset. The grid's own enabled flag, checked above,
    // survives as it was stored.
    EXPECT_FALSE(project.gridSettings.enabled);
}

} // namespace
