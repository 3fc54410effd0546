/*
 * Pins down how the tool manager switches between tools, using recording tools that log their
 * stop, prepare and start calls. A switch stops the old tool, prepares the new one and then
 * announces it; a failing prepare sends the manager back to the previous tool and finally to
 * continuous paint. A temporary tool lies over the active one, borrows the view's capture and
 * hides the brush preview until it is released. Log entries begin with the tool's number: 1 is
 * tlPaintContinuous, 8 tlPipette, 22 tlMoveCanvas and 26 tlCrop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/render/brush_overlay.h"
#include "tool_test_support.h"

class ToolManagerTest : public ToolFrameworkTest
{
};

TEST(ToolCreationTableTest, CreationOrderHoldsEveryToolIdentifierOnce)
{
    const auto& order = TToolCreationTable::creationOrder();
    // The set drops duplicates, so equal sizes prove that no identifier repeats. With tlUndefined
    // excluded, the size check below then leaves no room for a missing one.
    const std::set<TToolIdentifier> distinct(order.begin(), order.end());
    EXPECT_EQ(distinct.size(), order.size());
    EXPECT_EQ(distinct.count(tlUndefined), 0u);
    EXPECT_EQ(order.size(), static_cast<size_t>(TToolIdentifierCount - 1));
    // The table's own positions of a few rows.
    EXPECT_EQ(order[0], tlBendBrushHorizontal);
    EXPECT_EQ(order[5], tlPaintContinuous);
    EXPECT_EQ(order[41], tlSkewPixels);
}

TEST(ToolCreationTableTest, EntriesComeInCreationOrderWhateverTheRegistrationOrder)
{
    TToolCreationTable table;
    // The test reads only the identifiers of the entries, so a factory that yields null is enough.
    const auto none = [](TDrawingFramework&) { return std::unique_ptr<TCanvasTool>(); };
    table.add(tlSkewPixels, none);
    table.add(tlPaintContinuous, none);
    table.add(tlUndefined, none); // not a tool
    table.add(tlBendBrushHorizontal, none);
    std::vector<TToolIdentifier> ids;
    for (const auto& entry : table.entries())
        ids.push_back(entry.identifier);
    EXPECT_EQ(ids, (std::vector<TToolIdentifier>{tlBendBrushHorizontal, tlPaintContinuous, tlSkewPixels}));
}

TEST_F(ToolManagerTest, StartsOnTheContinuousPaintToolAndIgnoresAbsentTools)
{
    startTools({tlPipette, tlPaintContinuous, tlMagnify});
    EXPECT_EQ(manager().tools().size(), 3u);
    // Creation order, not registration order.
    EXPECT_EQ(manager().tools()[0]->getId(), tlPaintContinuous);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintContinuous));
    EXPECT_EQ(manager().previousTool(), &tool(tlPaintContinuous));
    EXPECT_EQ(manager().findTool(tlCrop), nullptr);

    // tlCrop was never registered, so both calls must leave the active tool, the log and the
    // events as they were.
    manager().setActiveTool(tlCrop);
    manager().setToolShortCut(tlCrop, 'C');
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintContinuous));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(toolEvents.empty());
}

TEST_F(ToolManagerTest, WithoutContinuousPaintToolThereIsNoActiveTool)
{
    startTools({tlPipette});
    // The manager does not pick another tool when tlPaintContinuous is absent. The calls below
    // must therefore cope with a null active tool, and an explicit setActiveTool still works
    // afterwards.
    EXPECT_EQ(manager().getActiveTool(false), nullptr);
    EXPECT_FALSE(manager().isBrushDrawToolActive());
    manager().stopActiveTool();
    manager().finishActiveTool();
    manager().reprepareActiveTool();
    manager().setActiveTool(tlPipette);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPipette));
}

TEST_F(ToolManagerTest, SwitchStopsTheOldToolPreparesTheNewAndAnnouncesIt)
{
    startTools({tlPaintContinuous, tlPipette});
    manager().setActiveTool(tlPipette);
    // The number after "stop" is 1 when the manager moves on to another tool and 0 when the same
    // tool is restarted, as further down.
    EXPECT_EQ(log, (QStringList{"1 stop 1", "8 prepare"}));
    EXPECT_EQ(toolEvents, (std::vector<TToolIdentifier>{tlPipette}));
    EXPECT_FALSE(tool(tlPaintContinuous).active());
    EXPECT_TRUE(tool(tlPipette).active());
    EXPECT_EQ(manager().previousTool(), &tool(tlPaintContinuous));
    EXPECT_EQ(manager().toolToActivate(), tlUndefined);

    // The active tool again: a silent restart.
    log.clear();
    toolEvents.clear();
    manager().setActiveTool(tlPipette);
    EXPECT_EQ(log, (QStringList{"8 stop 0", "8 prepare"}));
    EXPECT_TRUE(toolEvents.empty());
}

TEST_F(ToolManagerTest, FailingPrepareBringsTheOldToolBack)
{
    startTools({tlPaintContinuous, tlPipette, tlCrop});
    manager().setActiveTool(tlPipette);
    tool(tlCrop).prepareResult = false;
    log.clear();
    toolEvents.clear();

    manager().setActiveTool(tlCrop);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPipette));
    // The crop tool had already become current when its prepare failed. That is why it is stopped
    // like any other tool and ends up as the previous one, while only the pipette, which did
    // prepare, is announced.
    EXPECT_EQ(manager().previousTool(), &tool(tlCrop));
    EXPECT_EQ(log, (QStringList{"8 stop 1", "26 prepare", "26 stop 1", "8 prepare"}));
    EXPECT_EQ(toolEvents, (std::vector<TToolIdentifier>{tlPipette}));
}

TEST_F(ToolManagerTest, TwoToolsFailingToPrepareFallBackToContinuousPaintOnce)
{
    startTools({tlPaintContinuous, tlPipette, tlCrop});
    manager().setActiveTool(tlPipette);
    tool(tlPipette).prepareResult = false;
    tool(tlCrop).prepareResult = false;
    log.clear();

    manager().setActiveTool(tlCrop);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintContinuous));
    // Crop fails and the manager returns to the pipette, the previous tool; that fails too, so
    // continuous paint is the last resort.
    EXPECT_EQ(log, (QStringList{"8 stop 1", "26 prepare", "26 stop 1", "8 prepare", "8 stop 1", "1 prepare"}));

    // With every tool failing the switching ends instead of alternating.
    tool(tlPaintContinuous).prepareResult = false;
    log.clear();
    manager().setActiveTool(tlCrop);
    // Here continuous paint is both the previous tool and the last resort, so its failure leaves
    // nothing else to try and it is not stopped again.
    EXPECT_EQ(log, (QStringList{"1 stop 1", "26 prepare", "26 stop 1", "1 prepare"}));
    EXPECT_EQ(manager().toolToActivate(), tlUndefined);
}

TEST_F(ToolManagerTest, ReprepareFallsBackToContinuousPaint)
{
    startTools({tlPaintContinuous, tlPipette});
    manager().setActiveTool(tlPipette);
    // Set only after the switch, so that the first prepare succeeds and the repeated one fails.
    tool(tlPipette).prepareResult = false;
    manager().reprepareActiveTool();
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintContinuous));
}

TEST_F(ToolManagerTest, LastBrushDrawToolIsWhereDrawingResumes)
{
    startTools({tlPaintContinuous, tlPaintDotted, tlRectangleSelection}, [](TRecordingTool& tool) {
        tool.brushDrawTool = tool.getId() == tlPaintContinuous || tool.getId() == tlPaintDotted;
    });
    manager().gotoLastBrushDrawTool(false);
    EXPECT_TRUE(log.isEmpty()); // already drawing

    manager().setActiveTool(tlPaintDotted);
    manager().setActiveTool(tlRectangleSelection);
    manager().gotoLastBrushDrawTool(false);
    // The dotted tool is remembered although a selection tool came after it.
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintDotted));

    manager().setActiveTool(tlRectangleSelection);
    // Passing true skips the remembered dotted tool and goes to continuous paint.
    manager().gotoLastBrushDrawTool(true);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPaintContinuous));
    manager().gotoPreviousTool();
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlRectangleSelection));
}

TEST_F(ToolManagerTest, TemporaryToolTakesAndReturnsTheCapture)
{
    startTools({tlPaintContinuous, tlPipette}, [](TRecordingTool& tool) {
        tool.drawTool = tool.getId() == tlPaintContinuous;
        tool.brushDrawTool = tool.drawTool;
    });
    TFakeCanvasView view;
    view.captured = true;
    // With false as the last argument the active tool is deactivated but not stopped, so the log
    // below holds no entry for tool 1.
    manager().setTemporaryTool(tlPipette, &view, false);

    EXPECT_FALSE(view.captured);
    EXPECT_EQ(manager().getActiveTool(false), &tool(tlPipette));
    // Passing true looks past the temporary tool to the one underneath.
    EXPECT_EQ(manager().getActiveTool(true), &tool(tlPaintContinuous));
    EXPECT_FALSE(tool(tlPaintContinuous).active());
    EXPECT_TRUE(temporaryInteroperator().enabled());
    // The underlying tool answers for drawing, the temporary one for the brush.
    EXPECT_TRUE(manager().isDrawingToolActive());
    EXPECT_FALSE(manager().isBrushDrawToolActive());
    EXPECT_EQ(log, (QStringList{"8 prepare"}));

    log.clear();
    manager().releaseTemporaryTool();
    EXPECT_TRUE(view.captured);
    EXPECT_EQ(view.captures, 1);
    EXPECT_FALSE(temporaryInteroperator().enabled());
    EXPECT_TRUE(tool(tlPaintContinuous).active());
    EXPECT_EQ(log, (QStringList{"8 stop 0"})); // only deactivated before: not prepared again
    EXPECT_EQ(toolEvents, (std::vector<TToolIdentifier>{tlPipette, tlPaintContinuous}));
}

TEST_F(ToolManagerTest, TemporaryToolThatStoppedTheActiveOneRepreparesIt)
{
    startTools({tlPaintContinuous, tlMoveCanvas});
    TFakeCanvasView view; // not captured: nothing to give back
    // With true the active tool really is stopped, so the release has to prepare it again.
    manager().setTemporaryTool(tlMoveCanvas, &view, true);
    manager().finishActiveTool(); // only releases the temporary tool
    EXPECT_EQ(log, (QStringList{"1 stop 0", "22 prepare", "22 stop 0", "1 prepare"}));
    EXPECT_EQ(view.captures, 0);
    EXPECT_EQ(view.releases, 0);
}

TEST_F(ToolManagerTest, TemporaryToolHidesTheBrushPreviewWhileItIsSet)
{
    startTools({tlPaintContinuous, tlPipette});
    // The manager finds the preview among the overlays of the project's layer stack, so it must be
    // added there first.
    project->layerStack()->overlays().add(std::make_unique<TBrushOverlay>(project.get()));
    TBrushOverlay* preview = manager().getBrushPreviewOverlay();
    ASSERT_NE(preview, nullptr);
    preview->setVisible(true);
    // A null view is accepted; there is simply no capture to take or return.
    manager().setTemporaryTool(tlPipette, nullptr, false);
    EXPECT_FALSE(preview->visible());
    manager().releaseTemporaryTool();
    EXPECT_TRUE(preview->visible());
}

TEST_F(ToolManagerTest, ReleasingTheTemporaryToolEndsTheStackCapture)
{
    startTools({tlPaintContinuous, tlPipette});
    TFakeCanvasView view;
    manager().setTemporaryTool(tlPipette, &view, false);
    stack().cursorDown({60, 60}, view, embLeft, {});
    // The press goes to the temporary element, which then holds the stack's capture. If the
    // release left it in place, later input would still be routed to an element that is no longer
    // enabled.
    EXPECT_EQ(stack().capturingElement(), &temporaryInteroperator());
    EXPECT_TRUE(log.contains("8 start 1 @10,10"));

    manager().releaseTemporaryTool();
    EXPECT_EQ(stack().capturingElement(), nullptr);
}

TEST_F(ToolManagerTest, DestroyedViewIsNotGivenTheCaptureBack)
{
    startTools({tlPaintContinuous, tlPipette});
    auto view = std::make_unique<TFakeCanvasView>();
    view->captured = true;
    manager().setTemporaryTool(tlPipette, view.get(), false);
    // The manager was given a plain pointer and does not own the view, so the view may disappear
    // while the temporary tool is set.
    view.reset();
    manager().releaseTemporaryTool(); // must not reach the freed view
    EXPECT_FALSE(manager().isTemporaryToolActive());
}

TEST_F(ToolManagerTest, SwitchingToolsReleasesTheTemporaryToolFirst)
{
    startTools({tlPaintContinuous, tlPipette, tlCrop});
    manager().setTemporaryTool(tlPipette, nullptr, false);
    log.clear();
    manager().setActiveTool(tlCrop);
    // The temporary tool goes first, then the tool underneath gets its full stop. There is no "1
    // prepare" in between, since that tool had only been deactivated.
    EXPECT_EQ(log, (QStringList{"8 stop 0", "1 stop 1", "26 prepare"}));
    EXPECT_FALSE(manager().isTemporaryToolActive());
}
