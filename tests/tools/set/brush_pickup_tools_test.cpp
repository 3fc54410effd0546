// The brush pick-up tools through the drawing framework: a rectangle copied
// or cut out (with undo), the animated grabs with Alt, the handle, the
// magic-wand area, the polygonal grab, also when memory runs out, and the cut
// on a tile map while tiles are placed.

#include <functional>

#include "../framework/filled_shape_test_support.h"
#include "../../support/frame_test_support.h"
#include "../../support/tile_map_test_support.h"
#include "core/preferences.h"
#include "model/project/time_line.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/set/brush_pickup_tools.h"
#include "tools/set/freehand_paint_tools.h"

// Named as well: the test files may share one unity translation unit.
namespace brush_pickup_tools_test {
namespace {

// Drives three brush pick-up tools with simulated clicks, drags and keys, then checks what reached
// the current bitmap brush, the frame, the undo history and the event queue. SetUp fixes the
// pick-up settings and makes the dotted tool active before a pick-up tool, because a finished grab
// goes back to it. A left-button grab copies, a right-button grab also cuts. The brush is global
// and announcements are queued, so tests read the brush directly but have to run the queue before
// counting. A second fixture turns the same project into a tile map and repeats the cut there.
class BrushPickupToolsTest : public FilledShapeToolTest
{
protected:
    void addTools(TToolCreationTable& table) override
    {
        table.add(tlPaintDotted, [](TDrawingFramework& drawing) { return std::make_unique<TPaintDottedTool>(drawing); });
        table.add(tlRectangularBrushPickup,
                  [](TDrawingFramework& drawing) { return std::make_unique<TRectangularBrushPickupTool>(drawing); });
        table.add(tlPolygonalBrushPickup,
                  [](TDrawingFramework& drawing) { return std::make_unique<TPolygonalBrushPickupTool>(drawing); });
        table.add(tlMagicWandBrushPickup,
                  [](TDrawingFramework& drawing) { return std::make_unique<TMagicWandBrushPickupTool>(drawing); });
    }
    void SetUp() override
    {
        FilledShapeToolTest::SetUp();
        Preferences.SingleDot = false;
        TBrushPickupSettings& settings = ToolSettings().brushPickup;
        settings.transparencyMode = bptLayer;
        settings.pickAnimBrush = true;
        settings.animBrushFramesToGrab = 3;
        settings.assignHandleOnBrushPickup = false;
        settings.trimOnBrushPickup = false;
        ToolSettings().magicWandBrushPickup = {0, true, 2};
        // Colour 0 is the layer's transparent colour from here on; the test patterns start at 10,
        // so they count as painted pixels.
        layer().setTransparentColor(0);
        if (project->isAlphaEnabled()) {
            // A failed ASSERT leaves just this function, so a derived SetUp has to check
            // HasFatalFailure() before it goes on.
            ASSERT_TRUE(project->disableAlpha());
        }
        // The grabs go back to the last brush tool.
        manager().setActiveTool(tlPaintDotted);
        manager().setActiveTool(tlRectangularBrushPickup);
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // The filter lets two event types through, which is why the plain else in the processing
        // callback can count a brush redefinition.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr ||
                   dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (dynamic_cast<TNotificationDisplayEvent*>(&event) != nullptr)
                ++notifications;
            else
                ++brushRedefinitions;
        };
        // The queue takes ownership of the handler. Its callback writes to this fixture's
        // counters, so it must not run once the fixture is gone.
        AppEventQueue()->addHandler(std::move(handler));
    }

