/*
 * Feeds rows of four pixels through the fill painter and compares the colour and alpha rows that
 * come back. The fixture's prepare hands over the shared settings, both colours and the opacity
 * and then fixes the mode for the project; apply changes the caller's buffers in place where the
 * mask is set. The project supplies the plane edit mode and the transparent index, and these
 * decide whether a mode writes colour, alpha or both.
 */
#include "tools/framework/paint_mode_fill_handler.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/rgba_processing.h"

namespace {

TRGBTable8 GrayRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

using Row = std::vector<uint8_t>;

// A 4 x 1 gray-ramp project, transparent index 0, foreground 200, background 50.
class PaintModeFillHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        SharedGlobalUIValues = &uiValues;
        InstallPaintModeSettings();
        InstallRgbaProcessingTables();
        ASSERT_TRUE(project.setSize(4, 1, 1));
        project.setActiveFrameIndex(1);
        project.setTransparentColorIndex(0);
        project.getSelectedFramePlane(fctIndexedColor)->setPalette(gray, fpsOverrideBackup);
    }
    void TearDown() override
    {
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
        TearDownTextResources();
        TearDownAppEventQueue();
    }
    void editColorAndAlpha()
    {
        ASSERT_TRUE(project.enableAlpha(true, 8));
        project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
    }
    void prepare(TPaintMode mode, bool inverse = false, int32_t opacity255 = 255)
    {
        handler.setPaintModeSettings(PaintModeSettings());
        handler.setForegroundColor(200);
        handler.setBackgroundColor(50);
        handler.setOpacity255(opacity255);
        handler.prepare(&project, &gray, mode, inverse);
    }

    TSharedGlobalUIValues uiValues;
    TProject project;
    TRGBTable8 gray = GrayRamp();
    TPaintModeFillHandler handler;
    // The fourth pixel is masked out, so each expected row ends with its input value and shows
    // that the mask was kept.
    const uint8_t firstThree[4] = {1, 1, 1, 0};
};

TEST_F(PaintModeFillHandlerTest, ModesWithoutABrushFillWithThePlainColour)
{
    // A fill has no brush picture or stroke to work from, so these modes all come down to the
    // foreground 200. The row is built anew in each pass, and a mode that wrote nothing would
    // leave 100 and fail.
    for (TPaintMode mode : {PMBlurAdditive, PMReplace, PMCycle, PMSmear, PMPaint}) {
        prepare(mode);
        Row color{100, 100, 100, 100};
        handler.apply(color.data(), nullptr, firstThree, 4, 0, 0);
        EXPECT_EQ(color, (Row{200, 200, 200, 100})) << mode;
    }
    prepare(PMPaint, true);
    Row color{100, 100, 100, 100};
    handler.apply(color.data(), nullptr, firstThree, 4, 0, 0);
    EXPECT_EQ(color, (Row{50, 50, 50, 100})) << "inverse paints the background colour";
}

TEST_F(PaintModeFillHandlerTest, EraseTakesTheOpacityFractionOfEachAlpha)
{
    editColorAndAlpha();
    prepare(PMErase, false, 128);
    Row color{100, 100, 100, 100};
    Row alpha{200, 255, 0, 200};
    handler.apply(color.data(), alpha.data(), firstThree, 4, 0, 0);
    // 255 - U[255 - a, 128]: 200 -> 100, 255 -> 127, 0 stays.
    EXPECT_EQ(alpha, (Row{100, 127, 0, 200}));
    EXPECT_EQ(color, (Row{100, 100, 0, 100})) << "the zero-alpha pixel takes the transparent index";

    prepare(PMErase, true, 1);
    // The first apply changed the alpha in place, so it is filled again; otherwise the inverse
    // erase would start from values already lowered.
    alpha = {200, 255, 0, 200};
    handler.apply(color.data(), alpha.data(), firstThree, 4, 0, 0);
    EXPECT_EQ(alpha, (Row{0, 0, 0, 200})) << "inverse erase clears whatever the opacity";
}

TEST_F(PaintModeFillHandlerTest, PaintUnitesTheFillAlphaAndMixesWhenAsked)
{
    editColorAndAlpha();
    prepare(PMPaint, false, 128);
    Row color{100, 100, 100, 100};
    Row alpha{0, 255, 100, 0};
    // The union of a and b is a + b - a x b / 255, so 100 and 128 give 228 - 50.2, rounded 178.
    // The colour is written at full strength here, also where the alpha was 0 or 100.
    handler.apply(color.data(), alpha.data(), firstThree, 4, 0, 0);
    EXPECT_EQ(alpha, (Row{128, 255, 178, 0})) << "U[100, 128] = 178";
    EXPECT_EQ(color, (Row{200, 200, 200, 100}));

    // The flag works without another prepare, so it is read when a row is applied.
    PaintModeSettings()->mixPaintOnAlpha = true;
    color = {100, 100, 100, 100};
    handler.apply(color.data(), alpha.data(), firstThree, 4, 0, 0);
    EXPECT_EQ(color, (Row{150, 150, 150, 100})) << "opacity 128 mixes half way";
}

TEST_F(PaintModeFillHandlerTest, EditingAlphaAloneFillsTheAlphaRowWithTheForegroundIndex)
{
    ASSERT_TRUE(project.enableAlpha(true, 8));
    project.layerStack()->setPlaneEditMode(pemAlphaOnly);
    prepare(PMPaint);
    Row color{100, 100, 100, 100};
    Row alpha{10, 10, 10, 10};
    // In this edit mode the foreground index 200 is written as an alpha value, and the colour row
    // is only passed along.
    handler.apply(color.data(), alpha.data(), firstThree, 4, 0, 0);
    EXPECT_EQ(alpha, (Row{200, 200, 200, 10}));
    EXPECT_EQ(color, (Row{100, 100, 100, 100}));
}

TEST_F(PaintModeFillHandlerTest, TranslucenceAndDifferenceUseTheFillColourWithoutSkipping)
{
    PaintModeSettings()->Translucent = 50;
    prepare(PMTranslucent);
    // The second pixel holds the transparent index 0 and is mixed all the same: (0 + 200) / 2 =
    // 100.
    Row color{100, 0, 100, 100};
    handler.apply(color.data(), nullptr, firstThree, 4, 0, 0);
    EXPECT_EQ(color, (Row{150, 100, 150, 100}));

    prepare(PMDifference);
    // The first pixel looks untouched but was computed: |100 - 200| happens to be 100 again. 250
    // gives 50, and 200 gives 0.
    color = {100, 250, 200, 100};
    handler.apply(color.data(), nullptr, firstThree, 4, 0, 0);
    EXPECT_EQ(color, (Row{100, 50, 0, 100})) << "|a - 200|, the transparent index 0 allowed";
}

TEST_F(PaintModeFillHandlerTest, TheTransparencyLockProtectsTransparentPixels)
{
    PaintModeSettings()->transparencyLockEnabled = true;
    prepare(PMPaint);
    // There is no alpha plane, so the transparent index 0 marks the protected pixels. Only the
    // second pixel tests the lock, since the last one is outside the mask anyway.
    Row color{100, 0, 100, 0};
    handler.apply(color.data(), nullptr, firstThree, 4, 0, 0);
    EXPECT_EQ(color, (Row{200, 0, 200, 0}));
}

} // namespace
