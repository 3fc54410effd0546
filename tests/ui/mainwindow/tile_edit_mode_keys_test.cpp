/*
 * Tests the keys that switch a project's tile edit modes, either as a lasting toggle or only for
 * as long as a key is held. The fixture hands TTileEditModeKeys a project lookup by id and a
 * clock, both backed by its own fields, so a test can close the project or let time pass by
 * assigning to them. Results are read from the project's tile map engine, and a callback counts
 * the reported changes.
 */
#include "ui/mainwindow/tile_edit_mode_keys.h"

#include <gtest/gtest.h>

#include "support/tile_map_test_support.h"

namespace {

class TileEditModeKeysTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        project = &makeProject(16, 16);
        keys = std::make_unique<TTileEditModeKeys>(nullptr, [this](int32_t id) -> TProject* {
            // The keys reach the project through this lookup, so setting the field to null looks
            // to them like a closed project.
            return project != nullptr && project->integerId() == id ? project : nullptr;
        }, [this] { return now; });
        keys->onModesChanged = [this](TProject&) { ++changes; };
    }

    // Dereferences project, so it must not be called once a test has set that field to null.
    TTileMapEngine& engine() { return engineOf(*project); }

    TProject* project = nullptr;
    std::unique_ptr<TTileEditModeKeys> keys;
    int64_t now = 0;
    int changes = 0;
};

TEST_F(TileEditModeKeysTest, PressingAToggleTwiceSwitchesTheSpecialModeOff)
{
    engine().setUpdateMode(tmumPlaceTiles);
    keys->toggleNewTilesMode(*project, ntemMergeNewTiles, false, 0);
    EXPECT_EQ(engine().newTilesEditMode(), ntemMergeNewTiles);
    EXPECT_EQ(engine().updateMode(), tmumModifyTiles);
    keys->toggleNewTilesMode(*project, ntemMergeNewTiles, false, 0);
    EXPECT_EQ(engine().newTilesEditMode(), ntemCreateTiles);

    keys->toggleExistingTilesMode(*project, etemDuplicateAndModify, false, 0);
    EXPECT_EQ(engine().existingTilesEditMode(), etemDuplicateAndModify);
    // Another special mode replaces it; its own key again switches it off.
    keys->toggleExistingTilesMode(*project, etemAutoPlaceMatching, false, 0);
    EXPECT_EQ(engine().existingTilesEditMode(), etemAutoPlaceMatching);
    keys->toggleExistingTilesMode(*project, etemAutoPlaceMatching, false, 0);
    EXPECT_EQ(engine().existingTilesEditMode(), etemModify);
    keys->keyReleased();
    EXPECT_EQ(engine().existingTilesEditMode(), etemModify);
    // One change for each of the five toggles; the key release adds none because no temporary mode
    // was active.
    EXPECT_EQ(changes, 5);
}

TEST_F(TileEditModeKeysTest, ATemporaryModeLastsOnlyWhileItsKeyIsHeld)
{
    // A start mode other than ntemCreateTiles, the result of toggling off, proves that the release
    // restores the earlier mode.
    engine().setNewTilesEditMode(ntemReuseMatching);
    // A short and a long hold must end alike: the release restores the mode whatever the time
    // held.
    for (const int64_t heldMs : {int64_t{10}, int64_t{2000}}) {
        keys->toggleNewTilesMode(*project, ntemMergeNewTiles, true, 'M');
        // The key repeats while held.
        keys->toggleNewTilesMode(*project, ntemMergeNewTiles, true, 'M');
        EXPECT_EQ(engine().newTilesEditMode(), ntemMergeNewTiles);
        EXPECT_TRUE(keys->temporaryModeActive());
        // Drawing in between switches to placing; the release still gives back modifying.
        engine().setUpdateMode(tmumPlaceTiles);
        now += heldMs;
        keys->keyReleased();
        EXPECT_EQ(engine().newTilesEditMode(), ntemReuseMatching) << "held " << heldMs << " ms";
        EXPECT_EQ(engine().updateMode(), tmumModifyTiles);
        EXPECT_FALSE(keys->temporaryModeActive());
    }
}

TEST_F(TileEditModeKeysTest, AProjectClosedWhileTheKeyIsHeldIsLeftAlone)
{
    keys->toggleExistingTilesMode(*project, etemDuplicateAndModify, true, 'D');
    // Kept aside because the engine of the closed project is still inspected at the end.
    TProject* closed = project;
    project = nullptr;
    const int before = changes;
    keys->keyReleased();
    EXPECT_EQ(changes, before);
    // The temporary mode stays set, since the release no longer finds a project to restore.
    EXPECT_EQ(engineOf(*closed).existingTilesEditMode(), etemDuplicateAndModify);
}

} // namespace
