/*
 * Checks guide overlays in two ways: the pixels they draw, and the project areas they record for
 * repainting. Apart from the stippling test, the overlays go onto an element stack, which gathers
 * those areas and can run the prepare, render and finalize steps. Finalizing closes a recording,
 * so a test calls it before the change whose area it wants to see alone.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_element_stack.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "canvas/focused_rectangle_canvas_overlay.h"
#include "canvas/inverse_pixel_line_processor.h"
#include "canvas/ruler_cross_line_canvas_overlay.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "overlay_test_support.h"

namespace {

TRectangleList Areas(const TRectangle& area)
{
    TRectangleList list;
    list.add(area);
    return list;
}

class GuideOverlaysTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(20, 10, 1));
        view = std::make_unique<TTestCanvasView>(project->getSizeAsRectangle(), 1);
    }
    void TearDown() override
    {
        // The preferences outlive the fixture, so axes turned on by one test must not carry over
        // to the next.
        AppPresets.showSymmetryAxis = false;
        // Several overlays were given the project by reference, so they go while it still exists.
        stack.disposeElements();
        view.reset();
        project.reset();
        OverlayTest::TearDown();
    }

    // The stack keeps the element until tear-down disposes of it; the returned pointer gives
    // access to the overlay's own methods and must not be deleted.
    template<class T>
    T* add(T* element)
    {
        stack.addElement(element);
        return element;
    }
    TRectangleList recordedList(const QString& canvasId = QString()) const
    {
        TRectangleList areas;
        stack.collectAreasToRender(canvasId, areas);
        return areas;
    }
    // One enclosing rectangle also spans gaps between areas. Where real coverage matters, use
    // recordedList, as the focused rectangle test does.
    TRectangle recorded(const QString& canvasId = QString()) const
    {
        return recordedList(canvasId).getOverallArea();
    }

    std::unique_ptr<TProject> project;
    std::unique_ptr<TTestCanvasView> view;
    TCanvasElementStack stack;
};

} // namespace

TEST_F(GuideOverlaysTest, ADirectionLineRecordsItsFlooredAreaGrownByOne)
{
    auto* line = add(new TDirectionLineCanvasOverlay("CANVAS_ELEMENT_DIRECTION_LINE", 200));
    EXPECT_TRUE(line->getProjectArea(view.get()).isEmpty());
    line->showDirectionLine(TFloatPoint::from(2.6, 3.2), TFloatPoint::from(10.1, 3.9));
    // Flooring gives (2, 3) and (10, 3), and growing by one gives (1, 2) to (11, 4). The canvas
    // area rounds instead, to (3, 3) and (10, 4), hence (2, 2) to (11, 5).
    EXPECT_EQ(recorded(), TRectangle::fromDots(1, 2, 11, 4));
    EXPECT_EQ(line->getCanvasArea(*view), TRectangle::fromDots(2, 2, 11, 5));

    stack.finalizeRendering();
    // Showing the identical line again must not record an area, as nothing needs repainting.
    line->showDirectionLine(TFloatPoint::from(2.6, 3.2), TFloatPoint::from(10.1, 3.9));
    EXPECT_EQ(stack.updateAreaRecorder().get(), nullptr);

    line->hideDirectionLine();
    EXPECT_EQ(recorded(), TRectangle::fromDots(1, 2, 11, 4));
    EXPECT_FALSE(line->active());
}

TEST_F(GuideOverlaysTest, ADirectionLineIsStippledBlackAndWhiteInsideItsAreas)
{
    TDirectionLineCanvasOverlay line("direction", 200);
    line.showDirectionLine(TFloatPoint::from(0, 5), TFloatPoint::from(16, 5));
    TBaseBitmap screen;
    PrepareScreen(screen, *view, Rgb(0, 0, 255));
    line.render(Areas(TRectangle::fromValues(0, 0, 20, 10)), screen, *view);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(PixelAt(screen, x, 5), (x / 4) % 2 == 0 ? Grey(0) : Grey(255)) << x;
    // The end point at column 16 is not drawn, so the line is exactly four stripes of four pixels.
    EXPECT_EQ(ChangedArea(screen, Rgb(0, 0, 255)), TRectangle::fromValues(0, 5, 16, 1));

    // An area further right draws the same stripes there, one pixel around it included.
    PrepareScreen(screen, *view, Rgb(0, 0, 255));
    line.render(Areas(TRectangle::fromValues(9, 0, 2, 10)), screen, *view);
    EXPECT_EQ(ChangedArea(screen, Rgb(0, 0, 255)), TRectangle::fromValues(8, 5, 4, 1));
    // Stripes count from the line's start: columns 8 to 11 are the third one, 8 / 4 = 2, which is
    // even and so black.
    EXPECT_EQ(PixelAt(screen, 8, 5), Grey(0));
    EXPECT_EQ(PixelAt(screen, 11, 5), Grey(0));
}

TEST_F(GuideOverlaysTest, TheFocusedRectangleDimsOnlyOutsideItsArea)
{
    auto* focus = add(new TFocusedRectangleCanvasOverlay("CANVAS_ELEMENT_FOCUSED_RECTANGLE", 100, *project));
    EXPECT_FALSE(focus->visible());
    focus->setFocusedArea(TRectangle::fromValues(5, 2, 10, 6));
    EXPECT_TRUE(focus->visible());
    EXPECT_EQ(focus->crossOverlay().crossDot1(), (TSelectionCrossDot{5, 2, true}));
    // The second corner is the last pixel inside: 5 + 10 - 1 = 14 and 2 + 6 - 1 = 7.
    EXPECT_EQ(focus->crossOverlay().crossDot2(), (TSelectionCrossDot{14, 7, true}));

    TBaseBitmap screen;
    PrepareScreen(screen, *view, Grey(200));
    focus->render(Areas(project->getSizeAsRectangle()), screen, *view);
    const TPixel dimmed = PixelAt(screen, 0, 0);
    EXPECT_LT(dimmed.red, 200);
    EXPECT_GT(dimmed.red, 128);
    EXPECT_EQ(PixelAt(screen, 19, 9), dimmed);
    EXPECT_EQ(PixelAt(screen, 6, 3), Grey(200));
    // The corners' cross-hairs run through the inside.
    EXPECT_EQ(PixelAt(screen, 5, 4), TInversePixelLineProcessor::invertedColor(Grey(200)));

    // Focusing the whole project dims nothing; an empty area hides it all again.
    stack.finalizeRendering();
    focus->setFocusedArea(project->getSizeAsRectangle());
    PrepareScreen(screen, *view, Grey(200));
    // The corners' cross-hairs now run along the project's edges, rows 0 and 9 and columns 0 and
    // 19. Rendering only pixels 1 to 3 misses them, so a change here would be dimming.
    focus->render(Areas(TRectangle::fromValues(1, 1, 3, 3)), screen, *view);
    EXPECT_TRUE(ChangedArea(screen, Grey(200)).isEmpty());
    EXPECT_TRUE(recordedList().isCovering(project->getSizeAsRectangle()));

    stack.finalizeRendering();
    focus->setFocusedArea(TRectangle());
    EXPECT_FALSE(focus->visible());
    EXPECT_FALSE(focus->crossOverlay().visible());
    EXPECT_EQ(recorded(), project->getSizeAsRectangle());
}

TEST_F(GuideOverlaysTest, SymmetryAxesFollowTheSymmetryTypeAtEveryPass)
{
    auto* axis = add(new TSymmetryAxisCanvasOverlay("CANVAS_ELEMENT_SYMMETRY_AXIS", 400, *project));
    stack.cursorEnter(*view);
    AppPresets.showSymmetryAxis = true;
    project->symmetry()->setEnabled(true);
    project->symmetry()->setCenter(TFloatPoint::from(10, 5));

    struct Case
    {
        TSymmetryType type;
        bool horizontal;
        bool vertical;
    };
    for (const Case& c : {Case{stXMirror, false, true}, Case{stYMirror, true, false}, Case{stXYMirror, true, true},
                          Case{stMultiDotCyclic, true, true}})
    {
        // The overlay is not told of the new type; prepareRendering has to pick it up from the
        // project.
        project->symmetry()->setSymmetryType(c.type);
        stack.prepareRendering();
        TBaseBitmap screen;
        PrepareScreen(screen, *view, Grey(0));
        stack.render(Areas(project->getSizeAsRectangle()), screen, *view);
        stack.finalizeRendering();
        TRectangle expected;
        if (c.horizontal)
            expected.include(TRectangle::fromValues(0, 5, 20, 1));
        if (c.vertical)
            expected.include(TRectangle::fromValues(10, 0, 1, 10));
        EXPECT_EQ(ChangedArea(screen, Grey(0)), expected) << c.type;
        // With both axes the enclosing rectangle is the whole project, which other shapes would
        // fit too, so a pixel of column 10 away from row 5 is checked as well.
        EXPECT_EQ(PixelAt(screen, 10, 2).blue, c.vertical ? 255 : 0);
    }

    // Switching the axes off removes them at the next pass, and repaints where they were.
    AppPresets.showSymmetryAxis = false;
    stack.prepareRendering();
    EXPECT_FALSE(axis->showHorizontalLine());
    EXPECT_FALSE(axis->showVerticalLine());
    EXPECT_EQ(recorded("workWindow"), project->getSizeAsRectangle());
}

TEST_F(GuideOverlaysTest, TheSymmetryCentreCrossIsStripedAndDrawnOnlyInItsView)
{
    auto* cross = add(new TSymmetryAxisDefinitionCanvasOverlay("CANVAS_ELEMENT_SYMMETRY_POSITION_SELECTION", 401,
                                                               *project));
    TTestCanvasView preview(project->getSizeAsRectangle(), 1, "previewWindow");
    // The cross belongs to the view the cursor entered, so the preview pass must leave the screen
    // untouched before the same bitmap takes the second render.
    stack.cursorEnter(*view);
    cross->showCrossLine(TFloatPoint::from(3.5, 4.5));
    EXPECT_EQ(recorded("workWindow"), TRectangle::fromValues(0, 0, 20, 10));

    TBaseBitmap screen;
    PrepareScreen(screen, preview, Grey(0));
    stack.render(Areas(project->getSizeAsRectangle()), screen, preview);
    EXPECT_TRUE(ChangedArea(screen, Grey(0)).isEmpty());
    stack.render(Areas(project->getSizeAsRectangle()), screen, *view);
    // Rounded canvas points: row 5 (4.5 rounds up), column 4; four blue, then four cyan.
    EXPECT_EQ(PixelAt(screen, 0, 5), Rgb(0, 0, 255));
    EXPECT_EQ(PixelAt(screen, 4, 5), Rgb(0, 255, 255));
    // Column 4 is cyan on the horizontal line; blue here shows that the vertical line counts its
    // stripes by row, from 0.
    EXPECT_EQ(PixelAt(screen, 4, 0), Rgb(0, 0, 255));

    stack.finalizeRendering();
    // Hiding must still record where the cross stood, and its lines spanned the full width and
    // height.
    cross->hide();
    EXPECT_TRUE(cross->crossCenter().isEmpty());
    EXPECT_EQ(recorded("workWindow"), TRectangle::fromValues(0, 0, 20, 10));
}
