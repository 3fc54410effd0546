// The rectangle, polygon and magic-wand selections through the drawing
// framework: the keys held before a stroke choose replace, add or subtract;
// a cancelled replacing drag brings the old selection back; the polygon's
// cancelled first click leaves no combined step open; the wand's tolerance
// and isolation.

#include "../framework/fill_tool_test_support.h"

#include "model/project/pixel_selection.h"
#include "tools/framework/selection_tools_extra_behavior.h"
#include "tools/set/tool_registration.h"

namespace {

// A committed 3 x 3 selection at (2, 2) of the 40 x 30 project.
class SelectionToolTest : public FillToolTest
{
protected:
    void registerTools(TToolCreationTable& table) override { RegisterCanvasTools(table); }

    void SetUp() override
    {
        FillToolTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Set explicitly, so that the strokes in the tests do not depend on the default settings.
        ToolSettings().selectionShape.extendedEditMode = false;
        ToolSettings().polygonSelection.autoClose = false;
        ASSERT_TRUE(project->enablePixelSelection(true));
        project->pixelSelection()->map()->fill(TRectangle::fromValues(2, 2, 3, 3), true);
        // The square was written straight into the map, so the backup must be renewed; a stale one
        // would not contain it.
        project->backupPixelSelection();
    }

    // Read afresh each time: storing a selection that became empty frees its mask.
    // The temporary tool while one is called in.
    TCanvasTool* currentTool() { return manager().getActiveTool(false); }
    // A disabled selection or a missing mask counts as nothing selected, and the null test must
    // come before getValue(). An expected false therefore also holds when the whole selection is
    // gone.
    bool selected(int32_t x, int32_t y) const
    {
        const TBooleanMap* map = project->pixelSelection()->map();
        return project->isPixelSelectionEnabled() && map != nullptr && map->getValue(x, y);
    }
    // Samples two opposite corners of the square, which covers 2 to 4 on both axes, and the first
    // pixel diagonally outside it.
    bool oldSelectionIntact() const { return selected(2, 2) && selected(4, 4) && !selected(5, 5); }
    // The key both as the window system holds it and as the canvas passes it on.
    void holdKey(Qt::Key qtKey, uint16_t virtualKey, bool down)
    {
        // The key state changes before the event is delivered, so a handler that queries the state
        // sees the new value.
        key(qtKey, down);
        frameworkKey(virtualKey, down);
    }
    TDefaultNamedShortcuts& shortcuts() { return *static_cast<TDefaultNamedShortcuts*>(NamedShortcuts()); }
};

TEST_F(SelectionToolTest, AReplacingDragIsOneUndoStepAndCancellingItRestoresTheSelection)
{
    manager().setActiveTool(tlRectangleSelection);
    const int32_t before = history().getPosition();
    press(10, 10);
    move(14, 12);
    EXPECT_FALSE(selected(2, 2)) << "the old selection is cleared at the start";
    EXPECT_TRUE(selected(12, 11));
    pressEscape();
    EXPECT_TRUE(oldSelectionIntact());
    EXPECT_FALSE(selected(12, 11));
    EXPECT_EQ(history().getPosition(), before);
    // The button is still down after Escape. This release must not bring the cancelled drag back,
    // and it lets the next press begin a new stroke.
    release(14, 12);

    press(10, 10);
    move(14, 12);
    release(14, 12);
    // Both end points belong to the rectangle: it covers x 10 to 14 and y 10 to 12, so 15 and 13
    // are the first values outside.
    EXPECT_TRUE(selected(10, 10) && selected(14, 12));
    EXPECT_FALSE(selected(15, 12) || selected(14, 13) || selected(2, 2));
    EXPECT_FALSE(history().isCombinedOperationOpen());
    // One undo has to revert both the clearing of the old selection and the new rectangle.
    history().undo();
    EXPECT_TRUE(oldSelectionIntact());
    EXPECT_FALSE(selected(12, 11));
}

TEST_F(SelectionToolTest, TheOvalSelectionLeavesTheCornersOfItsBandOut)
{
    manager().setActiveTool(tlOvalSelection);
    EXPECT_EQ(currentTool()->getCursor(), 40);
    press(10, 10);
    move(20, 16);
    release(20, 16);
    // The band runs from (10, 10) to (20, 16). The oval must contain its centre and touch the
    // middle of the left and top edges, but not the corners.
    EXPECT_TRUE(selected(15, 13) && selected(10, 13) && selected(15, 10));
    EXPECT_FALSE(selected(10, 10) || selected(20, 16) || selected(2, 2));
}

TEST_F(SelectionToolTest, ShiftHeldBeforeThePressAddsWithoutSquaring)
{
    manager().setActiveTool(tlRectangleSelection);
    holdKey(Qt::Key_Shift, 16, true);
    EXPECT_EQ(currentTool()->getCursor(), 38) << "the adding cursor";
    press(10, 10);
    move(16, 12);
    release(16, 12);
    EXPECT_TRUE(oldSelectionIntact());
    EXPECT_TRUE(selected(16, 12));
    // The drag is 7 wide and 3 high; squared to 7 x 7 it would have covered row 13 as well.
    EXPECT_FALSE(selected(10, 13)) << "not squared";

    // Released and pressed again during a drag, Shift squares.
    press(20, 5);
    move(23, 6);
    holdKey(Qt::Key_Shift, 16, false);
    holdKey(Qt::Key_Shift, 16, true);
    // The drag spans x 20 to 23 but only y 5 to 7. Squaring stretches the height to 4, so row 8 is
    // selected and row 9 is not.
    move(23, 7);
    release(23, 7);
    holdKey(Qt::Key_Shift, 16, false);
    EXPECT_TRUE(selected(20, 8) && selected(23, 8)) << "a 4 x 4 square";
    EXPECT_FALSE(selected(20, 9));
    EXPECT_TRUE(oldSelectionIntact() && selected(16, 12));
}

TEST_F(SelectionToolTest, TheDeselectKeyOrTheRightButtonSubtracts)
{
    manager().setActiveTool(tlRectangleSelection);
    // A one-pixel-wide drag down column 3 cuts the 3 x 3 square in two, leaving columns 2 and 4.
    press(3, 0, embRight);
    move(3, 29);
    release(3, 29, embRight);
    EXPECT_TRUE(selected(2, 2) && selected(4, 4));
    EXPECT_FALSE(selected(3, 3));

    // Ctrl subtracts while Alt calls in the layer mover.
    EXPECT_EQ(TSelectionToolsExtraBehavior::getDeselectExtraKey(), 17);
    EXPECT_TRUE(currentTool()->getHint().contains(QStringLiteral("Ctrl"))) << currentTool()->getHint().toStdString();
    holdKey(Qt::Key_Control, 17, true);
    EXPECT_EQ(currentTool()->getCursor(), 39);
    // Row 2 is removed across the full width, so (2, 2) goes while (2, 3) and (4, 4) stay.
    press(0, 2);
    move(39, 2);
    release(39, 2);
    holdKey(Qt::Key_Control, 17, false);
    EXPECT_FALSE(selected(2, 2));
    EXPECT_TRUE(selected(2, 3) && selected(4, 4));

    // With the layer mover moved to M, Alt is free again, so the deselect key changes from 17 to
    // 18 and the hint follows.
    shortcuts().setShortCut(QStringLiteral("shortCutTemporaryLayerMover"), ShortCut('M', {}));
    EXPECT_EQ(TSelectionToolsExtraBehavior::getDeselectExtraKey(), 18);
    EXPECT_TRUE(currentTool()->getHint().contains(QStringLiteral("Alt")));
}

TEST_F(SelectionToolTest, APolygonClosedByTheFinishKeyReplacesTheSelection)
{
    manager().setActiveTool(tlPolygonSelection);
    for (const TPoint corner : {TPoint{10, 10}, TPoint{20, 10}, TPoint{20, 20}}) {
        move(corner.x, corner.y);
        click(corner.x, corner.y);
    }
    // Three corners were clicked but only two sides drawn; the finish key closes the third side
    // from (20, 20) to (10, 10). Inside that triangle x is at least y, which holds for (18, 12)
    // but not for (11, 19).
    frameworkKey(13, true);
    frameworkKey(13, false);
    EXPECT_TRUE(selected(18, 12));
    EXPECT_FALSE(selected(11, 19)) << "outside the triangle";
    EXPECT_FALSE(selected(2, 2));
    EXPECT_FALSE(history().isCombinedOperationOpen());
    history().undo();
    EXPECT_TRUE(oldSelectionIntact());
}

TEST_F(SelectionToolTest, ShiftBeforeTheFirstPolygonClickAddsWithoutLockingAnAxis)
{
    manager().setActiveTool(tlPolygonSelection);
    holdKey(Qt::Key_Shift, 16, true);
    EXPECT_EQ(currentTool()->getCursor(), 44);
    for (const TPoint corner : {TPoint{10, 10}, TPoint{30, 14}, TPoint{14, 28}}) {
        move(corner.x, corner.y);
        click(corner.x, corner.y);
    }
    frameworkKey(13, true);
    frameworkKey(13, false);
    holdKey(Qt::Key_Shift, 16, false);
    EXPECT_TRUE(oldSelectionIntact());
    // Locked to the axes, the corners would become (10, 10), (30, 10) and (30, 28). Then (28, 26)
    // would lie inside and (18, 18) just outside, so these two pixels tell the cases apart.
    EXPECT_TRUE(selected(18, 18)) << "inside the slanted triangle";
    EXPECT_FALSE(selected(28, 26));
}

// The first click clears the old selection inside a combined step; cancelling
// used to leave that step open, so the next operation joined it.
TEST_F(SelectionToolTest, CancellingAfterTheFirstPolygonClickClosesItsStep)
{
    manager().setActiveTool(tlPolygonSelection);
    click(10, 10);
    EXPECT_FALSE(selected(2, 2));
    pressEscape();
    EXPECT_FALSE(history().isCombinedOperationOpen());

    manager().setActiveTool(tlRectangleSelection);
    // Shift makes the rectangle add, so its step contains no clearing that could be confused with
    // the polygon's.
    holdKey(Qt::Key_Shift, 16, true);
    press(30, 20);
    move(32, 22);
    release(32, 22);
    holdKey(Qt::Key_Shift, 16, false);
    ASSERT_TRUE(selected(31, 21));
    history().undo();
    EXPECT_FALSE(selected(31, 21));
    EXPECT_FALSE(selected(2, 2)) << "the undo took back the rectangle only";
    // The cancelled polygon leaves the clearing as a step of its own, which takes a second undo to
    // revert.
    history().undo();
    EXPECT_TRUE(oldSelectionIntact());
}

// Colour 7 in a connected L at the top left and a lone pixel at (30, 20).
class MagicWandTest : public SelectionToolTest
{
protected:
    void SetUp() override
    {
        SelectionToolTest::SetUp();
        if (HasFatalFailure())
            return;
        // Starts the wand tests without the square of the base fixture.
        project->pixelSelection()->reset();
        frame(1).fill(TRectangle::fromValues(0, 0, 40, 30), 0);
        // The L consists of row 8 from x 8 to 12 and column 8 from y 8 to 12, so (12, 8) and (8,
        // 12) are its tips and (9, 9) lies in its angle.
        frame(1).fill(TRectangle::fromValues(8, 8, 5, 1), 7);
        frame(1).fill(TRectangle::fromValues(8, 9, 1, 4), 7);
        frame(1).setPixel(30, 20, 7);
        // Colour 8 right beside the lone 7 shows whether tolerance 0 really excludes the
        // neighbouring index.
        frame(1).setPixel(31, 20, 8);
        project->backupActiveFrameData();
        manager().setActiveTool(tlMagicWandSelection);
    }
};

TEST_F(MagicWandTest, ToleranceZeroTakesExactlyTheClickedColour)
{
    struct TCase
    {
        bool isolated;
        bool lonePixel;
    };
    // The selection is not reset between the cases: the second click replaces the first result, so
    // the lone pixel must disappear again once only connected pixels count.
    for (const TCase c : {TCase{false, true}, TCase{true, false}}) {
        SCOPED_TRACE(testing::Message() << "isolated " << c.isolated);
        ToolSettings().magicWandSelection = {0, c.isolated};
        click(8, 8);
        EXPECT_TRUE(selected(12, 8) && selected(8, 12));
        EXPECT_EQ(selected(30, 20), c.lonePixel);
        EXPECT_FALSE(selected(9, 9) || selected(31, 20) || selected(0, 0));
        EXPECT_FALSE(history().isCombinedOperationOpen());
    }
}

TEST_F(MagicWandTest, ADeselectingClickWithoutSelectionDeselectsFromEverything)
{
    ToolSettings().magicWandSelection = {0, true};
    for (const bool rightButton : {true, false}) {
        SCOPED_TRACE(rightButton ? "right button" : "deselect key");
        // The first pass leaves a selection behind, and the second must again start with none.
        project->pixelSelection()->reset();
        if (!rightButton)
            holdKey(Qt::Key_Control, 17, true);
        click(10, 8, rightButton ? embRight : embLeft);
        if (!rightButton)
            holdKey(Qt::Key_Control, 17, false);
        // Subtracting from nothing would give nothing; here everything counts as selected first,
        // and only the clicked L is taken out.
        EXPECT_TRUE(selected(0, 0) && selected(39, 29) && selected(9, 9));
        EXPECT_FALSE(selected(10, 8) || selected(8, 12));
    }
}

} // namespace