    TProjectLayer& layer() { return *project->layerStack()->activeLayer(); }
    TBitmapBrush& brush() { return *CurrentBitmapBrush; }
    // Reads the indexed colour plane, in brush coordinates from the top-left corner; brush frames
    // count from 1.
    uint8_t brushPixel(int32_t x, int32_t y, int32_t brushFrame = 1)
    {
        return brush().getFrame(fctIndexedColor, brushFrame)->getPixel(x, y);
    }
    // Colours 10 .. 14 over the area, different from pixel to pixel.
    void paintPattern(const TRectangle& area, int32_t frameIndex = 1)
    {
        // getRight() and getBottom() are the last pixels inside the area: 5, 5, 4, 3 covers x 5 to
        // 8 and y 5 to 7. One step right adds 1 and one step down adds 2, modulo 5, so direct
        // neighbours differ: (5, 5) gets 10, (6, 5) gets 11 and (5, 6) gets 12.
        for (int32_t y = area.top; y <= area.getBottom(); ++y)
            for (int32_t x = area.left; x <= area.getRight(); ++x)
                frame(frameIndex).setPixel(x, y, static_cast<uint8_t>(10 + (x + 2 * y) % 5));
        // The pixels were written straight into the frame, past the tools, so the project's backup
        // is brought up to date here. Undoing a cut is expected to return to this pattern.
        project->backupFrameData(&layer(), frameIndex, project->getSizeAsRectangle());
    }
    void drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, TExtendedMouseButton button = embLeft)
    {
        // The cursor is moved to the start before the press, so the tool has seen the position
        // when the button goes down.
        move(fromX, fromY);
        press(fromX, fromY, button);
        move(toX, toY);
        release(toX, toY, button);
    }
    // Three corners clicked, the fourth with Ctrl held: a closed rectangle.
    void polygon(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        click(left, top);
        click(right, top);
        click(right, bottom);
        // Ctrl has to be down during the fourth click, since that is what closes the polygon.
        ui.controlDown = true;
        click(left, bottom);
        ui.controlDown = false;
        // The flag in the fake UI and the key event are separate; both are needed to report that
        // Ctrl is up again.
        key(VirtualKeyControl, false);
    }

    // The brush announcements wait in the queue.
    int announced()
    {
        // Runs the queue first, as announcements are posted and not delivered at once. The result
        // is the total since the test began, not the number since the last call.
        AppEventQueue()->processQueuedEvents();
        return brushRedefinitions;
    }

    int notifications = 0;
    int brushRedefinitions = 0;
};

TEST_F(BrushPickupToolsTest, ALeftDragCopiesTheRectangleAndReturnsToDrawing)
{
    paintPattern(TRectangle::fromValues(5, 5, 4, 3));
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getPosition();
    // Starts from a custom handle while assignHandleOnBrushPickup is off, so the centred handle
    // checked below must come from the grab.
    brush().handle.handleType = bhtCustom;
    drag(5, 5, 8, 7);
    ASSERT_EQ(brush().getSizeAsPoint(), (TPoint{4, 3}));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(brushPixel(x, y), frame().getPixel(5 + x, 5 + y));
    EXPECT_EQ(brush().handle.handleType, bhtCenter) << "a custom handle is not kept";
    EXPECT_EQ(announced(), 1);
    EXPECT_EQ(PixelsOf(frame()), before);
    // Copying changes no project data and therefore must not leave an undo step.
    EXPECT_EQ(history().getPosition(), steps);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintDotted);
}

