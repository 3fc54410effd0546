// The 3-D brush animation: step values, where the brush lands in each frame
// of a 128 x 32 project, frames added on the way, stopping early, animated
// brushes, and a run whose frames cannot be added.

#include "tools/framework/brush_animation_3d_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "processing_util_test_support.h"
#include "support/fake_ui_services.h"
#include "support/frame_test_support.h"

namespace {

// Gives each test a ten-frame project of 128 x 32 pixels and a one-frame 4 x 4 picture brush.
// Index 0 is transparent and the brush colours start at 5, so a non-zero pixel on an unpainted
// layer can only come from a run. Tests needing an animated brush replace the member before
// starting.
class BrushAnimation3dTest : public ProcessingUtilTest
{
protected:
    void SetUp() override
    {
        ProcessingUtilTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the lines below would go on with a project that may not be ready.
        if (HasFatalFailure())
            return;
        project->setSize(128, 32, 10);
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        // Follows the resize and the change of frame, so the backup belongs to frame 1 at its new
        // size.
        project->backupActiveFrameData();
        brush = brushOf(1);
    }

    // A 4 x 4 block; frame f of the brush is coloured f + 4.
    static std::unique_ptr<TBitmapBrush> brushOf(int32_t frames)
    {
        auto made = std::make_unique<TBitmapBrush>();
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function and this one
        // returns the brush.
        EXPECT_TRUE(made->resize(4, 4, frames, TPlaneTypeSet{fctIndexedColor}));
        made->setBrushType(BtPicture);
        made->setTransparentColor(0);
        // Frames count from 1, so a brush of three frames is coloured 5, 6 and 7. None of them is
        // 0, the brush's transparent colour.
        for (int32_t f = 1; f <= frames; ++f)
            made->getFrame(fctIndexedColor, f)->fill(static_cast<uint8_t>(f + 4));
        return made;
    }

    // The painted block of a frame: left, top and colour (-1 when none).
    struct TBlock { int32_t left = -1, top = -1, color = -1; };
    // Scans row by row from the top and returns the first non-zero pixel, which for an unturned
    // block is its top-left corner. An empty frame gives the default block, with -1 in all three
    // values.
    TBlock block(int32_t frameNumber)
    {
        const TFrame& f = *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frameNumber);
        for (int32_t y = 0; y < f.height(); ++y)
            for (int32_t x = 0; x < f.width(); ++x)
                if (f.getPixel(x, y) != 0)
                    return {x, y, f.getPixel(x, y)};
        return {};
    }

    // Drives a whole run: start() once, renderNextFrame() until it returns false, then finish(). A
    // refused start() ends only this helper, not the calling test, whose own expectations then
    // fail on the unpainted frames.
    void run(T3dBrushAnimationRenderer& renderer, const T3dAnimationSettings& settings)
    {
        ASSERT_TRUE(renderer.start(*project, *brush, settings));
        while (renderer.renderNextFrame()) {
        }
        renderer.finish();
    }

    TFakeUiServices services;
    std::unique_ptr<TBitmapBrush> brush;
};

