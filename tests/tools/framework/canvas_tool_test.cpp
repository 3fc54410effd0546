/*
 * Sends cursor actions to a recording tool and reads from its log which hooks were called. An
 * action passes through the tool's processors in the order they were added, all sharing one
 * position, and the default processor then turns it into a begin, continue or end of a stroke. The
 * tests vary the processors, the tool's flags, the layer's state and the global preferences, and
 * check the log, the cursor shape or the tool's answers. The log belongs to the test object and is
 * shared by the tools of a test, so it is cleared wherever earlier entries could be mistaken for
 * new ones.
 */
#include <gtest/gtest.h>

#include "core/preferences.h"
#include "core/ui_events.h"
#include "tool_test_support.h"

namespace {

// Makes every accepted press the active draw action, as a start processor does.
class TStartProcessor : public TCursorActionProcessor
{
public:
    explicit TStartProcessor(TCanvasTool& tool) : TCursorActionProcessor(caStartDraw), FTool(tool) {}
    void process(TCursorAction, TCursorDrawAction drawAction, TFloatPoint&) override
    {
        FTool.setActiveDrawAction(drawAction);
    }

private:
    // A plain reference is enough, since the tool owns this processor and so outlives it.
    TCanvasTool& FTool;
};

// Snaps every position to whole pixels.
class TSnapProcessor : public TCursorActionProcessor
{
public:
    void process(TCursorAction, TCursorDrawAction, TFloatPoint& position) override
    {
        // Cuts the fraction off, as 4.9 becomes 4. The position is passed by reference, so
        // processors added later see the whole-pixel value.
        position = TFloatPoint::from(position.intPoint(false));
    }
};

} // namespace

class CanvasToolTest : public ToolFrameworkTest
{
protected:
    // Builds a new tool and destroys the one from the previous call, so a reference returned
    // earlier must no longer be used. The start processor is added before the default one, so the
    // active draw action is already set when the default processor handles a press.
    TRecordingTool& makeTool(bool withStartProcessor, bool stopOnOtherButton = true)
    {
        FTool = std::make_unique<TRecordingTool>(framework(), tlPaintContinuous, log);
        if (withStartProcessor)
            FTool->addProcessor(std::make_unique<TStartProcessor>(*FTool));
        FTool->useDefaultProcessor();
        FTool->FStopOnOtherMouseButton = stopOnOtherButton;
        return *FTool;
    }

private:
    std::unique_ptr<TRecordingTool> FTool;
};

TEST_F(CanvasToolTest, StrokeHooksFollowTheCursorActions)
{
    TRecordingTool& tool = makeTool(true);
    tool.cursorStartDraw(cdaForeground, TFloatPoint::from(1.5, 2));
    tool.cursorMove(TFloatPoint::from(3, 4));
    tool.cursorEndDraw(TFloatPoint::from(5, 6));
    // Counts the entries of all three hooks together, so a hook called twice fails here even
    // though the checks below would find their texts.
    EXPECT_EQ(log.filter(QStringLiteral("1 begin")).size() + log.filter(QStringLiteral("1 continue")).size() +
                  log.filter(QStringLiteral("1 end")).size(),
              3);
    EXPECT_TRUE(log.contains("1 begin 1.5,2"));
    EXPECT_TRUE(log.contains("1 continue 3,4"));
    EXPECT_TRUE(log.contains("1 end 5,6"));
    // The end of a stroke clears only the active action; the initial one and the position last
    // until reset().
    EXPECT_EQ(tool.activeDrawAction(), cdaNone);
    EXPECT_EQ(tool.initialDrawAction(), cdaForeground); // until reset
    tool.reset();
    EXPECT_EQ(tool.initialDrawAction(), cdaNone);
    EXPECT_TRUE(tool.currentPosition().isEmpty());
}

TEST_F(CanvasToolTest, SecondButtonDuringAStroke)
{
    struct TCase
    {
        bool startProcessor;
        bool stopOnOtherButton;
        const char* releaseEffect; // what the release after the right press does
    };
    const TCase cases[] = {
        {true, true, "1 stop 0"},   // the right press became the active action: abort
        {true, false, "1 end 7,7"}, // told not to abort: the stroke ends
        {false, true, "1 end 7,7"}, // without a start processor the press changed nothing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.releaseEffect);
        log.clear();
        TRecordingTool& tool = makeTool(c.startProcessor, c.stopOnOtherButton);
        tool.cursorStartDraw(cdaForeground, TFloatPoint::from(1, 1));
        // The second press comes while the first is still held. With a start processor it makes
        // the background action active, although the stroke began with the foreground one, and the
        // release then depends on the stop flag.
        tool.cursorStartDraw(cdaBackground, TFloatPoint::from(2, 2));
        EXPECT_FALSE(log.contains("1 begin 2,2")); // the default processor ignores it
        tool.cursorEndDraw(TFloatPoint::from(7, 7));
        EXPECT_TRUE(log.contains(c.releaseEffect)) << log.join(" | ").toStdString();
        EXPECT_EQ(tool.activeDrawAction(), cdaNone);
    }
}