TEST_F(BrushPickupToolsTest, ARightDragCutsOutAsOneStep)
{
    // Without transparency the hole is filled with the background colour; under the layer mode
    // from SetUp it would be the layer's transparent colour.
    ToolSettings().brushPickup.transparencyMode = bptNoTransparency;
    paintPattern(TRectangle::fromValues(5, 5, 4, 3));
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getPosition();
    drag(5, 5, 8, 7, embRight);
    EXPECT_EQ(brush().getSizeAsPoint(), (TPoint{4, 3}));
    // The saved pixels lie row by row, 40 to a row. Brush pixel (1, 1) is frame pixel (6, 6),
    // index 246, where the pattern put 10 + 18 % 5 = 13.
    EXPECT_EQ(brushPixel(1, 1), before[6 * 40 + 6]);
    EXPECT_EQ(inkRow(6, 4, 9), "......");
    // The exact count of 12 also shows that the cut did not spill over the rectangle.
    EXPECT_EQ(CountOf(frame(), Paper), 4 * 3) << "the cut-out takes the background colour";
    EXPECT_EQ(history().getPosition(), steps + 1);
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(BrushPickupToolsTest, AltGrabsTheTimeLineRangeAsAnAnimatedBrush)
{
    ASSERT_TRUE(project->insertFrames(4, 5, false)); // 8 frames
    // Each frame is marked with its own colour, 20 plus its number, so a brush pixel tells which
    // frame it was taken from.
    for (int32_t f = 1; f <= project->getFrameCount(); ++f)
        frame(f).setPixel(5, 5, static_cast<uint8_t>(20 + f));
    TItemSelection& frames = project->timeLine()->selection();
    frames.clear();
    // Both ends belong to the range: frames 3 to 7 make five brush frames, marked 23 to 27. The
    // range takes precedence over the three frames preset in SetUp.
    frames.select(3, 7, true);

    // Alt stays down for the whole drag and is what turns the grab into an animated one.
    key(VirtualKeyAlt, true);
    drag(5, 5, 6, 6);
    key(VirtualKeyAlt, false);
    ASSERT_EQ(brush().getFrameCount(), 5);
    EXPECT_EQ(brushPixel(0, 0, 1), 23);
    EXPECT_EQ(brushPixel(0, 0, 5), 27);
}

TEST_F(BrushPickupToolsTest, WithoutARangeTheGrabWrapsWhileTheCutStopsAtTheLastFrame)
{
    ASSERT_TRUE(project->insertFrames(4, 5, false)); // 8 frames
    for (int32_t f = 1; f <= project->getFrameCount(); ++f)
        frame(f).setPixel(5, 5, static_cast<uint8_t>(20 + f));
    project->timeLine()->selection().clear();
    // Three frames from frame 7 of 8 are 7, 8 and then 1, so the brush should hold 27, 28 and 21.
    project->setActiveFrameIndex(7);

    key(VirtualKeyAlt, true);
    // A drag that ends where it began still covers one pixel, giving a 1 x 1 brush.
    drag(5, 5, 5, 5, embRight);
    key(VirtualKeyAlt, false);
    ASSERT_EQ(brush().getFrameCount(), 3) << "the preset number of frames";
    EXPECT_EQ(brushPixel(0, 0, 1), 27);
    EXPECT_EQ(brushPixel(0, 0, 3), 21) << "continuing at frame 1";
    // The cut leaves 0 here because SetUp chose the layer's transparency and gave the layer
    // transparent colour 0. Frames 7 and 8 are cleared, while frame 1 was read for the brush but
    // keeps its 21.
    EXPECT_EQ(frame(7).getPixel(5, 5), 0);
    EXPECT_EQ(frame(8).getPixel(5, 5), 0);
    EXPECT_EQ(frame(1).getPixel(5, 5), 21) << "the cut stops at the last frame";
}

TEST_F(BrushPickupToolsTest, TheHandleGoesWhereTheDragEndedAndNeverBelowZero)
{
    ToolSettings().brushPickup.assignHandleOnBrushPickup = true;
    struct TCase
    {
        TPoint from;
        TPoint to;
        TPoint offset;
    };
    // The offset is the end of the drag measured from the top-left corner of the area: (9, 8) less
    // (5, 5) is (4, 3). Dragged the other way, the end is that corner itself, which gives (0, 0).
    const TCase cases[] = {{{5, 5}, {9, 8}, {4, 3}}, {{9, 8}, {5, 5}, {0, 0}}};
    for (const TCase& c : cases) {
        // The previous grab switched back to the drawing tool, so the pick-up tool is activated
        // again for each case.
        manager().setActiveTool(tlRectangularBrushPickup);
        drag(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(brush().handle.handleType, bhtCustom);
        EXPECT_EQ(brush().handle.customCenterOffset, c.offset);
    }
}

TEST_F(BrushPickupToolsTest, TheMagicWandTakesAWholeSpriteUpToTheTransparentColour)
{
    // Colour 0 around the sprite is what bounds the area. Inside it neighbouring pixels differ in
    // colour, so a full 5 x 4 result cannot come from matching the clicked colour.
    frame().fill(0);
    paintPattern(TRectangle::fromValues(10, 8, 5, 4));
    manager().setActiveTool(tlMagicWandBrushPickup);
    click(12, 9);
    ASSERT_EQ(brush().getSizeAsPoint(), (TPoint{5, 4}));
    // The far corner of the brush, (4, 3), corresponds to (10 + 4, 8 + 3) in the frame.
    EXPECT_EQ(brushPixel(4, 3), frame().getPixel(14, 11));
    EXPECT_EQ(brush().transparentColor(), 0);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintDotted);

    // Colour similarity instead: only the connected pixels of the clicked colour.
    ToolSettings().magicWandBrushPickup.mode = TMagicWandBrushPickupTool::ltColorSimilarity;
    // Pixels (10, 8) and (11, 8) become 12. The pattern has 13 at (12, 8) and (10, 9) and 14 at
    // (11, 9), so the pair stands alone; another 12, at (14, 9), is not connected and must stay
    // out.
    frame().fill(TRectangle::fromValues(10, 8, 2, 1), 12);
    manager().setActiveTool(tlMagicWandBrushPickup);
    click(10, 8);
    EXPECT_EQ(brush().getSizeAsPoint(), (TPoint{2, 1}));
}

TEST_F(BrushPickupToolsTest, APolygonalGrabTakesTheInsideWithTheLayerTransparency)
{
    ToolSettings().brushPickup.transparencyMode = bptAuto;
    ToolSettings().brushPickup.trimOnBrushPickup = true;
    frame().fill(0);
    // The pattern covers (7, 6) to (9, 8), well inside the polygon from (5, 5) to (12, 10). The
    // empty margin has to be trimmed away to arrive at 3 x 3.
    paintPattern(TRectangle::fromValues(7, 6, 3, 3));
    manager().setActiveTool(tlPolygonalBrushPickup);
    polygon(5, 5, 12, 10);
    EXPECT_EQ(brush().transparentColor(), 0) << "auto takes the layer's transparent colour";
    EXPECT_EQ(brush().getSizeAsPoint(), (TPoint{3, 3})) << "trimmed to the painted pixels";
    EXPECT_EQ(announced(), 1);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintDotted);
}

