// The bucket through the drawing framework: one click fills the connected
// area as one undo step, in every selected frame when the active one is
// among them; selection fills; pattern cells; symmetry; and the hand-over of
// a gradient to the prepared shape fill tool.

#include "../framework/fill_tool_test_support.h"

#include "core/preferences.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/set/flood_fill_tool.h"
#include "tools/set/tool_registration.h"

namespace {

// Every frame holds a vertical wall of 5 at column 10 + frame index, so each
// frame's area left of the wall differs.
class FloodFillToolTest : public FillToolTest
{
protected:
    static constexpr uint8_t Wall = 5;

    void registerTools(TToolCreationTable& table) override { RegisterCanvasTools(table); }

    void SetUp() override
    {
        FillToolTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int32_t f = 1; f <= project->getFrameCount(); ++f)
            frame(f).fill(TRectangle::fromValues(10 + f, 0, 1, 30), Wall);
        project->backupActiveFrameData();
        fillSettings().isolated = true;
        manager().setActiveTool(tlfloodfill);
        ASSERT_EQ(activeTool()->getId(), tlfloodfill);
    }

    // Read afresh each time: storing a selection that became empty frees its mask.
    bool selected(int32_t x, int32_t y) const
    {
        const TBooleanMap* map = project->pixelSelection()->map();
        return map != nullptr && map->getValue(x, y);
    }
    TFloodFillTool& tool() { return *static_cast<TFloodFillTool*>(manager().findTool(tlfloodfill)); }
    void selectFrames(std::initializer_list<int32_t> frames)
    {
        TItemSelection& selection = project->timeLine()->selection();
        selection.clear();
        for (int32_t f : frames)
            selection.select(f, true);
    }
    // The pixels of frame f left of its wall are `value`, the rest untouched.
    void expectLeftOfWall(int32_t f, uint8_t value)
    {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(frame(f).getPixel(0, 0), value);
        EXPECT_EQ(frame(f).getPixel(9 + f, 29), value);
        EXPECT_EQ(frame(f).getPixel(10 + f, 0), Wall);
        EXPECT_EQ(frame(f).getPixel(11 + f, 0), 0);
    }
};

TEST_F(FloodFillToolTest, AClickFillsTheConnectedAreaAsOneStep)
{
    const auto before = allFrames();
    click(2, 3);
    expectLeftOfWall(1, Ink);
    EXPECT_EQ(CountOf(frame(1), Ink), 11 * 30);
    EXPECT_EQ(allFrames()[1], before[1]);
    ASSERT_EQ(history().getCount(), 2);
    EXPECT_EQ(activeTool()->getId(), tlfloodfill);

    // The right button fills with the background colour.
    click(30, 3, embRight);
    EXPECT_EQ(frame(1).getPixel(30, 3), Paper);
    EXPECT_EQ(history().getCount(), 3);

    history().undo();
    history().undo();
    EXPECT_EQ(allFrames(), before);
}

// With the active frame among three selected frames all three fill, each with
// its own area, in one step; the active frame stays. Outside the selection
// only the active frame fills.
TEST_F(FloodFillToolTest, SelectedFramesFillInOneStepAndTheActiveFrameStays)
{
    const auto before = allFrames();
    selectFrames({1, 2, 3});
    project->setActiveFrameIndex(2);
    click(2, 3);
    EXPECT_EQ(project->getActiveFrameIndex(), 2);
    for (int32_t f : {1, 2, 3})
        expectLeftOfWall(f, Ink);
    EXPECT_EQ(allFrames()[3], before[3]);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(allFrames(), before);
    EXPECT_EQ(project->getActiveFrameIndex(), 2);

    project->setActiveFrameIndex(4);
    click(2, 3);
    expectLeftOfWall(4, Ink);
    for (int32_t f : {1, 2, 3, 5})
        EXPECT_EQ(allFrames()[f - 1], before[f - 1]) << f;
}

