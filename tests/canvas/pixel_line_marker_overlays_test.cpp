/*
 * Checks the markers that stay visible by inverting the screen pixels under them. The processor
 * shifts each channel by 96 and remembers which canvas pixels it has done, because a second
 * inversion would restore the old colour. The overlays for line shapes, selection crosses and
 * single dots draw in this way and are tested for the pixels they change. Inside an element stack
 * they also have to record the areas that need a redraw, both when a marker appears and when it
 * goes.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_element_stack.h"
#include "canvas/inverse_pixel_line_processor.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "overlay_test_support.h"

namespace {

TRectangleList Areas(std::initializer_list<TRectangle> rectangles)
{
    TRectangleList list;
    for (const TRectangle& r : rectangles)
        list.add(r);
    return list;
}

// Merges the recorded areas into one bounding rectangle, so the tests depend on the extent and not
// on how many pieces were recorded.
TRectangle RecordedArea(const TCanvasElementStack& stack)
{
    TRectangleList areas;
    stack.collectAreasToRender(QString(), areas);
    return areas.getOverallArea();
}

} // namespace

TEST(InversePixelLineProcessorTest, InvertsEachChannelBy96)
{
    struct Case
    {
        TPixel screen;
        TPixel inverted;
    };
    // Channels from 128 up lose 96 and lower ones gain 96, so no channel overflows: 128 becomes
    // 32, 127 becomes 223. Alpha is not shifted but comes out as 255.
    const Case cases[] = {
        {Grey(128), Grey(32)},
        {Grey(0), Grey(96)},
        {Rgb(127, 255, 10, 0), Rgb(223, 159, 106, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TInversePixelLineProcessor::invertedColor(c.screen), c.inverted);
}

TEST(InversePixelLineProcessorTest, AtZoom8APixelFillsItsSquareWithTheInvertedCorner)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 4, 4), 8);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(128));
    // Were each screen pixel inverted by itself, this one would become 96 and the count of 64
    // below would fail.
    screen.setPixel(9, 9, Grey(0)); // inside the square, not its corner
    TInversePixelLineProcessor processor(screen, view);
    processor.invertPixel(1, 1);
    EXPECT_EQ(ChangedArea(screen, Grey(128)), TRectangle::fromValues(8, 8, 8, 8));
    EXPECT_EQ(CountPixels(screen, Grey(32)), 64);
    // A second call on the same processor leaves it inverted once.
    processor.invertPixel(1, 1);
    // Inverting again would turn 32 back into 128 and leave none to count.
    EXPECT_EQ(CountPixels(screen, Grey(32)), 64);
}

TEST(InversePixelLineProcessorTest, ClipAreaAndViewPortLimitTheInversion)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 10, 10), 1);
    view.viewPortCanvas = TRectangle::fromValues(0, 0, 5, 10);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(0));
    TInversePixelLineProcessor processor(screen, view);
    processor.setClipArea(TRectangle::fromValues(0, 0, 10, 1));
    processor.invertLine({0, 0}, {9, 0});
    // Row 1 lies outside the one-row clip area, so this line must leave no trace.
    processor.invertLine({0, 1}, {9, 1});
    // The clip area allows 10 x 1 and the view port 5 x 10; only their overlap of 5 x 1 changes.
    EXPECT_EQ(ChangedArea(screen, Grey(0)), TRectangle::fromValues(0, 0, 5, 1));
}

TEST(InversePixelLineProcessorTest, DistantCanvasPixelsAreNeverTakenForOneAnother)
{
    // x * 65536 + y would give (0, 65536) and (1, 0) the same record.
    TTestCanvasView view(TRectangle::fromValues(0, 0, 2, 70000), 1);
    TBaseBitmap screen;
    // Far smaller than the view: the first pixel falls below the bitmap and only has to be
    // remembered, not drawn.
    ASSERT_TRUE(screen.resize(2, 1, false));
    screen.fill(Grey(0));
    TInversePixelLineProcessor processor(screen, view);
    processor.invertPixel(0, 65536);
    processor.invertPixel(1, 0);
    // Had the two shared a record, this pixel would have been skipped as done and stayed at 0.
    EXPECT_EQ(PixelAt(screen, 1, 0), Grey(96));
}

TEST(MultiLineShapeCanvasOverlayTest, LinesSharingADotInvertItOnce)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 16, 16), 1);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(128));
    TMultiLineShapeCanvasOverlay overlay("shape", 100);
    overlay.addFixedLine(std::make_unique<TLine>(TPoint{0, 5}, TPoint{5, 5}));
    overlay.addFixedLine(std::make_unique<TLine>(TPoint{5, 5}, TPoint{5, 0}));
    overlay.render(Areas({TRectangle::fromValues(0, 0, 16, 16)}), screen, view);
    // Two lines of 6 dots share the corner (5, 5), giving 6 + 6 - 1 = 11. Inverted twice, the
    // corner would be back at 128.
    EXPECT_EQ(CountPixels(screen, Grey(32)), 11);
    EXPECT_EQ(CountPixels(screen, Grey(128)), 16 * 16 - 11);
}

TEST(MultiLineShapeCanvasOverlayTest, AddingAndClearingRecordTheLineAreas)
{
    TCanvasElementStack stack;
    auto* overlay = new TMultiLineShapeCanvasOverlay("shape", 100);
    stack.addElement(overlay);
    overlay->addDynamicLine(std::make_unique<TLine>(TPoint{1, 1}, TPoint{4, 2}));
    overlay->addDynamicLine(std::make_unique<TLine>(TPoint{1, 1}, TPoint{4, 2}));
    EXPECT_EQ(overlay->dynamicLines().size(), 1u);
    overlay->addDynamicLine(std::make_unique<TLine>(TPoint{4, 2}, TPoint{9, 9}));
    overlay->addDynamicLine(std::make_unique<TLine>(TPoint{1, 1}, TPoint{4, 2}));
    // Only a repeat of the line added last is dropped. The same line is accepted again once
    // another one has come between.
    EXPECT_EQ(overlay->dynamicLines().size(), 3u);
    EXPECT_EQ(RecordedArea(stack), TRectangle::fromDots(1, 1, 9, 9));

    // Empties the record, so the area found afterwards comes from the clearing alone.
    stack.finalizeRendering();
    overlay->clearDynamicLines();
    EXPECT_TRUE(overlay->dynamicLines().empty());
    EXPECT_EQ(RecordedArea(stack), TRectangle::fromDots(1, 1, 9, 9));
}

TEST(SelectionCrossCanvasOverlayTest, ACrossDotDrawsFullLinesThroughTheView)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 20, 12), 1);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(0));
    TCanvasElementStack stack;
    auto* overlay = new TSelectionCrossCanvasOverlay("crosses", 100);
    stack.addElement(overlay);
    overlay->showCrossDot(1, {5, 3});
    overlay->showCrossDot(3, {7, 7});
    // Dot number 3 is ignored and does not fall through to the second dot.
    EXPECT_FALSE(overlay->crossDot2().active);
    // The dot's row and column, as far as any frame reaches.
    EXPECT_EQ(RecordedArea(stack), TRectangle::fromValues(0, 0, 32000, 32000));

    overlay->render(Areas({TRectangle::fromValues(0, 0, 20, 12)}), screen, view);
    // A row of 20 and a column of 12 share the dot itself, so 31 pixels change.
    EXPECT_EQ(CountPixels(screen, Grey(96)), 20 + 12 - 1);
    for (int32_t y = 0; y < 12; ++y)
        EXPECT_EQ(PixelAt(screen, 5, y), Grey(96)) << y;

    stack.finalizeRendering();
    overlay->showCrossDot(1, {5, 3}); // unchanged
    // Showing the same dot at the same place requests no redraw, so no recorder has been made.
    EXPECT_EQ(stack.updateAreaRecorder().get(), nullptr);
    overlay->hideCrossDots();
    EXPECT_FALSE(overlay->crossDot1().active);
    EXPECT_NE(stack.updateAreaRecorder().get(), nullptr);
}

TEST(SinglePixelCanvasOverlayTest, InvertsItsDotOnlyInsideTheAreas)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 8, 8), 2);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(200));
    TSinglePixelCanvasOverlay overlay("pixel", 100);
    overlay.showDot({3, 2});
    // The area covers columns 4 to 7, and the dot in column 3 lies just left of it.
    overlay.render(Areas({TRectangle::fromValues(4, 0, 4, 8)}), screen, view);
    EXPECT_EQ(CountPixels(screen, Grey(104)), 0);
    // Two overlapping areas hold the dot: it is inverted once, not inverted back.
    overlay.render(Areas({TRectangle::fromValues(0, 0, 4, 3), TRectangle::fromValues(3, 2, 2, 2)}), screen, view);
    EXPECT_EQ(ChangedArea(screen, Grey(200)), TRectangle::fromValues(6, 4, 2, 2));
    // The dot is 2 x 2 screen pixels at scale 2. A second inversion would turn 104 back into 200
    // and the count would be 0.
    EXPECT_EQ(CountPixels(screen, Grey(104)), 4);
}
