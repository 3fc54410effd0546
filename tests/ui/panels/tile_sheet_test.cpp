#include <gtest/gtest.h>

#include "model/image/frame.h"
#include "model/project/item_selection.h"
#include "model/project/project_settings.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "support/tile_map_test_support.h"
#include "ui/panels/tile_sheet.h"

namespace {

uint32_t PixelAt(const TBaseBitmap& bitmap, int32_t x, int32_t y)
{
    TPixel pixel;
    bitmap.getPixel(x, y, pixel);
    return pixel.data;
}

} // namespace

TEST(TileSheetLayoutTest, ColumnsRowsAndHitTestFollowTheCellSize)
{
    // 45 tiles at 20 fixed columns: 3 rows, cells 45..59 are past the last tile.
    const TTileSheetLayout fixed = TTileSheetLayout::arrange(45, {8, 8}, 20, 1000);
    EXPECT_EQ(fixed.columns, 20);
    EXPECT_EQ(fixed.rows, 3);
    EXPECT_EQ(fixed.cellCount(), 60);
    EXPECT_EQ(fixed.cellArea(45), TRectangle::fromValues(5 * 8, 16, 8, 8));

    // Pixel size 2 x 1 with 8 x 8 tiles: 16 x 8 cells, in the hit test too.
    const TTileSheetLayout wide = TTileSheetLayout::arrange(10, {16, 8}, 4, 0);
    EXPECT_EQ(wide.sheetWidth(), 64);
    EXPECT_EQ(wide.sheetHeight(), 24);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(15.9, 7.9)), 0);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(16.0, 0)), 1);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(17.0, 8.0)), 5);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(-0.5, 3)), -1);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(3, 24.0)), -1);
    EXPECT_EQ(wide.hitTest(TFloatPoint::from(64.0, 3)), -1);

    // Free columns fill the view; a view narrower than a cell keeps one.
    EXPECT_EQ(TTileSheetLayout::arrange(45, {16, 16}, 0, 100).columns, 6);
    EXPECT_EQ(TTileSheetLayout::arrange(45, {16, 16}, 0, 10).columns, 1);
    EXPECT_EQ(TTileSheetLayout::arrange(0, {16, 16}, 0, 100).rows, 0);
}

