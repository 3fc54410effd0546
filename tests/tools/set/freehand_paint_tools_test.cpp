// Freehand strokes through the drawing framework on offscreen views: the undo
// step a stroke leaves, cancelling, selection clipping, painting over frames,
// stamping through frames, pixel-perfect lines, a history that refuses,
// strokes on tile maps and colour cycling.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QTemporaryDir>
#include <QWidget>

#include "../../support/fake_ui_services.h"
#include "../../support/frame_test_support.h"
#include "../../support/tile_map_test_support.h"
#include "../framework/project_tool_test_support.h"
#include "canvas/screen_bitmap.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/history/combined_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/operation_history.h"
#include "model/history/undo_block_file.h"
#include "model/history/undo_data_files.h"
#include "model/image/snap_grid.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/selection/floating_selection_utils.h"
#include "model/project/pixel_selection.h"
#include "model/project/project_queries.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/gui/key_state.h"
#include "platform/private_work_folder.h"
#include "tools/framework/brush_line.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/freehand_paint_tools.h"
#include "tools/set/tool_registration.h"

namespace {

constexpr uint8_t Ink = 7;

class FreehandPaintTest : public ProjectToolTest
{
protected:
    void SetUp() override
    {
        beginSetUp();
        if (HasFatalFailure())
            return;
        createProject(40, 30, 5);
        if (HasFatalFailure())
            return;
        activateProject();
        installSharedState(tssDefaults);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(Ink, 0);

        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TFrameModificationEvent*>(&event) != nullptr ||
                   dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event))
                popups << popup->text();
            else
                ++frameEvents;
        };
        AppEventQueue()->addHandler(std::move(handler));

        showViews(true);
        startToolManager(RegisterCanvasTools);
        manager().setActiveTool(tlPaintContinuous);
    }

    void drag(const std::vector<TPoint>& path)
    {
        press(path.front().x, path.front().y);
        for (size_t i = 1; i < path.size(); ++i)
            move(path[i].x, path[i].y);
        release(path.back().x, path.back().y);
    }
    void key(Qt::Key qtKey, bool down) { holdKey(qtKey, down); }

    int frameEvents = 0;
    QStringList popups;
    TFakeUiServices ui;
};

TEST_F(FreehandPaintTest, AStrokeIsOneCombinedStepWithOneFrameStepAndOneEvent)
{
    const auto before = PixelsOf(frame(1));
    drag({{2, 2}, {5, 2}, {5, 6}});
    for (TPoint p : {TPoint{2, 2}, TPoint{4, 2}, TPoint{5, 2}, TPoint{5, 4}, TPoint{5, 6}})
        EXPECT_EQ(frame(1).getPixel(p.x, p.y), Ink) << p.x << "," << p.y;
    EXPECT_EQ(CountOf(frame(1), Ink), 4 + 4);
    EXPECT_EQ(frameEvents, 1);
    ASSERT_EQ(history().getCount(), 2);
    const auto* step = dynamic_cast<TCombinedOperation*>(history().getOperation(1));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->operations().size(), 1u);
    EXPECT_NE(dynamic_cast<TMultiFrameOperation*>(step->operations().front().get()), nullptr);

    const auto after = PixelsOf(frame(1));
    history().undo();
    EXPECT_EQ(PixelsOf(frame(1)), before);
    history().redo();
    EXPECT_EQ(PixelsOf(frame(1)), after);
}

TEST_F(FreehandPaintTest, AStrokeOffTheCanvasLeavesNoStepAndNoEvent)
{
    drag({{-10, -10}, {-5, -8}});
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(frameEvents, 0);
}