TEST_F(BrushAnimation3dTest, StepValuesAndWhatMayRun)
{
    // The two permissions differ. The single frame 1..1 may be rendered but not previewed, while
    // the reversed range 5..3 may be previewed but not rendered. A 0 or a 10000 at either end
    // rules out both.
    struct Case { int32_t first, last; bool render, preview; };
    for (const Case& c : {Case{1, 10, true, true}, Case{1, 1, true, false}, Case{0, 5, false, false},
                          Case{1, 10000, false, false}, Case{10000, 10000, false, false}, Case{5, 3, false, true},
                          Case{10000, 3, false, false}, Case{3, 0, false, false}}) {
        T3dAnimationSettings settings;
        settings.firstFrame = c.first;
        settings.lastFrame = c.last;
        EXPECT_EQ(T3dBrushAnimationRenderer::canRender(settings), c.render) << c.first << ".." << c.last;
        EXPECT_EQ(T3dBrushAnimationRenderer::canPreview(settings), c.preview) << c.first << ".." << c.last;
    }
    EXPECT_DOUBLE_EQ(T3dBrushAnimationRenderer::previewStep(mvLinear, 9, 9, false), 9);
    // Cycling spreads the same distance over one step more: 9 * 9 / 10 = 8.1 instead of 9, so the
    // last step falls short of the end.
    EXPECT_DOUBLE_EQ(T3dBrushAnimationRenderer::previewStep(mvLinear, 9, 9, true), 8.1);
    // The curved movements still begin at 0 and end at the full 9; the tolerance allows for
    // floating-point error in the curve.
    EXPECT_NEAR(T3dBrushAnimationRenderer::previewStep(mvAccelerate, 0, 9, false), 0, 1e-9);
    EXPECT_NEAR(T3dBrushAnimationRenderer::previewStep(mvDecelerate, 9, 9, false), 9, 1e-9);
    // Halfway through ten steps a decelerating movement is already past the middle, at 7, and an
    // accelerating one still lags at 2.
    EXPECT_EQ(T3dBrushAnimationRenderer::renderStep(mvDecelerate, 5, 10, 10), 7);
    EXPECT_EQ(T3dBrushAnimationRenderer::renderStep(mvAccelerate, 5, 10, 10), 2);
}

TEST_F(BrushAnimation3dTest, LinearMovementPlacesFrameKTenPixelsOnAndCycleStopsShort)
{
    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    settings.lastFrame = 10;
    // Ten frames have nine gaps, so each frame moves on by 90 / 9 = 10 pixels. The brush is 4 wide
    // and centred on its position, which puts the first left edge at -2. The step passed to
    // renderQuad() counts from 0, hence k - 1.
    settings.endPosition = {90, 0, 0};
    for (int32_t k = 1; k <= 10; ++k) {
        const TBrush3dPos quad = T3dBrushAnimationRenderer::renderQuad(4, 4, settings, k - 1);
        EXPECT_DOUBLE_EQ(quad.topLeft.x, -2 + 10 * (k - 1)) << k;
    }
    settings.cycle = true;
    // With cycling the 90 pixels are split into ten parts of 9, so the tenth frame stands at 81
    // and the end position itself is not reached.
    EXPECT_DOUBLE_EQ(T3dBrushAnimationRenderer::renderQuad(4, 4, settings, 9).topLeft.x, -2 + 81);

    // Painted: frames 1..5 from x 0 to 40 in the 128 x 32 frames.
    settings.cycle = false;
    settings.lastFrame = 5;
    settings.endPosition = {40, 0, 0};
    T3dBrushAnimationRenderer renderer;
    run(renderer, settings);
    for (int32_t k = 1; k <= 5; ++k) {
        const TBlock painted = block(k);
        // Position 0 is the middle of the project: 128 / 2 - 2 = 62 across and 32 / 2 - 2 = 14
        // down. The 40 pixels over four gaps again give 10 a frame, so frame 5 starts at 102 and
        // still fits the width.
        EXPECT_EQ(painted.left, 62 + 10 * (k - 1)) << k;
        EXPECT_EQ(painted.top, 14) << k;
    }
    EXPECT_EQ(project->getActiveFrameIndex(), 1) << "the active frame comes back";
    history().undo();
    for (int32_t k = 1; k <= 5; ++k)
        EXPECT_EQ(block(k).color, -1) << "one undo removes every frame's painting, " << k;
}

