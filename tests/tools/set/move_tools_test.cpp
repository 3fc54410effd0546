// The selection mover and the layer mover through the drawing framework:
// moved selection bits past the border come back on undo, a whole-layer drag
// places the pixels back as one undo step, the copy key leaves a copy, and
// the movers come in as temporary tools over a selection and on held Alt,
// and a drag in small steps ends where one jump of the same length does.

#include "../framework/fill_tool_test_support.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "model/project/pixel_selection.h"
#include "model/project/project_overlay.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "tools/set/move_layer_tool.h"
#include "tools/set/tool_registration.h"

namespace {

// The fill fixture's project made again with a floating selection part and
// its overlays; ink 7 in a 3 x 2 block at (5, 5) of frame 1.
class MoveToolTest : public FillToolTest
{
protected:
    void registerTools(TToolCreationTable& table) override { RegisterCanvasTools(table); }

    void SetUp() override
    {
        FillToolTest::SetUp();
        if (HasFatalFailure())
            return;
        CurrentProject = nullptr;
        project.reset();
        TFloatingPixelDefinition::installProjectPart();
        SetProjectOverlayFactory(nullptr);
        TFloatingPixelsOverlay::installOverlayFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(40, 30, 5));
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        frame(1).fill(TRectangle::fromValues(5, 5, 3, 2), Ink);
        project->backupActiveFrameData();
        ToolSettings().moveLayerAutoSelectLayer = true;
    }

    void TearDown() override
    {
        FillToolTest::TearDown();
        SetProjectOverlayFactory(nullptr);
    }

    // The temporary tool while one is called in.
    TCanvasTool* currentTool() { return manager().getActiveTool(false); }
    bool selected(int32_t x, int32_t y) const
    {
        const TBooleanMap* map = project->pixelSelection()->map();
        return project->isPixelSelectionEnabled() && map != nullptr && map->getValue(x, y);
    }
    // The block's top-left and bottom-right pixels at their place.
    bool inkAt(int32_t left, int32_t top)
    {
        return frame(1).getPixel(left, top) == Ink && frame(1).getPixel(left + 2, top + 1) == Ink;
    }
    bool floatingActive() const
    {
        const TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(*project);
        return definition != nullptr && definition->isActive();
    }
    void holdKey(Qt::Key qtKey, uint16_t virtualKey, bool down)
    {
        key(qtKey, down);
        frameworkKey(virtualKey, down);
    }
    void select(const TRectangle& area)
    {
        ASSERT_TRUE(project->enablePixelSelection(true));
        project->pixelSelection()->map()->fill(area, true);
        project->backupPixelSelection();
    }
};

TEST_F(MoveToolTest, SelectedPixelsCallInTheSelectionMoverWhoseLostBitsComeBackOnUndo)
{
    select(TRectangle::fromValues(30, 10, 8, 3));
    manager().setActiveTool(tlRectangleSelection);
    move(20, 11);
    EXPECT_EQ(currentTool()->getId(), tlRectangleSelection);
    move(31, 11);
    ASSERT_EQ(currentTool()->getId(), tlMoveSelection);
    EXPECT_EQ(currentTool()->getCursor(), 58);

    const int32_t before = history().getPosition();
    press(31, 11);
    move(34, 11);
    move(36, 12);
    release(36, 12);
    EXPECT_TRUE(selected(35, 11) && selected(39, 13));
    EXPECT_FALSE(selected(34, 11) || selected(35, 10));
    EXPECT_EQ(history().getPosition(), before + 1);

    history().undo();
    EXPECT_TRUE(selected(30, 10) && selected(37, 12)) << "the bits past the border are back";
    EXPECT_FALSE(selected(38, 12));

    // Leaving the selection brings the selection tool back.
    move(10, 20);
    EXPECT_EQ(currentTool()->getId(), tlRectangleSelection);
}

TEST_F(MoveToolTest, CancellingASelectionDragPutsTheMaskBack)
{
    select(TRectangle::fromValues(10, 10, 4, 4));
    manager().setActiveTool(tlMoveSelection);
    press(11, 11);
    move(20, 15);
    EXPECT_TRUE(selected(19, 14));
    pressEscape();
    EXPECT_TRUE(selected(10, 10) && selected(13, 13));
    EXPECT_FALSE(selected(19, 14));
}

