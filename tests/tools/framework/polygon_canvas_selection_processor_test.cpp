// The polygon editor on its own: freehand points, the rubber line, the ways
// a polygon closes (near the start, Ctrl pressed anew, the other button, the
// finish key), and the outline it shows with its symmetric copies.

#include <gtest/gtest.h>

#include "../../support/fake_ui_services.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/ui_events.h"
#include "model/image/line.h"
#include "model/image/symmetry.h"
#include "platform/gui/virtual_keys.h"
#include "tool_test_support.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/polygon_canvas_selection_processor.h"

namespace {

using TProcessor = TPolygonCanvasSelectionProcessor;

// The processor needs a draw tool to work on. This one fills in the required methods without doing
// anything, so that whatever the tests observe comes from the processor.
class TIdleDrawTool : public TDrawTool
{
public:
    using TDrawTool::TDrawTool;
    void postProcessAndStoreChanges() override {}
    void stop(bool) override {}
    void finish() override {}
    TToolIdentifier getId() const override { return tlFilledPolygon; }
    QString getHint() const override { return {}; }
};

class PolygonProcessorTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        auto outline = std::make_unique<TMultiLineShapeCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_LIME_SHAPE"), 100);
        auto marker =
            std::make_unique<TSinglePixelCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SINGLE_PIXEL_POSITION"), 100);
        // The plain pointers are taken before the stack becomes the owner of the overlays. They
        // let the tests look at the lines and the marker that the processor shows.
        lime = outline.get();
        pixel = marker.get();
        stack().addElement(std::move(outline));
        stack().addElement(std::move(marker));
        SetNamedShortcuts(&shortcuts);
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            // Only cursor position events are accepted, so positionEvents counts the moves that
            // the processor reported and nothing else.
            return dynamic_cast<const TCursorPositionInfoEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent&) { ++positionEvents; };
        AppEventQueue()->addHandler(std::move(handler));
        tool = std::make_unique<TIdleDrawTool>(framework());
        // The second argument turns symmetry support on; the last test builds a processor with
        // false for comparison.
        processor = std::make_unique<TProcessor>(*tool, true);
    }

    void TearDown() override
    {
        // The processor was built on a reference to the tool and has to go first; both go before
        // the base fixture takes the framework down.
        processor.reset();
        tool.reset();
        SetNamedShortcuts(nullptr);
        ToolFrameworkTest::TearDown();
    }

    // Adds half a pixel to aim at the pixel's centre, so that rounding cannot move the position to
    // a neighbouring pixel.
    static TFloatPoint At(int32_t x, int32_t y) { return TFloatPoint::from(x + 0.5, y + 0.5); }
    void press(int32_t x, int32_t y, TCursorDrawAction button = cdaForeground)
    {
        processor->cursorStartDraw(button, At(x, y));
    }
    void move(int32_t x, int32_t y) { processor->cursorMove(At(x, y)); }
    void release(int32_t x, int32_t y) { processor->cursorEndDraw(At(x, y)); }
    // A click: press and release at one pixel, the cursor having moved there first.
    void click(int32_t x, int32_t y, TCursorDrawAction button = cdaForeground)
    {
        // The move comes first so that an open rubber line already ends at this pixel when the
        // press fixes it.
        move(x, y);
        press(x, y, button);
        release(x, y);
    }
    std::vector<TPoint> points() const
    {
        std::vector<TPoint> result;
        for (const TFloatPoint& dot : processor->polygon().dots())
            result.push_back(dot.intPoint(false));
        return result;
    }

    TFakeUiServices ui;
    TDefaultNamedShortcuts shortcuts;
    TMultiLineShapeCanvasOverlay* lime = nullptr;
    TSinglePixelCanvasOverlay* pixel = nullptr;
    std::unique_ptr<TIdleDrawTool> tool;
    std::unique_ptr<TProcessor> processor;
    int positionEvents = 0;
};

