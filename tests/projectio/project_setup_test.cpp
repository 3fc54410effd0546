// Projects made from a preset: sizes, palette, background and transparency,
// grids and the other preset values, and the tile-map and bitmap-font set-ups.

#include "project_file_test_support.h"

#include "model/project/project_settings.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_preset.h"

namespace {

// Three positions that no other role in these tests uses: the given transparency index is 5, so a
// result of 7, 9, 12 or 5 tells at once which setting it came from.
constexpr uint8_t BlackIndex = 7;
constexpr uint8_t WhiteIndex = 9;
constexpr uint8_t OrangeIndex = 12;
// Red sits in the high byte. 0xC8, 0x64 and 0x32 are the same components the entry at OrangeIndex
// gets, so an expected colour and an expected index can stand for one another.
constexpr uint32_t Orange = 0xC86432;

// Greys around 100 everywhere, with exact black, white and orange at known
// places, so that every nearest-colour answer is one of them.
TRGBTable8 PresetPalette()
{
    TRGBTable8 palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        // The greys run from 90 to 129 and then repeat: entries 5 and 45 both hold 95. The sum
        // stays below 256, so the cast loses nothing.
        const auto grey = static_cast<uint8_t>(90 + i % 40);
        palette[i] = TRGBTableEntry{grey, grey, grey, 0};
    }
    // These three writes must follow the loop, which fills the whole table and would turn entry 7
    // back into grey 97.
    palette[BlackIndex] = TRGBTableEntry{0, 0, 0, 0};
    palette[WhiteIndex] = TRGBTableEntry{255, 255, 255, 0};
    palette[OrangeIndex] = TRGBTableEntry{0xC8, 0x64, 0x32, 0};
    return palette;
}

// Fills in only what the tests have in common. Background, transparency and project type keep the
// preset's own defaults, and a test that wants another size or frame count must assign it after
// this call.
void MakeSmallPreset(TProjectPreset& preset)
{
    preset.title = QStringLiteral("Sprites");
    preset.canvasWidth = 20;
    preset.canvasHeight = 12;
    preset.frameCount = 3;
    preset.paletteData = PresetPalette();
    preset.channelBitDepthSettings = {8, 8, 8, 8};
    preset.animationFileType = QStringLiteral("gif");
    preset.imageFileType = QStringLiteral("png");
}

} // namespace

// The tests build a preset, pass it through the manager's configure and read the values back from
// the project. The manager holds the projects, so a test gets a plain pointer that is valid until
// deleteProject is called for it.
class ProjectSetupTest : public ProjectFileTestBase
{
protected:
    // A project made the way the new-project dialog makes it; false when configure refuses.
    TProject* configured(TProjectPreset& preset)
    {
        TProject* project = manager->createNewProject();
        TProjectSettings settings(nullptr);
        // The settings object is gone when this helper returns. A test that later reads a loop
        // count of 5 from the project therefore shows that the value was taken over.
        settings.setGifLoopCount(5);
        // The preset is passed by reference and configure may write to it. With alpha it makes
        // palette entry 0 white, and without a background it also sets backgroundColorIndex. Use a
        // fresh preset for each project.
        if (!manager->configure(*project, preset, settings)) {
            // A refused project still belongs to the manager, so it is removed here. The caller
            // gets only the null pointer and has nothing to clean up.
            manager->deleteProject(project);
            return nullptr;
        }
        return project;
    }
};