// Every way of cancelling takes the stroke back, with the copies it made
// while drawing, and leaves no step.
TEST_F(FreehandPaintTest, CancellingRevertsTheStrokeWithItsCopiesAndLeavesNoStep)
{
    enum TCopy { None, Stereo, Pattern };
    enum TCancel { EscapeRelease, OtherButton, ToolSwitch };
    for (TCopy copy : {None, Stereo, Pattern}) {
        for (TCancel cancel : {EscapeRelease, OtherButton, ToolSwitch}) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << ", cancel " << cancel);
            manager().setActiveTool(tlPaintContinuous);
            if (copy == Stereo) {
                TStereoDrawSettings settings = project->stereoDrawProcessor()->settings();
                settings.mode = tdmCopy;
                project->stereoDrawProcessor()->setSettings(settings);
            }
            if (copy == Pattern) {
                ASSERT_TRUE(project->enablePatternDrawing(true));
            }
            const auto before = PixelsOf(frame(1));

            press(2, 2);
            move(6, 2);
            const int64_t painted = CountOf(frame(1), Ink);
            EXPECT_GE(painted, 5);
            if (copy != None) {
                EXPECT_GT(painted, 5) << "the copies show while drawing";
            }
            switch (cancel) {
            case EscapeRelease:
                frameworkKey(27, true);
                frameworkKey(27, false);
                release(6, 2);
                break;
            case OtherButton:
                press(6, 2, embRight);
                release(6, 2, embRight);
                release(6, 2);
                break;
            case ToolSwitch:
                manager().setActiveTool(tlPaintDotted);
                release(6, 2);
                break;
            }
            EXPECT_EQ(PixelsOf(frame(1)), before);
            EXPECT_EQ(history().getCount(), 1);
            EXPECT_EQ(frameEvents, 0);

            TStereoDrawSettings settings = project->stereoDrawProcessor()->settings();
            settings.mode = tdmNone;
            project->stereoDrawProcessor()->setSettings(settings);
            if (copy == Pattern) {
                ASSERT_TRUE(project->enablePatternDrawing(false));
            }
        }
    }
}

// While drawing with pattern drawing on, both views get every copy a move
// makes, and only those: a pixel changed behind the views' back away from the
// copies keeps its old look until the stroke is stored.
TEST_F(FreehandPaintTest, PatternCopiesReachTheViewsWithoutRedrawingTheRest)
{
    ASSERT_TRUE(project->enablePatternDrawing(true));
    const TRectangle cell = project->getPatternDrawProcessor()->getPatternArea(2, 2);
    ASSERT_GE(cell.width, 6);
    ASSERT_GE(cell.height, 4);
    const TPoint copy{2 + cell.width, 2 + cell.height};
    const TPoint untouched{copy.x + 1, copy.y + 2};
    // Opaque pixels in distinct colours, so each index has its own look.
    TRGBTable8 palette{};
    for (int32_t i = 0; i < 256; ++i)
        palette[size_t(i)] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    frame(1).setPalette(palette, fpsOverrideBackup);
    for (int32_t y = 0; y < project->getHeight(); ++y)
        for (int32_t x = 0; x < project->getWidth(); ++x)
            frame(1).setPixel(x, y, 3);
    project->backupActiveFrameData();
    for (TDrawingAreaFrame* view : {workView.get(), previewView.get()}) {
        view->layout()->activate();
        QCoreApplication::processEvents();
        view->setZoomFactor(4);
    }
    framework().updateViews(vumAll);
    const auto shownAt = [](const TDrawingAreaFrame& view, TPoint p) {
        const TPoint canvas = view.projectToCanvas(TFloatPoint::from(p.x + 0.5, p.y + 0.5));
        TPixel pixel{};
        view.screenBitmap().getPixel(canvas.x, canvas.y, pixel);
        return pixel;
    };
    const TPixel background = shownAt(*workView, copy);
    frame(1).setPixel(untouched.x, untouched.y, Ink);

    press(2, 2);
    move(4, 2);
    for (const TDrawingAreaFrame* view : {workView.get(), previewView.get()}) {
        SCOPED_TRACE(view->getCanvasId().toStdString());
        EXPECT_EQ(frame(1).getPixel(copy.x + 2, copy.y), Ink);
        EXPECT_NE(shownAt(*view, TPoint{copy.x + 2, copy.y}), background) << "the copy shows";
        EXPECT_EQ(shownAt(*view, TPoint{copy.x + 2, copy.y}), shownAt(*view, TPoint{4, 2}));
        EXPECT_EQ(shownAt(*view, untouched), background) << "the rest is not redrawn";
    }
    release(4, 2);
    for (const TDrawingAreaFrame* view : {workView.get(), previewView.get()})
        EXPECT_EQ(shownAt(*view, untouched), shownAt(*view, TPoint{4, 2})) << "the stored stroke redraws all";
}