TEST_F(PolygonProcessorTest, DraggingAddsEveryPixelAndReleasingStartsTheRubberLine)
{
    press(2, 2);
    EXPECT_EQ(processor->state(), TProcessor::stDraw);
    move(3, 3);
    move(4, 3);
    move(5, 5);
    release(5, 5);
    // Each step of the drag has another direction, so no point lies on a straight line between its
    // neighbours and all four are kept.
    EXPECT_EQ(points(), (std::vector<TPoint>{{2, 2}, {3, 3}, {4, 3}, {5, 5}}));
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);
    EXPECT_EQ(lime->fixedLines().size(), 4u) << "one line per point, the first a dot";
    EXPECT_TRUE(pixel->dot().active);

    const int before = positionEvents;
    // The position (5.9, 5.1) still lies in pixel (5, 5), where the drag ended, so no new position
    // is reported.
    processor->cursorMove(TFloatPoint::from(5.9, 5.1));
    EXPECT_EQ(positionEvents, before) << "a move inside the same pixel";
    move(9, 5);
    EXPECT_EQ(positionEvents, before + 1);
    ASSERT_NE(processor->selectionPreviewLine(), nullptr);
    // The rubber line runs from the last fixed point to the pixel under the cursor.
    EXPECT_EQ(processor->selectionPreviewLine()->firstDot(), (TPoint{5, 5}));
    EXPECT_EQ(processor->selectionPreviewLine()->lastDot(), (TPoint{9, 5}));
    ASSERT_EQ(lime->dynamicLines().size(), 1u);

    // The next press fixes the rubber line's end.
    press(9, 5);
    EXPECT_EQ(points().back(), (TPoint{9, 5}));
    EXPECT_EQ(processor->selectionPreviewLine(), nullptr);
    EXPECT_TRUE(lime->dynamicLines().empty());
    processor->cursorLeave();
    EXPECT_FALSE(pixel->dot().active);
}

TEST_F(PolygonProcessorTest, AReleaseNearTheStartClosesOnlyWithMoreThanTwoPoints)
{
    // Two points (the straight drag is merged): a release 2 px from the start keeps editing.
    press(10, 10);
    move(11, 10);
    move(12, 10);
    // (12, 10) is near enough to close, but (11, 10) was merged away and two points enclose no
    // area, so editing goes on.
    release(12, 10);
    EXPECT_EQ(points(), (std::vector<TPoint>{{10, 10}, {12, 10}}));
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);

    processor->reset();
    press(10, 10);
    move(20, 10);
    release(20, 10);
    click(20, 20);
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);
    click(12, 11); // 2.2 px from the start, fourth point
    EXPECT_EQ(processor->state(), TProcessor::stFinalized);
    EXPECT_TRUE(processor->polygon().isClosed());
    // Closing keeps the clicked point (12, 11) and then repeats the start point at the end, which
    // makes five points out of four clicks.
    EXPECT_EQ(points(), (std::vector<TPoint>{{10, 10}, {20, 10}, {20, 20}, {12, 11}, {10, 10}}));

    processor->reset();
    press(10, 10);
    move(20, 10);
    release(20, 10);
    click(20, 20);
    // The distance is the root of 9 + 9, about 4.2, while the 2.2 of the closing click was near
    // enough. The limit lies somewhere between the two.
    click(13, 13); // 4.2 px away
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);
}

TEST_F(PolygonProcessorTest, CtrlHeldForTheFirstClickMustBePressedAnewToClose)
{
    // The fake service reports Ctrl as held before the first click. That same press must not close
    // the polygon, or the second click would already end it.
    ui.controlDown = true;
    click(5, 5);
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);
    click(15, 5);
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview) << "still the same Ctrl press";

    ui.controlDown = false;
    // Changing the fake state alone tells the processor nothing; the release has to arrive as a
    // key event. From then on a new Ctrl press counts as a wish to close.
    processor->processKeyToggle(VirtualKeyControl, {}, false);
    EXPECT_TRUE(processor->closeOnNextClickValid());
    // The way to close is armed, but Ctrl is up, so this click just adds a point.
    click(15, 15);
    EXPECT_EQ(processor->state(), TProcessor::stLinePreview);

    ui.controlDown = true;
    processor->processKeyToggle(VirtualKeyControl, {ssCtrl}, true);
    // Unlike a click of the other button, a click with Ctrl adds its own point (5, 15) before the
    // polygon is closed.
    click(5, 15);
    EXPECT_EQ(processor->state(), TProcessor::stFinalized);
    EXPECT_EQ(points(), (std::vector<TPoint>{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}));
}

