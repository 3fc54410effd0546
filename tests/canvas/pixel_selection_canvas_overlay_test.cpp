/*
 * Checks the moving outline drawn around a pixel selection and the stripe pattern it is coloured
 * with. The pattern generator keeps one static phase, and each outline pixel picks its stripe from
 * its screen position plus that phase. The fixture builds a 16 x 16 project with a selection,
 * draws the overlay at a chosen zoom on a fresh screen and compares the pixels. Preset and phase
 * are shared by the whole process, so the fixture sets them before each test.
 */
#include <gtest/gtest.h>

#include "canvas/pixel_selection_canvas_overlay.h"
#include "canvas/selection_pattern_generator.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "overlay_test_support.h"

namespace {

// Neither black nor white: every outline pixel differs from it.
const TPixel Background = Rgb(10, 200, 30);

class PixelSelectionCanvasOverlayTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        // Goes first because the project built next needs the bus and the texts.
        OverlayTest::SetUp();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(16, 16, 1));
        ASSERT_TRUE(project->enablePixelSelection(true));
        AppPresets.showMaskSelection = true;
        TSelectionPatternGenerator::setPhase(0);
    }
    void TearDown() override
    {
        AppPresets.showMaskSelection = false;
        // The project has to go while the bus and the texts still exist, so this comes before the
        // base class tears them down.
        project.reset();
        OverlayTest::TearDown();
    }

    // Adds to the selection map directly, without going through a selection tool.
    void select(const TRectangle& area) { project->pixelSelection()->map()->fill(area, true); }

    // The outline of the whole project drawn on a fresh screen at the zoom.
    void renderAtZoom(double zoom)
    {
        view = std::make_unique<TTestCanvasView>(project->getSizeAsRectangle(), zoom);
        PrepareScreen(screen, *view, Background);
        TPixelSelectionCanvasOverlay overlay("CANVAS_ELEMENT_SELECTION_SHAPE", 9010, *project);
        TRectangleList areas;
        areas.add(project->getSizeAsRectangle());
        overlay.render(areas, screen, *view);
    }

    std::unique_ptr<TProject> project;
    std::unique_ptr<TTestCanvasView> view;
    TBaseBitmap screen;
};

} // namespace

TEST(SelectionPatternGeneratorTest, StripesMoveOnePixelTowardsTheLowerRightPerTick)
{
    TSelectionPatternGenerator::setPhase(0);
    const TSelectionPattern before = TSelectionPatternGenerator::getPattern(TSelectionPatternGenerator::rmNormal);
    EXPECT_EQ(before[0][0], Grey(0));
    EXPECT_EQ(before[0][4], Grey(255));
    TSelectionPatternGenerator::advancePhase();
    // The phase counts down modulo 8, so the first tick takes it from 0 to 7.
    EXPECT_EQ(TSelectionPatternGenerator::phase(), 7);
    const TSelectionPattern after = TSelectionPatternGenerator::getPattern(TSelectionPatternGenerator::rmNormal);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(after[y][x], before[y][(x + 7) % 8]) << x << "," << y;
    // Seven more ticks make eight in all, a full turn back to the start.
    for (int32_t tick = 0; tick < 7; ++tick)
        TSelectionPatternGenerator::advancePhase();
    EXPECT_EQ(TSelectionPatternGenerator::phase(), 0);

    const TSelectionPattern warning = TSelectionPatternGenerator::getPattern(TSelectionPatternGenerator::rmWarning);
    // The warning pattern keeps the stripe layout: yellow stands where the normal one is black,
    // red where it is white.
    EXPECT_EQ(warning[0][0], Rgb(255, 255, 0));
    EXPECT_EQ(warning[0][4], Rgb(255, 0, 0));
}

TEST(SelectionPatternGeneratorTest, TheTimerRunsBetweenStartAndStop)
{
    TSelectionPatternGenerator::setPhase(3);
    TSelectionPatternGenerator::startAnimation();
    EXPECT_TRUE(TSelectionPatternGenerator::isAnimating());
    // Starting resets the phase, so the 3 set above is gone.
    EXPECT_EQ(TSelectionPatternGenerator::phase(), 0);
    // Also keeps the timer from moving the shared phase during later tests.
    TSelectionPatternGenerator::stopAnimation();
    EXPECT_FALSE(TSelectionPatternGenerator::isAnimating());
}