TEST_F(BrushAnimation3dTest, ColourCycleModeStepsEachFrameAlongTheSelectedGradient)
{
    TGradientCollection* gradients = project->getGradients();
    ASSERT_NE(gradients, nullptr);
    TGradient* gradient = gradients->addGradient();
    // Three key slots for four animation frames, so the cycle has to wrap round once within the
    // run.
    for (const int32_t index : {20, 21, 22}) {
        TGradientSlot* slot = gradient->addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = true;
    }
    gradient->updateSlotLinks();
    gradients->setSelectedGradient(gradient);
    gradient->resetCycleIndex();
    // Colour 9 is neither a gradient index nor the 5 the brush picture is filled with, so a
    // painted 9 must be the brush's set colour.
    brush->setColors(9, 0);

    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    settings.lastFrame = 4;
    const struct
    {
        TPaintMode mode;
        // When cycling, frame 1 keeps the brush's own 9 but still counts as a step. Frame 2
        // therefore gets 21 rather than 20, frame 3 gets 22 and frame 4 wraps to 20. The
        // single-colour mode is the counterpart that must ignore the gradient.
        int32_t colors[4];
    } cases[] = {{PMCycle, {9, 21, 22, 20}}, {PMSingleColor, {9, 9, 9, 9}}};
    for (const auto& c : cases) {
        framework().setPaintMode(c.mode);
        T3dBrushAnimationRenderer renderer;
        run(renderer, settings);
        for (int32_t k = 1; k <= 4; ++k)
            EXPECT_EQ(block(k).color, c.colors[k - 1]) << int(c.mode) << ", frame " << k;
        EXPECT_EQ(brush->color(), 9) << "the current brush keeps its colour";
        // Puts the cycle back to its start, so the next case does not depend on how far this run
        // moved it.
        gradient->resetCycleIndex();
    }
    framework().setPaintMode(PMPaint);
}

TEST_F(BrushAnimation3dTest, EachFrameIsPaintedFromItsOwnPixelsAlone)
{
    // Frames that differ everywhere, and a turned brush that stays put: a
    // frame painted in a run must come out as when it is painted alone, also
    // in the modes that read around the dab (blur) or where the stroke
    // starts (smear).
    auto fill = [this] {
        for (int32_t f = 1; f <= 3; ++f) {
            TFrame& frame = *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, f);
            frame.setGrayPalette(8);
            // Values run from 1 to 250, so no pixel is the transparent 0. The f * 71 term shifts
            // the pattern for each frame: pixel (0, 0) is 72, 143 and 214 in frames 1 to 3.
            for (int32_t y = 0; y < frame.height(); ++y)
                for (int32_t x = 0; x < frame.width(); ++x)
                    frame.setPixel(x, y, static_cast<uint8_t>(1 + (x * 37 + y * 23 + f * 71) % 250));
        }
    };
    auto pixels = [this](int32_t f) {
        const TFrame& frame = *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, f);
        std::vector<uint8_t> all;
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                all.push_back(frame.getPixel(x, y));
        return all;
    };
    T3dAnimationSettings settings;
    // Start and end are equal, so the pose is the same in every frame and a difference between
    // frames can only come from their pixels.
    settings.startPosition = settings.endPosition = {-20, 3, 40};
    settings.startRotation = settings.endRotation = {20, 10, 30};
    settings.perspective = true;
    for (const TPaintMode mode : {PMPaint, PMBlur, PMSmear}) {
        framework().setPaintMode(mode);
        std::vector<std::vector<uint8_t>> alone;
        for (int32_t f = 1; f <= 3; ++f) {
            // Refills all three frames before each single run, so nothing painted by an earlier
            // run is left. The active frame and its backup are set afterwards, to hold the fresh
            // pixels of frame f.
            fill();
            project->setActiveFrameIndex(f);
            project->backupActiveFrameData();
            settings.firstFrame = settings.lastFrame = f;
            T3dBrushAnimationRenderer renderer;
            run(renderer, settings);
            alone.push_back(pixels(f));
        }
        // If the single results were equal, the comparison below could not tell a frame painted
        // from its neighbour's pixels from a correct one.
        ASSERT_NE(alone[0], alone[1]);
        fill();
        project->setActiveFrameIndex(1);
        // Only frame 1 is backed up by hand here. If the run painted frame 2 or 3 from that
        // backup, the result would differ from the frame painted alone.
        project->backupActiveFrameData();
        settings.firstFrame = 1;
        settings.lastFrame = 3;
        T3dBrushAnimationRenderer renderer;
        run(renderer, settings);
        for (int32_t f = 1; f <= 3; ++f)
            EXPECT_EQ(pixels(f), alone[static_cast<size_t>(f - 1)]) << int(mode) << ", frame " << f;
    }
    framework().setPaintMode(PMPaint);
}

