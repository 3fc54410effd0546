/*
 * Drives the row operations behind the paint modes: choosing the mode that takes effect,
 * neighbourhood filters, erasing, mixing, selecting, the transparency lock and halftone. Tests
 * prepare a handler for a project, palette and mode and then pass it short rows with a mask.
 * Filters take their neighbours from the backup of the active frame, so the fixture's fill writes
 * the pixels and then renews that backup. A second fixture sends every paint mode through the fill
 * handler on one row and compares the results with a table.
 */
#include "tools/framework/paint_mode_handler.h"

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/color/color_blend.h"
#include "model/image/frame_planes.h"
#include "model/project/pixel_selection.h"
#include "base/boolean_map.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gray level equals index, so a filter sum over the colour channels can be compared directly with
// a pixel value.
TRGBTable8 HandlerGrayRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

// The base is a 3 x 3 project with one frame, a colour plane only and no transparent index, which
// the handler reports as -1. Tests that need transparency, alpha or a selection switch them on
// themselves.
class PaintModeHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        SharedGlobalUIValues = &FUiValues;
        InstallPaintModeSettings();
        ASSERT_TRUE(project.setSize(3, 3, 1));
        project.setActiveFrameIndex(1);
    }
    void TearDown() override
    {
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    TFrame& colorFrame() { return *project.getSelectedFramePlane(fctIndexedColor); }
    // Takes the pixels row by row: the fifth value, i = 4, goes to (1, 1), the centre. Without the
    // backup at the end the filters would still sample the pixels from before.
    void fill(std::initializer_list<uint8_t> pixels)
    {
        int32_t i = 0;
        for (uint8_t p : pixels) {
            colorFrame().setPixel(i % 3, i / 3, p);
            ++i;
        }
        project.backupActiveFrameData();
    }
    TPaintMode effective(TPaintMode mode, bool inverse)
    {
        return TPaintModeHandler::getEffectivePaintMode(&project, mode, inverse);
    }
    void editColorAndAlpha()
    {
        ASSERT_TRUE(project.enableAlpha(true, 8));
        project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
    }

    TSharedGlobalUIValues FUiValues;
    TProject project;
    TRGBTable8 gray = HandlerGrayRamp();
};

// With one plane edited, inverse painting gives the background colour. With both planes edited, a
// background colour marked as transparent turns it into erasing, and a fixed background turns that
// back into painting. Each check builds on the project state left by the one before, so their
// order matters.
TEST_F(PaintModeHandlerTest, InversePaintingGivesTheBackgroundColourOnOnePlaneAndErasesATransparentOneOnBoth)
{
    EXPECT_EQ(project.layerStack()->planeEditMode(), pemColorOnly);
    for (TPaintMode mode : {PMPaint, PMCycle, PMSingleColor, PMReplace})
        EXPECT_EQ(effective(mode, true), PMBackgroundColor) << mode;
    EXPECT_EQ(effective(PMBrighten, true), PMBrighten) << "other modes keep their own inverse";

    editColorAndAlpha();
    EXPECT_EQ(effective(PMPaint, true), PMBackgroundColor);
    FUiValues.setForceBackgroundColorTransparent(true);
    EXPECT_EQ(effective(PMPaint, true), PMErase);
    ASSERT_TRUE(project.fixBackGround(true));
    EXPECT_EQ(effective(PMPaint, true), PMBackgroundColor) << "a fixed background is painted back";
}

// A transparent foreground turns painting into erasing only while colour and alpha are edited
// together. Replace and blur keep their mode even then.
TEST_F(PaintModeHandlerTest, ATransparentForegroundErasesInsteadOfPaintingButReplaceStays)
{
    FUiValues.setForceForegroundColorTransparent(true);
    EXPECT_EQ(effective(PMPaint, false), PMPaint) << "one plane: the transparent colour is painted";
    editColorAndAlpha();
    for (TPaintMode mode : {PMPaint, PMCycle, PMSingleColor})
        EXPECT_EQ(effective(mode, false), PMErase) << mode;
    EXPECT_EQ(effective(PMReplace, false), PMReplace);
    EXPECT_EQ(effective(PMBlur, false), PMBlur);
    bool inverse = false;
    EXPECT_EQ(TPaintModeHandler::getEffectivePaintMode(nullptr, PMPaint, inverse), PMPaint)
        << "without a project the mode is applied as asked";
}