TEST_F(ProjectSetupTest, PresetValuesReachTheProject)
{
    TProjectPreset preset;
    MakeSmallPreset(preset);
    preset.transparencyPresetMode = tpmGivenIndex;
    preset.transparencyColorIndex = 5;
    // Width and height differ here, as they do for the canvas and the pixel size, so that swapped
    // values fail the checks below.
    preset.drawingGridSize = {4, 3};
    preset.showDrawingGrid = true;
    preset.pixelSize = {2, 1};
    preset.gradients.addGradient()->setRange(10, 20);
    preset.gradients.addGradient()->setRange(30, 40);
    preset.gradients.setGradientIndex(1);
    preset.colorConstraints.limitOverallColors = true;
    preset.colorConstraints.overallColors = 4;
    TProject* project = configured(preset);
    // Everything below dereferences the project, so a refusal has to end the test here.
    ASSERT_NE(project, nullptr);

    EXPECT_EQ(project->getWidth(), 20);
    EXPECT_EQ(project->getHeight(), 12);
    EXPECT_EQ(project->getFrameCount(), 3);
    EXPECT_FALSE(project->isAlphaEnabled());
    // The delays are checked at frame 1 and at the last index of the array. Filling in just the
    // preset's three frames would fail the second check.
    EXPECT_EQ(project->delays[1], 80);
    EXPECT_EQ(project->delays[TProjectLayerStack::MaxFrames - 1], 80);
    // Frames count from 1, so three frames give a playback range of 1 to 3, both ends included.
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 1);
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 3);
    // The zoom centre is the middle of the canvas: 20 / 2 = 10 and 12 / 2 = 6.
    EXPECT_EQ(project->zoomCenter.Fx, 10.0);
    EXPECT_EQ(project->zoomCenter.Fy, 6.0);
    EXPECT_EQ(project->ZoomLevelAnimWindow, 1.0f);
    // The title serves as the file name although no file exists yet, and a project fresh from its
    // preset does not count as changed.
    EXPECT_EQ(project->fileName(), QStringLiteral("Sprites"));
    EXPECT_FALSE(project->hasProjectFile());
    EXPECT_FALSE(project->unsavedChanges());
    EXPECT_EQ(project->animationFileType, QStringLiteral("gif"));
    EXPECT_EQ(project->getActiveFrameSettings()->imageFileType, QStringLiteral("png"));
    EXPECT_EQ(project->projectSettings()->gifLoopCount(), 5);
    EXPECT_EQ(project->projectSettings()->channels(), preset.channelBitDepthSettings);
    EXPECT_EQ(project->projectSettings()->pixelSize(), (TPoint{2, 1}));

    // The palette reaches every frame, which is cleared to the transparent colour.
    for (int32_t frame = 1; frame <= 3; ++frame) {
        const TFrame& pixels = *project->getFramePlane(frame, fctIndexedColor);
        EXPECT_TRUE(*pixels.getRgbTablePtr() == preset.paletteData) << frame;
        // ASSERT stops at the first wrong pixel. EXPECT would report up to 20 * 12 = 240 failures
        // for one badly cleared frame.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(pixels.getPixel(x, y), 5) << frame << " " << x << "," << y;
    }

    // The drawing grid comes first and is shown.
    const TGridSettings& grids = project->gridSettings;
    // front() on an empty list is undefined, so this has to be an ASSERT.
    ASSERT_FALSE(grids.grids.empty());
    const TGridEntry& grid = *grids.grids.front();
    EXPECT_EQ(grid.boxWidth, 4);
    EXPECT_EQ(grid.boxHeight, 3);
    EXPECT_EQ(grid.mode, grBox);
    EXPECT_EQ(grid.color, 0x808080u);
    EXPECT_TRUE(grid.enabled && grid.horizontalRule && grid.verticalRule);
    // Each grid has its own enabled flag and the settings have one for the whole list; both must
    // be on.
    EXPECT_TRUE(grids.enabled);

    // The gradients are copies with the first one selected.
    const TGradientCollection& gradients = *project->getGradients();
    ASSERT_EQ(gradients.getCount(), 2);
    EXPECT_TRUE(gradients.equals(preset.gradients));
    // This compares addresses within the project's own collection. A selection that still pointed
    // at a gradient of the preset would fail, even with equal contents.
    EXPECT_EQ(gradients.selectedGradient(), gradients.getGradient(0));
    EXPECT_TRUE(project->colorConstraintSettings()->limitOverallColors);
    EXPECT_EQ(project->colorConstraintSettings()->overallColors, 4);
}

