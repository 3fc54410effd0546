// The crop tool over the tool framework's fake view: spanning the area,
// the handles and their undo steps, cropping and cancelling, and the
// minimal opaque area.

#include <QTemporaryDir>

#include "../../support/fake_ui_services.h"
#include "../framework/tool_test_support.h"
#include "canvas/focused_rectangle_canvas_overlay.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/text_table.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/operation_util.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "platform/private_work_folder.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/set/crop_tool.h"

namespace {

// Spans a crop area with the mouse, reshapes it by its handles and ends the tool with Return or
// Escape, checking area, project size and undo history along the way. The first drag goes to the
// tool directly; once the area exists, handle drags go through the canvas element stack and each
// leaves a history step. The tool remembers the history position from when the handles came up,
// and ending it must remove the handle steps. The focused-rectangle overlay has to show the same
// area as the tool.
class CropToolTest : public ToolFrameworkTest
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        // The cache folder is redirected to a temporary directory before the project and its
        // history are created.
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        // The base fixture's project was made without the history factory, so it is replaced by
        // one created after the factory is installed. The global pointer is cleared first so that
        // it does not point to a deleted project.
        CurrentProject = nullptr;
        project.reset();
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(40, 30, 1));
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        // The overlay refers to the project, so it can be added only after the final project
        // exists; focusedArea() finds it by this name.
        stack().addElement(std::make_unique<TFocusedRectangleCanvasOverlay>(
            QStringLiteral("CANVAS_ELEMENT_FOCUSED_RECTANGLE"), 100, *project));
        stack().addElement(
            std::make_unique<TSelectionCrossCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES"), 100));
        SetNamedShortcuts(&FShortcuts);

        TToolCreationTable table;
        table.add(tlPaintContinuous, [this](TDrawingFramework& drawingFramework) {
            return std::make_unique<TRecordingTool>(drawingFramework, tlPaintContinuous, log);
        });
        table.add(tlCrop, [](TDrawingFramework& drawingFramework) { return std::make_unique<TCropTool>(drawingFramework); });
        InitializeToolManager(framework(), table);
        manager().setActiveTool(tlCrop);
    }

    void TearDown() override
    {
        // The tools go before the base fixture takes down what they work on.
        FinalizeToolManager();
        ToolFrameworkTest::TearDown();
        SetNamedShortcuts(nullptr);
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        // The work folder is removed while the cache override still applies; the override is
        // lifted last.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    TCropTool& crop() { return *static_cast<TCropTool*>(manager().findTool(tlCrop)); }
    // Works just for projects made after installProjectHistoryFactory() has run, as in SetUp.
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    const TRectangle& focusedArea()
    {
        return stack().findElementAs<TFocusedRectangleCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_FOCUSED_RECTANGLE"))
            ->focusedArea();
    }

    // Through the tool, at pixel centres.
    void dragArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // Adding 0.5 aims at the middle of a pixel. Both end pixels belong to the area, so 2 to 20
        // is 19 wide.
        crop().cursorMove(TFloatPoint::from(x0 + 0.5, y0 + 0.5));
        crop().cursorStartDraw(cdaForeground, TFloatPoint::from(x0 + 0.5, y0 + 0.5));
        crop().cursorMove(TFloatPoint::from(x1 + 0.5, y1 + 0.5));
        crop().cursorEndDraw(TFloatPoint::from(x1 + 0.5, y1 + 0.5));
    }
    // Through the element stack, as the view hands the handles the mouse:
    // project pixel (x, y) is canvas (50 + x, 50 + y).
    void dragHandle(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // The tool binds the handles to the active view, which the fake
        // framework lacks; entering the view binds them as well.
        stack().cursorEnter(view);
        stack().cursorMove({50 + x0, 50 + y0}, view);
        stack().cursorDown({50 + x0, 50 + y0}, view, embLeft, {});
        stack().cursorMove({50 + x1, 50 + y1}, view);
        stack().cursorUp({50 + x1, 50 + y1}, view, embLeft, {});
    }
    // As the menus do: each step posts its events.
    void undo() { TOperationUtil::executeStandardUndo(project.get()); }
    void redo() { TOperationUtil::executeStandardRedo(project.get()); }
    // Return and Escape act when the key is released, so no key press is sent.
    void releaseKey(uint16_t key) { crop().processKeyToggle(key, {}, false); }
    int32_t handleSteps()
    {
        int32_t steps = 0;
        // Entry 0 is no step: a fresh history has a count of 1 at position 0.
        for (int32_t i = 1; i < history().getCount(); ++i)
            if (history().getOperation(i)->isOperation(OperationClass<TFourPointTransformationOperation>))
                ++steps;
        return steps;
    }

    TFakeUiServices ui;
    TKeyStateTracker tracker;
    TFakeCanvasView view;

