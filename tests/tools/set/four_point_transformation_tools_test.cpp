// The four-point transformation tools of the brush and of the floating
// selection: placing and finishing a brush transformation, a brush that
// cannot be allocated, a selection transformed and placed as one undo step,
// removing the floating pixels, and the quad steps that no exit leaves behind.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../../support/frame_test_support.h"
#include "../framework/tool_test_support.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/pixel_selection.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/operation_util.h"
#include "platform/private_work_folder.h"
#include "base/shortcut_text.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/four_point_transformation_tools.h"

namespace {

// The remove key has no fixed meaning of its own: SetUp binds it to the remove shortcut, and the
// tools find it through the named shortcuts. Return and Escape are the ASCII control codes and
// need no binding here.
constexpr uint16_t RemoveKey = 'X';
constexpr uint16_t ReturnKey = 0x0D;
constexpr uint16_t EscapeKey = 0x1B;

// Each test runs on a fresh 40 x 30 project with one frame and three registered tools. A recording
// tool is active first, so a test can tell that a transformation has ended by seeing the manager
// return to it. Input goes either straight to a tool, through the view stack or through the
// application event queue, depending on the helper.
class FourPointTransformationToolsTest : public ToolFrameworkTest
{
protected:
    // The path names no real folder, so no language file there can supply other texts; one test
    // compares the hint with a literal English sentence.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        // The global pointer is cleared before the project it may point to is destroyed. The new
        // project is created only after the history, floating pixel and overlay factories are
        // installed, because history() and floating() dereference those parts without a check.
        CurrentProject = nullptr;
        project.reset();
        TOperationHistory::installProjectHistoryFactory();
        TFloatingPixelDefinition::installProjectPart();
        SetProjectOverlayFactory(nullptr);
        TFloatingPixelsOverlay::installOverlayFactory();
        project = std::make_unique<TProject>();
        project->setSize(40, 30, 1);
        // Colour 0 counts as empty, so the tests read a 0 in the frame as "no pixel here".
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        shortcuts.setShortCut(QStringLiteral("shortCutRemoveFloatingObject"), ShortCut(RemoveKey, {}));
        SetNamedShortcuts(&shortcuts);
        // The transformation settings are shared by the whole process; this copy lets TearDown put
        // them back for the next test.
        FSettings = ToolSettings().transformation;

        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // Accepts notification events alone, which is what makes the unchecked static_cast in the
        // processing callback valid. Widening this filter means changing that cast too.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            notifications << static_cast<TNotificationDisplayEvent&>(event).text();
        };
        AppEventQueue()->addHandler(std::move(handler));

