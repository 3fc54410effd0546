/*
 * Checks that lifted pixels are drawn at their offset, that repaint areas are reported after a
 * real change of place, and that shortcuts move or cancel them. The tests share one starting
 * point, a lift recorded in the project's history, and then reach overlay, floating selection and
 * history through the same project. The lift has to come first, because overlay() dereferences
 * what find() returns.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "model/image/base_bitmap.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "support/frame_test_support.h"
#include "selection_test_support.h"

namespace {

// Stands in for keyboard and view at once: matches() is true for the one command named in pressed,
// and requested repaints are kept instead of drawn, so that a test can count them.
class TKeys : public IFloatingSelectionKeyHost
{
public:
    QString pressed;
    std::vector<TRectangle> updates;
    int processed = 0;

    bool matches(const QString& commandName) const override { return commandName == pressed; }
    void includeForViewUpdate(const TRectangle& area) override { updates.push_back(area); }
    void processPendingViewUpdates() override { ++processed; }
};

} // namespace

class FloatingPixelsOverlayTest : public SelectionTestBase
{
protected:
    // A 6 x 4 project whose 2 x 2 block at (0, 0) is lifted (not cut) and shown.
    TProject& makeLifted()
    {
        TProject& project = makeProject(6, 4);
        TFrame& frame = frameOf(activeLayer(project), 1);
        frame.getRgbTablePtr()->at(9) = TRGBTableEntry{200, 100, 50, 0};
        frame.fill(TRectangle::fromValues(0, 0, 2, 2), 9);
        project.layerStack()->setVisiblePlanes({fctIndexedColor});
        // No selection is set here, yet the lifted area is just the 2 x 2 block, as the repaint
        // test below shows.
        auto step = TFloatingSelectionUtils::createFromSelection(project, false, true);
        EXPECT_NE(step, nullptr);
        history(project).append(std::move(step));
        return project;
    }
    static TFloatingPixelsOverlay& overlay(TProject& project)
    {
        return *TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId);
    }
};

TEST_F(FloatingPixelsOverlayTest, PaintsOnlyTheClippedPartInTheLayersPalette)
{
    TProject& project = makeLifted();
    TFloatingPixelsOverlay& shown = overlay(project);
    ASSERT_TRUE(shown.isReady());
    // At (-1, 3) the block covers columns -1 and 0 and rows 3 and 4. The target has columns 0 to 5
    // and rows 0 to 3, which leaves (0, 3) as the one pixel to paint.
    shown.setPlainModeOffset(TPoint{-1, 3});
    TBaseBitmap target;
    ASSERT_TRUE(target.resize(6, 4, true));
    shown.render(target, 0, 0, 255, TRectangle::fromValues(0, 0, 6, 4), &activeLayer(project), 1);
    TPixel pixel;
    target.getPixel(0, 3, pixel);
    // Table entry 9 is 200, 100, 50, in hex C8, 64, 32, below a full alpha of FF.
    EXPECT_EQ(pixel.data, 0xFFC86432u);
    target.getPixel(1, 3, pixel);
    EXPECT_EQ(pixel.data, 0u);
    target.getPixel(0, 2, pixel);
    EXPECT_EQ(pixel.data, 0u);

    // A layer without floating pixels gets nothing.
    TProjectLayer* other = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    TBaseBitmap untouched;
    ASSERT_TRUE(untouched.resize(6, 4, true));
    shown.render(untouched, 0, 0, 255, TRectangle::fromValues(0, 0, 6, 4), other, 1);
    untouched.getPixel(0, 3, pixel);
    EXPECT_EQ(pixel.data, 0u);
}

TEST_F(FloatingPixelsOverlayTest, RepaintRequestsFollowChangesOnly)
{
    TProject& project = makeLifted();
    TFloatingPixelsOverlay& shown = overlay(project);
    // One render pass uses up the change left by the lift, so the checks below start from an
    // unchanged overlay.
    shown.prepareRendering();
    shown.finalizeRendering();
    EXPECT_FALSE(shown.hasChanged());
    shown.setPlainModeOffset(shown.plainModeOffset());
    EXPECT_FALSE(shown.hasChanged());
    shown.setPlainModeOffset(TPoint{3, 1});
    shown.prepareRendering();
    std::vector<TRectangle> areas;
    shown.collectPendingRenderAreas(areas);
    // The old place and the new one.
    EXPECT_EQ(areas, (std::vector<TRectangle>{TRectangle::fromValues(0, 0, 2, 2), TRectangle::fromValues(3, 1, 2, 2)}));
    shown.tearDown();
    EXPECT_FALSE(shown.isReady());
    EXPECT_EQ(shown.plainModeOffset(), (TPoint{0, 0}));
}

TEST_F(FloatingPixelsOverlayTest, KeysMoveFixAndCancel)
{
    TProject& project = makeLifted();
    TKeys keys;
    keys.pressed = QStringLiteral("shortCutMoveObjectRight10px");
    EXPECT_TRUE(TFloatingSelectionUtils::processKeyToggle(project, keys));
    // The project is 6 pixels wide, so an offset of 10 puts the block wholly outside: moving by
    // key is not limited to the canvas.
    EXPECT_EQ(floating(project).offset(), (TPoint{10, 0}));
    EXPECT_EQ(overlay(project).plainModeOffset(), (TPoint{10, 0}));
    keys.pressed = QStringLiteral("shortCutMoveObjectUp");
    EXPECT_TRUE(TFloatingSelectionUtils::processKeyToggle(project, keys));
    EXPECT_EQ(floating(project).offset(), (TPoint{10, -1}));
    // Two moves ask for four areas in total but have the pending updates processed once per move.
    EXPECT_EQ(keys.updates.size(), 4u);
    EXPECT_EQ(keys.processed, 2);
    // Each move is a step of its own.
    history(project).undo();
    EXPECT_EQ(floating(project).offset(), (TPoint{10, 0}));

    keys.pressed = QStringLiteral("somethingElse");
    EXPECT_FALSE(TFloatingSelectionUtils::processKeyToggle(project, keys));

    // Cancelling a lifted selection undoes the lift and forgets it.
    keys.pressed = QStringLiteral("shortCutCancelOperation");
    EXPECT_TRUE(TFloatingSelectionUtils::processKeyToggle(project, keys));
    EXPECT_FALSE(floating(project).isActive());
    // The lift, the first move and the undone second move are gone; the 1 that is left is the
    // history's starting entry.
    EXPECT_EQ(history(project).getCount(), 1);
    EXPECT_FALSE(TFloatingSelectionUtils::processKeyToggle(project, keys));
}
