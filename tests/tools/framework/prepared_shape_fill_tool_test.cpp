// The prepared shape fill tool driven through the drawing framework for a
// recording master tool: the live preview with no button down, the Space
// drag of the start point, the final click handing both points to the
// master, and every way of cancelling.

#include "fill_tool_test_support.h"

#include "canvas/canvas_element_stack.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "model/project/project_events.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/prepared_shape_fill_tool.h"

namespace {

constexpr TToolIdentifier Master = tlFilledRectangle;
constexpr TToolIdentifier Other = tlPipette;

class PreparedShapeFillToolTest : public FillToolTest
{
protected:
    void registerTools(TToolCreationTable& table) override
    {
        table.add(tlPreparedShapeFill,
                  [](TDrawingFramework& framework) { return std::make_unique<TPreparedShapeFillTool>(framework); });
        table.add(Master, [this](TDrawingFramework& framework) {
            auto tool = std::make_unique<TRecordingTool>(framework, Master, log);
            tool->useDefaultProcessor();
            return tool;
        });
        table.add(Other,
                  [this](TDrawingFramework& framework) { return std::make_unique<TRecordingTool>(framework, Other, log); });
    }

    void SetUp() override
    {
        FillToolTest::SetUp();
        if (HasFatalFailure())
            return;
        selectGradient();
        fillSettings().fillMode = ftLinearGradient;
        manager().setActiveTool(Master);
    }

    TPreparedShapeFillTool& tool()
    {
        return *static_cast<TPreparedShapeFillTool*>(manager().findTool(tlPreparedShapeFill));
    }
    TDirectionLineCanvasOverlay& directionLine()
    {
        return *static_cast<TDirectionLineCanvasOverlay*>(
            stack().findElement(QStringLiteral("CANVAS_ELEMENT_DIRECTION_LINE")));
    }

    // As a master does it: rows 0 .. 9 marked, start (0, 5), the tool active.
    bool startFill(bool revertOnFinish = true, const TRectangle& area = TRectangle::fromValues(0, 0, 40, 10))
    {
        project->modificationMap()->fill(area, true);
        const bool started = tool().start(
            area, TPoint{0, 5}, false, workView.get(), revertOnFinish, Master,
            [this](const TPoint& start, const TPoint& end) {
                finishes.push_back({start, end});
                framesAtFinish = allFrames();
                if (changeFrameWhileFinishing) {
                    project->setActiveFrameIndex(2);
                    project->setActiveFrameIndex(1);
                }
            },
            [this] { ++resets; });
        if (started)
            manager().setActiveTool(tlPreparedShapeFill);
        return started;
    }

