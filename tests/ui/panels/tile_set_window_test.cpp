/*
 * Drives a TDlgTilePalette with synthetic mouse events and checks what the sheet, the labels, the
 * undo history, the current brush and the hover popup make of them. The fixture points the global
 * brush at its own, then showProject() fills a project with tiles that differ by colour, so a
 * colour read back tells which tile lies at an index. Mouse positions come from cellOnScreen(), so
 * the window must be shown and laid out before a drag or hover.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "canvas/bitmap_display_frame.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_settings.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "support/tile_map_test_support.h"
#include "ui/panels/dlg_tile_palette.h"
#include "ui/panels/tile_zoom_window.h"

namespace {

class TileSetWindowTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        CurrentBitmapBrush = &brush;
    }
    void TearDown() override
    {
        // The window goes first, while the global brush is still set and the base fixture is still
        // up.
        window.reset();
        CurrentBitmapBrush = nullptr;
        TileMapTestBase::TearDown();
    }
    // 45 tiles (tile i solid colour i + 10) at 20 fixed columns, shown.
    TProject& showProject()
    {
        TProject& project = makeProject(64, 32);
        // The new project already holds tile 0, so 44 additions give 45 tiles; tile 5, for
        // example, gets colour 15.
        for (int32_t i = 1; i < 45; ++i)
            addSolidTile(project, uint8_t(i + 10));
        TTileSetDisplaySettings display;
        display.useFixedTileColumns = true;
        engineOf(project).setTileSetDisplaySettings(display);
        TExportSettings settings = engineOf(project).exportSettings();
        settings.limitTilesPerLineInLibrary = 20;
        engineOf(project).setExportSettings(settings);
        window = std::make_unique<TDlgTilePalette>(nullptr);
        window->resize(400, 240);
        window->setProject(&project);
        window->show();
        QApplication::processEvents();
        window->updateAllTiles();
        return project;
    }
    static uint8_t colorOf(const TProject& project, int32_t index)
    {
        // The tiles are solid, so one pixel is enough to identify them.
        return engineOf(project).tileLibrary()->getTile(index)->colorFrame()->getPixel(0, 0);
    }
    void drag(int32_t from, int32_t to)
    {
        QWidget* box = window->displayFrame()->paintBox();
        // Both points are taken before the press, so nothing the press changes can shift the
        // target. With from equal to to this is a plain click.
        const TPoint start = window->cellOnScreen(from);
        const TPoint end = window->cellOnScreen(to);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(start.x, start.y));
        QTest::mouseMove(box, QPoint(end.x, end.y));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(end.x, end.y));
        QApplication::processEvents();
    }

    TBitmapBrush brush;
    std::unique_ptr<TDlgTilePalette> window;
};

} // namespace

TEST_F(TileSetWindowTest, TheSheetFollowsTheLibraryAndTheZoomBar)
{
    TProject& project = showProject();
    EXPECT_EQ(window->sheetLayout().columns, 20);
    EXPECT_EQ(window->sheetLayout().rows, 3);
    EXPECT_EQ(window->tileCountLabel()->text(), QStringLiteral("45"));
    EXPECT_EQ(window->selectedTileLabel()->text(), QStringLiteral("-"));

    // Below zero a position counts tenths, so -5 gives 1 - 0.5 = 0.5; from zero up it counts whole
    // steps, so 2 gives 3.
    window->scaleScrollBar()->setValue(-5);
    EXPECT_EQ(window->scaleLabel()->text(), QStringLiteral("50%"));
    EXPECT_FLOAT_EQ(project.projectSettings()->tileWindowZoomFactor(), 0.5f);
    window->scaleScrollBar()->setValue(2);
    EXPECT_EQ(window->scaleLabel()->text(), QStringLiteral("x3"));
    EXPECT_FLOAT_EQ(window->displayFrame()->scaleFactor(), 3.0f);

    // Another project brings its own remembered zoom back.
    project.projectSettings()->setTileWindowZoomFactor(0.5f);
    // Handing over the same project again makes the window read the stored zoom, which takes the
    // bar from 2 back to -5.
    window->setProject(&project);
    EXPECT_EQ(window->scaleScrollBar()->value(), -5);
}

TEST_F(TileSetWindowTest, DraggingATileMovesItAndMakesItTheBrushButTileZeroStays)
{
    TProject& project = showProject();
    const int32_t steps = historyOf(project).getCount();
    drag(5, 0);
    // Tile 0 cannot be displaced: the order stays and no undo step is added.
    EXPECT_EQ(colorOf(project, 5), 15);
    EXPECT_EQ(historyOf(project).getCount(), steps);

    drag(5, 2);
    // The move inserts rather than swaps: colour 15 lands at 2, and the old tile 2 with colour 12
    // shifts up to 3, all in one undo step.
    EXPECT_EQ(colorOf(project, 2), 15);
    EXPECT_EQ(colorOf(project, 3), 12);
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    EXPECT_EQ(window->selection().focused(), 2);
    EXPECT_TRUE(window->selection().isSelected(2));
    EXPECT_EQ(window->selectedTileLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(brush.tileNumber(), 2);
    EXPECT_EQ(brush.getCurrentFrame(fctIndexedColor)->getPixel(0, 0), 15);

    // A press without moving selects the tile and takes it as brush only.
    drag(7, 7);
    EXPECT_EQ(brush.tileNumber(), 7);
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
}

TEST_F(TileSetWindowTest, ThePointerOverATileShowsItEnlargedWithItsNumberAndCode)
{
    TProject& project = showProject();
    engineOf(project).tileLibrary()->getTile(5)->setCode(48879);
    QWidget* box = window->displayFrame()->paintBox();
    const TPoint cell = window->cellOnScreen(5);
    QTest::mouseMove(box, QPoint(cell.x, cell.y));
    QApplication::processEvents();
    TTileZoomWindow& popup = *window->tileZoomWindow();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.tileIndexLabel()->text(), QStringLiteral("# 5"));
    // 48879 is BEEF in hexadecimal.
    EXPECT_EQ(popup.tileCodeHexLabel()->text(), QStringLiteral("~$BEEF"));
    // An 8-pixel tile shows at least 128 pixels wide.
    EXPECT_EQ(popup.picture().width(), 128);
    // At zoom 16 the corner pixel 127 belongs to tile pixel 127 / 16 = 7, the last one, so the
    // whole tile is drawn in colour 15.
    EXPECT_EQ(popup.picture().pixelColor(127, 127).red(), frameOf(project).getRgbTablePtr()->at(15).red);
    // Off the sheet the popup goes.
    QTest::mouseMove(box, QPoint(box->width() - 2, box->height() - 2));
    QApplication::processEvents();
    EXPECT_FALSE(popup.isVisible());
}