private:
    QTemporaryDir FCache;
    TDefaultNamedShortcuts FShortcuts;
};

TEST_F(CropToolTest, AnEmptyDragStaysInAreaSelection)
{
    // The whole drag lies outside the canvas, so nothing remains after clipping and no handles
    // come up.
    dragArea(-10, -8, -4, -2);
    EXPECT_EQ(crop().modificationMode(), TCropTool::mmInitialAreaSelection);
    EXPECT_TRUE(focusedArea().isEmpty());
    EXPECT_EQ(crop().getHint(), QStringLiteral("Select Area to crop Canvas to."));
    EXPECT_EQ(crop().getCursor(), TCropTool::CropCursor);
    EXPECT_TRUE(crop().getAllowsTemporaryLayerMover());

    // Hovering afterwards spans nothing.
    crop().cursorMove(TFloatPoint::from(5.5, 5.5));
    EXPECT_TRUE(focusedArea().isEmpty());

    // A drag that reaches into the project is clipped to it.
    dragArea(-3, 20, 8, 35);
    // Columns -3 to 8 are clipped to 0 to 8, nine wide, and rows 20 to 35 to 20 to 29, ten high.
    EXPECT_EQ(crop().modificationMode(), TCropTool::mmExtended);
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(0, 20, 9, 10));
    EXPECT_EQ(focusedArea(), crop().getCropArea());
    EXPECT_FALSE(crop().getAllowsTemporaryLayerMover());
    EXPECT_EQ(crop().getHint(), QStringLiteral("Modify Area. Hit Enter to finish."));
}

TEST_F(CropToolTest, HandleMovesUndoWhileTheToolIsOpen)
{
    // Wide enough that no edge handle overlaps the corner handles.
    dragArea(2, 2, 20, 16);
    ASSERT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 19, 15));
    const int32_t bookmark = history().getPosition();
    EXPECT_EQ(crop().undoHistoryBookmark(), bookmark);

    // Moves the bottom-right corner; the top-left stays at (2, 2), so 2 to 25 is 24 wide and 2 to
    // 19 is 18 high.
    dragHandle(20, 16, 25, 19);
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 24, 18));
    EXPECT_EQ(focusedArea(), crop().getCropArea());
    EXPECT_EQ(history().getPosition(), bookmark + 1);
    // Now the opposite corner stays at (25, 19): 4 to 25 is 22 wide and 3 to 19 is 17 high.
    dragHandle(2, 2, 4, 3);
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(4, 3, 22, 17));
    EXPECT_EQ(handleSteps(), 2);

    undo();
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 24, 18));
    undo();
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 19, 15));
    EXPECT_EQ(focusedArea(), crop().getCropArea());
    redo();
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 24, 18));

    // Cancelling leaves neither handles nor their steps.
    releaseKey(VirtualKeyEscape);
    EXPECT_EQ(crop().modificationMode(), TCropTool::mmInitialAreaSelection);
    EXPECT_EQ(handleSteps(), 0);
    EXPECT_EQ(history().getPosition(), bookmark);
    EXPECT_TRUE(focusedArea().isEmpty());
    EXPECT_EQ(stack().findElement(TFourPointTransformationHandler::InteractionId), nullptr);
    EXPECT_EQ(project->getWidth(), 40);
}

TEST_F(CropToolTest, ASnapGridChangeReshapesTheAreaAtOnce)
{
    dragArea(2, 2, 20, 16);
    ASSERT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 19, 15));
    auto announce = [] {
        // The grid's fields are set directly in this test, so the event that makes the tool look
        // at them again is sent by hand. It is processed at once, without waiting in the queue.
        AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueSnapGridStateChanged}));
    };
    TSnapGrid& grid = *project->lockGrid();
    grid.setWidth(8);
    grid.setHeight(8);
    grid.Enabled = true;
    announce();
    // Grown to whole cells (the rubber band enlarges on the grid).
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(0, 0, 24, 16));
    EXPECT_EQ(focusedArea(), crop().getCropArea());
    grid.Enabled = false;
    announce();
    // The exact return to the first area shows that the tool keeps the unsnapped area and does not
    // go on from the snapped one.
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(2, 2, 19, 15));
}