    struct TFinish
    {
        TPoint start;
        TPoint end;
    };
    std::vector<TFinish> finishes;
    std::vector<std::vector<uint8_t>> framesAtFinish;
    bool changeFrameWhileFinishing = false;
    int resets = 0;
};

TEST_F(PreparedShapeFillToolTest, AnAreaOutsideTheProjectDoesNotStart)
{
    EXPECT_FALSE(startFill(true, TRectangle::fromValues(50, 40, 10, 10)));
    EXPECT_EQ(activeTool()->getId(), Master);
    EXPECT_FALSE(tool().isPrepared());
}

// Every move previews towards the cursor, button up, with the direction line
// from the start pixel's centre; each preview replaces the one before.
TEST_F(PreparedShapeFillToolTest, MovingPreviewsTheFillWithoutAButton)
{
    ASSERT_TRUE(startFill());
    EXPECT_TRUE(workView->isCursorCaptured(false));
    const auto before = allFrames();

    move(30, 5);
    EXPECT_NE(frame(1).getPixel(20, 5), 0);
    EXPECT_EQ(frame(1).getPixel(35, 5), 0) << "beyond the end line";
    EXPECT_EQ(frame(1).getPixel(20, 15), 0) << "outside the marked rows";
    ASSERT_TRUE(directionLine().active());
    EXPECT_EQ(PositionText(directionLine().projectPos1()), QStringLiteral("0.5,5.5"));
    EXPECT_EQ(PositionText(directionLine().projectPos2()), QStringLiteral("30.5,5.5"));

    move(10, 5);
    EXPECT_EQ(frame(1).getPixel(20, 5), 0) << "the previous preview is undone";
    EXPECT_NE(frame(1).getPixel(5, 5), 0);
    EXPECT_EQ(history().getCount(), 1);

    pressEscape();
    EXPECT_EQ(allFrames(), before);
    EXPECT_FALSE(directionLine().active());
    EXPECT_FALSE(workView->isCursorCaptured(false));
    EXPECT_EQ(activeTool()->getId(), Master);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(resets, 1);
}

// The click hands the points to the master once, after the preview is
// reverted, and the master becomes active again.
TEST_F(PreparedShapeFillToolTest, TheClickHandsTheDirectionToTheMaster)
{
    const auto before = allFrames();
    for (bool revertOnFinish : {true, false}) {
        SCOPED_TRACE(revertOnFinish);
        finishes.clear();
        resets = 0;
        ASSERT_TRUE(startFill(revertOnFinish));
        move(25, 5);
        click(25, 7);
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(finishes[0].start.x, 0);
        EXPECT_EQ(finishes[0].start.y, 5);
        EXPECT_EQ(finishes[0].end.x, 25);
        EXPECT_EQ(finishes[0].end.y, 7);
        if (revertOnFinish) {
            EXPECT_EQ(framesAtFinish, before);
        } else {
            EXPECT_NE(framesAtFinish[0][5 * 40 + 20], 0) << "the final preview stays as the fill";
        }
        EXPECT_EQ(activeTool()->getId(), Master);
        EXPECT_FALSE(tool().isPrepared());
        EXPECT_FALSE(tool().isPostProcessFunctionRunning());
        EXPECT_EQ(resets, 1);
        EXPECT_FALSE(workView->isCursorCaptured(false));
        project->restoreFramePlanes(project->getSizeAsRectangle());
    }
}

// Space held at the press drags the start point by the drag distance; the
// release does not fill, the next click does.
TEST_F(PreparedShapeFillToolTest, SpaceDragMovesTheStartPoint)
{
    EXPECT_TRUE(tool().isShortCutUsed(ShortCut(VirtualKeySpace, {})));
    EXPECT_FALSE(tool().isShortCutUsed(ShortCut(VirtualKeySpace, TShiftState{ssCtrl})));
    ASSERT_TRUE(startFill());
    key(Qt::Key_Space, true);
    press(10, 5);
    EXPECT_TRUE(tool().isDraggingStartPoint());
    move(14, 7);
    release(14, 7);
    key(Qt::Key_Space, false);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(tool().fillStartPosition().x, 4);
    EXPECT_EQ(tool().fillStartPosition().y, 7);
    EXPECT_EQ(PositionText(directionLine().projectPos1()), QStringLiteral("4.5,7.5"));

    click(30, 7);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].start.x, 4);
    EXPECT_EQ(finishes[0].start.y, 7);
    EXPECT_EQ(finishes[0].end.x, 30);
}

// Escape, the other button, a tool switch and a change of the active frame
// or layer all revert the preview; only the switch leaves the master inactive.
TEST_F(PreparedShapeFillToolTest, CancellingRevertsThePreview)
{
    enum TCancel { Escape, OtherButton, ToolSwitch, FrameChange, LayerChange };
    const auto before = allFrames();
    for (TCancel cancel : {Escape, OtherButton, ToolSwitch, FrameChange, LayerChange}) {
        SCOPED_TRACE(cancel);
        manager().setActiveTool(Master);
        resets = 0;
        ASSERT_TRUE(startFill());
        move(30, 5);
        ASSERT_NE(allFrames(), before);
        switch (cancel) {
        case Escape: pressEscape(); break;
        case OtherButton:
            press(30, 5, embRight);
            release(30, 5, embRight);
            break;
        case ToolSwitch: manager().setActiveTool(Other); break;
        case FrameChange: project->setActiveFrameIndex(3); break;
        case LayerChange:
            AppEventQueue()->process(
                std::make_unique<TProjectEvent>(TProjectEventElementsSet{peBeforeActiveLayerChange}, project.get()));
            break;
        }
        EXPECT_EQ(allFrames(), before);
        EXPECT_TRUE(finishes.empty());
        EXPECT_EQ(resets, 1);
        EXPECT_FALSE(tool().isPrepared());
        EXPECT_FALSE(directionLine().active());
        if (cancel != ToolSwitch) {
            EXPECT_EQ(activeTool()->getId(), Master);
        }
        EXPECT_EQ(history().getCount(), 1);
        project->setActiveFrameIndex(1);
    }
}

// The master may walk through frames while it stores: that is no cancel.
TEST_F(PreparedShapeFillToolTest, FrameChangesOfTheMasterWhileItStoresDoNotCancel)
{
    changeFrameWhileFinishing = true;
    ASSERT_TRUE(startFill());
    click(30, 5);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(activeTool()->getId(), Master);
    EXPECT_EQ(resets, 1);
}

TEST_F(PreparedShapeFillToolTest, CursorAndHint)
{
    EXPECT_EQ(tool().getCursor(), TPreparedShapeFillTool::FillCursor);
    EXPECT_EQ(tool().getHint(),
              QStringLiteral("Define Fill Orientation to finalize Filling. Hold Space and drag to move Starting Point"));
    EXPECT_FALSE(tool().usesPaintMode());
}

} // namespace