// PMSelection with the paint fill: selection bits, not pixels, without the
// old selection as a mask, once for all selected frames; the right button
// clears.
TEST_F(FloodFillToolTest, TheSelectionFillSetsSelectionBitsOnce)
{
    framework().setPaintMode(PMSelection);
    EXPECT_TRUE(tool().modifiesPixelSelection());
    EXPECT_FALSE(tool().getRespectLayerLock());
    project->enablePixelSelection(true);
    project->pixelSelection()->map()->fill(TRectangle::fromValues(30, 0, 5, 5), true);
    project->backupPixelSelection();
    selectFrames({1, 2, 3});
    const auto before = allFrames();

    click(2, 3);
    EXPECT_EQ(allFrames(), before);
    EXPECT_TRUE(selected(0, 0));
    EXPECT_TRUE(selected(10, 29)) << "frame 1's area, not a later frame's";
    EXPECT_FALSE(selected(11, 0));
    EXPECT_FALSE(selected(12, 0)) << "filled once, in the active frame";
    EXPECT_TRUE(selected(30, 0)) << "the old selection stays";
    EXPECT_EQ(history().getCount(), 2);

    click(2, 3, embRight);
    EXPECT_FALSE(selected(0, 0));
    EXPECT_TRUE(selected(30, 0));
    history().undo();
    EXPECT_TRUE(selected(0, 0));
}

// With pattern drawing the fill stays inside the clicked cell: a wall that
// only cell (1, 1) has keeps the fill on its left there, where the open
// cells around would otherwise let it round.
TEST_F(FloodFillToolTest, WithPatternDrawingTheFillStaysInTheClickedCell)
{
    ASSERT_TRUE(project->enablePatternDrawing(true));
    const TRectangle cell = project->getPatternDrawProcessor()->getPatternArea(50, 40);
    ASSERT_EQ(cell, TRectangle::fromValues(40, 30, 40, 30));
    for (int32_t f = 1; f <= project->getFrameCount(); ++f)
        frame(f).fill(0);
    frame(1).fill(TRectangle::fromValues(60, 30, 1, 30), Wall);
    project->backupActiveFrameData();

    click(45, 35);
    EXPECT_EQ(frame(1).getPixel(45, 35), Ink);
    EXPECT_EQ(frame(1).getPixel(70, 35), 0) << "right of the wall in the clicked cell";
    EXPECT_EQ(frame(1).getPixel(30, 35), 0) << "right of the wall's place in the repeated cell";
    EXPECT_EQ(frame(1).getPixel(5, 5), Ink) << "the cell is repeated";
}

TEST_F(FloodFillToolTest, SymmetryFillsTheMirroredArea)
{
    for (int32_t f = 1; f <= project->getFrameCount(); ++f)
        frame(f).fill(0);
    frame(1).fill(TRectangle::fromValues(10, 0, 1, 30), Wall);
    frame(1).fill(TRectangle::fromValues(29, 0, 1, 30), Wall);
    project->backupActiveFrameData();
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setSymmetryType(stXMirror);
    symmetry.setCenter(TFloatPoint::from(20, 15));
    symmetry.setEnabled(true);

    click(2, 3);
    EXPECT_EQ(frame(1).getPixel(2, 3), Ink);
    EXPECT_EQ(frame(1).getPixel(37, 3), Ink);
    EXPECT_EQ(frame(1).getPixel(20, 3), 0);
    EXPECT_EQ(history().getCount(), 2);
}

// The stereo smart copy fills, 20 pixels to the right, the area connected to
// the shifted click: there the walls at 10 and 30 give columns 11 .. 29,
// not a copy of the left fill.
TEST_F(FloodFillToolTest, TheStereoSmartCopyFillsTheAreaAtTheShiftedClick)
{
    for (int32_t f = 1; f <= project->getFrameCount(); ++f)
        frame(f).fill(0);
    frame(1).fill(TRectangle::fromValues(10, 0, 1, 30), Wall);
    frame(1).fill(TRectangle::fromValues(30, 0, 1, 30), Wall);
    project->backupActiveFrameData();
    TStereoDrawSettings& stereo = project->stereoDrawProcessor()->settings();
    stereo.baseOffset = 20;
    stereo.mode = tdmSmartCopy;

    click(2, 3);
    EXPECT_EQ(frame(1).getPixel(9, 29), Ink);
    EXPECT_EQ(frame(1).getPixel(11, 0), Ink);
    EXPECT_EQ(frame(1).getPixel(29, 29), Ink);
    EXPECT_EQ(frame(1).getPixel(31, 3), 0);
    EXPECT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(CountOf(frame(1), Ink), 0);
}