TEST_F(BrushPickupToolsTest, AFailedPolygonalGrabLeavesTheOldBrushAlone)
{
    ToolSettings().brushPickup.trimOnBrushPickup = true;
    // The old brush is 6 x 6 with a single opaque pixel. If the failed grab went on to trim it,
    // the brush would shrink to 1 x 1, so the size check below catches that.
    ASSERT_TRUE(brush().resize(6, 6, 1, TPlaneTypeSet{fctIndexedColor}));
    brush().setBrushType(BtPicture);
    brush().setTransparentColor(0);
    brush().getFrame(fctIndexedColor, 1)->fill(0);
    brush().getFrame(fctIndexedColor, 1)->setPixel(2, 2, Ink);
    // Differs from the centred handle that a successful grab sets, so a handle overwritten by the
    // failed grab would show.
    brush().handle.handleType = bhtTopLeft;
    paintPattern(TRectangle::fromValues(7, 6, 3, 3));
    manager().setActiveTool(tlPolygonalBrushPickup);
    // The corners are clicked one by one, without polygon(), so that the first three run with
    // memory available.
    click(5, 5);
    click(12, 5);
    click(12, 10);
    {
        // In force until the end of this block, so just the closing click meets the failure; the
        // Ctrl release comes after it.
        TAllocationFailure failure(0);
        ui.controlDown = true;
        click(5, 10);
        ui.controlDown = false;
    }
    key(VirtualKeyControl, false);
    EXPECT_EQ(notifications, 1) << "the user is told";
    EXPECT_EQ(brush().getSizeAsPoint(), (TPoint{6, 6})) << "not trimmed";
    EXPECT_EQ(brush().handle.handleType, bhtTopLeft);
    EXPECT_EQ(announced(), 0) << "nothing announced";
    // The processor must be back at its start although the grab failed; otherwise the next click
    // would continue the old polygon.
    EXPECT_TRUE(static_cast<TPolygonalBrushPickupTool*>(manager().findTool(tlPolygonalBrushPickup))
                    ->polygonProcessor()
                    .isInitial());
}

// --- Tile maps -----------------------------------------------------------------------------------

// The 40 x 30 project as a map of 4 x 3 cells of 10 x 10 while tiles are
// placed: tile 1 (all 4) in the top row, tile 2 (a 4 x 4 block of 5 at
// (3, 3) on colour 6) in cell (1, 1).
class BrushPickupTileMapTest : public BrushPickupToolsTest
{
protected:
    static constexpr int32_t Tile = 10;

    void SetUp() override
    {
        BrushPickupToolsTest::SetUp();
        // A fatal failure in the base SetUp returns here as usual, and the project may then not be
        // in the expected state.
        if (HasFatalFailure())
            return;
        InitializeTileMapOperationBroker(&FManager);
        project->projectType = ptTileMap;
        ASSERT_TRUE(project->initTileMappingEnine(Tile, Tile));
        // The project is registered with the same manager that the operation broker was given
        // above.
        FManager.open.push_back(project.get());
        engine().setUpdateMode(tmumPlaceTiles);
        ITileLibrary& library = *engine().tileLibrary();
        auto solid = library.createEmptyTile();
        solid->colorFrame()->fill(4);
        // The pixels were filled directly, so the hashes are reset before the library takes the
        // tile over.
        solid->resetHashes();
        // The library becomes the owner. Number 0 already belongs to the empty tile, so this one
        // is tile 1 and the next is tile 2.
        library.addTile(std::move(solid));
        auto sprite = library.createEmptyTile();
        sprite->colorFrame()->fill(6);
        sprite->colorFrame()->fill(TRectangle::fromValues(3, 3, 4, 4), 5);
        sprite->resetHashes();
        library.addTile(std::move(sprite));
        map().fill(TRectangle::fromValues(0, 0, 4, 1), 1);
        map().setTile(1, 1, 2);
        // The map is drawn into the frame before the backup is taken, so the backup starts out
        // with the tiles' pixels in it.
        engine().renderMaps(false);
        project->backupActiveFrameData();
    }
    void TearDown() override
    {
        // The base fixture is taken down while the broker still exists; the broker goes next,
        // before the member FManager that it was given is destroyed.
        BrushPickupToolsTest::TearDown();
        TearDownTileMapOperationBroker();
    }