TEST_F(PixelSelectionCanvasOverlayTest, OnePixelAtZoom8GetsAClosedSquare)
{
    select(TRectangle::fromValues(3, 2, 1, 1));
    renderAtZoom(8);
    // Pixel (3, 2) at zoom 8 starts at (24, 16). Its border is 4 * 8 - 4 = 28 pixels, the corners
    // being counted once.
    EXPECT_EQ(ChangedArea(screen, Background), TRectangle::fromValues(24, 16, 8, 8));
    // The 28 pixels of the square's border, its inside left alone.
    EXPECT_EQ(CountPixels(screen, Background), 16 * 8 * 16 * 8 - 28);
    EXPECT_EQ(PixelAt(screen, 27, 19), Background);
    // (x + y + phase) mod 8 picks the stripe: black below 4, white from 4.
    EXPECT_EQ(PixelAt(screen, 24, 16), Grey(0));
    // 28 + 16 + 0 = 44, which is 4 modulo 8 and so the first white stripe.
    EXPECT_EQ(PixelAt(screen, 28, 16), Grey(255));

    // One tick later every outline pixel takes the colour of its left neighbour's stripe.
    TSelectionPatternGenerator::advancePhase();
    renderAtZoom(8);
    // With phase 7, 25 + 16 + 7 = 48 is 0 modulo 8, black. Column 24 gives 47, which is 7 and
    // therefore white.
    EXPECT_EQ(PixelAt(screen, 25, 16), Grey(0));
    EXPECT_EQ(PixelAt(screen, 29, 16), Grey(255));
    EXPECT_EQ(PixelAt(screen, 24, 16), Grey(255));
}

TEST_F(PixelSelectionCanvasOverlayTest, NeighboursShareNoOutlineAndTheProjectEdgeIsOutlined)
{
    select(TRectangle::fromValues(0, 0, 2, 1));
    renderAtZoom(4);
    EXPECT_EQ(ChangedArea(screen, Background), TRectangle::fromValues(0, 0, 8, 4));
    // No line between the two pixels: columns 3 and 4 are border only at top and bottom.
    for (int32_t y = 1; y < 3; ++y)
    {
        EXPECT_EQ(PixelAt(screen, 3, y), Background);
        EXPECT_EQ(PixelAt(screen, 4, y), Background);
    }
    // The selection touches the project's left and top edges, where there is no neighbouring pixel
    // to compare with; the outline must still appear.
    EXPECT_NE(PixelAt(screen, 0, 1), Background);
    EXPECT_NE(PixelAt(screen, 1, 0), Background);
}

TEST_F(PixelSelectionCanvasOverlayTest, ZoomedOutTheSelectionStillGetsItsBorder)
{
    select(TRectangle::fromValues(4, 4, 8, 8));
    renderAtZoom(0.5);
    // Pixels 4 to 11 shrink to screen pixels 2 to 5. Several bitmap pixels share one screen pixel
    // here, and the border must not get lost between them.
    EXPECT_EQ(ChangedArea(screen, Background), TRectangle::fromValues(2, 2, 4, 4));
}

TEST_F(PixelSelectionCanvasOverlayTest, NothingIsDrawnWhenSwitchedOffOrWithoutSelection)
{
    select(TRectangle::fromValues(3, 2, 4, 4));
    // The selection stays in place, so the preset alone must suppress the outline.
    AppPresets.showMaskSelection = false;
    renderAtZoom(2);
    EXPECT_TRUE(ChangedArea(screen, Background).isEmpty());

    AppPresets.showMaskSelection = true;
    project->enablePixelSelection(false);
    renderAtZoom(2);
    EXPECT_TRUE(ChangedArea(screen, Background).isEmpty());
}

TEST_F(PixelSelectionCanvasOverlayTest, TheStencilTurnsTheOutlineGreen)
{
    select(TRectangle::fromValues(3, 2, 1, 1));
    project->stencil()->setStencil(uint8_t{5});
    renderAtZoom(8);
    // Same positions as in the zoom 8 test: stripe 0 is light green instead of black, stripe 4
    // dark green instead of white.
    EXPECT_EQ(PixelAt(screen, 24, 16), Rgb(64, 255, 64));
    EXPECT_EQ(PixelAt(screen, 28, 16), Rgb(0, 128, 0));
}
