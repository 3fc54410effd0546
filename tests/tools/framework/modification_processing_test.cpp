// The post-processing of a change: which of pattern repeat, stereo copy and
// anti-aliasing run, and the area reported.

#include <algorithm>

#include "../../support/frame_test_support.h"
#include "core/preferences.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "tool_test_support.h"
#include "tools/framework/modification_processing.h"

namespace {

// Differs from 0, the value the tests expect in pixels that no copy has reached.
constexpr uint8_t Ink = 7;

// Runs the processing on frame 1 of the active layer, with the project and its modification map
// taken from the base fixture.
class ModificationProcessingTest : public ToolFrameworkTest
{
protected:
    void TearDown() override
    {
        // The services and the preset are global, so they are reset here or they would affect
        // later tests.
        SetFrameModificationServices({});
        AppPresets.antiAlias = false;
        ToolFrameworkTest::TearDown();
    }

    TFrame& colors() { return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1); }
    // A tool's dab at (x, y): the pixel and its mark.
    void paint(int32_t x, int32_t y)
    {
        colors().setPixel(x, y, Ink);
        project->modificationMap()->setValue(x, y);
    }
    // Returns the total area reported. The processing object ends with the call, so a test that
    // needs its list of areas has to build its own.
    TRectangle process(const TRectangle& area, TCanvasModificationProcessingOptions options)
    {
        TFrameModificationProcessing processing(*project, false, TPlaneTypeSet{fctIndexedColor});
        return processing.processModification(project->layerStack()->activeLayer()->id(), 1, area, options);
    }
    void enableStereoCopy()
    {
        // Changes only the mode in a copy of the settings and hands the whole back, so the base
        // offset stays as it was.
        TStereoDrawSettings settings = project->stereoDrawProcessor()->settings();
        settings.mode = tdmCopy;
        project->stereoDrawProcessor()->setSettings(settings);
    }
};

// Allows all three kinds of copy at once; which of them runs then depends on the state of the
// project. Anti-aliasing is not included.
const TCanvasModificationProcessingOptions EveryCopy{cmpoPatternDrawing, cmpoSimpleStereoDrawing, cmpoTileMapping};

TEST_F(ModificationProcessingTest, PatternDrawingSkipsTheStereoCopyAndReportsTheWholeProject)
{
    enableStereoCopy();
    const int32_t stereoOffset = project->stereoDrawProcessor()->settings().baseOffset;
    // With an offset of 0 the stereo copy would fall on the dab itself, and the check for a
    // missing copy would mean nothing.
    ASSERT_GT(stereoOffset, 0);
    ASSERT_TRUE(project->enablePatternDrawing(true));
    paint(1, 1);
    EXPECT_EQ(process(TRectangle::fromValues(1, 1, 1, 1), EveryCopy), project->getSizeAsRectangle());
    // The width asked for with true is that of one pattern cell, so this is the dab's position
    // repeated one cell to the right.
    EXPECT_EQ(colors().getPixel(1 + project->getWidth(true), 1), Ink) << "the next cell";
    EXPECT_EQ(colors().getPixel(1 + stereoOffset, 1), 0) << "no stereo copy";
}

// The views are given the copies one by one: together they hold every
// changed pixel, and none is bigger than the change itself.
TEST_F(ModificationProcessingTest, PatternDrawingListsEachCopyForTheViews)
{
    ASSERT_TRUE(project->enablePatternDrawing(true));
    paint(1, 1);
    TFrameModificationProcessing processing(*project, false, TPlaneTypeSet{fctIndexedColor});
    processing.processModification(project->layerStack()->activeLayer()->id(), 1, TRectangle::fromValues(1, 1, 1, 1),
                                   EveryCopy);
    // This refers to a list held by the processing object, which therefore has to outlive the
    // loops below.
    const std::vector<TRectangle>& areas = processing.changedAreas();
    int32_t inked = 0;
    for (int32_t y = 0; y < project->getHeight(); ++y)
        for (int32_t x = 0; x < project->getWidth(); ++x) {
            if (colors().getPixel(x, y) != Ink)
                continue;
            ++inked;
            EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const TRectangle& a) { return a.isInArea(x, y); }))
                << x << "," << y;
        }
    // Without this check the test would also pass if no copy had been made and only the dab itself
    // were listed.
    EXPECT_GT(inked, 1);
    // The change was a single pixel, so one rectangle spanning several copies would fail here.
    for (const TRectangle& area : areas)
        EXPECT_EQ(area.width * area.height, 1);
}

TEST_F(ModificationProcessingTest, WithoutPatternDrawingTheStereoCopyRunsAndGrowsTheArea)
{
    enableStereoCopy();
    const int32_t stereoOffset = project->stereoDrawProcessor()->settings().baseOffset;
    paint(1, 1);
    // The same options as in the pattern test, but pattern drawing is not enabled in the project,
    // so the option alone does not hold back the stereo copy.
    const TRectangle total = process(TRectangle::fromValues(1, 1, 1, 1), EveryCopy);
    EXPECT_EQ(colors().getPixel(1 + stereoOffset, 1), Ink);
    EXPECT_TRUE(total.isInArea(1 + stereoOffset, 1));
    EXPECT_TRUE(total.isInArea(1, 1));
}

TEST_F(ModificationProcessingTest, AnAreaOffTheCanvasIsNotProcessed)
{
    // The area covers -20 to -16 in both directions, so nothing of it is left after clipping to
    // the canvas.
    EXPECT_TRUE(process(TRectangle::fromValues(-20, -20, 5, 5), EveryCopy).isEmpty());
}

TEST_F(ModificationProcessingTest, AntiAliasingRunsOnlyWithThePresetAndTheOption)
{
    int calls = 0;
    TFrameModificationServices services;
    // Stands in for the real anti-aliasing and only counts, so the test sees whether the step is
    // reached, not what it does to pixels.
    services.antiAliasModifiedPixels = [&calls](TFrame*, TFrame*, const TFrame*, const TFrame*, TBooleanMap*,
                                                const TBooleanMap*, const TRectangle&) { ++calls; };
    SetFrameModificationServices(services);
    struct TCase
    {
        bool preset;
        bool option;
    };
    // Runs all four combinations; the counter starts again at 0 for each, and only the last one
    // may raise it to 1.
    for (TCase c : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        calls = 0;
        AppPresets.antiAlias = c.preset;
        TCanvasModificationProcessingOptions options;
        if (c.option)
            options.include(fmpoAntiAliasing);
        process(TRectangle::fromValues(1, 1, 3, 3), options);
        EXPECT_EQ(calls, c.preset && c.option ? 1 : 0) << c.preset << c.option;
    }
}

TEST_F(ModificationProcessingTest, TheInstalledServicesAreTheToolFrameworks)
{
    InstallFrameModificationServices();
    auto processing = CreateFrameModificationProcessing(*project, false, TPlaneTypeSet{fctIndexedColor});
    // The factory returns a base pointer, so the cast is what shows which implementation was
    // installed.
    EXPECT_NE(dynamic_cast<TFrameModificationProcessing*>(processing.get()), nullptr);
    EXPECT_TRUE(static_cast<bool>(FrameModificationServices().antiAliasModifiedPixels));
}

} // namespace