TEST_F(MoveToolTest, AWholeLayerDragPlacesThePixelsBackAsOneStep)
{
    manager().setActiveTool(tlMoveLayer);
    const int32_t before = history().getPosition();
    move(6, 5);
    press(6, 5);
    move(8, 5);
    move(16, 6);
    release(16, 6);
    EXPECT_FALSE(floatingActive());
    EXPECT_TRUE(inkAt(15, 6));
    EXPECT_EQ(frame(1).getPixel(5, 5), 0);
    EXPECT_FALSE(history().isCombinedOperationOpen());
    EXPECT_EQ(history().getPosition(), before + 1);
    history().undo();
    EXPECT_TRUE(inkAt(5, 5));
    EXPECT_EQ(frame(1).getPixel(15, 6), 0);
}

TEST_F(MoveToolTest, TheCopyKeyLeavesACopyBehind)
{
    manager().setActiveTool(tlMoveLayer);
    move(6, 5);
    holdKey(Qt::Key_Control, 17, true);
    EXPECT_EQ(currentTool()->getCursor(), TMoveLayerTool::CopyCursor);
    EXPECT_TRUE(currentTool()->getHint().contains(QStringLiteral("Hold Ctrl to create"))) << "the copy key's name";
    press(6, 5);
    move(16, 5);
    release(16, 5);
    holdKey(Qt::Key_Control, 17, false);
    EXPECT_TRUE(inkAt(5, 5));
    EXPECT_TRUE(inkAt(15, 5));
}

TEST_F(MoveToolTest, SelectedPixelsFloatAndFollowTheDrag)
{
    select(TRectangle::fromValues(5, 5, 2, 2));
    manager().setActiveTool(tlMoveLayer);
    move(5, 5);
    press(5, 5);
    move(6, 5);
    move(25, 15);
    release(25, 15);
    ASSERT_TRUE(floatingActive()) << "a selection's pixels stay floating after the drag";
    EXPECT_EQ(TFloatingPixelDefinition::of(*project)->offset(), (TPoint{25, 15}));
    EXPECT_TRUE(selected(25, 15) && selected(26, 16)) << "the selection follows the pixels";
    EXPECT_FALSE(selected(5, 5));
    EXPECT_EQ(frame(1).getPixel(5, 5), 0) << "cut out";
    EXPECT_EQ(frame(1).getPixel(7, 5), Ink) << "outside the selection";
}

TEST_F(MoveToolTest, HeldAltMakesTheMoverTemporary)
{
    // As the main window copies the default of "shortCutTemporaryLayerMover" in.
    static_cast<TMoveLayerTool*>(manager().findTool(tlMoveLayer))->setTemporaryActivationShortCut(32786);
    manager().setActiveTool(tlPaintContinuous);
    move(10, 10);
    holdKey(Qt::Key_Alt, 18, true);
    ASSERT_EQ(currentTool()->getId(), tlMoveLayer);
    holdKey(Qt::Key_Alt, 18, false);
    EXPECT_EQ(currentTool()->getId(), tlPaintContinuous);

    // Another key while it is temporary sends it away too.
    holdKey(Qt::Key_Alt, 18, true);
    ASSERT_EQ(currentTool()->getId(), tlMoveLayer);
    frameworkKey('B', true);
    EXPECT_EQ(currentTool()->getId(), tlPaintContinuous);
    holdKey(Qt::Key_Alt, 18, false);
    frameworkKey('B', false);
}

// A drag of the pointer by (dx, dy) screen pixels in steps of at most `step`
// pixels along each axis, at a zoom, starting `grip` screen pixels right of
// and below the top-left corner of pixel (5, 5).
struct TDragCase
{
    double zoom;
    int32_t dx;
    int32_t dy;
    int32_t step;
    TPoint grip;
};

