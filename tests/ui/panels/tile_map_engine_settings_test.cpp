/*
 * Tests turning a plain project into tile maps, both through TurnProjectIntoTileMaps and through
 * the dialog, and changing the settings of a project that already has maps. A conversion grows the
 * canvas to whole tiles, builds the maps and restarts the history. The message presenter installed
 * in SetUp() plays the user: it records each text and returns messageAnswer, so no message box
 * blocks a test.
 */
#include "ui/panels/dlg_tile_map_engine_settings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>

#include "model/image/frame.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_manager.h"
#include "support/modal_dialog_answer.h"
#include "support/tile_map_test_support.h"
#include "ui/common/dialog_presenters.h"

namespace {

class TileMapEngineSettingsTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        CreateProjectManager();
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages.push_back(text);
            // Read anew at each message, so a test can answer No first and Yes on the next try.
            return messageAnswer;
        });
    }
    void TearDown() override
    {
        // The presenter captures the fixture and has to be removed before the fixture is
        // destroyed.
        SetMessagePresenter({});
        FreeProjectManager();
        TileMapTestBase::TearDown();
    }

    // A plain project of that size with one drawing step in its history.
    TProject& plainProject(int32_t width, int32_t height)
    {
        auto project = std::make_unique<TProject>();
        project->setSize(width, height, 1);
        project->setActiveFrameIndex(1);
        // The mark sits in the last column and row, where a canvas cut down instead of grown would
        // lose it.
        project->getFramePlane(1, fctIndexedColor)->setPixel(width - 1, height - 1, 9);
        project->backupActiveFrameData();
        TProject& result = *project;
        projects.push_back(std::move(project));
        return result;
    }

    std::vector<QString> messages;
    int32_t messageAnswer = mrYes;
};

TEST_F(TileMapEngineSettingsTest, TheCanvasGrowsToWholeTilesBeforeItTurnsIntoMaps)
{
    struct TCase
    {
        TPoint canvas;
        TPoint tile;
        TPoint expected;
    };
    // Each side is rounded up on its own: 100 / 16 = 6.25 takes 7 tiles or 112 pixels, and 50 / 16
    // takes 4 or 64. Sides that already fit, such as 128 or the 8 with tiles of 4, stay as they
    // are.
    const TCase cases[] = {{{100, 50}, {16, 16}, {112, 64}},
                           {{128, 128}, {16, 16}, {128, 128}},
                           {{17, 8}, {8, 4}, {24, 8}}};
    for (const TCase& c : cases)
        EXPECT_EQ(TileAlignedCanvasSize(c.canvas, c.tile), c.expected) << c.canvas.x << " x " << c.canvas.y;

    TProject& project = plainProject(100, 50);
    // The tile size is left at its default, which the checks below show to be 16 x 16.
    TTileMapConversion conversion;
    conversion.tile0Color = 0;
    ASSERT_TRUE(TurnProjectIntoTileMaps(project, conversion));
    EXPECT_EQ(project.getWidth(), 112);
    EXPECT_EQ(project.getHeight(), 64);
    ASSERT_TRUE(project.isTileMappingEnabled());
    TTileMapEngine& engine = engineOf(project);
    EXPECT_EQ(engine.tileWidth(), 16);
    EXPECT_EQ(engine.mapWidth(), 7);
    EXPECT_EQ(engine.mapHeight(), 4);
    // The pixel at (99, 49) lives on in a tile and shows where it was.
    EXPECT_EQ(project.getFramePlane(1, fctIndexedColor)->getPixel(99, 49), 9);
    // The 28 map cells need just two tiles: a blank one and the one with the pixel, which falls in
    // column 6, row 3.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 2);
    // Nothing to undo: the history holds its starting point only.
    EXPECT_EQ(historyOf(project).getCount(), 1);
    EXPECT_EQ(historyOf(project).getPosition(), 0);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TileMapEngineSettingsTest, AFailedResizeStopsWithItsErrorAndConvertsNothing)
{
    TProject& project = plainProject(100, 50);
    int32_t resizes = 0;
    // The third argument takes the place of the real resize. It is needed here because 100 x 50
    // does not fit whole tiles, and its failure must stop the conversion before any maps are made.
    const bool converted = TurnProjectIntoTileMaps(project, TTileMapConversion{},
                                                   [&](TProject&, int32_t, int32_t) {
                                                       ++resizes;
                                                       return false;
                                                   });
    EXPECT_FALSE(converted);
    EXPECT_EQ(resizes, 1);
    EXPECT_FALSE(project.isTileMappingEnabled());
    EXPECT_EQ(project.getWidth(), 100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], GetText(QStringLiteral("STRING_CONST.000D")));
}

TEST_F(TileMapEngineSettingsTest, TheDialogAsksBeforeErasingTheHistoryAndNoChangesNothing)
{
    TProject& project = plainProject(100, 50);
    TDlgTileMapEngineSettings dialog;
    dialog.project = &project;
    dialog.show();
    EXPECT_TRUE(dialog.spinTileWidth->isEnabled());
    messageAnswer = mrNo;
    // Answering No keeps the dialog open, so the same dialog can be accepted again below.
    dialog.accept();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(project.isTileMappingEnabled());
    EXPECT_TRUE(dialog.isVisible());

    messageAnswer = mrYes;
    // Only the tile width changes: 100 / 8 = 12.5 takes 13 tiles or 104 pixels, while the height
    // still rounds to 64 with tiles of 16.
    dialog.spinTileWidth->setValue(8);
    dialog.accept();
    ASSERT_TRUE(project.isTileMappingEnabled());
    EXPECT_EQ(project.getWidth(), 104);
    EXPECT_EQ(project.getHeight(), 64);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(TileMapEngineSettingsTest, ATileMapProjectChangesMirroringAndTellsOnceWhenOneIsSwitchedOff)
{
    TProject& project = makeProject(32, 32);
    engineOf(project).setMirrorX(true);
    engineOf(project).setMirrorY(true);
    TDlgTileMapEngineSettings dialog;
    dialog.project = &project;
    dialog.show();
    // Once maps exist the tile size is fixed; the field only shows the 8 in use.
    EXPECT_FALSE(dialog.spinTileWidth->isEnabled());
    EXPECT_EQ(dialog.spinTileWidth->value(), 8);
    EXPECT_TRUE(dialog.CheckBoxMirrorX->isChecked());
    dialog.CheckBoxMirrorX->setChecked(false);
    dialog.CheckBoxMirrorY->setChecked(false);
    dialog.setTile0Color(5);
    dialog.accept();
    // Both mirror directions were switched off, yet they share a single message.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(engineOf(project).isAllowMirrorX());
    EXPECT_FALSE(engineOf(project).isAllowMirrorY());
    // The colour chosen for tile 0 ends up as the background colour of the tile library.
    EXPECT_EQ(engineOf(project).tileLibrary()->getBackgroundColor(), 5);
}

} // namespace