// Undone below the tool's start, a handle move replaces the older steps;
// it must go with the tool all the same.
TEST_F(CropToolTest, AHandleStepMadeBelowTheStartGoesOnCancel)
{
    // Puts an ordinary step into the history first, so the tool's bookmark is 1 and there is
    // something to undo below it.
    TOperationUtil::saveResize(*project, false);
    dragArea(2, 2, 20, 16);
    ASSERT_EQ(crop().undoHistoryBookmark(), 1);
    undo();
    // The undo went back to position 0, so this new step takes the place of the resize step and
    // the position is 1 again, equal to the bookmark. Comparing positions alone would therefore
    // miss it.
    dragHandle(20, 16, 22, 17);
    ASSERT_EQ(handleSteps(), 1);

    releaseKey(VirtualKeyEscape);
    EXPECT_EQ(handleSteps(), 0);
    // Entry 0 alone is left: the resize step was replaced and the handle step removed.
    EXPECT_EQ(history().getCount(), 1);
}

// On a fresh project the history sits at 0 when the handles come up: that
// is a bookmark too, so the handle steps go as well.
TEST_F(CropToolTest, CroppingLeavesOneResizeStepAndNoHandleStep)
{
    ASSERT_EQ(history().getPosition(), 0);
    // Activating the drawing tool first gives the crop tool something to return to when it
    // finishes.
    manager().setActiveTool(tlPaintContinuous);
    manager().setActiveTool(tlCrop);
    // A marked pixel shows how the content moves: with the crop starting at (2, 2), it goes from
    // (5, 4) to (3, 2).
    project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(5, 4, 7);
    dragArea(2, 2, 20, 16);
    EXPECT_EQ(crop().undoHistoryBookmark(), 0);
    dragHandle(20, 16, 22, 17);
    ASSERT_EQ(handleSteps(), 1);

    releaseKey(VirtualKeyReturn);
    // The handle moved the corner to (22, 17), so 2 to 22 gives a width of 21 and 2 to 17 a height
    // of 16.
    EXPECT_EQ(project->getSizeAsRectangle(), TRectangle::fromValues(0, 0, 21, 16));
    EXPECT_EQ(project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(3, 2), 7);
    // Entry 0 and the crop itself; the handle step is gone, so a single undo leads back to the
    // full canvas.
    ASSERT_EQ(history().getCount(), 2);
    EXPECT_TRUE(history().getOperation(1)->isOperation(OperationClass<TMultiLayerOperation>));
    EXPECT_EQ(history().getPosition(), 1);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous);
    // -1 stands for no bookmark, since 0 is a valid history position.
    EXPECT_EQ(crop().undoHistoryBookmark(), -1);

    undo();
    EXPECT_EQ(project->getSizeAsRectangle(), TRectangle::fromValues(0, 0, 40, 30));
    EXPECT_EQ(project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(5, 4), 7);
}

TEST_F(CropToolTest, FinishingWithoutHandlesCropsNothing)
{
    // No area has been spanned, so Return neither resizes nor adds a step, and the tool stays
    // active.
    releaseKey(VirtualKeyReturn);
    EXPECT_EQ(project->getWidth(), 40);
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlCrop);
}

TEST_F(CropToolTest, PreselectingTakesTheSmallestOpaqueArea)
{
    TFramePlanes& planes = *project->layerStack()->activeLayer()->framePlanes();
    planes.getFrame(fctIndexedColor, 1)->setPixel(5, 6, 3);
    // Together with (5, 6) this fixes the corners of the area: columns 5 to 12 are 8 wide and rows
    // 6 to 9 are 4 high.
    planes.getFrame(fctIndexedColor, 1)->setPixel(12, 9, 3);
    project->layerStack()->activeLayer()->setSelected(true);
    project->layerStack()->activeLayer()->setVisible(true);
    crop().preselectMinArea();
    EXPECT_EQ(crop().modificationMode(), TCropTool::mmExtended);
    EXPECT_EQ(crop().getCropArea(), TRectangle::fromValues(5, 6, 8, 4));
    EXPECT_EQ(focusedArea(), crop().getCropArea());

    // Nothing opaque: the tool only resets.
    planes.getFrame(fctIndexedColor, 1)->fill(0);
    crop().preselectMinArea();
    EXPECT_EQ(crop().modificationMode(), TCropTool::mmInitialAreaSelection);
}

} // namespace
