// The movement lock (Shift axis lock, grid snapping, brush alignment) and the
// stroke start processors.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "../../support/fake_ui_services.h"
#include "model/image/snap_grid.h"
#include "platform/gui/key_state.h"
#include "tool_test_support.h"
#include "tools/framework/cursor_movement_processors.h"

namespace {

// Shift and Alt reach the lock as key events sent to target, while Ctrl is the controlDown flag of
// the fake UI services, so a test sets the two kinds of modifier in different ways.
class MovementLockTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        lockProcessor = std::make_unique<TMovementLockProcessor>(framework());
    }
    void TearDown() override
    {
        // The processor was built with framework(), so it is destroyed before the base fixture is
        // torn down.
        lockProcessor.reset();
        ToolFrameworkTest::TearDown();
    }

    void key(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }
    // processMoveLock changes the position in place. The result is returned as text so that it can
    // be compared with at(), which formats its numbers the same way.
    QString locked(double x, double y)
    {
        TFloatPoint position = TFloatPoint::from(x, y);
        lockProcessor->processMoveLock(position);
        return PositionText(position);
    }
    static QString at(double x, double y) { return PositionText(TFloatPoint::from(x, y)); }

    TFakeUiServices ui;
    TKeyStateTracker tracker;
    QWidget target;
    std::unique_ptr<TMovementLockProcessor> lockProcessor;
};

TEST_F(MovementLockTest, ShiftChoosesTheAxisOnlyAfterFourTenthsOfAPixel)
{
    // The first position becomes the reference point. The step to (10.3, 10.1) is about 0.32 px
    // long and stays under the threshold. The step to (10.5, 10.2) is about 0.54 px from the
    // reference and mostly sideways, so y goes back to 10, the value of the reference and not the
    // 10.1 of the last move.
    key(Qt::Key_Shift, true);
    EXPECT_EQ(locked(10, 10), at(10, 10));
    EXPECT_EQ(locked(10.3, 10.1), at(10.3, 10.1)) << "0.3 px locks nothing";
    EXPECT_FALSE(lockProcessor->movementIsLockedX() || lockProcessor->movementIsLockedY());
    EXPECT_EQ(locked(10.5, 10.2), at(10.5, 10)) << "0.5 px sideways locks y";
    // The choice holds for later moves: y is 5 px off here and still comes back as 10.
    EXPECT_EQ(locked(20, 15), at(20, 10));

    key(Qt::Key_Shift, false);
    EXPECT_EQ(locked(21, 16), at(21, 16)) << "releasing Shift frees the cursor at once";
}

TEST_F(MovementLockTest, DiagonalMovesAndShiftWithCtrlOrAltNeverLock)
{
    key(Qt::Key_Shift, true);
    // Both axes advance by the same amount in each step, so neither leads and none can be chosen.
    for (double d : {0.0, 1.0, 2.0, 5.0})
        EXPECT_EQ(locked(10 + d, 10 + d), at(10 + d, 10 + d));

    // Drops what the diagonal moves left behind, so that the modifier cases begin with a new
    // reference point.
    lockProcessor->reset();
    ui.controlDown = true;
    for (double x : {10.0, 12.0, 14.0})
        EXPECT_EQ(locked(x, 3), at(x, 3));
    ui.controlDown = false;
    key(Qt::Key_Alt, true);
    for (double x : {10.0, 12.0, 14.0})
        EXPECT_EQ(locked(x, 3), at(x, 3));
    key(Qt::Key_Alt, false);
    key(Qt::Key_Shift, false);
}

TEST_F(MovementLockTest, TheAlignedBrushCornerSnapsAndTheHandleIsReturned)
{
    // The brush is 5 x 3 and the grid cells are 4 x 4 from the origin, so brush and cell sizes
    // differ and an aligned corner is one whose coordinates are both multiples of 4.
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(5, 3));
    TSnapGrid& grid = *project->lockGrid();
    grid.Enabled = true;
    grid.setWidth(4);
    grid.setHeight(4);
    grid.setAlignLeft(0);
    grid.setAlignTop(0);
    grid.setInbound(false);
    lockProcessor->setAlignBrush(true);

    TFloatPoint position = TFloatPoint::from(13.2, 9.7);
    lockProcessor->process(caMove, cdaNone, position);
    const TPoint corner = lockProcessor->brushPosition().getTopLeft();
    EXPECT_EQ(corner.x % 4, 0);
    EXPECT_EQ(corner.y % 4, 0);
    // The caller gets back the handle that belongs to the snapped corner, not the corner itself.
    EXPECT_EQ(PositionText(position), PositionText(CurrentBitmapBrush->getHandlePosition(corner)));

    grid.Enabled = false;
    position = TFloatPoint::from(13.2, 9.7);
    lockProcessor->process(caMove, cdaNone, position);
    EXPECT_EQ(PositionText(position), at(13.2, 9.7)) << "without a grid the position passes unchanged";
    // The brush position is still computed when nothing snaps; it then follows directly from the
    // cursor.
    EXPECT_EQ(lockProcessor->brushPosition().getTopLeft(), CurrentBitmapBrush->getOrigin(position, false));
}

TEST_F(MovementLockTest, WithoutBrushAlignmentTheCursorItselfSnaps)
{
    TGrid grid;
    grid.setWidth(10);
    grid.setHeight(10);
    grid.setInbound(false);
    lockProcessor->setGrid(&grid);
    // Each axis goes to its nearest grid line: 18.4 is 1.6 from 20 but 8.4 from 10, and 3.2 is
    // nearer to 0 than to 10.
    TFloatPoint position = TFloatPoint::from(18.4, 3.2);
    lockProcessor->process(caMove, cdaNone, position);
    EXPECT_EQ(PositionText(position), at(20, 0));
}

// Both start processors take every drawing button, also a second one during
// a stroke, so that the release after it aborts the stroke.
TEST_F(MovementLockTest, TheStartProcessorTakesEachDrawingButton)
{
    startTools({tlPaintContinuous});
    TRecordingTool& paint = tool(tlPaintContinuous);
    TCanvasToolStartProcessor start(paint);
    TFloatPoint position = TFloatPoint::from(4, 5);
    start.process(caStartDraw, cdaForeground, position);
    EXPECT_EQ(paint.activeDrawAction(), cdaForeground);
    // The second button replaces both the action and the start position of the running stroke, so
    // (4, 5) gives way to (6, 7).
    position = TFloatPoint::from(6, 7);
    start.process(caStartDraw, cdaBackground, position);
    EXPECT_EQ(paint.activeDrawAction(), cdaBackground);
    EXPECT_EQ(PositionText(paint.strokeStartPosition()), at(6, 7));
    // cdaNone is no drawing button, so the background action stays in force.
    start.process(caStartDraw, cdaNone, position);
    EXPECT_EQ(paint.activeDrawAction(), cdaBackground);
}

} // namespace
