// What the brush preview learns from the tools: the paint mode and the
// symmetric copies only while a brush draw tool is current, the stereo
// offset from the project, and the install hooks of the start-up.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/image/symmetry.h"
#include "model/project/stereo_draw_processor.h"
#include "tool_test_support.h"
#include "tools/framework/tool_brush_preview_state.h"

namespace {

// A recording tool that counts as a brush draw tool, the condition under which the state hands out
// the paint mode and the symmetric copies.
class TBrushLikeTool : public TRecordingTool
{
public:
    using TRecordingTool::TRecordingTool;
    bool isBrushDrawTool() const override { return true; }
};

class ToolBrushPreviewStateTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        TToolCreationTable table;
        table.add(tlPaintContinuous, [this](TDrawingFramework& drawingFramework) {
            return std::make_unique<TBrushLikeTool>(drawingFramework, tlPaintContinuous, log);
        });
        table.add(tlMagnify, [this](TDrawingFramework& drawingFramework) {
            return std::make_unique<TRecordingTool>(drawingFramework, tlMagnify, log);
        });
        // The manager starts on tlPaintContinuous, so each test begins with a brush draw tool
        // active without selecting one.
        InitializeToolManager(framework(), table);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        TSymmetry& symmetry = *project->symmetry();
        symmetry.setCenter({10.1, 10.5});
        symmetry.setSymmetryType(stXYMirror);
        symmetry.setEnabled(true);
    }

    TToolBrushPreviewState state;
};

TEST_F(ToolBrushPreviewStateTest, PaintModeAndSymmetricCopiesBelongToBrushDrawTools)
{
    framework().setPaintMode(PMBlur);
    EXPECT_EQ(state.brush(), CurrentBitmapBrush);
    EXPECT_EQ(state.paintMode(), PMBlur);
    // Mirrored about (9.9999999999, 10.4999999999), the position itself left out.
    const std::vector<TFloatPoint> copies = state.symmetricPositions(*project, {12.5, 3.5}, 1, 1);
    // The XY mirror makes four positions; without the reference three remain, in the order x
    // mirrored, y mirrored, both mirrored. For y that is 2 x 10.4999999999 - 3.5 = 17.4999999998.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NEAR(copies[0].Fx, 7.4999999998, 1e-9);
    EXPECT_NEAR(copies[0].Fy, 3.5, 1e-9);
    EXPECT_NEAR(copies[1].Fx, 12.5, 1e-9);
    EXPECT_NEAR(copies[1].Fy, 17.4999999998, 1e-9);
    EXPECT_NEAR(copies[2].Fx, 7.4999999998, 1e-9);

    project->symmetry()->setEnabled(false);
    EXPECT_TRUE(state.symmetricPositions(*project, {12.5, 3.5}, 1, 1).empty());
    // Symmetry must be on again here, or the empty list below would not show that the tool is the
    // cause.
    project->symmetry()->setEnabled(true);

    manager().setActiveTool(tlMagnify);
    // The framework was set to PMBlur above, yet the state reports PMNone because tlMagnify is not
    // a brush draw tool.
    EXPECT_EQ(state.paintMode(), PMNone);
    EXPECT_TRUE(state.symmetricPositions(*project, {12.5, 3.5}, 1, 1).empty());
}

TEST_F(ToolBrushPreviewStateTest, TheCopiesSnapToTheLockGridLikeAStrokesCopies)
{
    TSnapGrid& grid = *project->lockGrid();
    grid.Enabled = true;
    grid.setWidth(4);
    grid.setHeight(4);
    // The mirrored copy (7.4999999998, 3.5) has its 1 x 1 brush's origin at
    // (6, 3), which snaps to the inbound corner (7, 3) of the cell at (4, 0).
    project->symmetry()->setSymmetryType(stXMirror);
    const std::vector<TFloatPoint> copies = state.symmetricPositions(*project, {12.5, 3.5}, 1, 1);
    ASSERT_EQ(copies.size(), 1u);
    // The state returns handle positions, not corners, so getArea converts the copy to the pixel
    // the brush covers. The cell at (4, 0) is 4 pixels wide and high, which puts its inbound
    // corner at (4 + 3, 0 + 3).
    EXPECT_EQ(CurrentBitmapBrush->getArea(copies[0]).getTopLeft(), (TPoint{7, 3}));
    // (9.5, 9.5) mirrors to the origin (9, 9), which snaps to the cell corner (8, 8).
    const std::vector<TFloatPoint> snapped = state.symmetricPositions(*project, {9.5, 9.5}, 1, 1);
    ASSERT_EQ(snapped.size(), 1u);
    EXPECT_EQ(CurrentBitmapBrush->getArea(snapped[0]).getTopLeft(), (TPoint{8, 8}));
}

TEST_F(ToolBrushPreviewStateTest, TheStereoOffsetFollowsTheProjectsStereoDrawing)
{
    // Without a stereo mode there is no value at all, which a caller can tell apart from an offset
    // of 0.
    EXPECT_FALSE(state.stereoOffset(*project).has_value());
    TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    settings.mode = tdmCopy;
    settings.offsetDelta = 4;
    EXPECT_EQ(state.stereoOffset(*project), std::optional<int32_t>(32 + 4)) << "half the 64-pixel width plus 4";
}

TEST_F(ToolBrushPreviewStateTest, InstallAndRemoveSetTheServiceOfTheRenderer)
{
    InstallToolBrushPreviewState();
    const IBrushPreviewState* installed = BrushPreviewState();
    ASSERT_NE(installed, nullptr);
    // The service is reached through its interface, so the cast confirms which implementation was
    // installed. Removing it must leave null, or the global service would outlast this test.
    EXPECT_NE(dynamic_cast<const TToolBrushPreviewState*>(installed), nullptr);
    RemoveToolBrushPreviewState();
    EXPECT_EQ(BrushPreviewState(), nullptr);
}

} // namespace