// The second stroke starts from the first one's result: cancelling it across
// the first keeps every pixel of the first.
TEST_F(FreehandPaintTest, CancellingASecondStrokeKeepsTheFirst)
{
    drag({{2, 4}, {10, 4}});
    const auto afterFirst = PixelsOf(frame(1));
    CurrentBitmapBrush->setColors(9, 0);
    press(6, 1);
    move(6, 8);
    EXPECT_EQ(frame(1).getPixel(6, 4), 9);
    frameworkKey(27, true);
    frameworkKey(27, false);
    release(6, 8);
    EXPECT_EQ(PixelsOf(frame(1)), afterFirst);
    EXPECT_EQ(history().getCount(), 2);
}

TEST_F(FreehandPaintTest, ASelectionKeepsThePixelsOutsideItOnBothPlanes)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    project->setActiveFrameIndex(2);
    project->setActiveFrameIndex(1);
    frame(1, fctAlpha).fill(40);
    project->backupActiveFrameData();
    TPixelSelectionUtil::ensurePixelSelection(*project, false);
    project->pixelSelection()->map()->fill(TRectangle::fromValues(0, 0, 5, 30), true);
    project->backupPixelSelection();
    const auto alphaBefore = PixelsOf(frame(1, fctAlpha));

    // Replace writes both planes under the brush.
    framework().setPaintMode(PMReplace);
    drag({{2, 3}, {9, 3}});
    for (int32_t x = 2; x <= 9; ++x) {
        SCOPED_TRACE(x);
        const bool inside = x < 5;
        EXPECT_EQ(frame(1).getPixel(x, 3) == Ink, inside);
        EXPECT_EQ(frame(1, fctAlpha).getPixel(x, 3) == 40, !inside);
    }
    history().undo();
    EXPECT_EQ(PixelsOf(frame(1, fctAlpha)), alphaBefore);
}

TEST_F(FreehandPaintTest, PixelPerfectDrawingTakesBackTheCornerOfAnL)
{
    ToolSettings().pixelPerfectDrawingEnabled = true;
    drag({{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}});
    EXPECT_EQ(frame(1).getPixel(4, 2), 0) << "the corner";
    for (TPoint p : {TPoint{2, 2}, TPoint{3, 2}, TPoint{4, 3}, TPoint{4, 4}})
        EXPECT_EQ(frame(1).getPixel(p.x, p.y), Ink) << p.x << "," << p.y;

    ToolSettings().pixelPerfectDrawingEnabled = false;
    drag({{10, 2}, {11, 2}, {12, 2}, {12, 3}, {12, 4}});
    EXPECT_EQ(frame(1).getPixel(12, 2), Ink) << "without the filter the corner stays";
}

TEST_F(FreehandPaintTest, AltPaintsOverSuccessiveFramesInOneStep)
{
    ToolSettings().continuousPainting.animPainting = true;
    const auto before = allFrames();
    key(Qt::Key_Alt, true);
    drag({{2, 2}, {3, 2}, {4, 2}});
    key(Qt::Key_Alt, false);
    EXPECT_EQ(frame(1).getPixel(2, 2), Ink);
    EXPECT_EQ(frame(2).getPixel(3, 2), Ink);
    EXPECT_EQ(frame(3).getPixel(4, 2), Ink);
    EXPECT_EQ(frame(1).getPixel(3, 2), 0);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(allFrames(), before);

    // Cancelled, the frames painted so far go back too and no step is left.
    history().removeRedoOperations();
    project->setActiveFrameIndex(1);
    key(Qt::Key_Alt, true);
    press(2, 6);
    move(3, 6);
    move(4, 6);
    frameworkKey(27, true);
    frameworkKey(27, false);
    release(4, 6);
    key(Qt::Key_Alt, false);
    EXPECT_EQ(allFrames(), before);
    EXPECT_EQ(history().getCount(), 1);
}