        TToolCreationTable table;
        // Stands for an ordinary drawing tool: the tests expect the manager to come back to it
        // after Return or Escape.
        table.add(tlPaintContinuous, [this](TDrawingFramework& drawingFramework) {
            auto tool = std::make_unique<TRecordingTool>(drawingFramework, tlPaintContinuous, log);
            tool->brushDrawTool = true;
            return tool;
        });
        table.add(tlFourPointBrushTransformation, [](TDrawingFramework& drawingFramework) {
            return std::make_unique<TFreeFourPointBrushTransformationTool>(drawingFramework);
        });
        table.add(tlFourPointPixelTransformation, [](TDrawingFramework& drawingFramework) {
            return std::make_unique<TFreeFourPointFloatingSelectionTransformationTool>(drawingFramework);
        });
        InitializeToolManager(framework(), table);
        manager().setActiveTool(tlPaintContinuous);
    }

    void TearDown() override
    {
        ToolSettings().transformation = FSettings;
        FinalizeToolManager();
        ToolFrameworkTest::TearDown();
        // The global shortcuts pointer refers to a member of this fixture, so it has to be cleared
        // before the fixture is destroyed.
        SetNamedShortcuts(nullptr);
        SetProjectOverlayFactory(nullptr);
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        // Runs while the cache override still names the temporary folder; the override goes last,
        // before FCache deletes that folder.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // Pass only the two four-point identifiers: the cast is unchecked, and the third registered
    // tool is a TRecordingTool.
    TAbstractFourPointPixelTransformationTool& tool(TToolIdentifier id)
    {
        return *static_cast<TAbstractFourPointPixelTransformationTool*>(manager().findTool(id));
    }
    TFrame& frame() { return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1); }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TFloatingPixelDefinition& floating() { return *TFloatingPixelDefinition::of(*project); }
    void trigger(TTransformationOperationTriggered::TOperation operation)
    {
        AppEventQueue()->process(std::make_unique<TTransformationOperationTriggered>(operation));
    }
    // The last argument tells press from release. Return and Escape are tested on release (false),
    // the remove key on press (true).
    void releaseKey(TAbstractFourPointPixelTransformationTool& target, uint16_t key)
    {
        target.processKeyToggle(key, {}, false);
    }
    // Counts the quad steps still in the history. Entry 0 is skipped because a history without any
    // undo step already has a count of 1.
    int32_t quadSteps()
    {
        int32_t steps = 0;
        for (int32_t i = 1; i < history().getCount(); ++i)
            if (history().getOperation(i)->isOperation(OperationClass<TFourPointTransformationOperation>))
                ++steps;
        return steps;
    }
    // Drags the transformed object by (dx, 0) through the handles, as the view does.
    void dragObject(int32_t x, int32_t y, int32_t dx)
    {
        // For dragObject(9, 7, 3) the view gets the press at (59, 57) and the release at (62, 57),
        // and the quad's left edge goes from 2 to 5.
        stack().cursorEnter(view);
        stack().cursorMove({50 + x, 50 + y}, view);
        stack().cursorDown({50 + x, 50 + y}, view, embLeft, {});
        stack().cursorMove({50 + x + dx, 50 + y}, view);
        stack().cursorUp({50 + x + dx, 50 + y}, view, embLeft, {});
    }

    // A 3 x 2 picture brush 1 2 3 / 4 5 6, transparent 0, handle top-left.
    static void makeBrush()
    {
        TFramePlanes planes(false);
        ASSERT_TRUE(planes.setDimensions(TPlaneTypeSet{fctIndexedColor}, 3, 2, 1));
        FillFrame(*planes.getFrame(fctIndexedColor, 1), 3, 2, {1, 2, 3, 4, 5, 6});
        CurrentBitmapBrush->applyFrames(planes);
        CurrentBitmapBrush->setTransparentColor(0);
        CurrentBitmapBrush->setBrushType(BtPicture);
        // With the handle at the top left, the cursor's pixel is also the brush's top-left pixel,
        // which keeps the expected areas easy to read.
        CurrentBitmapBrush->handle = TBrushHandle{{0, 0}, bhtTopLeft};
    }
    static std::vector<uint8_t> brushPixels() { return PixelsOf(*CurrentBitmapBrush->getFrame(fctIndexedColor, 1)); }

    // Pixels 5 and 6 at (2, 2) and (3, 2) in a selected area of 30 x 20 at
    // (2, 2), large enough to grab between its handles.
    void selectTwoPixels()
    {
        frame().setPixel(2, 2, 5);
        frame().setPixel(3, 2, 6);
        TPixelSelectionUtil::ensurePixelSelection(*project, false);
        // The area covers x 2 to 31 and y 2 to 21. Apart from the two pixels set above it holds
        // only the transparent colour, so the mask is much larger than the visible content.
        project->pixelSelection()->map()->fill(TRectangle::fromValues(2, 2, 30, 20), true);
        project->pixelSelection()->backup();
    }

    // Places the brush tool's object with its top-left at (x, y) and fixes it.
    void placeBrushAt(TAbstractFourPointPixelTransformationTool& brushTool, double x, double y)
    {
        // Expects the tool in tmPlace. Press and release share one point, so this is a click
        // without a drag. The halves address pixel centres: (4.5, 3.5) lies in pixel (4, 3), which
        // becomes the top-left corner.
        brushTool.cursorMove(TFloatPoint::from(x, y));
        brushTool.cursorStartDraw(cdaForeground, TFloatPoint::from(x, y));
        brushTool.cursorEndDraw(TFloatPoint::from(x, y));
    }

    TDefaultNamedShortcuts shortcuts;
    TFakeCanvasView view;
    QStringList notifications;

private:
    QTemporaryDir FCache;
    TTransformationSettings FSettings;
};