// Neighbours beyond the edge repeat the nearest edge pixel. At (0, 0) the 3 x 3 window meets the
// 90 at offsets -1 and 0 in both directions, four times in all; at (1, 0) it meets it twice, once
// in its own row and once in the repeated row above.
TEST_F(PaintModeHandlerTest, BlurAtTheCornerCountsTheCornerPixelFourTimes)
{
    fill({90, 0, 0, 0, 0, 0, 0, 0, 0});
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMBlur, false);
    uint8_t row[3] = {90, 0, 0};
    const uint8_t mask[3] = {1, 1, 0};
    // With false as the last argument the filter also takes the centre row from the backup. With
    // true, as for the additive blur, it takes that row from the buffer passed in.
    handler.applyFilter(row, mask, 3, 0, 0, false);
    EXPECT_EQ(row[0], 40) << "(4 x 90) / 9";
    EXPECT_EQ(row[1], 20) << "(2 x 90) / 9";
    EXPECT_EQ(row[2], 0) << "outside the mask";
}

TEST_F(PaintModeHandlerTest, FilterChannelsRoundWrapAndLeaveTheTransparentIndexOut)
{
    // Flat emboss is the bias: gray 128, but the layer's transparent index 128 is skipped.
    fill({60, 60, 60, 60, 60, 60, 60, 60, 60});
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMEmboss, false);
    uint8_t row[3] = {60, 60, 60};
    const uint8_t all[3] = {1, 1, 1};
    handler.applyFilter(row, all, 3, 0, 1, false);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{128, 128, 128}));

    project.layerStack()->activeLayer()->setTransparentColor(128);
    handler.prepare(&project, &gray, PMEmboss, false);
    // The row still holds 128 from the call before, so a different value also proves that the
    // pixel was written again. The filter input has not changed, since it comes from the 60s in
    // the backup.
    handler.applyFilter(row, all, 1, 0, 1, false);
    EXPECT_NE(row[0], 128);

    // A bright centre on black: the weighted sum -200 wraps to 56.
    project.layerStack()->activeLayer()->setTransparentColor(-1);
    fill({0, 0, 0, 0, 100, 0, 0, 0, 0});
    handler.prepare(&project, &gray, PMLightEdgesSE, false);
    uint8_t centre = 100;
    // The centre has weight -2 in this filter: -2 x 100 = -200, and keeping the low byte adds 256,
    // which gives 56. A width of 1 at x = 1, y = 1 filters just this pixel, with its neighbours
    // still taken from the frame's backup.
    handler.applyFilter(&centre, all, 1, 1, 1, false);
    EXPECT_EQ(centre, 56);
}

// The centre pixel's weighted sum over the divisor goes to the nearest
// whole level, up as well as down.
TEST_F(PaintModeHandlerTest, FilterSumsRoundToTheNearestLevel)
{
    // All neighbours are 0 and the centre has weight 1, so the sum is the centre value itself,
    // divided by 9 for the blur and by 5 for the low pass. The cases lie on both sides of one
    // half: 5 / 9 = 0.56 goes up to 1, and 4 / 9 = 0.44 goes down to 0.
    const struct {
        TPaintMode mode;
        uint8_t centre;
        uint8_t expected;
    } cases[] = {
        {PMBlur, 5, 1},    // 5 / 9
        {PMBlur, 4, 0},    // 4 / 9
        {PMBlur, 95, 11},  // 10.56
        {PMLowPass, 3, 1}, // 3 / 5
        {PMLowPass, 2, 0}, // 2 / 5
        {PMLowPass, 13, 3}, // 2.6
    };
    const uint8_t all[1] = {1};
    for (const auto& c : cases) {
        fill({0, 0, 0, 0, c.centre, 0, 0, 0, 0});
        TPaintModeHandler handler;
        handler.prepare(&project, &gray, c.mode, false);
        uint8_t pixel = c.centre;
        handler.applyFilter(&pixel, all, 1, 1, 1, false);
        EXPECT_EQ(pixel, c.expected) << "mode " << c.mode << ", centre " << int(c.centre);
    }
}

TEST_F(PaintModeHandlerTest, AdditiveFilterReadsTheIncomingRowInsteadOfTheBackup)
{
    fill({0, 0, 0, 0, 0, 0, 0, 0, 0});
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMBlurAdditive, false);
    uint8_t row[3] = {0, 180, 0};
    const uint8_t mask[3] = {1, 0, 0};
    // The backup holds only 0, so the 180 can come from nowhere but the passed row: 180 / 9 = 20.
    // Reading the backup would give 0.
    handler.applyFilter(row, mask, 3, 0, 1, true);
    EXPECT_EQ(row[0], 20) << "the unmasked 180 beside it counts";
}

