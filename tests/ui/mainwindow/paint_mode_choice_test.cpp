/*
 * Checks the rules for choosing a paint mode: picking the mode already in force goes back to the
 * one before it while toggling is on. A TPaintModeChoice has to live through a whole sequence of
 * choices, because it carries the previous mode from call to call while the caller feeds back the
 * current one. The last test matches the modes against the table of menu item names.
 */
#include <gtest/gtest.h>

#include <QString>

#include "ui/mainwindow/paint_mode_choice.h"

namespace {

// Chooses each mode in turn from the framework's start mode, as the Mode menu does.
std::vector<TPaintMode> Choose(std::initializer_list<TPaintMode> modes, bool togglesBack)
{
    TPaintModeChoice choice;
    TPaintMode current = PMPaint;
    std::vector<TPaintMode> results;
    for (TPaintMode mode : modes) {
        current = choice.choose(current, mode, togglesBack);
        results.push_back(current);
    }
    return results;
}

} // namespace

TEST(PaintModeChoice, ChoosingTheCurrentModeAgainReturnsToTheOneBeforeOnlyWhileTogglingIsOn)
{
    // The fourth result is Erase because the third went back to Paint, which makes choosing Erase
    // an ordinary change again.
    EXPECT_EQ(Choose({PMPaint, PMErase, PMErase, PMErase}, true),
              (std::vector<TPaintMode>{PMPaint, PMErase, PMPaint, PMErase}));
    EXPECT_EQ(Choose({PMErase, PMErase}, false), (std::vector<TPaintMode>{PMErase, PMErase}));
    // Nothing to return to before the first change: the first Paint stays Paint.
    EXPECT_EQ(Choose({PMPaint}, true), (std::vector<TPaintMode>{PMPaint}));
}

TEST(PaintModeChoice, TogglingBackKeepsThePreviousModeAndTurningItOffOverwritesIt)
{
    TPaintModeChoice choice;
    TPaintMode current = choice.choose(PMPaint, PMShade, true);
    current = choice.choose(current, PMShade, true);
    EXPECT_EQ(current, PMPaint);
    // Going back does not swap the pair: Paint is now both the current and the previous mode.
    EXPECT_EQ(choice.previous(), PMPaint);
    // Off, the current mode chosen again still becomes the previous one.
    choice.choose(PMErase, PMErase, false);
    EXPECT_EQ(choice.previous(), PMErase);
}

TEST(PaintModeMenuItems, EveryModeButSixHasExactlyOneItem)
{
    const std::vector<TPaintMode> withoutItem{PMNone,      PMPaintOverrideAlphaByTransparentColor, PMFullErase,
                                              PMBackgroundColor, PMColorMixin, PMBlurAdditive};
    for (int32_t value = 0; value < TPaintModeCount; ++value) {
        const auto mode = static_cast<TPaintMode>(value);
        const bool expected = std::find(withoutItem.begin(), withoutItem.end(), mode) == withoutItem.end();
        EXPECT_EQ(PaintModeMenuItemName(mode) != nullptr, expected) << value;
    }
    // The size check catches a surplus or duplicate item, which the lookup by mode in the loop
    // would not reveal.
    EXPECT_EQ(PaintModeMenuItems().size(), static_cast<size_t>(TPaintModeCount) - withoutItem.size());
    EXPECT_STREQ(PaintModeMenuItemName(PMShiftSaturation), "miPaintModeSaturation");
    EXPECT_STREQ(PaintModeMenuItemName(PMLowPass), "miPaintModeSoften");
    EXPECT_STREQ(PaintModeMenuItemName(PMHue), "miPaintModeBlendHue");
}