TEST_F(ProjectSetupTest, BackgroundAndTransparencyFollowThePresetModes)
{
    // The first two members go into the preset; the other five are what the project must hold
    // afterwards.
    struct Case
    {
        TBackgroundPresetMode background;
        TTransparencyPresetMode transparency;
        TLayerBackgroundMode mode;
        uint32_t color;
        // Where the preset names no index, this is the palette position of the colour: black is
        // found at 7, and the orange of bpmColor at 12.
        int32_t colorIndex;
        // True in exactly those rows whose background is a palette index. A free colour or the
        // transparency pattern leaves it off.
        bool flatten;
        // A given index wins whatever the background is. Automatic follows a given background
        // index (12) but yields 0 for a free colour, and alpha takes 12 with the black background
        // and 0 without one.
        int32_t transparent;
    };
    // The preset's background index is 12 (orange), its transparency index 5.
    const Case cases[] = {
        {bpmBlack, tpmUndefined, lbmPaletteIndex, 0, BlackIndex, true, 0},
        {bpmWhite, tpmGivenIndex, lbmPaletteIndex, 0xFFFFFF, WhiteIndex, true, 5},
        {bpmGivenIndex, tpmAutomatic, lbmPaletteIndex, Orange, OrangeIndex, true, OrangeIndex},
        {bpmGivenIndex, tpmGivenIndex, lbmPaletteIndex, Orange, OrangeIndex, true, 5},
        {bpmColor, tpmAutomatic, lbmColor, Orange, OrangeIndex, false, 0},
        {bpmNoBackground, tpmUndefined, lbmTransparencyPattern, 0, BlackIndex, false, 0},
        {bpbUndefined, tpmGivenIndex, lbmTransparencyPattern, 0, BlackIndex, false, 5},
        {bpmBlack, tpmAlpha, lbmPaletteIndex, 0, BlackIndex, true, OrangeIndex},
        {bpmNoBackground, tpmAlpha, lbmTransparencyPattern, 0, BlackIndex, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "background " << c.background << ", transparency " << c.transparency);
        TProjectPreset preset;
        MakeSmallPreset(preset);
        preset.backgroundPresetMode = c.background;
        // The orange index and colour are set in every row, also where the mode ignores them. If
        // they leaked into the bpmBlack row, for instance, its index would be 12 and not 7.
        preset.backgroundColorIndex = OrangeIndex;
        preset.backgroundColor = Orange;
        preset.transparencyPresetMode = c.transparency;
        preset.transparencyColorIndex = 5;
        TProject* project = configured(preset);
        ASSERT_NE(project, nullptr);
        const TProjectLayerStack& stack = *project->layerStack();
        EXPECT_EQ(stack.backGroundMode, c.mode);
        EXPECT_EQ(stack.backgroundColor, c.color);
        EXPECT_EQ(stack.backgroundColorIndex, c.colorIndex);
        EXPECT_EQ(project->frameExportSettings.flattenToBackgroundColor, c.flatten);
        EXPECT_EQ(project->transparentColorIndex(), c.transparent);
        EXPECT_EQ(project->isAlphaEnabled(), c.transparency == tpmAlpha);
        if (c.transparency == tpmAlpha) {
            // Alpha projects get white at index 0, in the preset too.
            const TRGBTableEntry& first = (*project->getFramePlane(1, fctIndexedColor)->getRgbTablePtr())[0];
            // Each component is at most 255, so the sum reaches 765 only when all three are 255.
            EXPECT_EQ(first.red + first.green + first.blue, 3 * 255);
            EXPECT_EQ(preset.paletteData[0].red, 255);
            if (c.background == bpmNoBackground) {
                // The preset went in with index 12, so a 0 here can only have been written by
                // configure.
                EXPECT_EQ(preset.backgroundColorIndex, 0) << "the transparent index goes back into the preset";
            }
        }
        // Deleting ends the life of the layer stack too, so the references taken in this round
        // must not be used past this line.
        manager->deleteProject(project);
    }
}