// Erased pixels need some colour in the colour plane. Without a transparent index that is the
// background 7, and with index 5 on the layer it is 5. The alpha row is optional: the second call
// passes none, and only the colours are written.
TEST_F(PaintModeHandlerTest, FullEraseWithoutTransparentIndexWritesTheBackgroundColourAndClearsAlpha)
{
    TPaintModeHandler handler;
    handler.setBackgroundColor(7);
    handler.prepare(&project, &gray, PMFullErase, false);
    ASSERT_EQ(handler.projectTransparentColor(), -1);
    uint8_t color[3] = {1, 2, 3};
    uint8_t alpha[3] = {200, 200, 200};
    const uint8_t mask[3] = {1, 0, 1};
    handler.applyFullErase(color, alpha, mask, 3);
    EXPECT_EQ(std::vector<uint8_t>(color, color + 3), (std::vector<uint8_t>{7, 2, 7}));
    EXPECT_EQ(std::vector<uint8_t>(alpha, alpha + 3), (std::vector<uint8_t>{0, 200, 0}));

    project.layerStack()->activeLayer()->setTransparentColor(5);
    handler.prepare(&project, &gray, PMFullErase, false);
    handler.applyFullErase(color, nullptr, mask, 3);
    EXPECT_EQ(std::vector<uint8_t>(color, color + 3), (std::vector<uint8_t>{5, 2, 5}));
}

TEST_F(PaintModeHandlerTest, BackgroundColourPaintsTheFixedBackgroundBackWhereThereIsOne)
{
    fill({1, 2, 3, 4, 5, 6, 7, 8, 9});
    TPaintModeHandler handler;
    handler.setBackgroundColor(50);
    const uint8_t mask[3] = {1, 0, 1};
    // Each call starts with a fresh row of 70s and prepares the handler again for the current
    // state of the project, so a pixel still at 70 was not painted.
    const auto paint = [&] {
        handler.prepare(&project, &gray, PMBackgroundColor, false);
        std::vector<uint8_t> row{70, 70, 70};
        handler.applyBackgroundColor(row.data(), nullptr, mask, 3, 0, 1);
        return row;
    };
    EXPECT_EQ(paint(), (std::vector<uint8_t>{50, 70, 50}));
    ASSERT_TRUE(project.fixBackGround(true));
    EXPECT_EQ(paint(), (std::vector<uint8_t>{4, 70, 6})) << "row 1 of the fixed background";

    ASSERT_TRUE(project.enableAlpha(true, 8));
    ASSERT_TRUE(project.fixBackGround(true));
    project.layerStack()->setPlaneEditMode(pemAlphaOnly);
    EXPECT_EQ(paint(), (std::vector<uint8_t>{70, 70, 70})) << "one plane of an alpha project: nothing";
}

TEST_F(PaintModeHandlerTest, MixingPaintsTheTransparentIndexOverAndSelectionFollowsTheInverseFlag)
{
    project.layerStack()->activeLayer()->setTransparentColor(3);
    ASSERT_TRUE(project.enablePixelSelection(true));
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMTranslucent, false);
    uint8_t row[3] = {3, 100, 200};
    const uint8_t mask[3] = {1, 1, 0};
    // Index 0 mixed in at 50 percent takes 100 to 50. Half way between the grays 3 and 0 would be
    // 1 or 2, so the 0 in the first pixel shows that the transparent index is not mixed as if it
    // were gray 3.
    handler.applyMix(row, mask, 0, 50, 3);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{0, 50, 200}));

    // The reference stays bound to the project's selection, so the checks below see the effect of
    // each applySelection call.
    TBooleanMap& selection = *project.pixelSelection()->map();
    handler.prepare(&project, &gray, PMSelection, false);
    handler.applySelection(mask, 3, 0, 2);
    EXPECT_TRUE(selection.getValue(0, 2) && selection.getValue(1, 2));
    EXPECT_FALSE(selection.getValue(2, 2));
    // Under inverse the same operation deselects. Only (0, 2) is in the new mask, so (1, 2) stays
    // selected from the call before.
    handler.prepare(&project, &gray, PMSelection, true);
    const uint8_t first[1] = {1};
    handler.applySelection(first, 1, 0, 2);
    EXPECT_FALSE(selection.getValue(0, 2));
    EXPECT_TRUE(selection.getValue(1, 2));
}