TEST_F(FourPointTransformationToolsTest, ABrushFollowsTheCursorUntilAClickAndFinishingTransformsIt)
{
    makeBrush();
    TAbstractFourPointPixelTransformationTool& brushTool = tool(tlFourPointBrushTransformation);
    manager().setActiveTool(tlFourPointBrushTransformation);
    ASSERT_EQ(brushTool.mode(), TAbstractPixelTransformationTool::tmPlace);
    EXPECT_TRUE(ToolSettings().transformation.showHandles);
    // No cursor yet: out of sight at minus the brush size.
    EXPECT_EQ(brushTool.transformationHandler().transformation().getTargetArea(), TRectangle::fromValues(-3, -2, 3, 2));
    EXPECT_EQ(brushTool.getHint(), QStringLiteral("Place Brush to start Transformation."));

    trigger(TTransformationOperationTriggered::opRotate180);
    EXPECT_EQ(brushTool.transformationHandler().transformation().getTargetArea(), TRectangle::fromValues(-3, -2, 3, 2))
        << "no rotation while placing";

    placeBrushAt(brushTool, 4.5, 3.5);
    ASSERT_EQ(brushTool.mode(), TAbstractPixelTransformationTool::tmTransform);
    EXPECT_EQ(brushTool.transformationHandler().transformation().getTargetArea(), TRectangle::fromValues(4, 3, 3, 2));

    trigger(TTransformationOperationTriggered::opRotate180);
    releaseKey(brushTool, ReturnKey);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous) << "back to drawing";
    EXPECT_EQ(brushTool.mode(), TAbstractPixelTransformationTool::tmNone);
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{3, 2}));
    // A half turn reverses the row-by-row order. This also proves that the rotation sent while
    // placing was ignored: two half turns would cancel out and give 1 2 3 4 5 6.
    EXPECT_EQ(brushPixels(), (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(history().getCount(), 1) << "a brush change is no undo step";
    EXPECT_EQ(CountOf(frame(), 0), 40 * 30) << "nothing reached the canvas";
}

// Finishing without any change must neither alter the pixels nor raise a notification.
TEST_F(FourPointTransformationToolsTest, AnUntransformedQuadLeavesTheBrushAsItWas)
{
    makeBrush();
    TAbstractFourPointPixelTransformationTool& brushTool = tool(tlFourPointBrushTransformation);
    manager().setActiveTool(tlFourPointBrushTransformation);
    placeBrushAt(brushTool, 0.5, 0.5);
    releaseKey(brushTool, ReturnKey);
    EXPECT_EQ(brushPixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(FourPointTransformationToolsTest, ABrushWhoseFramesCannotBeMadeKeepsTheOldBrush)
{
    makeBrush();
    TAbstractFourPointPixelTransformationTool& brushTool = tool(tlFourPointBrushTransformation);
    manager().setActiveTool(tlFourPointBrushTransformation);
    placeBrushAt(brushTool, 0.5, 0.5);
    // A quarter turn needs frames of another size: had it succeeded, the brush would be 2 x 3 with
    // 4 1 / 5 2 / 6 3. The size check below would therefore notice a half-applied result.
    trigger(TTransformationOperationTriggered::opRotate90Cw);
    {
        // Scoped to the key release, so that the checks after the block allocate normally.
        TAllocationFailure failure(0);
        releaseKey(brushTool, ReturnKey);
    }
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{3, 2}));
    EXPECT_EQ(brushPixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(notifications, QStringList{GetText(QStringLiteral("STRING_CONST.0016"))});
    // The tool ends even though the result was lost; the user is told by the notification and
    // keeps the old brush.
    EXPECT_EQ(brushTool.mode(), TAbstractPixelTransformationTool::tmNone);
}

TEST_F(FourPointTransformationToolsTest, ATransformedSelectionIsPlacedWithItsMaskAsOneUndoStep)
{
    selectTwoPixels();
    TAbstractFourPointPixelTransformationTool& pixelTool = tool(tlFourPointPixelTransformation);
    manager().setActiveTool(tlFourPointPixelTransformation);
    // Unlike the brush tool, this one skips placing: the selection already says where the object
    // is.
    ASSERT_EQ(pixelTool.mode(), TAbstractPixelTransformationTool::tmTransform);
    EXPECT_EQ(pixelTool.transformationHandler().transformation().getTargetArea(), TRectangle::fromValues(2, 2, 30, 20));

    trigger(TTransformationOperationTriggered::opFlipX);
    dragObject(9, 7, 3);
    // The flip and the drag together leave a single quad step.
    ASSERT_EQ(quadSteps(), 1);
    EXPECT_EQ(pixelTool.transformationHandler().transformation().getTargetArea(), TRectangle::fromValues(5, 2, 30, 20));

    releaseKey(pixelTool, ReturnKey);
    EXPECT_EQ(pixelTool.mode(), TAbstractPixelTransformationTool::tmNone);
    EXPECT_FALSE(floating().isActive());
    EXPECT_EQ(frame().getPixel(2, 2), 0);
    // The flip maps x to 33 - x within columns 2 to 31, so pixel 5 goes from 2 to 31 and pixel 6
    // from 3 to 30. The drag adds 3, giving 34 and 33. The mask now spans columns 5 to 34, so
    // column 4 is outside it.
    EXPECT_EQ(frame().getPixel(33, 2), 6) << "flipped and moved";
    EXPECT_EQ(frame().getPixel(34, 2), 5);
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(34, 2)) << "the mask went along";
    EXPECT_FALSE(project->pixelSelection()->map()->getValue(4, 2));
    EXPECT_EQ(quadSteps(), 0);
    // One entry is the starting state, the other the combined step; the quad step from the drag
    // must not survive beside them.
    EXPECT_EQ(history().getCount(), 2) << "lift and result are one step";

    history().undo();
    EXPECT_EQ(frame().getPixel(2, 2), 5);
    EXPECT_EQ(frame().getPixel(3, 2), 6);
    EXPECT_EQ(frame().getPixel(34, 2), 0);
}

TEST_F(FourPointTransformationToolsTest, QuadStepsUndoWhileTheToolRunsAndCancellingTakesThemAndTheLiftBack)
{
    selectTwoPixels();
    TAbstractFourPointPixelTransformationTool& pixelTool = tool(tlFourPointPixelTransformation);
    manager().setActiveTool(tlFourPointPixelTransformation);
    dragObject(9, 7, 3);
    ASSERT_EQ(quadSteps(), 1);
    // A reference, not a copy, so each check below sees the quad as the latest undo or redo left
    // it.
    const TFourPointTransformation& quad = pixelTool.transformationHandler().transformation();

    // Undo walks the quad back, and no further than the tool's start.
    TOperationUtil::executeStandardUndo(project.get());
    EXPECT_EQ(quad.getTargetArea(), TRectangle::fromValues(2, 2, 30, 20));
    EXPECT_EQ(pixelTool.transformationProvider()->getEffectiveTargetArea(), TRectangle::fromValues(2, 2, 30, 20))
        << "the preview follows";
    TOperationUtil::executeStandardUndo(project.get());
    // The second undo finds no quad step left and must not reach the lift, or the running tool
    // would lose its floating pixels. The single redo below then brings back the drag, from 2 to
    // 5.
    EXPECT_TRUE(floating().isActive()) << "the lift stays while the tool runs";
    TOperationUtil::executeStandardRedo(project.get());
    EXPECT_EQ(quad.getTargetArea(), TRectangle::fromValues(5, 2, 30, 20));

    releaseKey(pixelTool, EscapeKey);
    EXPECT_EQ(quadSteps(), 0);
    // Back to the starting entry: Escape leaves neither quad steps nor a lift to undo.
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(frame().getPixel(2, 2), 5);
    EXPECT_EQ(frame().getPixel(5, 2), 0);
    EXPECT_FALSE(floating().isActive());
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous);
}

