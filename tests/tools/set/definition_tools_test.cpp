// The symmetry centre, brush handle and stencil tools through the drawing
// framework.

#include "utility_tool_test_support.h"

#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/stencil.h"
#include "model/project/pixel_selection.h"
#include "tools/set/definition_tools.h"

namespace {

using DefinitionToolsTest = UtilityToolTest;

TEST(SymmetryCenterRoundingTest, CoordinatesRoundToTheNearestHalfPixelByQuarters)
{
    const std::pair<double, double> cases[] = {
        {10.3, 10.5}, {4.8, 5.0}, {10.2, 10.0}, {4.74, 4.5}, {4.25, 4.5}, {4.75, 5.0}, {7.0, 7.0}, {-0.3, 0.0},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(TSymmetryCenterDefinitionTool::roundToHalfPixel(value), rounded) << value;
}

TEST_F(DefinitionToolsTest, AClickSetsTheSymmetryCentreEnablesItAndReturns)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setEnabled(false);
    // At 4x the canvas gives quarter pixels; this is fine enough for the
    // fractions below.
    workView->setZoomFactorAndCenter(64, TFloatPoint::from(10, 5));
    manager().setActiveTool(tlSetSymmetryCenter);
    for (const auto& [x, y, cx, cy] : {std::tuple{10.3, 4.8, 10.5, 5.0}, std::tuple{10.2, 4.74, 10.0, 4.5}}) {
        manager().setActiveTool(tlSetSymmetryCenter);
        move(x, y);
        press(x, y);
        release(x, y);
        EXPECT_EQ(symmetry.center().Fx, cx);
        EXPECT_EQ(symmetry.center().Fy, cy);
        EXPECT_TRUE(symmetry.enabled());
        EXPECT_EQ(activeToolId(), tlPaintContinuous);
    }
    EXPECT_EQ(history().getCount(), 1) << "no undo step";
}

TEST_F(DefinitionToolsTest, CancellingTheSymmetryCentreKeepsTheOldOne)
{
    TSymmetry& symmetry = *project->symmetry();
    const TFloatPoint before = symmetry.center();
    manager().setActiveTool(tlSetSymmetryCenter);
    move(3, 3);
    press(3, 3);
    pressAndReleaseKey(27);
    release(3, 3);
    EXPECT_EQ(symmetry.center().Fx, before.Fx);
    EXPECT_EQ(activeToolId(), tlSetSymmetryCenter);
}

// Pressing three right and two down from the previewed brush's top-left
// holds the brush there; a press outside it holds it beside the cursor.
TEST_F(DefinitionToolsTest, TheBrushHandleIsWhereThePressHitTheBrush)
{
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(8, 6));
    CurrentBitmapBrush->handle.handleType = bhtCenter;
    manager().setActiveTool(tlPaintDotted);
    for (const auto& [dx, dy] : {std::pair{3, 2}, std::pair{10, -1}}) {
        manager().setActiveTool(tlSetBrushHandle);
        auto& tool = *static_cast<TSetBrushHandleTool*>(manager().findTool(tlSetBrushHandle));
        move(20, 20);
        const TRectangle shown = tool.brushPosition();
        ASSERT_EQ(shown.width, 8);
        press(shown.left + dx, shown.top + dy);
        release(shown.left + dx, shown.top + dy);
        EXPECT_EQ(CurrentBitmapBrush->handle.customCenterOffset, (TPoint{dx, dy}));
        EXPECT_EQ(activeToolId(), tlPaintDotted) << "back to the last brush tool";
    }
    EXPECT_EQ(host.customHandleCalls, 2);
}

class StencilDefinitionTest : public UtilityToolTest
{
protected:
    void SetUp() override
    {
        UtilityToolTest::SetUp();
        // The top layer: colour 5 in the left half, 3 in the right half.
        frameOf(0).fill(TRectangle::fromValues(0, 0, 20, 40), 5);
        frameOf(0).fill(TRectangle::fromValues(20, 0, 20, 40), 3);
        project->backupActiveFrameData();
        manager().setActiveTool(tlStencilDefinition);
    }

    TStencil& stencil() { return *project->stencil(); }
    bool selected(int32_t x, int32_t y) { return project->pixelSelection()->map()->getValue(x, y); }
};

// A right click without selection and stencil protects every colour but the
// clicked one, so only its pixels stay selectable; one undo step takes all back.
TEST_F(StencilDefinitionTest, ARightClickKeepsOnlyTheClickedColourSelectable)
{
    ASSERT_FALSE(project->isPixelSelectionEnabled());
    click(5, 5, embRight);
    EXPECT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_FALSE(stencil().getStencil(5));
    EXPECT_TRUE(stencil().getStencil(3));
    EXPECT_TRUE(stencil().getStencil(0));
    EXPECT_TRUE(selected(5, 5));
    EXPECT_FALSE(selected(25, 5));
    EXPECT_GE(host.stencilTabCalls, 1);
    ASSERT_EQ(history().getCount(), 2);

    history().undo();
    EXPECT_TRUE(stencil().isEmpty());
}

TEST_F(StencilDefinitionTest, ADragProtectsEveryColourItCrossesAsOneStep)
{
    press(5, 5);
    move(25, 5);
    release(25, 5);
    EXPECT_TRUE(stencil().getStencil(5));
    EXPECT_TRUE(stencil().getStencil(3));
    EXPECT_FALSE(stencil().getStencil(0));
    EXPECT_FALSE(selected(5, 5));
    EXPECT_EQ(history().getCount(), 2);
}

TEST_F(StencilDefinitionTest, CancellingRestoresStencilAndSelection)
{
    click(5, 5);
    const auto protectedBefore = stencil().toString();
    press(25, 5);
    EXPECT_TRUE(stencil().getStencil(3));
    pressAndReleaseKey(27);
    release(25, 5);
    EXPECT_EQ(stencil().toString(), protectedBefore);
    EXPECT_TRUE(selected(25, 5));
    EXPECT_EQ(history().getCount(), 2);
}

// "All" reads the colour of the topmost opaque layer, not the active one.
TEST_F(StencilDefinitionTest, TheColourComesFromTheLayerThePipetteWouldRead)
{
    frameOf(0).fill(TRectangle::fromValues(0, 0, 2, 2), 0);
    frameOf(1).setPixel(1, 1, 11);
    layers().setActiveLayer(layer(2), true);
    click(1, 1);
    EXPECT_TRUE(stencil().getStencil(11));
    EXPECT_EQ(static_cast<TStencilDefinitionTool*>(manager().findTool(tlStencilDefinition))->stencilColorAt({1, 1}),
              11);
    ToolSettings().pipette.layerSelection = 0;
    EXPECT_EQ(static_cast<TStencilDefinitionTool*>(manager().findTool(tlStencilDefinition))->stencilColorAt({1, 1}),
              0);
}

} // namespace