TEST_F(PaintModeHandlerTest, TheTransparencyLockProtectsTransparentOrOpaquePixels)
{
    project.layerStack()->activeLayer()->setTransparentColor(0);
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMPaint, false);
    // Index 0 is the layer's transparent index, so pixels 0 and 2 are transparent and pixels 1 and
    // 3 belong to the image.
    const uint8_t color[4] = {0, 9, 0, 9};
    const auto locked = [&](TPaintMode mode) {
        handler.prepare(&project, &gray, mode, false);
        // The lock works by clearing entries of the mask before anything is painted. The last
        // entry starts at 0 to show that the lock does not open a pixel the mask had closed, even
        // when the pixel's kind is free to be painted.
        std::vector<uint8_t> mask{1, 1, 1, 0};
        handler.applyTransparencyLock(mask.data(), color, nullptr, 4);
        return mask;
    };
    EXPECT_EQ(locked(PMPaint), (std::vector<uint8_t>{1, 1, 1, 0})) << "lock off";
    EXPECT_EQ(locked(PMBlur), (std::vector<uint8_t>{0, 1, 0, 0})) << "blur always keeps transparent pixels";

    PaintModeSettings()->transparencyLockEnabled = true;
    EXPECT_EQ(locked(PMPaint), (std::vector<uint8_t>{0, 1, 0, 0}));
    PaintModeSettings()->transparencyLockType = tlImage;
    EXPECT_EQ(locked(PMPaint), (std::vector<uint8_t>{1, 0, 1, 0}));

    // With an alpha row its value decides.
    const uint8_t alpha[4] = {255, 0, 255, 0};
    std::vector<uint8_t> mask{1, 1, 1, 1};
    // The alpha row says the opposite of the colours: pixel 0 has the transparent index but alpha
    // 255. Under tlImage, still set from above, it is locked as an image pixel, while pixels 1 and
    // 3 with alpha 0 stay open.
    handler.applyTransparencyLock(mask.data(), color, alpha, 4);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 1, 0, 1}));
}

TEST_F(PaintModeHandlerTest, ColourSearchesSkipTheLayersTransparentIndexOrZeroOnAlphaProjects)
{
    TPaintModeHandler handler;
    handler.prepare(&project, &gray, PMInvert, false);
    // -1 means that no index is left out of the colour search.
    EXPECT_EQ(handler.colorToSkip(), -1);
    project.layerStack()->activeLayer()->setTransparentColor(255);
    handler.prepare(&project, &gray, PMInvert, false);
    EXPECT_EQ(handler.colorToSkip(), 255);
    uint8_t row[1] = {0};
    const uint8_t mask[1] = {1};
    // Inverting black asks for gray 255. That entry is barred from the search, so the nearest
    // remaining gray, 254, is taken.
    handler.applyInvert(row, mask, 1);
    EXPECT_EQ(row[0], 254) << "white is the transparent index";

    project.layerStack()->activeLayer()->setTransparentColor(-1);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    handler.prepare(&project, &gray, PMInvert, false);
    // With alpha in the project, index 0 is barred even though the layer itself has no transparent
    // index any more.
    EXPECT_EQ(handler.colorToSkip(), 0);
}

TEST_F(PaintModeHandlerTest, HalftoneSwapsItsColoursUnderInverseOrDitherInverse)
{
    THalftonePattern& pattern = PaintModeSettings()->halftonePattern().pattern();
    pattern.setBayer4();
    TPaintModeHandler handler;
    handler.setPaintModeSettings(PaintModeSettings());
    handler.setForegroundColor(200);
    handler.setBackgroundColor(10);
    const auto row = [&](bool inverse) {
        // Halftone is prepared with a null project: the palette, the two colours and the pattern
        // from the settings are enough for it.
        handler.prepare(nullptr, &gray, PMHalftone, inverse);
        std::vector<uint8_t> pixels(4, 0);
        const uint8_t mask[4] = {1, 1, 1, 1};
        handler.applyHalftone(pixels.data(), mask, 4, 0, 0, 0.5);
        return pixels;
    };
    std::vector<uint8_t> expected;
    // The expected row is taken from the pattern itself, so the test does not depend on the layout
    // of the pattern. It checks that a nonzero weight gives the foreground 200 and a zero weight
    // the background 10.
    for (int32_t x = 0; x < 4; ++x)
        expected.push_back(pattern.getWeight(x, 0, 0.5) != 0 ? 200 : 10);
    EXPECT_NE(expected, std::vector<uint8_t>(4, expected[0])) << "the pattern mixes both colours";
    EXPECT_EQ(row(false), expected);
    std::vector<uint8_t> swapped = expected;
    for (uint8_t& p : swapped)
        p = p == 200 ? 10 : 200;
    EXPECT_EQ(row(true), swapped);
    // Either switch alone swaps the colours; inverse is off in this call, so the swap comes from
    // the setting.
    PaintModeSettings()->ditherInverse = true;
    EXPECT_EQ(row(false), swapped);
}