TEST_F(PolygonProcessorTest, TheOtherButtonClosesWithoutAddingTheRubberLineEnd)
{
    click(5, 5);
    click(15, 5);
    move(15, 15);
    // The press with the other button already discards the rubber line, while the polygon is
    // closed only on the release.
    press(15, 15, cdaBackground);
    EXPECT_EQ(processor->selectionPreviewLine(), nullptr);
    EXPECT_EQ(processor->state(), TProcessor::stDraw);
    release(15, 15);
    EXPECT_EQ(processor->state(), TProcessor::stFinalized);
    // The cursor was at (15, 15), yet that pixel is not among the points: only the two clicked
    // ones and the repeated start remain.
    EXPECT_EQ(points(), (std::vector<TPoint>{{5, 5}, {15, 5}, {5, 5}}));
}

TEST_F(PolygonProcessorTest, FinishAndCancelKeysActOnRelease)
{
    click(5, 5);
    click(15, 5);
    move(15, 15);
    EXPECT_FALSE(processor->processKeyToggle(VirtualKeyReturn, {}, true));
    // Two points are enough for the finish key, unlike for a release near the start. The rubber
    // line to (15, 15) is dropped.
    EXPECT_TRUE(processor->processKeyToggle(VirtualKeyReturn, {}, false));
    EXPECT_EQ(processor->state(), TProcessor::stFinalized);
    EXPECT_TRUE(processor->polygon().isClosed());
    EXPECT_TRUE(lime->dynamicLines().empty());

    processor->reset();
    click(5, 5);
    EXPECT_FALSE(processor->processKeyToggle(VirtualKeyEscape, {}, true));
    // Cancelling returns the processor to its initial state and also clears the fixed lines from
    // the overlay, so nothing of the polygon stays visible.
    EXPECT_TRUE(processor->processKeyToggle(VirtualKeyEscape, {}, false));
    EXPECT_TRUE(processor->isInitial());
    EXPECT_TRUE(processor->polygon().isEmpty());
    EXPECT_TRUE(lime->fixedLines().empty());
}

TEST_F(PolygonProcessorTest, SymmetricCopiesShowAndComeOutWithThePolygon)
{
    project->symmetry()->setCenter({32, 16});
    project->symmetry()->setSymmetryType(stXMirror);
    project->symmetry()->setEnabled(true);
    click(5, 5);
    click(15, 5);
    // Two clicks give two lines, the first a mere dot, and each is shown twice.
    EXPECT_EQ(lime->fixedLines().size(), 4u) << "each line and its mirror image";
    move(15, 15);
    EXPECT_EQ(lime->dynamicLines().size(), 2u);

    const TPolygon2dList polygons = processor->getPolygonsToRender();
    // The drawn polygon comes first and its mirror image second. The point (15, 5) is mirrored to
    // x = 2 * 32 - 15 = 49, short of it only by a tiny fraction.
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_TRUE(polygons[0]->equals(processor->polygon()));
    // Mirrored across x = 31.9999999999.
    EXPECT_TRUE(polygons[1]->getDot(1).equals(TFloatPoint::from(49, 5)));

    processor->removeVisualSelection(true);
    // With true only the drawn outline goes, and the entry that is left belongs to the mirror
    // image. The call with false clears that one too.
    EXPECT_EQ(lime->fixedLines().size(), 1u) << "the mirrored outline stays";
    processor->removeVisualSelection(false);
    EXPECT_TRUE(lime->fixedLines().empty());

    TProcessor plain(*tool, false);
    // Symmetry is still enabled in the project, so the single polygon is due to the processor's
    // own flag.
    EXPECT_EQ(plain.getPolygonsToRender().size(), 1u) << "without symmetry support";
}

} // namespace
