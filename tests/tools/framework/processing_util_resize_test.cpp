// Canvas resize and pixel columns and rows: what moves, what the selection
// does, the undo step, and a resize that runs out of memory half-way.

#include <gtest/gtest.h>

#include "../../support/frame_test_support.h"
#include "model/history/multi_layer_operation.h"
#include "model/image/frame_allocation.h"
#include "processing_util_test_support.h"

namespace {

// Since column x holds x + 1, a value read after a command tells which column it came from. All
// rows are alike, so a vertical shift shows only through the colour that comes in at the edge.
class ProcessingUtilResizeTest : public ProcessingUtilTest
{
protected:
    void SetUp() override
    {
        ProcessingUtilTest::SetUp();
        // Column x holds the index x + 1 in every row.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                frame().setPixel(x, y, static_cast<uint8_t>(x + 1));
        // The pixels were set without an undo step, so the backup is brought level with them;
        // otherwise it would still hold the frame from before.
        project->backupActiveFrameData();
    }

    TFrame& frame(int32_t index = 1) { return *layerPlanes().getFrame(fctIndexedColor, index); }
    TFramePlanes& layerPlanes() { return *project->layerStack()->activeLayer()->framePlanes(); }
    // Adds the area to whatever is already selected, then backs the selection up in its new state.
    void selectRectangle(const TRectangle& area)
    {
        TPixelSelectionUtil::ensurePixelSelection(*project, false);
        project->pixelSelection()->map()->fill(area, true);
        project->pixelSelection()->backup();
    }
    // Takes the width from the frame at the time of the call, so comparing a row checks the
    // frame's width along with its colours.
    std::vector<uint8_t> row(int32_t y)
    {
        std::vector<uint8_t> values;
        for (int32_t x = 0; x < frame().width(); ++x)
            values.push_back(frame().getPixel(x, y));
        return values;
    }
};

TEST_F(ProcessingUtilResizeTest, AnchoredResizeCutsTheSelectionScalingScalesIt)
{
    selectRectangle(TRectangle::fromValues(0, 0, 4, 3));
    const int32_t before = history().getPosition();

    // Centred, the change from 8 by 6 to 4 by 4 cuts (8 - 4) / 2 = 2 columns on each side and (6 -
    // 4) / 2 = 1 row at the top and bottom.
    ASSERT_TRUE(TProcessingUtil::resize(*project, 4, 4, scaling::rsmCenter, scaling::smNone, false, -1, true));
    EXPECT_EQ(project->getSizeAsRectangle(), TRectangle::fromValues(0, 0, 4, 4));
    EXPECT_EQ(frame().width(), 4);
    // The middle columns 2..5 and rows 1..4 stay; the selection is cut with them.
    EXPECT_EQ(row(0), (std::vector<uint8_t>{3, 4, 5, 6}));
    // Of the selected columns 0..3 and rows 0..2, only columns 2..3 and rows 1..2 survive. Moved
    // by the cut, they start at (0, 0).
    EXPECT_EQ(project->pixelSelection()->map()->getMinArea(), TRectangle::fromValues(0, 0, 2, 2));
    EXPECT_EQ(history().getPosition(), before + 1);
    EXPECT_FALSE(history().isCombinedOperationOpen());
    EXPECT_TRUE(project->zoomCenter.equals(TFloatPoint::from(2, 2)));

    // One undo has to bring back the project size, the pixels and the selection together.
    history().undo();
    EXPECT_EQ(project->getSizeAsRectangle(), TRectangle::fromValues(0, 0, 8, 6));
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(project->pixelSelection()->map()->getMinArea(), TRectangle::fromValues(0, 0, 4, 3));

    // Both sides double, so the selection of 4 by 3 becomes 8 by 6, and the last pixel comes from
    // old column 7, which holds 8.
    ASSERT_TRUE(TProcessingUtil::resize(*project, 16, 12, scaling::rsmSimpleScale, scaling::smNone, false, -1, true));
    EXPECT_EQ(project->pixelSelection()->map()->getMinArea(), TRectangle::fromValues(0, 0, 8, 6));
    EXPECT_EQ(frame().getPixel(15, 11), 8);
}

TEST_F(ProcessingUtilResizeTest, AnchoredGrowthFillsWithTheLayersTransparentOrTheDefaultColour)
{
    // The 9 is the colour handed in by the caller. The layer has a transparent colour, which takes
    // precedence, so the new columns hold 0.
    ASSERT_TRUE(TProcessingUtil::resize(*project, 10, 6, scaling::rsmTopLeft, scaling::smNone, false, 9, true));
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
    // With -1 the layer has no transparent colour, and the next new column falls back to the 9.
    project->layerStack()->activeLayer()->setTransparentColor(-1);
    ASSERT_TRUE(TProcessingUtil::resize(*project, 11, 6, scaling::rsmTopLeft, scaling::smNone, false, 9, true));
    EXPECT_EQ(row(5).back(), 9);
}

// Whichever allocation fails, the project is either wholly resized or left
// exactly as it was, with nothing recorded.
TEST_F(ProcessingUtilResizeTest, RunningOutOfPlanesHalfWayChangesNothing)
{
    // More layers mean more planes to allocate, so a failure can strike after some layers already
    // have their new planes.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    selectRectangle(TRectangle::fromValues(1, 1, 3, 3));
    const int32_t position = history().getPosition();
    const int32_t count = history().getCount();
    int refusedAfterSomePlanes = 0;
    // Each pass allows one more allocation than the last, so the failure moves through the resize
    // step by step until it succeeds. The limit of 40 keeps the loop finite should that never
    // happen.
    for (int32_t successes = 0; successes < 40; ++successes) {
        SCOPED_TRACE(successes);
        FrameAllocation::failAfter(successes);
        const bool resized =
            TProcessingUtil::resize(*project, 12, 9, scaling::rsmTopLeft, scaling::smNone, false, -1, true);
        // Switched off at once, so that nothing after the resize runs into the simulated shortage.
        FrameAllocation::failAfter(-1);
        const int32_t expectedWidth = resized ? 12 : 8;
        for (const TProjectLayer* layer : project->layerStack()->layers()) {
            if (layer->hasFrames()) {
                EXPECT_EQ(layer->framePlanes()->width(), expectedWidth);
            }
        }
        EXPECT_EQ(project->getWidth(), expectedWidth);
        // Growth anchored at the top left moves nothing, so the same selection is expected whether
        // or not the resize went through.
        EXPECT_EQ(project->pixelSelection()->map()->getMinArea(), TRectangle::fromValues(1, 1, 3, 3));
        EXPECT_FALSE(history().isCombinedOperationOpen());
        if (resized) {
            EXPECT_EQ(history().getPosition(), position + 1);
            break;
        }
        EXPECT_EQ(history().getPosition(), position);
        EXPECT_EQ(history().getCount(), count);
        EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        // With 0 successes the very first allocation failed and nothing had been made, so that
        // pass does not count.
        if (successes > 0)
            ++refusedAfterSomePlanes;
    }
    EXPECT_GE(refusedAfterSomePlanes, 2) << "the first layers' planes were made before the failure";
    EXPECT_EQ(project->getWidth(), 12);
}

// Refused before the tooling is touched: a floating selection stays afloat.
TEST_F(ProcessingUtilResizeTest, ARefusedResizeLeavesTheFloatingSelectionAfloat)
{
    startTools({tlPaintContinuous});
    liftSelection();
    const int32_t position = history().getPosition();
    // The very first allocation is refused, so the resize has to get its memory before it fixes
    // the floating selection; in the other order the selection would already be lost at the
    // failure.
    FrameAllocation::failAfter(0);
    const bool resized = TProcessingUtil::resize(*project, 12, 9, scaling::rsmTopLeft, scaling::smNone, false, -1, true);
    FrameAllocation::failAfter(-1);
    EXPECT_FALSE(resized);
    EXPECT_TRUE(floating().isActive());
    EXPECT_EQ(history().getPosition(), position);
    EXPECT_FALSE(history().isCombinedOperationOpen());

    // Given the memory, the fixed selection and the resize are one step.
    ASSERT_TRUE(TProcessingUtil::resize(*project, 12, 9, scaling::rsmTopLeft, scaling::smNone, false, -1, true));
    EXPECT_FALSE(floating().isActive());
    EXPECT_EQ(history().getPosition(), position + 1);
}

TEST_F(ProcessingUtilResizeTest, ColumnsAndRowsShiftFromThePosition)
{
    TProjectLayer* layer = project->layerStack()->activeLayer();
    layer->setSelected(true);
    // The column and row commands are given no layer or frame; the test selects layer and frame 1
    // for them beforehand.
    project->timeLine()->selection().select(1, true);

    // False deletes the column at the position and true inserts one there. The rest moves left and
    // the transparent 0 comes in at the right end, not the 9.
    TProcessingUtil::modifyPixelColumn(*project, 0, false, 9);
    EXPECT_EQ(row(2), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 0}));
    // Inserting at the last column pushes out the 0 there and puts a new 0 in its place, so the
    // row looks unchanged.
    TProcessingUtil::modifyPixelColumn(*project, 7, true, 9);
    EXPECT_EQ(row(2), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 0}));
    // Without a transparent colour the background colour comes in.
    layer->setTransparentColor(-1);
    // The 9 goes in at column 1, the columns from there on move right, and the 0 at the end drops
    // out.
    TProcessingUtil::modifyPixelColumn(*project, 1, true, 9);
    EXPECT_EQ(row(2), (std::vector<uint8_t>{2, 9, 3, 4, 5, 6, 7, 8}));
    // The rows move up and the last one is filled with the background: eight pixels of 9.
    TProcessingUtil::modifyPixelRow(*project, 0, false, 9);
    EXPECT_EQ(row(5), (std::vector<uint8_t>(8, 9)));

    // Takes back the row and then the column inserted at 1, so each command is a step of its own.
    history().undo();
    history().undo();
    EXPECT_EQ(row(2), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 0}));
    // Out of range: nothing.
    const int32_t position = history().getPosition();
    // Columns run from 0 to 7, so 8 is the first position beyond them, and -1 lies just before the
    // first row.
    TProcessingUtil::modifyPixelColumn(*project, 8, true, 9);
    TProcessingUtil::modifyPixelRow(*project, -1, true, 9);
    EXPECT_EQ(history().getPosition(), position);
}

TEST_F(ProcessingUtilResizeTest, ASelectionLimitsAnInsertedColumn)
{
    project->layerStack()->activeLayer()->setSelected(true);
    project->timeLine()->selection().select(1, true);
    selectRectangle(TRectangle::fromValues(0, 0, 8, 2));
    // Only rows 0 and 1 are selected. They take a 0 at column 2 and lose the 8 at their end, while
    // row 2 keeps all its pixels.
    TProcessingUtil::modifyPixelColumn(*project, 2, true, 9);
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 0, 3, 4, 5, 6, 7}));
    EXPECT_EQ(row(1), (std::vector<uint8_t>{1, 2, 0, 3, 4, 5, 6, 7}));
    EXPECT_EQ(row(2), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    history().undo();
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ProcessingUtilResizeTest, LockedLayersAreLeftAlone)
{
    TProjectLayer* layer = project->layerStack()->activeLayer();
    layer->setSelected(true);
    layer->setLocked(true);
    project->timeLine()->selection().select(1, true);
    const int32_t position = history().getPosition();
    // The layer is selected but locked, so neither its pixels nor the history may change.
    TProcessingUtil::modifyPixelColumn(*project, 0, false, 9);
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(history().getPosition(), position);
}

} // namespace