TEST_F(FreehandPaintTest, CtrlAltPlacesAThreeFrameBrushOnFramesFourFiveAndOne)
{
    ToolSettings().continuousPainting.stampAnimBrush = true;
    ASSERT_TRUE(CurrentBitmapBrush->resize(1, 1, 3, TPlaneTypeSet{fctIndexedColor}));
    for (int32_t f = 1; f <= 3; ++f)
        CurrentBitmapBrush->getFrame(fctIndexedColor, f)->fill(static_cast<uint8_t>(10 + f));
    CurrentBitmapBrush->setCurrentFrameIndex(1);
    const int32_t brushFrame = CurrentBitmapBrush->currentFrameIndex();
    project->setActiveFrameIndex(4);
    const auto before = allFrames();

    ui.controlDown = true;
    key(Qt::Key_Alt, true);
    press(5, 5);
    release(5, 5);
    key(Qt::Key_Alt, false);
    ui.controlDown = false;

    EXPECT_EQ(frame(4).getPixel(5, 5), 11);
    EXPECT_EQ(frame(5).getPixel(5, 5), 12);
    EXPECT_EQ(frame(1).getPixel(5, 5), 13);
    EXPECT_EQ(frame(2).getPixel(5, 5), 0);
    EXPECT_EQ(project->getActiveFrameIndex(), 4);
    EXPECT_EQ(CurrentBitmapBrush->currentFrameIndex(), brushFrame);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(allFrames(), before);
}

// An animated brush advances while painting; with the rewind preference on,
// each stroke leaves it on the frame and play direction it had when that
// stroke began, also when the frame was changed between strokes.
TEST_F(FreehandPaintTest, TheRewindPreferencePutsTheAnimatedBrushBackToTheStrokesStart)
{
    TBitmapBrush& brush = *CurrentBitmapBrush;
    ASSERT_TRUE(brush.resize(1, 1, 3, TPlaneTypeSet{fctIndexedColor}));
    for (int32_t f = 1; f <= 3; ++f)
        brush.getFrame(fctIndexedColor, f)->fill(static_cast<uint8_t>(10 + f));
    brush.setPlaybackMode(abpPingPong);
    const bool rewindBefore = AppPresets.rewindAnimbrush;
    for (const TToolIdentifier tool : {tlPaintDotted, tlPaintContinuous}) {
        for (const bool rewind : {true, false}) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", rewind " << rewind);
            AppPresets.rewindAnimbrush = rewind;
            manager().setActiveTool(tool);
            for (const int32_t startFrame : {2, 3}) {
                brush.setCurrentFrameIndex(startFrame);
                brush.setPlaybackDirection(0);
                drag({{2, 2}, {4, 2}, {6, 2}});
                EXPECT_EQ(frame(1).getPixel(2, 2), 10 + startFrame) << "the first dab has the start frame";
                const bool atStart = brush.currentFrameIndex() == startFrame && brush.playbackDirection() == 0;
                EXPECT_EQ(atStart, rewind) << "start frame " << startFrame;
            }
        }
    }
    AppPresets.rewindAnimbrush = rewindBefore;
}

// Undo data that cannot be written: the stroke goes, the error shows once.
TEST_F(FreehandPaintTest, AStrokeTheHistoryRefusesIsTakenBack)
{
    const auto before = PixelsOf(frame(1));
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    drag({{2, 2}, {8, 2}});
    EXPECT_EQ(PixelsOf(frame(1)), before);
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(popups, QStringList{QStringLiteral("disk full")});

    UndoDataFiles::setWriterFactory(nullptr);
    drag({{2, 5}, {8, 5}});
    EXPECT_EQ(frame(1).getPixel(2, 2), 0) << "the next stroke starts from the restored pixels";
    EXPECT_EQ(frame(1).getPixel(5, 5), Ink);
    EXPECT_EQ(history().getCount(), 2);
}