TEST(TileSheetLayoutTest, ZoomStepsTextsAndPopupZoom)
{
    struct TCase
    {
        int32_t position;
        float factor;
        const char* text;
    };
    const TCase cases[] = {{-9, 0.1f, "10%"}, {-5, 0.5f, "50%"}, {-1, 0.9f, "90%"},
                           {0, 1.0f, "x1"},   {2, 3.0f, "x3"},   {9, 10.0f, "x10"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(TileSetZoomFactor(c.position), c.factor, 1e-5);
        EXPECT_EQ(TileSetZoomText(TileSetZoomFactor(c.position)), QString::fromLatin1(c.text));
    }
    // A remembered zoom brings back its scroll position; none counts as 1.
    for (int32_t position = -9; position <= 9; ++position)
        EXPECT_EQ(TileSetZoomPosition(TileSetZoomFactor(position)), position) << position;
    EXPECT_EQ(TileSetZoomPosition(0), 0);

    EXPECT_EQ(TileCodeHexText(48879), QStringLiteral("$BEEF"));
    EXPECT_EQ(TileCodeHexText(0), QStringLiteral("$0000"));
    // At least 128 pixels wide, at most 256.
    EXPECT_EQ(TileZoomPopupZoom(4, 8), 16);
    EXPECT_EQ(TileZoomPopupZoom(12, 32), 8);
    EXPECT_EQ(TileZoomPopupZoom(4, 16), 8);
    EXPECT_EQ(TileHoverProposedZoom(1.0f, 8, 8), 9);
    EXPECT_EQ(TileHoverProposedZoom(3.0f, 16, 16), 12);
}

class TileSheetPainterTest : public TileMapTestBase
{
protected:
    // A tile-map project with `count` tiles: tile 0 empty, the others solid
    // in colour index (i mod 200) + 1.
    TProject& projectWithTiles(int32_t count)
    {
        TProject& project = makeProject(16, 16);
        for (int32_t i = 1; i < count; ++i)
            addSolidTile(project, uint8_t(i % 200 + 1));
        // Every entry its own colour.
        TRGBTable8& colors = *frameOf(project).getRgbTablePtr();
        for (int32_t i = 0; i < 256; ++i)
            colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
        colors[3] = {0x30, 0x20, 0x10, 0};
        return project;
    }
};

TEST_F(TileSheetPainterTest, OnlyChangedCellsAreDrawnAgain)
{
    TProject& project = projectWithTiles(45);
    TItemSelection selection(45);
    const TTileSheetLayout layout = TTileSheetLayout::arrange(45, {8, 8}, 20, 0);
    TTileSheetPainter painter;

    painter.paint(project, layout, selection, 0, 3, false);
    EXPECT_EQ(painter.drawnCells(), 60);
    painter.paint(project, layout, selection, 0, 3, false);
    EXPECT_EQ(painter.drawnCells(), 0);

    // One tile's pixels changed: that cell alone, and its area is reported.
    TTile& tile = *engineOf(project).tileLibrary()->getTile(22);
    tile.colorFrame()->setPixel(1, 1, 7);
    tile.resetHashes();
    EXPECT_EQ(painter.paint(project, layout, selection, 0, 3, false), layout.cellArea(22));
    EXPECT_EQ(painter.drawnCells(), 1);

    // A selection change redraws only the cells whose state changed.
    selection.selectSingle(4);
    painter.paint(project, layout, selection, 0, 3, false);
    EXPECT_EQ(painter.drawnCells(), 1);

    // New colours draw everything again.
    (*project.getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr())[200] = {1, 2, 3, 0};
    painter.paint(project, layout, selection, 0, 3, false);
    EXPECT_EQ(painter.drawnCells(), 60);
}

TEST_F(TileSheetPainterTest, CellsShowTilesInPixelSizeAndHatchingPastTheLastTile)
{
    TProject& project = projectWithTiles(45);
    project.projectSettings()->setPixelSize({2, 1});
    TItemSelection selection(45);
    const TTileSheetLayout layout = TTileSheetLayout::arrange(45, {16, 8}, 20, 0);
    TTileSheetPainter painter;
    painter.paint(project, layout, selection, 0, 3, true);
    const TBaseBitmap& sheet = painter.bitmap();
    ASSERT_EQ(sheet.getWidth(), 320);
    ASSERT_EQ(sheet.getHeight(), 24);

    // Tile 2 is solid colour 3 and fills its whole 16 x 8 cell.
    const uint32_t color3 = PixelAt(sheet, 32, 0) & 0xFFFFFF;
    EXPECT_EQ(color3, 0x302010u);
    EXPECT_EQ(PixelAt(sheet, 47, 7) & 0xFFFFFF, color3);
    EXPECT_NE(PixelAt(sheet, 48, 0) & 0xFFFFFF, color3);

    // Cells 45..59 are hatched: dark where (x + y) mod 4 is 0.
    for (int32_t cell : {45, 59}) {
        const TRectangle area = layout.cellArea(cell);
        EXPECT_EQ(PixelAt(sheet, area.left, area.top), 0xFF505050u) << cell;
        EXPECT_EQ(PixelAt(sheet, area.left + 1, area.top), 0xFFC8C8C8u) << cell;
        EXPECT_EQ(PixelAt(sheet, area.left + 3, area.top + 1), 0xFF505050u) << cell;
    }
}

TEST_F(TileSheetPainterTest, ABandOfRowsIsKeptAndMovingItDrawsTheBandAnew)
{
    TProject& project = projectWithTiles(100);
    TItemSelection selection(100);
    const TTileSheetLayout layout = TTileSheetLayout::arrange(100, {8, 8}, 10, 0);
    TTileSheetPainter painter;

    painter.paint(project, layout, selection, 4, 3, false);
    EXPECT_EQ(painter.bitmap().getHeight(), 24);
    EXPECT_EQ(painter.rowOffset(), 32);
    EXPECT_EQ(painter.drawnCells(), 30);
    // Tile 41 (colour 42) lies in band row 0, column 1.
    const uint32_t tile41 = PixelAt(painter.bitmap(), 8, 0);
    painter.paint(project, layout, selection, 5, 3, false);
    EXPECT_EQ(painter.drawnCells(), 30);
    EXPECT_NE(PixelAt(painter.bitmap(), 8, 0), tile41);
    // A band past the end is cut at the last row.
    painter.paint(project, layout, selection, 8, 5, false);
    EXPECT_EQ(painter.rowCount(), 2);
}

TEST_F(TileSheetPainterTest, RenderStateCoversLibrariesPastSixteenThousandTiles)
{
    TProject& project = projectWithTiles(2);
    TTile& tile = *engineOf(project).tileLibrary()->getTile(1);
    TRenderState state;
    EXPECT_TRUE(state.needsUpdate(20000, &tile, false));
    state.storeState(20000, &tile);
    EXPECT_FALSE(state.needsUpdate(20000, &tile, false));
    TItemSelection selection(20001);
    selection.select(20000, true);
    state.storeSelections(selection);
    EXPECT_FALSE(state.needsUpdate(20000, &tile, true));
    EXPECT_TRUE(state.needsUpdate(20000, nullptr, false));
    tile.setHasDuplicate(true);
    EXPECT_TRUE(state.needsUpdate(20000, &tile, true));
}
