// Grabbing project pixels as the brush (frames wrapping round, the
// transparent colour of each mode, masks, failure keeping the brush) and
// shading the brush along the palette gradients.

#include "../../support/frame_test_support.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tool_test_support.h"
#include "tools/framework/brush_utils.h"

namespace {

// Fills ten small frames with their own number, so a grabbed pixel tells which project frame it
// came from. The 7 at (1, 1) marks a position, except in frame 7, where it does not stand out.
class BrushUtilsTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        SharedGlobalUIValues = &drawingState;
        ASSERT_TRUE(project->setSize(6, 4, 10));
        project->setActiveFrameIndex(1);
        // Frame f holds f everywhere but a 7 at (1, 1).
        for (int32_t f = 1; f <= 10; ++f) {
            TFrame& frame = colors(f);
            frame.fill(static_cast<uint8_t>(f));
            frame.setPixel(1, 1, 7);
        }
    }
    void TearDown() override
    {
        // The global points to a member of this test object and is cleared before the base class
        // takes its part down.
        SharedGlobalUIValues = nullptr;
        ToolFrameworkTest::TearDown();
    }

    // Returns the project's own frame, so writing through it changes what the next grab reads.
    // Layers count from 0 and frames from 1.
    TFrame& colors(int32_t frame, int32_t layer = 0)
    {
        return *project->layerStack()->layer(layer)->framePlanes()->getFrame(fctIndexedColor, frame);
    }
    // Returns false only when the grab fails, as the tests use it; an empty area gives true
    // although the brush is left as it was.
    bool grab(const TRectangle& area, int32_t first, int32_t count, TBrushPickupTransparencyMode mode,
              const TBooleanMap* mask = nullptr, TFrameLayerSelection layers = flsCurrent)
    {
        return TBrushUtils::getFromRectangleArea(brush(), *project, area, first, count, false, mask, mode, layers);
    }
    TBitmapBrush& brush() { return *CurrentBitmapBrush; }
    // The brush frames' pixel at (x, y), frame by frame.
    std::vector<int> brushPixels(int32_t x, int32_t y)
    {
        std::vector<int> pixels;
        for (int32_t i = 1; i <= brush().getFrameCount(); ++i)
            pixels.push_back(brush().getFrame(fctIndexedColor, i)->getPixel(x, y));
        return pixels;
    }

    TSharedGlobalUIValues drawingState;
};

const TRectangle Inner = TRectangle::fromValues(2, 0, 3, 3); // corners all show the frame's own colour

TEST_F(BrushUtilsTest, SixFramesFromFrameEightOfTenWrapRound)
{
    // Starting at frame 8, only 8, 9 and 10 are left, so the other three brush frames come from 1,
    // 2 and 3.
    ASSERT_TRUE(grab(Inner, 8, 6, bptNoTransparency));
    EXPECT_EQ(brush().width(), 3);
    EXPECT_EQ(brush().height(), 3);
    EXPECT_EQ(brush().brushType(), BtPicture);
    EXPECT_EQ(brush().currentFrameIndex(), 1);
    EXPECT_EQ(brushPixels(0, 0), (std::vector<int>{8, 9, 10, 1, 2, 3}));
}