TEST_F(FourPointTransformationToolsTest, TheRemoveKeyClearsPixelsAndSelectionInOneStep)
{
    selectTwoPixels();
    TAbstractFourPointPixelTransformationTool& pixelTool = tool(tlFourPointPixelTransformation);
    manager().setActiveTool(tlFourPointPixelTransformation);
    dragObject(9, 7, 3);
    // The tool claims the key while it runs, and the press below reports it as handled.
    EXPECT_TRUE(pixelTool.isShortCutUsed(ShortCut(RemoveKey, {})));

    EXPECT_TRUE(pixelTool.processKeyToggle(RemoveKey, {}, true));
    EXPECT_EQ(pixelTool.mode(), TAbstractPixelTransformationTool::tmNone);
    EXPECT_FALSE(floating().isActive());
    EXPECT_EQ(frame().getPixel(2, 2), 0);
    EXPECT_EQ(frame().getPixel(5, 2), 0) << "nothing placed";
    // Either outcome counts as no selection: an empty mask or an inactive one.
    EXPECT_TRUE(project->pixelSelection()->isEmpty() || !project->pixelSelection()->active());
    EXPECT_EQ(quadSteps(), 0);
    EXPECT_EQ(history().getCount(), 2);

    // A single undo must restore both the pixels at their old place and the mask, although the
    // object had been dragged before the removal.
    history().undo();
    EXPECT_EQ(frame().getPixel(2, 2), 5);
    EXPECT_EQ(frame().getPixel(3, 2), 6);
    ASSERT_TRUE(project->pixelSelection()->active());
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(2, 2));
}

TEST_F(FourPointTransformationToolsTest, TheRemoveKeyLeavesABrushTransformationAlone)
{
    makeBrush();
    TAbstractFourPointPixelTransformationTool& brushTool = tool(tlFourPointBrushTransformation);
    manager().setActiveTool(tlFourPointBrushTransformation);
    placeBrushAt(brushTool, 0.5, 0.5);
    // Neither claimed nor handled, the key stays free for others, and the transformation goes on.
    EXPECT_FALSE(brushTool.isShortCutUsed(ShortCut(RemoveKey, {})));
    EXPECT_FALSE(brushTool.processKeyToggle(RemoveKey, {}, true));
    EXPECT_EQ(brushTool.mode(), TAbstractPixelTransformationTool::tmTransform);
}

} // namespace