TEST_F(ProjectSetupTest, RefusedPresetsLeaveNoProjectBehind)
{
    struct Case { const char* what; int32_t width, height, frames; };
    // The first case asks for 32000 * 32000 * 9999 pixels, about ten million million, so it has to
    // be refused by its size. The other two each have a single zero among otherwise usable values.
    for (const Case& c : {Case{"more memory than any machine has", 32000, 32000, 9999},
                          Case{"no width", 0, 10, 1}, Case{"no frames", 10, 10, 0}}) {
        TProjectPreset preset;
        MakeSmallPreset(preset);
        preset.canvasWidth = c.width;
        preset.canvasHeight = c.height;
        preset.frameCount = c.frames;
        // The helper configured() would delete the refused project itself. Here configure is
        // called directly, so that the test can see the project still exists after the refusal.
        TProject* project = manager->createNewProject();
        TProjectSettings settings(nullptr);
        EXPECT_FALSE(manager->configure(*project, preset, settings)) << c.what;
        // The caller deletes it; configure itself says nothing.
        EXPECT_TRUE(manager->exists(project)) << c.what;
        manager->deleteProject(project);
    }
    EXPECT_TRUE(popups.empty());
    // The count returns to 0 only if a refused configure leaves no further project in the manager
    // besides the one deleted above.
    EXPECT_EQ(manager->getCount(), 0);
}

TEST_F(ProjectSetupTest, BitmapFontMarksTheTopLeftPixelWhite)
{
    for (const bool alpha : {false, true}) {
        TProjectPreset preset;
        MakeSmallPreset(preset);
        preset.projectType = ptBitmapFont;
        preset.transparencyPresetMode = alpha ? tpmAlpha : tpmGivenIndex;
        preset.backgroundPresetMode = bpmBlack;
        // The background mode is black, yet this index matters: with alpha it becomes the
        // transparent index, as in the black alpha row of the test above.
        preset.backgroundColorIndex = OrangeIndex;
        preset.transparencyColorIndex = 5;
        TProject* project = configured(preset);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->projectType, ptBitmapFont);
        // With alpha, index 0 is white too and comes first.
        EXPECT_EQ(project->getFramePlane(1, fctIndexedColor)->getPixel(0, 0), alpha ? 0 : WhiteIndex) << alpha;
        // The neighbouring pixel shows the plain cleared canvas: index 5 as given, or 12 with
        // alpha. It proves that only the corner was marked.
        EXPECT_EQ(project->getFramePlane(1, fctIndexedColor)->getPixel(1, 0), alpha ? OrangeIndex : 5) << alpha;
        if (alpha) {
            // The marker must be opaque to be seen, while the cleared pixel beside it has no
            // alpha.
            EXPECT_EQ(project->getFramePlane(1, fctAlpha)->getPixel(0, 0), 255);
            EXPECT_EQ(project->getFramePlane(1, fctAlpha)->getPixel(1, 0), 0);
        }
    }
}

// --- Tile-map projects -------------------------------------------------------------------

class TileMapSetupTest : public ProjectSetupTest
{
protected:
    static void MakeTilePreset(TProjectPreset& preset)
    {
        // Comes first because it also sets a canvas size and a frame count, which the lines below
        // replace.
        MakeSmallPreset(preset);
        preset.projectType = ptTileMap;
        // Counted in tiles: 4 x 3 tiles of 8 x 4 pixels.
        preset.canvasWidth = 4;
        preset.canvasHeight = 3;
        preset.frameCount = 2;
        preset.tileWidth = 8;
        preset.tileHeight = 4;
        // The two mirror flags differ, so an engine that mixed them up would be noticed.
        preset.tileMirrorX = true;
        preset.tileMirrorY = false;
        preset.transparencyPresetMode = tpmGivenIndex;
        preset.transparencyColorIndex = 5;
    }
};