TEST_F(BrushAnimation3dTest, MissingFramesAreAddedAndGoWithTheSameUndo)
{
    // Steps are counted relative to this value, so those recorded while setting up do not matter.
    const int32_t stepsBefore = history().getCount();
    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    // The project has ten frames, so the run must add frames 11 and 12 before it can paint them.
    // Both the adding and the painting have to end up in a single history step.
    settings.lastFrame = 12;
    T3dBrushAnimationRenderer renderer;
    run(renderer, settings);
    EXPECT_EQ(project->getFrameCount(), 12);
    EXPECT_EQ(block(12).left, 62);
    EXPECT_EQ(history().getCount(), stepsBefore + 1);
    history().undo();
    EXPECT_EQ(project->getFrameCount(), 10);
    EXPECT_EQ(block(1).color, -1);
}

TEST_F(BrushAnimation3dTest, EscapeStopsAfterTheCurrentFrameAndKeepsWhatWasDone)
{
    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    settings.lastFrame = 10;
    T3dBrushAnimationRenderer renderer;
    // Stepped by hand instead of through run(), because the key has to go down between two frames.
    ASSERT_TRUE(renderer.start(*project, *brush, settings));
    EXPECT_TRUE(renderer.renderNextFrame());
    EXPECT_TRUE(renderer.renderNextFrame());
    // Pressed before the third call: that call still paints its frame and only then returns false,
    // which is why three frames count as rendered and frame 4 stays empty.
    services.escapeDown = true;
    EXPECT_FALSE(renderer.renderNextFrame());
    renderer.finish();
    EXPECT_EQ(renderer.framesRendered(), 3);
    EXPECT_NE(block(3).color, -1);
    EXPECT_EQ(block(4).color, -1);
    history().undo();
    EXPECT_EQ(block(1).color, -1) << "the three frames are one step";
}

TEST_F(BrushAnimation3dTest, AnAnimatedBrushStepsOneFramePerAnimationFrame)
{
    // The brush starts with its first frame at the run's first frame, not at project frame 1.
    // Frames 2, 3 and 4 show 5, 6 and 7, and frame 5 wraps back to 5.
    brush = brushOf(3);
    T3dAnimationSettings settings;
    settings.firstFrame = 2;
    settings.lastFrame = 5;
    settings.clearFrames = true;
    T3dBrushAnimationRenderer renderer;
    run(renderer, settings);
    EXPECT_EQ(block(2).color, 5);
    EXPECT_EQ(block(3).color, 6);
    EXPECT_EQ(block(4).color, 7);
    EXPECT_EQ(block(5).color, 5);
}

TEST_F(BrushAnimation3dTest, FramesThatCannotBeAddedCancelTheRun)
{
    const int32_t stepsBefore = history().getCount();
    T3dAnimationSettings settings;
    settings.firstFrame = 1;
    settings.lastFrame = 12;
    T3dBrushAnimationRenderer renderer;
    {
        // With 0 allocations allowed to succeed, the first one fails. The inner block limits this
        // to start(), so the expectations after it can allocate again.
        TAllocationFailure failure(0);
        EXPECT_FALSE(renderer.start(*project, *brush, settings));
    }
    EXPECT_FALSE(renderer.isRunning());
    EXPECT_EQ(project->getFrameCount(), 10);
    // A cancelled start must leave neither extra frames nor an empty history step behind.
    EXPECT_EQ(history().getCount(), stepsBefore);
    ASSERT_EQ(services.shownMessages.size(), 1u);
    EXPECT_EQ(services.shownMessages[0].text, QStringLiteral("Not enough Memory. Animation canceled!"));
}

} // namespace