TEST_F(CanvasToolTest, ProcessorsShareOnePositionWhileTheToolKeepsTheRawOne)
{
    // Built directly, because makeTool() has no place for a snapping processor. It is added before
    // the default processor so that the hooks get the snapped position.
    TRecordingTool tool(framework(), tlPaintContinuous, log);
    tool.addProcessor(std::make_unique<TSnapProcessor>());
    tool.useDefaultProcessor();
    tool.cursorStartDraw(cdaForeground, TFloatPoint::from(1.7, 2.2));
    tool.cursorMove(TFloatPoint::from(3.6, 4.9));
    EXPECT_TRUE(log.contains("1 begin 1,2"));
    EXPECT_TRUE(log.contains("1 continue 3,4"));
    // Snapping changes only the position handed along the processors; the tool still holds the
    // 3.6,4.9 it was given. After the move the previous position has caught up with the current
    // one.
    EXPECT_EQ(PositionText(tool.currentPosition()), "3.6,4.9");
    EXPECT_EQ(PositionText(tool.previousPosition()), "3.6,4.9");
}

TEST_F(CanvasToolTest, ToolRefusesLayersItCannotWorkOn)
{
    TProjectLayer* layer = project->layerStack()->activeLayer();
    struct TCase
    {
        const char* name;
        std::function<void(TRecordingTool&)> require;
        std::function<void()> makeUnusable;
    };
    const TCase cases[] = {
        {"locked", [](TRecordingTool& t) { t.FRespectLayerLock = true; }, [layer] { layer->setLocked(true); }},
        {"hidden", [](TRecordingTool& t) { t.FRespectLayerVisibility = true; }, [layer] { layer->setVisible(false); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before did to the layer, so that only one reason for refusing
        // applies at a time.
        layer->setLocked(false);
        layer->setVisible(true);
        log.clear();
        TRecordingTool& tool = makeTool(true);
        c.require(tool);
        // Checked before the layer is made unusable, to show that the tool's requirement alone
        // does not change the cursor.
        EXPECT_EQ(tool.getCursor(), crDefault);
        c.makeUnusable();
        EXPECT_EQ(tool.getCursor(), crNo);
        tool.cursorStartDraw(cdaForeground, TFloatPoint::from(1, 1));
        tool.cursorMove(TFloatPoint::from(2, 2));
        tool.cursorEndDraw(TFloatPoint::from(3, 3));
        EXPECT_TRUE(log.filter(QStringLiteral("begin")).isEmpty());
        EXPECT_TRUE(log.filter(QStringLiteral("continue")).isEmpty());
        EXPECT_TRUE(log.filter(QStringLiteral("end")).isEmpty());
    }
    layer->setLocked(false);
    layer->setVisible(true);

    // A group has no frames.
    TRecordingTool& tool = makeTool(true);
    tool.FRequiresLayerWithFrames = true;
    EXPECT_TRUE(tool.canApplyOperation());
    // The same tool refuses as soon as the group is the active layer, so the answer depends on the
    // layer at the time of asking.
    project->layerStack()->setActiveLayer(project->layerStack()->appendLayer(TProjectLayer::ltGroup), false);
    EXPECT_FALSE(tool.canApplyOperation());

    CurrentProject = nullptr;
    EXPECT_EQ(tool.getCursor(), crNo);
}

TEST_F(CanvasToolTest, RefreshReplaysTheLastMoveUnlessTheCursorLeft)
{
    TRecordingTool& tool = makeTool(true);
    tool.cursorMove(TFloatPoint::from(4, 5));
    // Drops the entry of the real move, so the one found next must come from the replay.
    log.clear();
    tool.refreshOperation();
    EXPECT_TRUE(log.contains("1 move @4,5"));

    std::vector<bool> emptyReports;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Picks out the cursor position events, which also makes the static_cast in the other callback
    // valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TCursorPositionInfoEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&emptyReports](TAppEvent& event) {
        emptyReports.push_back(static_cast<TCursorPositionInfoEvent&>(event).isEmpty());
    };
    AppEventQueue()->addHandler(std::move(handler));
    tool.cursorLeave();
    // Leaving sends exactly one report, and it is empty. With no position left, the refresh after
    // it has nothing to replay.
    EXPECT_EQ(emptyReports, std::vector<bool>{true});
    log.clear();
    tool.refreshOperation();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(CanvasToolTest, AutoScrollNeedsTheFlagThePreferenceAndAnOpaqueCanvas)
{
    TRecordingTool& tool = makeTool(true);
    struct TCase
    {
        bool flag, preference, semiTransparent, expected;
    };
    // The first row meets all three conditions and each of the others breaks just one, so each
    // condition is shown to matter by itself.
    const TCase cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    // Both are globals that the loop overwrites, so whole copies are put back afterwards. The loop
    // uses only EXPECT, so a failed case cannot skip that.
    const TPreferences savedPreferences = Preferences;
    const TAppPresets savedPresets = AppPresets;
    for (const TCase& c : cases) {
        tool.FAutoScroll = c.flag;
        Preferences.allowCanvasAutoScrolling = c.preference;
        AppPresets.semiTransparentCanvas = c.semiTransparent;
        EXPECT_EQ(tool.autoScroll(), c.expected);
    }
    Preferences = savedPreferences;
    AppPresets = savedPresets;
}

TEST_F(CanvasToolTest, TemporaryHelpersAreAllowedOnlyBetweenOperations)
{
    TRecordingTool& tool = makeTool(true);
    // Both permissions are switched on, so the refusals at the end can only come from the
    // operation that is still open.
    tool.FAllowsTemporaryPipette = true;
    tool.FAllowsTemporaryLayerMover = true;
    EXPECT_TRUE(tool.allowsTemporaryPipette());
    tool.cursorStartDraw(cdaForeground, TFloatPoint::from(1, 1));
    tool.cursorEndDraw(TFloatPoint::from(1, 1));
    // The operation stays open until reset (polygons span several clicks).
    EXPECT_FALSE(tool.allowsTemporaryPipette());
    EXPECT_FALSE(tool.allowsTemporaryLayerMover());
}