    TTileMapEngine& engine() { return *TTileMapEngine::of(*project); }
    TTileMap& map() { return *engine().getTileMap(QString(), 1); }
    // The map's tile numbers, row by row.
    std::vector<uint16_t> cells()
    {
        std::vector<uint16_t> numbers;
        // Row by row with four cells to a row, so cell (1, 1) is entry 5.
        for (int32_t y = 0; y < map().height(); ++y)
            for (int32_t x = 0; x < map().width(); ++x)
                numbers.push_back(map().getTile(x, y)->tileIndex);
        return numbers;
    }

private:
    // The broker gets this object's address and the open list holds a bare pointer to the project,
    // so neither owns what it refers to.
    TFakeProjectManager FManager;
};

// A cut empties the whole cells under the area instead of painting the
// cut-out colour (the background colour here) for the tile post-processing:
// the rectangle snaps to cells (0, 0) to (1, 1), the magic wand takes the
// block inside cell (1, 1). One undo brings back the cells and their pixels,
// redo empties them again.
TEST_F(BrushPickupTileMapTest, ACutSetsTheCellsUnderTheAreaToTileZeroAsOneStep)
{
    const auto before = PixelsOf(frame());
    const std::vector<uint16_t> cellsBefore = cells();
    // Taken from tile 0 itself. It has to differ from 4 and 6, the colours at the probed pixels
    // before the cuts, or the check for emptied pixels would pass without a cut.
    const uint8_t emptyPixel = engine().tileLibrary()->getTile(0)->colorFrame()->getPixel(0, 0);
    ASSERT_NE(emptyPixel, 4);
    ASSERT_NE(emptyPixel, 6);
    ToolSettings().brushPickup.transparencyMode = bptNoTransparency;
    struct TCase
    {
        const char* name;
        TToolIdentifier tool;
        std::function<void()> grab;
        uint8_t brushCorner;
        std::vector<uint16_t> cells;
        TPoint emptied;
        TPoint kept;
    };
    // Each case probes both sides of a cell border. For the rectangle, (19, 9) lies in cell (1,
    // 0), which is emptied, and (20, 0) in cell (2, 0), which keeps tile 1 and its colour 4.
    const TCase cases[] = {
        {"rectangle", tlRectangularBrushPickup, [this] { drag(0, 0, 19, 19, embRight); }, 4,
         {0, 0, 1, 1, //
          0, 0, 0, 0, //
          0, 0, 0, 0},
         {19, 9}, {20, 0}},
        {"magic wand", tlMagicWandBrushPickup,
         [this] {
             ToolSettings().magicWandBrushPickup.mode = TMagicWandBrushPickupTool::ltColorSimilarity;
             // Pixel (14, 14) is (4, 4) within cell (1, 1), inside the block of 5 that spans 13 to
             // 16. The grab takes the block alone, yet (10, 10), which had colour 6, must be
             // emptied too, because the cut works on whole cells.
             click(14, 14, embRight);
         },
         5,
         {1, 1, 1, 1, //
          0, 0, 0, 0, //
          0, 0, 0, 0},
         {10, 10}, {9, 9}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case; the closing undo leaves the history one step back, where the
        // case began.
        const int32_t steps = history().getPosition();
        manager().setActiveTool(c.tool);
        c.grab();
        EXPECT_EQ(brushPixel(0, 0), c.brushCorner) << "the grab reads the pixels before the cut";
        EXPECT_EQ(cells(), c.cells);
        EXPECT_EQ(frame().getPixel(c.emptied.x, c.emptied.y), emptyPixel);
        EXPECT_EQ(frame().getPixel(c.kept.x, c.kept.y), 4);
        EXPECT_EQ(history().getPosition(), steps + 1);

        history().undo();
        EXPECT_EQ(cells(), cellsBefore);
        EXPECT_EQ(PixelsOf(frame()), before);
        history().redo();
        EXPECT_EQ(cells(), c.cells);
        EXPECT_EQ(frame().getPixel(c.emptied.x, c.emptied.y), emptyPixel);
        // Takes back the redo, so the next case finds the original cells and pixels again.
        history().undo();
    }
}

} // namespace
} // namespace brush_pickup_tools_test