// The 35 modes on one 8-pixel row of an 8 x 3 gray-ramp project without
// alpha or transparent index, through the fill handler's routing. The last
// pixel is outside the mask.
class PaintModeRowsTest : public PaintModeHandlerTest
{
protected:
    void SetUp() override
    {
        PaintModeHandlerTest::SetUp();
        ASSERT_TRUE(store.isValid());
        // The settings root is moved to a temporary folder before the math library starts, so that
        // the library works with this folder and not with settings found elsewhere.
        TSettingsStore::setRootFolder(store.filePath("config"));
        InstallMathLib(); // also starts the formula library the blend modes need
        InitializeColorBlendModes();
        ASSERT_TRUE(project.setSize(8, 3, 1));
        project.setActiveFrameIndex(1);
        // The middle row is the one painted. The rows above and below hold different constants, 60
        // and 90, which makes vertical neighbours show up in the filter sums, and the middle row
        // includes both ends of the scale, 0 and 255.
        const uint8_t rows[3][8] = {{60, 60, 60, 60, 60, 60, 60, 60},
                                    {0, 10, 50, 100, 128, 200, 250, 255},
                                    {90, 90, 90, 90, 90, 90, 90, 90}};
        for (int32_t y = 0; y < 3; ++y)
            colorFrame().setPixels(0, y, rows[y], 8);
        project.backupActiveFrameData();
        // Rub takes its pixels from the spare frame. The values 1 to 8 do not otherwise occur in
        // the frame, so copied pixels are easy to recognise.
        ASSERT_TRUE(project.createSpareFrame());
        const uint8_t spare[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        project.getSpareFrame(fctIndexedColor)->setPixels(0, 1, spare, 8);
        ASSERT_TRUE(project.enablePixelSelection(true));

        TPaintModeSettings& settings = *PaintModeSettings();
        settings.Brighten = 25;
        settings.Translucent = 63;
        settings.Saturation = 25;
        settings.Hue = 25;
        settings.halftonePattern().pattern().setBayer4();
        settings.setActiveHalftoneLevel256(128);
        // The formula mode uses the formula currently set in the math library. It is looked up by
        // title, and if no title matched, the library's setting would be left as it was.
        for (const auto& formula : MathLib()->formulas())
            if (formula->title == QStringLiteral("Exclusive"))
                MathLib()->setFormula(formula.get());
    }
    void TearDown() override
    {
        // The blend modes are taken down before the library they depend on, the reverse of SetUp.
        // Dropping the cached settings and moving the root off the config folder keeps this test's
        // settings from reaching later ones. The base fixture goes last because its services were
        // started first.
        TearDownColorBlendModes();
        TearDownMathLib();
        TSettingsStore::discardCache();
        TSettingsStore::setRootFolder(store.filePath("unused"));
        PaintModeHandlerTest::TearDown();
    }

    // Runs one mode with a new handler on a copy of row 1 and returns the result. The copy is not
    // written back to the frame, so each mode starts from the same pixels and the results do not
    // depend on the modes run before.
    std::vector<uint8_t> paintRow(TPaintMode mode)
    {
        TPaintModeFillHandler handler;
        handler.setPaintModeSettings(PaintModeSettings());
        handler.setForegroundColor(200);
        handler.setBackgroundColor(10);
        handler.setOpacity255(255);
        handler.prepare(&project, &gray, mode, false);
        std::vector<uint8_t> row(8);
        colorFrame().getPixels(0, 1, row.data(), 8);
        const uint8_t mask[8] = {1, 1, 1, 1, 1, 1, 1, 0};
        handler.apply(row.data(), nullptr, mask, 8, 0, 1);
        return row;
    }

    QTemporaryDir store;
};

TEST_F(PaintModeRowsTest, EveryModeOnAnEightPixelRow)
{
    using TRow = std::vector<uint8_t>;
    // Modes that the fill handler does not route to an operation of their own come out as the
    // plain foreground 200; PMFullErase, PMSmear and PMBlend are among them. The last pixel is
    // masked out and stays 255 in each row of the table.
    const TRow plain{200, 200, 200, 200, 200, 200, 200, 255};
    const TRow unchanged{0, 10, 50, 100, 128, 200, 250, 255};
    // Some values worked out: 63 percent of the way from 100 to 200 is 163. The low pass averages
    // a pixel with its four direct neighbours, at x = 2 (50 + 10 + 100 + 60 + 90) / 5 = 62. The
    // high pass takes nine times the pixel less its eight neighbours, at x = 3 900 - 628 = 272.
    // Sums above 255 are held at 255, while those below zero wrap, as -110 does to 146 at x = 2.
    const std::pair<TPaintMode, TRow> golden[] = {
        {PMNone, plain},
        {PMPaint, plain},
        {PMPaintOverrideAlphaByTransparentColor, plain},
        {PMHalftone, {10, 200, 10, 200, 10, 200, 10, 255}}, // Bayer 4 at level 128
        {PMFormula, {200, 10, 200, 200, 200, 200, 200, 255}}, // Exclusive: all but the background 10
        {PMErase, {10, 10, 10, 10, 10, 10, 10, 255}}, // no transparent index: the background
        {PMFullErase, plain},
        {PMBackgroundColor, {10, 10, 10, 10, 10, 10, 10, 255}},
        {PMBrighten, {63, 73, 114, 162, 190, 254, 254, 255}},
        {PMTranslucent, {126, 130, 145, 163, 173, 200, 219, 255}}, // 63 % of 200
        {PMColorMixin, plain},
        {PMCycle, plain},
        {PMColorize, {0, 8, 48, 99, 128, 199, 250, 255}},
        {PMShiftHue, {0, 9, 50, 99, 127, 198, 249, 255}}, // grays keep their hue; rounding moves a few
        {PMShiftSaturation, {0, 9, 50, 99, 127, 198, 249, 255}},
        {PMDifference, {200, 190, 150, 100, 72, 0, 50, 255}},
        {PMHighPass, {52, 102, 146, 255, 255, 255, 255, 255}}, // -460 wraps to 52
        {PMLowPass, {32, 42, 62, 86, 116, 146, 171, 255}},
        {PMBlur, {51, 57, 68, 81, 98, 114, 128, 255}}, // 460 / 9 at the left edge
        {PMBlurAdditive, plain},
        {PMLightEdgesSE, {80, 20, 156, 68, 246, 80, 47, 255}},
        {PMLightEdgesNW, {220, 240, 200, 88, 54, 188, 21, 255}},
        {PMEmboss, {208, 148, 28, 196, 118, 208, 175, 255}},
        {PMEmboss2, {255, 255, 255, 216, 182, 60, 149, 255}},
        {PMGray, unchanged},
        {PMRub, {1, 2, 3, 4, 5, 6, 7, 255}},
        {PMSingleColor, plain},
        {PMInvert, {255, 245, 205, 155, 127, 55, 5, 255}},
        {PMShade, {1, 11, 51, 101, 129, 201, 251, 255}}, // one step up the 0-255 gradient
        {PMMultiShade, unchanged}, // no multi-shade gradient holds these
        {PMReplace, plain},
        {PMSmear, plain},
        {PMBlend, plain},
        {PMSelection, unchanged},
        {PMHue, {0, 8, 48, 99, 128, 199, 250, 255}},
    };
    // The table needs one entry for each mode, in the order of the mode values. A new mode without
    // an entry stops the test here, and an entry in the wrong place stops it at the check inside
    // the loop.
    ASSERT_EQ(std::size(golden), size_t(TPaintModeCount));
    for (int32_t m = 0; m < TPaintModeCount; ++m) {
        const auto& [mode, expected] = golden[m];
        ASSERT_EQ(mode, m);
        const TRow actual = paintRow(mode);
        // The row is spelled out as decimal numbers for the failure message, in the form the table
        // uses.
        QStringList text;
        for (uint8_t p : actual)
            text << QString::number(p);
        EXPECT_EQ(actual, expected) << "mode " << m << ": " << text.join(u", ").toStdString();
    }
    // The selection mode changes the selection, not the pixels.
    const TBooleanMap& selection = *project.pixelSelection()->map();
    // x = 6 is the last pixel inside the mask and x = 7 the one outside it. Row 0 was not passed
    // to the handler, so nothing is selected there.
    EXPECT_TRUE(selection.getValue(6, 1));
    EXPECT_FALSE(selection.getValue(7, 1));
    EXPECT_FALSE(selection.getValue(0, 0));
}

} // namespace