// A linear gradient: the click hands the area to the prepared tool, which
// previews with no button down; its click fills every selected frame as one
// step and gives the bucket back.
TEST_F(FloodFillToolTest, ALinearGradientIsFinishedByThePreparedTool)
{
    selectGradient();
    fillSettings().fillMode = ftLinearGradient;
    selectFrames({1, 2});
    const auto before = allFrames();

    click(0, 5);
    ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
    EXPECT_EQ(allFrames(), before);
    move(9, 5);
    EXPECT_NE(frame(1).getPixel(5, 5), 0);
    EXPECT_EQ(allFrames()[1], before[1]) << "the preview shows in the active frame only";

    click(9, 5);
    EXPECT_EQ(activeTool()->getId(), tlfloodfill);
    EXPECT_EQ(project->getActiveFrameIndex(), 1);
    for (int32_t f : {1, 2}) {
        EXPECT_NE(frame(f).getPixel(5, 5), 0) << f;
        EXPECT_NE(frame(f).getPixel(5, 5), Wall) << f;
        EXPECT_EQ(frame(f).getPixel(30, 5), 0) << f;
    }
    EXPECT_EQ(frame(1).getPixel(5, 5), frame(2).getPixel(5, 5));
    EXPECT_EQ(allFrames()[2], before[2]);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(allFrames(), before);
}

// Cancel in the prepared tool, or a frame change while it waits, leaves
// every frame as it was and the bucket active; no step.
TEST_F(FloodFillToolTest, CancellingTheGradientLeavesTheFramesUntouched)
{
    selectGradient();
    fillSettings().fillMode = ftLinearGradient;
    const auto before = allFrames();
    for (bool frameChange : {false, true}) {
        SCOPED_TRACE(frameChange);
        click(0, 5);
        ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
        move(9, 5);
        if (frameChange)
            project->setActiveFrameIndex(2);
        else
            pressEscape();
        EXPECT_EQ(activeTool()->getId(), tlfloodfill);
        EXPECT_EQ(allFrames(), before);
        EXPECT_EQ(history().getCount(), 1);
        project->setActiveFrameIndex(1);
    }
}

TEST_F(FloodFillToolTest, AClickBesideTheCanvasFillsNothing)
{
    const auto before = allFrames();
    click(50, 5);
    EXPECT_EQ(allFrames(), before);
    EXPECT_EQ(history().getCount(), 1);
    fillSettings().fillMode = ftLinearGradient;
    click(50, 5);
    EXPECT_EQ(activeTool()->getId(), tlfloodfill);
    EXPECT_EQ(history().getCount(), 1);
}

// A brush-pattern fill of two frames lays brush frames 1 and 2 into them; with
// rewinding on the brush is back on frame 1 afterwards, else it stays on 3.
TEST_F(FloodFillToolTest, ABrushPatternFillAdvancesTheAnimatedBrushAndRewindsIt)
{
    TBitmapBrush& brush = *CurrentBitmapBrush;
    ASSERT_TRUE(brush.resize(2, 2, 3, {fctIndexedColor}));
    brush.setTransparentColor(255);
    for (int32_t f = 1; f <= 3; ++f)
        brush.getFrame(fctIndexedColor, f)->fill(static_cast<uint8_t>(20 + f));
    fillSettings().fillMode = ftBrushPattern;
    selectFrames({1, 2});
    const bool rewindBefore = AppPresets.rewindAnimbrush;
    for (const bool rewind : {true, false}) {
        SCOPED_TRACE(rewind);
        AppPresets.rewindAnimbrush = rewind;
        brush.setCurrentFrameIndex(1);
        click(2, 3);
        expectLeftOfWall(1, 21);
        expectLeftOfWall(2, 22);
        EXPECT_EQ(brush.currentFrameIndex(), rewind ? 1 : 3);
        history().undo();
    }
    AppPresets.rewindAnimbrush = rewindBefore;
}

TEST_F(FloodFillToolTest, PropertiesFollowTheFillMode)
{
    EXPECT_EQ(tool().getCursor(), TFloodFillTool::FillCursor);
    EXPECT_TRUE(tool().usesPaintMode());
    EXPECT_EQ(tool().getBrushUsed(), nullptr);
    EXPECT_TRUE(tool().getRespectLayerLock());
    fillSettings().fillMode = ftBrushPattern;
    EXPECT_FALSE(tool().usesPaintMode());
    EXPECT_EQ(tool().getBrushUsed(), CurrentBitmapBrush);
    EXPECT_EQ(tool().getHint(), QStringLiteral("Fill Area using Paint Mode, Gradients or Patterns. You can select "
                                               "multiple Frames to fill."));
}

} // namespace
