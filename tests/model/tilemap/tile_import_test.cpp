/*
 * Checks how an image is cut into tiles and taken into a project's tile library. Each test builds
 * a small project and a sheet of solid-coloured cells, runs the import or one of its helpers, and
 * reads back tiles, colours and the undo history. The cell colours show which image cell ended up
 * in which tile. An accepted import is expected to be a single history step that covers tiles and
 * palettes together, and a refused one must leave library and history as they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_import.h"
#include "support/tile_map_test_support.h"

namespace {

class TileImportTest : public TileMapTestBase
{
protected:
    // A sheet of width x height pixels whose 16 x 16 cell k is solid colour k + 1.
    static std::unique_ptr<TFrame> sheet(int32_t width, int32_t height)
    {
        auto frame = std::make_unique<TFrame>();
        EXPECT_TRUE(frame->resize(width, height));
        // Cells are counted row by row: at 48 x 32 there are three columns, so pixel (20, 17)
        // gives 1 * 3 + 1 + 1 = 5. A width of 50 still divides to three columns, and its two spare
        // pixels take the colour of the next row's first cell. Colours are bytes, so more than 255
        // cells would wrap around to 0.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frame->setPixel(x, y, static_cast<uint8_t>(y / 16 * (width / 16) + x / 16 + 1));
        return frame;
    }
    TProject& tileProject() { return makeProject(64, 32, 1, 16, 16); }
    static int32_t tileCount(const TProject& project) { return engineOf(project).tileLibrary()->getTileCount(); }
};

TEST_F(TileImportTest, TheModesCutTheImageRowByRowAndAddOneStep)
{
    struct TCase
    {
        const char* name;
        TTileImportMode mode;
        // Overwriting begins at tile 0, which the project already has, so six cells add only five
        // tiles; appending leaves tile 0 alone and adds six.
        int32_t firstAdded;
        int32_t secondAdded;
    };
    const TCase cases[] = {{"append new", timAppendNew, 6, 0},
                           {"append all", timAppendAll, 6, 6},
                           {"overwrite", timOverwrite, 5, 0}};
    for (const TCase& c : cases) {
        TProject& project = tileProject();
        ASSERT_EQ(tileCount(project), 1) << c.name;
        TOperationHistory& history = historyOf(project);
        const int32_t steps = history.getCount();
        // Matches no expected count, so an import that leaves the count unwritten is noticed.
        int32_t added = -1;
        std::unique_ptr<TFrame> image = sheet(48, 32);
        EXPECT_EQ(TTileImport::importTiles(project, *image, nullptr, -1, c.mode, std::nullopt, &added), QString());
        EXPECT_EQ(added, c.firstAdded) << c.name;
        // Cell 4 (row 1, column 1) is colour 5.
        const int32_t cell4 = c.mode == timOverwrite ? 4 : 5;
        EXPECT_EQ(engineOf(project).tileLibrary()->getTile(cell4)->colorFrame()->getPixel(3, 3), 5) << c.name;
        // The same image again: still one step, even when nothing is added.
        image = sheet(48, 32);
        TTileImport::importTiles(project, *image, nullptr, -1, c.mode, std::nullopt, &added);
        EXPECT_EQ(added, c.secondAdded) << c.name;
        EXPECT_EQ(history.getCount(), steps + 2) << c.name;
        // Two undos take back both imports, leaving just the tile the project began with.
        history.undo();
        history.undo();
        EXPECT_EQ(tileCount(project), 1) << c.name;
        EXPECT_EQ(engineOf(project).checkIntegrity(), QString()) << c.name;
    }
}

TEST_F(TileImportTest, ImagesOfPartTilesOrAnotherTransparencyAreRefused)
{
    TProject& project = tileProject();
    // The image may be smaller than the 64-pixel-wide project as long as it holds whole tiles: 50
    // leaves 2 pixels over after three tiles, 33 leaves 1 after two.
    EXPECT_TRUE(TTileImport::imageFits(project, 48, 32, false));
    EXPECT_FALSE(TTileImport::imageFits(project, 50, 32, false));
    EXPECT_FALSE(TTileImport::imageFits(project, 48, 33, false));
    EXPECT_FALSE(TTileImport::imageFits(project, 48, 32, true));

    std::unique_ptr<TFrame> image = sheet(50, 32);
    const int32_t steps = historyOf(project).getCount();
    EXPECT_EQ(TTileImport::importTiles(project, *image, nullptr, -1, timAppendAll, std::nullopt),
              GetText(QStringLiteral("STRING_CONST.tileMapping.error.import.tileLibraryImageMissmatch")));
    EXPECT_EQ(tileCount(project), 1);
    EXPECT_EQ(historyOf(project).getCount(), steps);
}

TEST_F(TileImportTest, OneUndoRestoresTilesAndThePalettesOfEveryLayer)
{
    TProject& project = tileProject();
    TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(second, nullptr);
    project.layerStack()->setLayerColorPalettesEqual(false);
    // Returns a copy of the table, not a reference, so the palettes taken before the import keep
    // their old values for the comparison after the undo.
    auto paletteOf = [&](TProjectLayer& layer) {
        return *layer.framePlanes()->getFrame(fctIndexedColor, 1)->getRgbTablePtr();
    };
    TProjectLayer& first = *project.layerStack()->getLayers(flsAll, {}, {}).front();
    const TRGBTable8 firstBefore = paletteOf(first);
    const TRGBTable8 secondBefore = paletteOf(*second);

    std::unique_ptr<TFrame> image = sheet(32, 16);
    TTileImportPalette imported = TTileImport::takeImagePalette(*image);
    imported.palette[1] = {200, 10, 10, 0};
    imported.palette[2] = {10, 200, 10, 0};
    // The image's colour 2 lands on entry 1 of the new palette.
    imported.mapping[2] = 1;
    // The two colours swap, so each pixel must be mapped just once: replacing 2 by 1 and then 1 by
    // 2 would leave both cells in colour 2. The second cell becomes tile 2, behind tile 0 and the
    // first cell.
    imported.mapping[1] = 2;
    const int32_t steps = historyOf(project).getCount();
    EXPECT_EQ(TTileImport::importTiles(project, *image, nullptr, -1, timAppendNew, imported), QString());
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    EXPECT_EQ(tileCount(project), 3);
    EXPECT_EQ(engineOf(project).tileLibrary()->getTile(2)->colorFrame()->getPixel(0, 0), 1);
    EXPECT_EQ(paletteOf(first)[1], imported.palette[1]);
    EXPECT_EQ(paletteOf(*second)[1], imported.palette[1]);

    historyOf(project).undo();
    EXPECT_EQ(tileCount(project), 1);
    EXPECT_EQ(paletteOf(first), firstBefore);
    EXPECT_EQ(paletteOf(*second), secondBefore);
}

TEST_F(TileImportTest, KeepingColoursRemapsToTheNearestAndTheTransparentIndexBecomesTheBackground)
{
    std::unique_ptr<TFrame> image = sheet(32, 16);
    TRGBTable8 imagePalette{};
    imagePalette[1] = {250, 0, 0, 0};
    imagePalette[2] = {0, 0, 250, 0};
    image->setPalette(imagePalette, fpsOverrideBackup);
    TRGBTable8 projectPalette{};
    projectPalette[7] = {255, 0, 0, 0};
    projectPalette[9] = {0, 0, 255, 0};
    // The image's colour 1 differs from entry 7 by 5 in one channel, but from entry 1 by 5, 255
    // and 255, so its pixels must change index to keep their look.
    projectPalette[1] = {255, 255, 255, 0};
    TTileImport::remapToPalette(*image, projectPalette, 2);
    EXPECT_EQ(image->getPixel(0, 0), 7);
    EXPECT_EQ(image->getPixel(16, 0), 2) << "the transparent index stays";

    TProject& project = tileProject();
    // Pixels of the transparent index 2 turn into this colour on import, so of the two cells just
    // the one in colour 7 is new.
    engineOf(project).tileLibrary()->setBackgroundColor(0);
    int32_t added = 0;
    TTileImport::importTiles(project, *image, nullptr, 2, timAppendNew, std::nullopt, &added);
    // The transparent cell became the background: it matches tile 0.
    EXPECT_EQ(added, 1);
}

} // namespace
