/*
 * Tests the arithmetic behind stepping tool settings up and down. Fill modes wrap around, while
 * paint mode values, brush sizes and plain numbers stop at their limits. Paint mode values live in
 * a TPaintModeSettings, where the mode decides which field a step changes, if any.
 */
#include <gtest/gtest.h>

#include "tools/framework/paint_mode_settings.h"
#include "ui/mainwindow/tool_setting_steps.h"

TEST(ToolSettingSteps, FillModesWrapAroundBothEnds)
{
    // Wrapping makes ftPaintMode the first fill mode and ftAlignedBrushPattern the last.
    EXPECT_EQ(SteppedFillMode(ftAlignedBrushPattern, 1), ftPaintMode);
    EXPECT_EQ(SteppedFillMode(ftPaintMode, -1), ftAlignedBrushPattern);
    EXPECT_EQ(SteppedFillMode(ftOutline, 1), ftCircularGradient);
}

TEST(ToolSettingSteps, EvenLineSteppingTogglesOnlyFromIsometric)
{
    EXPECT_EQ(ToggledEvenLineStepping(stIsometric), stEvenStep);
    EXPECT_EQ(ToggledEvenLineStepping(stEvenStep), stIsometric);
    EXPECT_EQ(ToggledEvenLineStepping(ToggledEvenLineStepping(stIsometric)), stIsometric);
}

TEST(ToolSettingSteps, PaintModeValuesStepWithinTheirModesRange)
{
    struct TCase
    {
        TPaintMode mode;
        // A pointer to member lets one loop set and read a different settings field for each row.
        int32_t TPaintModeSettings::*field;
        int32_t start;
        int32_t delta;
        int32_t expected;
    };
    // Limits hold at either end: Translucent stays at 100, Saturation at -100, and the halftone
    // slot stops at 0 and 7 instead of wrapping. Hue may go below zero, from 0 to -1.
    const TCase cases[] = {
        {PMTranslucent, &TPaintModeSettings::Translucent, 100, 1, 100},
        {PMBrighten, &TPaintModeSettings::Brighten, 0, -1, 0},
        {PMBrighten, &TPaintModeSettings::Brighten, 40, 1, 41},
        {PMShiftHue, &TPaintModeSettings::Hue, 0, -1, -1},
        {PMShiftSaturation, &TPaintModeSettings::Saturation, -100, -1, -100},
        {PMHalftone, &TPaintModeSettings::halftonePatternSlot, 7, 1, 7},
        {PMHalftone, &TPaintModeSettings::halftonePatternSlot, 0, -1, 0},
        {PMHalftone, &TPaintModeSettings::halftonePatternSlot, 3, 1, 4},
    };
    for (const TCase& c : cases) {
        TPaintModeSettings settings;
        settings.*c.field = c.start;
        // True means that the mode has a value to step, even when the limit leaves it unchanged.
        EXPECT_TRUE(StepPaintModeValue(settings, c.mode, c.delta));
        EXPECT_EQ(settings.*c.field, c.expected) << c.mode << " from " << c.start;
    }
}

TEST(ToolSettingSteps, ModesWithoutAValueChangeNothing)
{
    // Five different values, so that a step applied to any of these fields shows up in the
    // comparison.
    TPaintModeSettings settings;
    settings.Brighten = 5;
    settings.Translucent = 6;
    settings.Hue = 7;
    settings.Saturation = 8;
    settings.halftonePatternSlot = 2;
    EXPECT_FALSE(StepPaintModeValue(settings, PMPaint, 1));
    EXPECT_EQ(std::make_tuple(settings.Brighten, settings.Translucent, settings.Hue, settings.Saturation,
                              settings.halftonePatternSlot),
              std::make_tuple(5, 6, 7, 8, 2));
    EXPECT_EQ(PaintModeScaleField(settings, PMPaint), nullptr);
    // Halftone can be stepped but has no scale field, because its value is a pattern slot.
    EXPECT_EQ(PaintModeScaleField(settings, PMHalftone), nullptr);
    EXPECT_EQ(PaintModeScaleField(settings, PMShiftSaturation), &settings.Saturation);
}

TEST(ToolSettingSteps, BrushSizeStepsGrowTheLongerSideByTheScaleAndAtLeastOnePixel)
{
    struct TCase
    {
        TBrushSize current;
        // The percentage is taken from this size, while the step is added to the current one.
        TBrushSize base;
        int32_t percent;
        bool increase;
        TBrushSize expected;
    };
    // For {300, 100} at 1 percent the longer side moves by 3 to 303, and the other follows in
    // proportion: 303 * 100 / 300 = 101. For {10, 10} the same percentage is below one pixel, so
    // the minimum step gives 11. Fractions on the shorter side go the way of the step: 21 * 5 / 10
    // = 10.5 becomes 11 when growing, 198 * 5 / 200 = 4.95 becomes 4 when shrinking. A side never
    // drops below 1.
    const TCase cases[] = {
        {{300, 100}, {300, 100}, 1, true, {303, 101}},
        {{300, 100}, {300, 100}, 1, false, {297, 99}},
        {{1, 1}, {1, 1}, 1, true, {2, 2}},
        {{1, 1}, {1, 1}, 1, false, {1, 1}},
        {{10, 10}, {10, 10}, 1, true, {11, 11}},
        {{10, 10}, {10, 10}, 1, false, {9, 9}},
        // A tie makes the height dominant; no scale still moves one pixel.
        {{40, 40}, {40, 40}, 0, true, {41, 41}},
        {{100, 10}, {100, 10}, 50, false, {50, 5}},
        // A scaled text brush grows from its unscaled pen tip, keeping its proportions.
        {{20, 10}, {10, 5}, 1, true, {21, 11}},
        {{5, 200}, {5, 200}, 1, false, {4, 198}},
    };
    for (const TCase& c : cases) {
        const TBrushSize size = SteppedBrushSize(c.current, c.base, c.percent, c.increase);
        EXPECT_EQ(size, c.expected) << c.current.width << "x" << c.current.height << (c.increase ? " +" : " -")
                                    << " gave " << size.width << "x" << size.height;
    }
}

TEST(ToolSettingSteps, ClampedStepsStayInTheirRange)
{
    // The arguments are value, step, lowest and highest; a step beyond a limit returns the limit.
    EXPECT_EQ(SteppedClamped(255, 1, 1, 255), 255);
    EXPECT_EQ(SteppedClamped(1, -1, 1, 100), 1);
    EXPECT_EQ(SteppedClamped(80, 1, 1, 100), 81);
}