TEST_F(TileMapSetupTest, PresetMakesAnEngineOfTheTileSize)
{
    TProjectPreset preset;
    MakeTilePreset(preset);
    TProject* project = configured(preset);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->projectType, ptTileMap);
    // Tiles are turned into pixels: 4 * 8 = 32 wide and 3 * 4 = 12 high.
    EXPECT_EQ(project->getWidth(), 32);
    EXPECT_EQ(project->getHeight(), 12);
    const TTileMapEngine* engine = TTileMapEngine::of(*project);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->tileWidth(), 8);
    EXPECT_EQ(engine->tileHeight(), 4);
    EXPECT_EQ(engine->mapWidth(), 4);
    EXPECT_EQ(engine->mapHeight(), 3);
    EXPECT_TRUE(engine->isAllowMirrorX());
    EXPECT_FALSE(engine->isAllowMirrorY());
    EXPECT_EQ(engine->tileLibrary()->getBackgroundColor(), 5);
    for (int32_t frame = 1; frame <= 2; ++frame)
        ASSERT_NE(engine->getTileMap(QString(), frame), nullptr) << frame;
    // The rendered maps keep the cleared canvas.
    EXPECT_EQ(project->getFramePlane(2, fctIndexedColor)->getPixel(31, 11), 5);
    // One new grid of the tile size, behind the last one shown.
    const size_t defaultGrids = manager->createNewProject()->gridSettings.grids.size();
    const TGridSettings& grids = project->gridSettings;
    ASSERT_EQ(grids.grids.size(), defaultGrids + 1);
    size_t position = 0;
    // The search takes the first grid 8 wide, so it relies on no default grid having that width.
    // If none is found, position equals the list size and the ASSERT below stops the test.
    while (position < grids.grids.size() && grids.grids[position]->boxWidth != 8)
        ++position;
    ASSERT_LT(position, grids.grids.size());
    const TGridEntry& grid = *grids.grids[position];
    EXPECT_EQ(grid.boxHeight, 4);
    EXPECT_EQ(grid.color, 0x808080u);
    EXPECT_TRUE(grid.enabled && grid.horizontalRule && grid.verticalRule);
    // With everything behind it disabled, the new grid must stand directly after the last grid
    // that was on.
    for (size_t i = position + 1; i < grids.grids.size(); ++i)
        EXPECT_FALSE(grids.grids[i]->enabled) << i;
    EXPECT_TRUE(grids.enabled);
}

TEST_F(TileMapSetupTest, TurningTheCanvasIntoMapsKeepsThePixels)
{
    TProject& project = *manager->createNewProject(16, 8, 1, false, false);
    TFrame& canvas = *project.getFramePlane(1, fctIndexedColor);
    // Tiles of 4 x 4: (0,0) and (2,1) alike, (1,0) its mirror image, the rest empty.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // The colours run from 1 to 16, all different. None is the background 0, and the tile
            // is not its own mirror image.
            const auto color = static_cast<uint8_t>(1 + x + 4 * y);
            canvas.setPixel(x, y, color);
            // Column x goes to 7 - x, so 0 lands on 7 and 3 on 4: tile (1,0) holds the columns in
            // reverse.
            canvas.setPixel(7 - x, y, color);
            canvas.setPixel(8 + x, 4 + y, color);
        }
    // A real copy is needed, because canvas refers to the project's live frame and would otherwise
    // be compared with itself at the end.
    const TFrame before(canvas);
    TProjectPreset preset;
    preset.tileWidth = 4;
    preset.tileHeight = 4;
    preset.tileMirrorX = true;
    preset.backgroundColorIndex = 0;
    // True makes tiles out of the pixels already on the canvas; the grid and library tests below
    // pass false.
    manager->initTileMapProject(project, preset, true);

    const TTileMapEngine& engine = *TTileMapEngine::of(project);
    const TTileMap& map = *engine.getTileMap(QString(), 1);
    const TTileReference first = *map.getTile(0, 0);
    EXPECT_NE(first.tileIndex, 0);
    EXPECT_EQ(map.getTile(2, 1)->tileIndex, first.tileIndex);
    EXPECT_EQ(map.getTile(1, 0)->tileIndex, first.tileIndex);
    // Which of the two images is stored as the tile is left open. The test asks only that the two
    // cells share a tile and differ in their mirroring.
    EXPECT_NE(map.getTile(1, 0)->orientation.mirrorX, first.orientation.mirrorX);
    EXPECT_EQ(map.getTile(3, 1)->tileIndex, 0);
    // The empty tile and one drawn tile.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 2);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(canvas.getPixel(x, y), before.getPixel(x, y)) << x << "," << y;
}