TEST_F(FreehandPaintTest, DottedDabsKeepTheirSpacing)
{
    manager().setActiveTool(tlPaintDotted);
    ToolSettings().dottedPainting.dotSpace = 5;
    std::vector<TPoint> path;
    for (int32_t x = 2; x <= 20; ++x)
        path.push_back({x, 3});
    drag(path);
    std::vector<int32_t> dabs;
    for (int32_t x = 0; x < 40; ++x)
        if (frame(1).getPixel(x, 3) == Ink)
            dabs.push_back(x);
    EXPECT_EQ(dabs, (std::vector<int32_t>{2, 7, 12, 17}));
    EXPECT_EQ(history().getCount(), 2);
}

// Selection drawing: the foreground button adds to a selection that starts
// empty, the background button removes from one that starts full; the
// pixels stay as they were.
TEST_F(FreehandPaintTest, SelectionDrawingAddsWithTheForegroundAndRemovesWithTheBackgroundButton)
{
    manager().setActiveTool(tlTemporarySelectionDrawing);
    const auto before = PixelsOf(frame(1));
    drag({{2, 2}, {6, 2}});
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    const TBooleanMap& mask = *project->pixelSelection()->map();
    EXPECT_TRUE(mask.getValue(2, 2) && mask.getValue(6, 2));
    EXPECT_FALSE(mask.getValue(10, 10));
    EXPECT_EQ(PixelsOf(frame(1)), before);
    EXPECT_EQ(history().getCount(), 2);

    project->enablePixelSelection(false);
    press(2, 5, embRight);
    move(6, 5);
    release(6, 5, embRight);
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    const TBooleanMap& full = *project->pixelSelection()->map();
    EXPECT_FALSE(full.getValue(2, 5) || full.getValue(6, 5));
    EXPECT_TRUE(full.getValue(10, 10));
    EXPECT_EQ(PixelsOf(frame(1)), before);
}

// --- Tile maps -----------------------------------------------------------------------------------

// The 40 x 30 project as a map of 4 x 3 cells of 10 x 10: tile 1 (all 4) in
// cells (0, 0), (1, 0) and (3, 0), tile 2 (all 5) in cells (0, 1) and (2, 1),
// the rest tile 0.
class FreehandTileMapTest : public FreehandPaintTest
{
protected:
    static constexpr int32_t Tile = 10;

    void SetUp() override
    {
        FreehandPaintTest::SetUp();
        if (HasFatalFailure())
            return;
        InitializeTileMapOperationBroker(&FManager);
        project->projectType = ptTileMap;
        ASSERT_TRUE(project->initTileMappingEnine(Tile, Tile));
        FManager.open.push_back(project.get());
        addSolidTile(4);
        addSolidTile(5);
        map().setTile(0, 0, 1);
        map().setTile(1, 0, 1);
        map().setTile(3, 0, 1);
        map().setTile(0, 1, 2);
        map().setTile(2, 1, 2);
        engine().renderMaps(false);
        project->backupActiveFrameData();
    }

    void TearDown() override
    {
        FreehandPaintTest::TearDown();
        TearDownTileMapOperationBroker();
    }

    TTileMapEngine& engine() { return *TTileMapEngine::of(*project); }
    TTileMap& map() { return *engine().getTileMap(QString(), 1); }
    uint8_t tilePixel(int32_t tile, int32_t x, int32_t y)
    {
        return engine().tileLibrary()->getTile(tile)->colorFrame()->getPixel(x, y);
    }
    void addSolidTile(uint8_t color)
    {
        ITileLibrary& library = *engine().tileLibrary();
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(color);
        tile->resetHashes();
        library.addTile(std::move(tile));
    }

private:
    TFakeProjectManager FManager;
};