TEST_F(BrushUtilsTest, SeveralLayersAreMergedInRunsThatWrapRound)
{
    TProjectLayer* top = project->layerStack()->insertLayer(project->layerStack()->activeLayer(),
                                                            TProjectLayer::ltMultiFrame, false);
    ASSERT_NE(top, nullptr);
    top->setVisible(true);
    top->setTransparentColor(0);
    // 0 is also this layer's transparent colour, so the cleared layer lets everything below it
    // show through.
    top->framePlanes()->clearFrames(0);
    // Looked up rather than assumed, as the position depends on where the layer was inserted.
    const int32_t topIndex = project->layerStack()->getLayerPosition(top);
    colors(9, topIndex).setPixel(2, 0, 40); // only frame 9 of the upper layer shows something
    for (TProjectLayer* layer : project->layerStack()->layers())
        layer->setVisible(true);

    ASSERT_TRUE(grab(Inner, 8, 6, bptNoTransparency, nullptr, flsAll));
    // Brush pixel (1, 1) is project pixel (3, 1), where the upper layer shows nothing. Brush pixel
    // (0, 0) is project pixel (2, 0), where the 40 covers the 9 in the second brush frame alone.
    EXPECT_EQ(brushPixels(1, 1), (std::vector<int>{8, 9, 10, 1, 2, 3}));
    EXPECT_EQ(brushPixels(0, 0), (std::vector<int>{8, 40, 10, 1, 2, 3}));
}

TEST_F(BrushUtilsTest, TransparentColourOfEachMode)
{
    // The background colour 33, the layer's 4 and the 5 of the grabbed frame all differ, so the
    // result shows which source was used.
    drawingState.setBackgroundDrawingColor(33);
    project->layerStack()->activeLayer()->setTransparentColor(4);
    struct TCase
    {
        const char* name;
        TBrushPickupTransparencyMode mode;
        TRectangle area;
        int expected;
    };
    const TRectangle mixedCorners = TRectangle::fromValues(1, 1, 3, 3); // the 7 at its top-left
    // Frame 5 holds only the colours 5 and 7, so the search for an unused colour, which runs
    // downwards, already stops at 255.
    const TCase cases[] = {
        {"second colour: the background colour", bptSecondColor, Inner, 33},
        {"layer: the layer's transparent colour", bptLayer, Inner, 4},
        {"auto, four equal corners: their colour", bptAuto, Inner, 5},
        {"auto, one corner differs: an unused colour", bptAuto, mixedCorners, 255},
        {"none: an unused colour", bptNoTransparency, Inner, 255},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(grab(c.area, 5, 1, c.mode)) << c.name;
        EXPECT_EQ(brush().transparentColor(), c.expected) << c.name;
    }
}

TEST_F(BrushUtilsTest, MaskedGrabFillsTheRestWithAColourTheFrameDoesNotUse)
{
    colors(2).setPixel(3, 1, 255); // 255 in use: the next free index down is 254
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(6, 4, false));
    // Only two cells of the 3 x 2 area are selected. They keep their 7 and 2, and the other four
    // become 254, including project pixel (3, 1), whose own value was 255.
    mask.setValue(1, 1);
    mask.setValue(2, 1);
    ASSERT_TRUE(grab(TRectangle::fromValues(1, 1, 3, 2), 2, 1, bptAuto, &mask));
    EXPECT_EQ(brush().transparentColor(), 254);
    const TFrame& frame = *brush().getFrame(fctIndexedColor, 1);
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{7, 2, 254, 254, 254, 254}));
}

TEST_F(BrushUtilsTest, EmptyAreaKeepsTheBrush)
{
    ASSERT_TRUE(brush().createRectangle(5, 5));
    // A width of 0 leaves nothing to grab. That counts as success, so the old rectangle must still
    // be there although the result is true.
    EXPECT_TRUE(grab(TRectangle::fromValues(0, 0, 0, 3), 1, 1, bptAuto));
    EXPECT_EQ(brush().width(), 5);
    EXPECT_EQ(brush().brushType(), BtRectangle);
}