std::ostream& operator<<(std::ostream& stream, const TDragCase& drag)
{
    return stream << "zoom " << drag.zoom << ", (" << drag.dx << ", " << drag.dy << ") in steps of " << drag.step
                  << " from (" << drag.grip.x << ", " << drag.grip.y << ")";
}

class MoveToolDragTest : public MoveToolTest, public ::testing::WithParamInterface<TDragCase>
{
protected:
    // Drags as the view reports it and answers how far, in whole pixels, the
    // pixel first under the pointer lies from the pixel under it at the end.
    TPoint drag()
    {
        const TDragCase& drag = GetParam();
        // Pixel (5, 5) in sight at every zoom.
        workView->setZoomFactorAndCenter(drag.zoom, TFloatPoint::from(6, 6));
        TPoint canvas = workView->projectToCanvas(TFloatPoint::from(5, 5));
        canvas = {canvas.x + drag.grip.x, canvas.y + drag.grip.y};
        const TFloatPoint start = workView->canvasToProject(canvas);
        framework().cursorMove({}, start, canvas);
        framework().cursorDown(embLeft, {}, start, canvas);
        const TPoint end{canvas.x + drag.dx, canvas.y + drag.dy};
        const auto stepToward = [&drag](int32_t from, int32_t to) {
            return from + std::clamp(to - from, -drag.step, drag.step);
        };
        while (canvas != end) {
            canvas = {stepToward(canvas.x, end.x), stepToward(canvas.y, end.y)};
            framework().cursorMove({}, workView->canvasToProject(canvas), canvas);
        }
        const TFloatPoint finish = workView->canvasToProject(end);
        framework().cursorUp(embLeft, {}, finish, end);
        return TPoint{static_cast<int32_t>(std::floor(finish.Fx)) - static_cast<int32_t>(std::floor(start.Fx)),
                      static_cast<int32_t>(std::floor(finish.Fy)) - static_cast<int32_t>(std::floor(start.Fy))};
    }
};

TEST_P(MoveToolDragTest, FloatingPixelsStayUnderThePointer)
{
    select(TRectangle::fromValues(5, 5, 2, 2));
    manager().setActiveTool(tlMoveLayer);
    const TPoint moved = drag();
    ASSERT_TRUE(floatingActive());
    EXPECT_EQ(TFloatingPixelDefinition::of(*project)->offset(), (TPoint{5 + moved.x, 5 + moved.y}));
}

TEST_P(MoveToolDragTest, TheSelectionMaskStaysUnderThePointer)
{
    select(TRectangle::fromValues(5, 5, 2, 2));
    manager().setActiveTool(tlMoveSelection);
    const TPoint moved = drag();
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_EQ(project->pixelSelection()->map()->getMinArea(), TRectangle::fromValues(5 + moved.x, 5 + moved.y, 2, 2));
}

INSTANTIATE_TEST_SUITE_P(
    StepsDirectionsAndZooms, MoveToolDragTest,
    ::testing::Values(
        // Three pixels right, down, left and up in one-pixel steps from a pixel's centre.
        TDragCase{8, 24, 0, 1, {4, 4}}, TDragCase{8, 0, 24, 1, {4, 4}}, TDragCase{8, -24, 0, 1, {4, 4}},
        TDragCase{8, 0, -24, 1, {4, 4}},
        // One pixel down in eight steps, and the same in one jump.
        TDragCase{8, 0, 8, 1, {4, 4}}, TDragCase{8, 0, 8, 8, {4, 4}},
        // Across fewer pixels than the drag's length, from near the edges of a pixel.
        TDragCase{8, -10, 6, 2, {4, 4}}, TDragCase{8, -10, 6, 2, {7, 0}}, TDragCase{8, 10, -6, 2, {0, 7}},
        TDragCase{4, 7, -9, 1, {1, 2}}, TDragCase{4, -13, 13, 3, {3, 0}}, TDragCase{16, 37, -21, 1, {15, 9}},
        TDragCase{2, -5, 5, 1, {1, 0}}, TDragCase{1, 4, -3, 1, {0, 0}}, TDragCase{3, 10, 10, 1, {2, 1}},
        TDragCase{0.5, 6, -5, 1, {0, 0}}));

} // namespace