// The broker's steps join the stroke's step: one undo takes back the
// pixels, the changed tile and its copies in the other cells.
TEST_F(FreehandTileMapTest, AStoredStrokeChangesTheTileAndUndoesWithItsPixels)
{
    const auto before = PixelsOf(frame(1));
    drag({{2, 2}, {5, 2}});
    EXPECT_EQ(tilePixel(1, 3, 2), Ink);
    EXPECT_EQ(frame(1).getPixel(Tile + 3, 2), Ink) << "the other cell of tile 1";
    EXPECT_EQ(frame(1).getPixel(3, Tile + 2), 5) << "tile 2 stays";
    EXPECT_EQ(engine().tileLibrary()->getTileCount(), 3);
    EXPECT_GE(frameEvents, 1);
    ASSERT_EQ(history().getCount(), 2);
    const auto* step = dynamic_cast<TCombinedOperation*>(history().getOperation(1));
    ASSERT_NE(step, nullptr);
    int multiFrameSteps = 0;
    int tileSteps = 0;
    for (const auto& operation : step->operations()) {
        multiFrameSteps += dynamic_cast<TMultiFrameOperation*>(operation.get()) != nullptr ? 1 : 0;
        tileSteps += dynamic_cast<TTileEngineOperation*>(operation.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(multiFrameSteps, 1);
    EXPECT_GE(tileSteps, 1);

    const auto after = PixelsOf(frame(1));
    history().undo();
    EXPECT_EQ(PixelsOf(frame(1)), before);
    EXPECT_EQ(tilePixel(1, 3, 2), 4);
    history().redo();
    EXPECT_EQ(PixelsOf(frame(1)), after);
    EXPECT_EQ(tilePixel(1, 3, 2), Ink);
    EXPECT_EQ(engine().checkIntegrity(), QString());
}

// While drawing, the change shows in every cell of the tile only when the
// engine follows the canvas and modifies tiles; the library waits for the
// release.
TEST_F(FreehandTileMapTest, ThePreviewCopiesTheChangeToTheCellsOfTheTileInSyncedModifyMode)
{
    // Placing tiles, the dab snaps to the cell's corner.
    struct TCase
    {
        bool sync;
        TTileMapUpdateMode mode;
        TPoint dab;
        bool copied;
    };
    for (const TCase& c : {TCase{true, tmumModifyTiles, {3, 2}, true}, TCase{false, tmumModifyTiles, {3, 2}, false},
                           TCase{true, tmumPlaceTiles, {0, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", mode " << c.mode);
        engine().setSyncModeEnabled(c.sync);
        engine().setUpdateMode(c.mode);
        press(2, 2);
        move(3, 2);
        EXPECT_EQ(frame(1).getPixel(c.dab.x, c.dab.y), Ink);
        EXPECT_EQ(frame(1).getPixel(Tile + c.dab.x, c.dab.y) == Ink, c.copied);
        EXPECT_EQ(frame(1).getPixel(2 * Tile + c.dab.x, c.dab.y), 0) << "a cell of another tile";
        EXPECT_EQ(tilePixel(1, c.dab.x, c.dab.y), 4);
        frameworkKey(27, true);
        frameworkKey(27, false);
        release(3, 2);
    }
}

// A stroke from tile 1 into tile 2 whose last segment stays in tile 2:
// cancelling takes back the copies made for every segment, not only for the
// last one.
TEST_F(FreehandTileMapTest, CancellingAStrokeAcrossTilesRevertsEveryCopy)
{
    ToolSettings().dottedPainting.dotSpace = 1;
    const auto before = PixelsOf(frame(1));
    for (TToolIdentifier tool : {tlPaintContinuous, tlPaintDotted}) {
        SCOPED_TRACE(tool);
        manager().setActiveTool(tool);
        press(2, 4);
        move(2, 5);
        move(2, Tile + 3);
        move(2, Tile + 7);
        EXPECT_EQ(frame(1).getPixel(3 * Tile + 2, 5), Ink);
        EXPECT_EQ(frame(1).getPixel(2 * Tile + 2, Tile + 7), Ink);
        frameworkKey(27, true);
        frameworkKey(27, false);
        release(2, Tile + 7);
        EXPECT_EQ(PixelsOf(frame(1)), before);
        EXPECT_EQ(history().getCount(), 1);
        EXPECT_EQ(tilePixel(1, 2, 5), 4);
    }
}

// A library with no room for the tile a stroke needs: the engine refuses the
// change, the error shows once, and the stroke goes without a step or an
// event; the next stroke starts from the state before it.
TEST_F(FreehandTileMapTest, AStrokeTheEngineRefusesIsTakenBack)
{
    ITileLibrary& library = *engine().tileLibrary();
    while (library.addTile(std::make_unique<TTile>(*library.getTile(1)))) {
    }
    const int32_t tileCount = library.getTileCount();
    const auto before = PixelsOf(frame(1));
    drag({{2 * Tile + 2, 2}, {2 * Tile + 5, 2}}); // a cell without a tile: it needs a new one
    EXPECT_EQ(PixelsOf(frame(1)), before);
    EXPECT_EQ(library.getTileCount(), tileCount);
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(frameEvents, 0);
    EXPECT_EQ(popups.size(), 1);

    drag({{2, 2}, {5, 2}});
    EXPECT_EQ(tilePixel(1, 3, 2), Ink);
    EXPECT_EQ(frame(1).getPixel(2 * Tile + 3, 2), 0);
    EXPECT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(PixelsOf(frame(1)), before);
    EXPECT_EQ(engine().checkIntegrity(), QString());
}

// Placing tiles, the cursor snaps to the tile cells with the tile as the
// object (corners only), whatever the lock grid says; a tool's own grid
// still comes first.
TEST_F(FreehandTileMapTest, PlacingTilesSnapsTheBrushToTheTileGrid)
{
    TSnapGrid& lockGrid = *project->lockGrid();
    lockGrid.setWidth(4);
    lockGrid.setHeight(4);
    TGrid toolGrid;
    toolGrid.setWidth(3);
    toolGrid.setHeight(3);
    toolGrid.setInbound(false);
    struct TCase
    {
        TTileMapUpdateMode mode;
        bool lockGridOn;
        const TGrid* ownGrid;
        TPoint topLeft;
    };
    // From (17, 14) with a one-pixel brush: the tile corner (20, 10); the
    // inbound lock grid corner (16, 15) of a one-pixel object; the tool
    // grid's corner (18, 15); (17, 14) unmoved without any grid.
    for (const TCase& c : {TCase{tmumPlaceTiles, false, nullptr, {20, 10}},
                           TCase{tmumPlaceTiles, true, nullptr, {20, 10}},
                           TCase{tmumPlaceTiles, false, &toolGrid, {18, 15}},
                           TCase{tmumModifyTiles, true, nullptr, {16, 15}},
                           TCase{tmumModifyTiles, false, nullptr, {17, 14}}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", lock grid " << c.lockGridOn << ", tool grid "
                                        << (c.ownGrid != nullptr));
        engine().setUpdateMode(c.mode);
        lockGrid.Enabled = c.lockGridOn;
        TMovementLockProcessor processor(framework());
        processor.setAlignBrush(true);
        processor.setGrid(c.ownGrid);
        TFloatPoint position = TFloatPoint::from(17.5, 14.5);
        processor.processGridLock(position);
        EXPECT_EQ(processor.brushPosition().getTopLeft(), c.topLeft);
        const TFloatPoint handle = CurrentBitmapBrush->getHandlePosition(c.topLeft);
        EXPECT_EQ(position.Fx, handle.Fx);
        EXPECT_EQ(position.Fy, handle.Fy);
    }
}

// --- Colour cycling ------------------------------------------------------------------------------

// A selected gradient of the palette entries 10 .. 14.
class FreehandCycleTest : public FreehandPaintTest
{
protected:
    void SetUp() override
    {
        FreehandPaintTest::SetUp();
        if (HasFatalFailure())
            return;
        TGradientCollection& gradients = *project->getGradients();
        gradient = gradients.addGradient();
        gradient->setRange(10, 14);
        gradient->update(*frame(1).getRgbTablePtr());
        gradients.setSelectedGradient(gradient);
        framework().setPaintMode(PMCycle);
    }

    std::vector<uint8_t> row(int32_t y, int32_t from, int32_t to)
    {
        std::vector<uint8_t> pixels;
        for (int32_t x = from; x <= to; ++x)
            pixels.push_back(frame(1).getPixel(x, y));
        return pixels;
    }

    TGradient* gradient = nullptr;
};

// Each segment after the first takes the next slot; the stroke's end takes
// one more, which stays the brush and foreground colour for the next stroke,
// and the walk wraps around at the gradient's end.
TEST_F(FreehandCycleTest, AContinuousStrokeWalksTheGradientSegmentBySegment)
{
    drag({{2, 2}, {3, 2}, {4, 2}, {5, 2}});
    EXPECT_EQ(row(2, 2, 5), (std::vector<uint8_t>{11, 12, 13, 13}));
    EXPECT_EQ(gradient->currentCycleIndex(), 4);
    EXPECT_EQ(CurrentBitmapBrush->color(), 14);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 14);
    EXPECT_EQ(history().getCount(), 2);

    drag({{2, 6}, {3, 6}});
    EXPECT_EQ(row(6, 2, 3), (std::vector<uint8_t>{10, 10}));
    EXPECT_EQ(gradient->currentCycleIndex(), 1);
    EXPECT_EQ(CurrentBitmapBrush->color(), 11);
}

TEST_F(FreehandCycleTest, DottedDabsTakeTheNextSlotEach)
{
    manager().setActiveTool(tlPaintDotted);
    ToolSettings().dottedPainting.dotSpace = 2;
    drag({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}});
    EXPECT_EQ(row(2, 2, 6), (std::vector<uint8_t>{Ink, 0, 11, 0, 12}));
    EXPECT_EQ(CurrentBitmapBrush->color(), 13);
}

// The background button paints the background colour and leaves the walk alone.
TEST_F(FreehandCycleTest, TheBackgroundButtonDoesNotWalk)
{
    SharedGlobalUIValues->setBackgroundDrawingColor(3);
    press(2, 2, embRight);
    move(3, 2);
    move(4, 2);
    release(4, 2, embRight);
    EXPECT_EQ(row(2, 2, 4), (std::vector<uint8_t>{3, 3, 3}));
    EXPECT_EQ(gradient->currentCycleIndex(), 0);
    EXPECT_EQ(CurrentBitmapBrush->color(), Ink);
}

// A line that runs the per-dot work itself walks the gradient from its first
// slot to its last and then puts back the brush colour and the cycle index;
// a line that leaves that work to its caller paints the brush colour.
TEST_F(FreehandCycleTest, AnAutonomousLineWalksTheGradientAndPutsTheColourAndIndexBack)
{
    for (const auto mode : {TAbstractBrushLine::pmAutonomous, TAbstractBrushLine::pmIndividual}) {
        SCOPED_TRACE(mode);
        gradient->setCycleIndex(2);
        CurrentBitmapBrush->setColors(Ink, 0);
        const int32_t y = mode == TAbstractBrushLine::pmAutonomous ? 2 : 4;
        TPaintModeDrawHandler handler;
        handler.setPaintModeSettings(PaintModeSettings());
        handler.setForegroundColor(Ink);
        handler.prepare(project.get(), CurrentBitmapBrush, {2, y}, PMCycle, false, false);
        handler.prepareStroke();

        TStraightBrushLine line;
        line.processingMode = mode;
        line.gradient = gradient;
        line.paintModeDrawHandler = &handler;
        // A caller may move the cycle while the line runs.
        line.onBeforeDotPlacement = [this](int32_t, int32_t) { gradient->getCycledNextPaletteIndex(true); };
        line.prepare();
        line.draw({2, y}, {6, y});
        line.finish();

        if (mode == TAbstractBrushLine::pmAutonomous) {
            EXPECT_EQ(row(y, 2, 6), (std::vector<uint8_t>{10, 11, 12, 13, 14}));
            EXPECT_EQ(gradient->currentCycleIndex(), 2);
        } else {
            EXPECT_EQ(row(y, 2, 6), (std::vector<uint8_t>(5, Ink)));
        }
        EXPECT_EQ(CurrentBitmapBrush->color(), Ink);
    }
}

} // namespace