// Every allocation of the grab in turn fails: the brush is either the whole
// new picture or exactly the old rectangle, never a half-made picture.
TEST_F(BrushUtilsTest, AllocationFailingMidGrabKeepsTheBrush)
{
    bool succeeded = false;
    // Each round allows one more allocation than the last, so the failure moves through the grab
    // step by step until a round succeeds. The limit of 200 keeps the loop from running on if none
    // does.
    for (int32_t successes = 0; successes < 200 && !succeeded; ++successes) {
        // Builds the old brush afresh each round, with colours and pixels noted beforehand, so
        // that a partial change shows up in the comparisons below.
        ASSERT_TRUE(brush().createRectangle(5, 4));
        brush().setColors(9, 1);
        const uint8_t transparentBefore = brush().transparentColor();
        const std::vector<uint8_t> pixelsBefore = PixelsOf(*brush().getFrame(fctIndexedColor, 1));
        bool result = false;
        {
            // The block ends before the result is checked, because the comparisons need
            // allocations of their own.
            TAllocationFailure failure(successes);
            result = grab(Inner, 8, 6, bptAuto);
        }
        if (result) {
            succeeded = true;
            EXPECT_EQ(brushPixels(0, 0), (std::vector<int>{8, 9, 10, 1, 2, 3}));
            continue;
        }
        EXPECT_EQ(brush().width(), 5) << successes;
        EXPECT_EQ(brush().height(), 4) << successes;
        EXPECT_EQ(brush().getFrameCount(), 1) << successes;
        EXPECT_EQ(brush().brushType(), BtRectangle) << successes;
        EXPECT_EQ(brush().color(), 9) << successes;
        EXPECT_EQ(brush().transparentColor(), transparentBefore) << successes;
        EXPECT_EQ(PixelsOf(*brush().getFrame(fctIndexedColor, 1)), pixelsBefore) << successes;
    }
    // Without this, a grab that failed in every round would pass unnoticed.
    EXPECT_TRUE(succeeded);
}

TEST_F(BrushUtilsTest, FailedFrameGrabIsReportedAndKeepsTheBrush)
{
    QStringList notifications;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Lets only notification events through, which is what makes the static_cast in the process
    // callback valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
    };
    // Captures the local list by reference while the queue takes over the handler, so the callback
    // may run only as long as this test body does.
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& event) {
        notifications << static_cast<TNotificationDisplayEvent&>(event).text();
    };
    AppEventQueue()->addHandler(std::move(handler));
    ASSERT_TRUE(brush().createRectangle(5, 4));
    {
        TAllocationFailure failure(0);
        TBrushUtils::grabSelectedFramesAsBrush(brush(), *project);
    }
    EXPECT_EQ(notifications.size(), 1);
    EXPECT_EQ(brush().brushType(), BtRectangle);

    drawingState.setBackgroundDrawingColor(12);
    TBrushUtils::grabSelectedFramesAsBrush(brush(), *project);
    EXPECT_EQ(brush().width(), 6);
    EXPECT_EQ(brush().transparentColor(), 12) << "a layer without transparency: the background colour";
    // Still the one message from the failed grab: a successful one reports nothing.
    EXPECT_EQ(notifications.size(), 1);
}

TEST_F(BrushUtilsTest, ShadingMovesPicturePixelsAlongMultiShadeGradients)
{
    TGradientCollection& gradients = *project->getGradients();
    TGradient* ramp = gradients.addGradient();
    ramp->setRange(10, 12);
    ramp->multiShadeEnabled = true;
    ASSERT_TRUE(brush().resize(4, 1, 1, TPlaneTypeSet{fctIndexedColor}));
    brush().setTransparentColor(0);
    // The reference is read again after each shading, so the pixels have to change in place.
    TFrame& frame = *brush().getFrame(fctIndexedColor, 1);
    // 10 and 12 are the two ends of the gradient, 50 belongs to no gradient and 0 is the
    // transparent colour.
    FillFrame(frame, 4, 1, {10, 12, 50, 0});

    TBrushUtils::shade(*project, brush(), true);
    // One step up turns 10 into 11, while 12 is at the end and stays. The two steps down then take
    // 11 to 10, where it stops, and 12 over 11 to 10. The pixels 50 and 0 never move.
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{11, 12, 50, 0}));
    TBrushUtils::shade(*project, brush(), false);
    TBrushUtils::shade(*project, brush(), false);
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{10, 10, 50, 0}));
}

} // namespace