TEST_F(TileMapSetupTest, TileGridIsReusedOnlyWhenItLooksLikeOne)
{
    struct Case
    {
        const char* what;
        uint32_t color;
        bool rules;
        // 3 means that the candidate was taken over, 4 that a new grid was inserted.
        size_t expectedCount;
        // 1 in every case. A reused candidate stays where it is, and a new grid goes behind the
        // enabled one at 0 and pushes the candidate to 2.
        size_t tileGridPosition;
    };
    // The project has an enabled 2 x 2 grid, a candidate 8 x 4 grid and a disabled 3 x 3 grid.
    for (const Case& c : {Case{"a grey box grid with both rules", 0x808080, true, 3, 1},
                          Case{"another colour", 0x112233, true, 4, 1},
                          Case{"no rules", 0x808080, false, 4, 1}}) {
        SCOPED_TRACE(c.what);
        TProject& project = *manager->createNewProject(32, 12, 1, false, false);
        // The default grids are dropped so that the positions below depend only on the three grids
        // added here.
        project.gridSettings.grids.clear();
        const auto add = [&](int32_t size, uint32_t color, bool rules, bool enabled) {
            auto grid = std::make_unique<TGridEntry>();
            // Size 8 stands for the 8 x 4 tile shape; any other size makes a square box.
            grid->boxWidth = size == 8 ? 8 : size;
            grid->boxHeight = size == 8 ? 4 : size;
            grid->color = color;
            grid->horizontalRule = grid->verticalRule = rules;
            grid->enabled = enabled;
            project.gridSettings.grids.push_back(std::move(grid));
        };
        add(2, 0x808080, true, true);
        // The candidate starts disabled, so finding it enabled below shows that the set-up
        // switched it on.
        add(8, c.color, c.rules, false);
        add(3, 0x808080, true, false);
        TProjectPreset preset;
        MakeTilePreset(preset);
        manager->initTileMapProject(project, preset, false);
        const auto& grids = project.gridSettings.grids;
        ASSERT_EQ(grids.size(), c.expectedCount);
        const TGridEntry& tileGrid = *grids[c.tileGridPosition];
        EXPECT_EQ(tileGrid.boxWidth, 8);
        EXPECT_EQ(tileGrid.boxHeight, 4);
        EXPECT_EQ(tileGrid.color, 0x808080u);
        EXPECT_TRUE(tileGrid.enabled && tileGrid.horizontalRule && tileGrid.verticalRule);
        EXPECT_EQ(grids[0]->boxWidth, 2) << "the grid in front stays in front";
        EXPECT_TRUE(project.gridSettings.enabled);
        manager->deleteProject(&project);
    }
}

TEST_F(TileMapSetupTest, LibraryBackgroundFallsBackToThePresetIndex)
{
    TProject& project = *manager->createNewProject(32, 12, 1, false, false);
    project.setTransparentColorIndex(-1);
    // Checks the premise: if the setter had not kept -1, there would be nothing to fall back from.
    ASSERT_EQ(project.transparentColorIndex(), -1);
    TProjectPreset preset;
    MakeTilePreset(preset);
    // The preset still carries transparency index 5, so 42 shows that the fallback is the
    // background index and not the preset's transparency.
    preset.backgroundColorIndex = 42;
    manager->initTileMapProject(project, preset, false);
    EXPECT_EQ(TTileMapEngine::of(project)->tileLibrary()->getBackgroundColor(), 42);
}
