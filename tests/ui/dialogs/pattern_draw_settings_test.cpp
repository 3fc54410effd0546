/*
 * Checks the settings for drawing in repeated patterns, first as plain calculations and then
 * through the dialog. The calculations limit the number of repeats, turn control values into
 * settings and back, and scale a shift to the small preview cell. The dialog tests share a project
 * of 500 by 40 pixels, whose size decides the limits they expect. Settings travel from the project
 * into the controls on construction and return on OK, while the preview bitmap follows the
 * controls in between.
 */
#include "ui/dialogs/dlg_pattern_draw_settings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "core/message_dialog_types.h"
#include "model/project/grid_settings.h"
#include "model/project/project.h"
#include "ui/dialogs/pattern_repeat_limits.h"

namespace {

TEST(PatternRepeatLimitsTest, RepeatsShiftsAndThePreviewCell)
{
    struct TLimit
    {
        int32_t repeats;
        int32_t cell;
        int32_t expected;
    };
    // Nine cells of 500 pixels would make 4500 and drop to eight, or 4000. A hundred cells of 40
    // make 4000 as well and are kept. A cell of 5000 is too large even once, yet one repeat is the
    // least allowed.
    const TLimit limits[] = {{9, 500, 8}, {8, 500, 8}, {100, 40, 100}, {3, 5000, 1}};
    for (const TLimit& c : limits)
        EXPECT_EQ(LimitedPatternRepeats(c.repeats, c.cell), c.expected) << c.repeats << " of " << c.cell;

    struct TShift
    {
        int32_t modeIndex;
        int32_t relationIndex;
        int32_t pixels;
        TPatternRepeatShiftMode mode;
        int32_t divider;
        int32_t value;
    };
    // A relation index above 0 stands for a fraction whose divider is the index plus one: index 3
    // gives 4, and the 5 pixels are ignored. Index 0 means no fraction, so the 7 pixels count.
    const TShift shifts[] = {{2, 3, 5, prsmVertical, 4, 0}, {1, 0, 7, prsmHorizontal, 0, 7}, {0, 7, 1, prsmNone, 8, 0}};
    for (const TShift& c : shifts) {
        TPatternRepeatControls controls;
        controls.shiftModeIndex = c.modeIndex;
        controls.relationIndex = c.relationIndex;
        controls.shiftPixels = c.pixels;
        const TPatternRepeatSettings settings = PatternSettingsFromControls(controls);
        EXPECT_EQ(settings.shiftMode, c.mode);
        EXPECT_EQ(settings.shiftDivider, c.divider);
        EXPECT_EQ(settings.shiftValue, c.value);
        // Going back from settings to control positions must land on the same entries, or the
        // dialog would open with something other than what was stored.
        EXPECT_EQ(ShiftModeIndex(settings.shiftMode), c.modeIndex);
        EXPECT_EQ(RelationIndexOfDivider(settings.shiftDivider), c.relationIndex);
    }

    // 10 of a 40-pixel cell is 16 of the preview's 64; 5 of 20 rows, 8 of 32.
    TPatternRepeatSettings horizontal;
    horizontal.shiftMode = prsmHorizontal;
    horizontal.shiftValue = 10;
    EXPECT_EQ(PreviewPatternSettings(horizontal, 40, 20).shiftValue, 16);
    horizontal.shiftMode = prsmVertical;
    horizontal.shiftValue = 5;
    const TPatternRepeatSettings preview = PreviewPatternSettings(horizontal, 40, 20);
    EXPECT_EQ(preview.shiftValue, 8);
    // The preview cell takes the place of the real cell size, so the shift is the value that needs
    // scaling.
    EXPECT_EQ(preview.patternWidth, 64);
    EXPECT_EQ(preview.patternHeight, 32);
}

class PatternDrawSettingsDialogTest : public ::testing::Test
{
protected:
    // The width of 500 allows eight repeats, and the height of 40 limits a vertical shift to 39.
    void SetUp() override { project.setSize(500, 40, 1); }
    TProject project;
};

TEST_F(PatternDrawSettingsDialogTest, OpensWithTheProjectsSettingsAndLimitsTheWorkspace)
{
    TPatternRepeatSettings stored = project.getPatternDrawProcessor()->getSettings();
    stored.patternRepeatX = 3;
    stored.patternRepeatY = 2;
    stored.shiftMode = prsmVertical;
    stored.shiftDivider = 3;
    // The settings are copied, changed and handed back through the processor, since the dialog
    // reads them from there when it is constructed.
    project.getPatternDrawProcessor()->updateSettings(stored, project);
    project.gridSettings.patternRepeatGridColor = 0x0000FF;
    project.gridSettings.showPatternRepeatGrid = true;

    TDlgPatternDrawSettings dialog(project);
    EXPECT_EQ(dialog.SpinEditHorizontalRepeat->value(), 3);
    EXPECT_EQ(dialog.ComboBoxShiftMode->currentText(), QStringLiteral("Vertical"));
    // A chosen fraction determines the shift, so the box for a shift in pixels is disabled.
    EXPECT_EQ(dialog.ComboBoxShiftDeltaPresets->currentText(), QStringLiteral("1/3"));
    EXPECT_FALSE(dialog.SpinEditShiftValue->isEnabled());
    EXPECT_EQ(dialog.SpinEditShiftValue->maximum(), 39) << "vertical shifts stay inside the cell's height";
    EXPECT_TRUE(dialog.CheckBox1ShowGrid->isChecked());
    // Three cells of 500 by two of 40 pixels.
    EXPECT_EQ(dialog.LabelPreviewSize->text(), QStringLiteral("1500x80"));

    // Nine would give 4500 pixels, so the box corrects itself to 8 and the size text follows the
    // corrected number.
    dialog.SpinEditHorizontalRepeat->setValue(9);
    EXPECT_EQ(dialog.SpinEditHorizontalRepeat->value(), 8);
    EXPECT_EQ(dialog.LabelPreviewSize->text(), QStringLiteral("4000x80"));

    // The preview shows the red repeat grid: a vertical line at the cell edge.
    TPixel edge;
    // Preview cells are 64 pixels wide, so x = 64 is where the second column starts. The colour
    // 0x0000FF has red in its lowest byte.
    dialog.previewBitmap().getPixel(64, 5, edge);
    EXPECT_EQ(edge.red, 255);
    EXPECT_EQ(edge.blue, 0);
    TPixel inside;
    dialog.previewBitmap().getPixel(30, 5, inside);
    EXPECT_EQ(inside.blue, 255) << "white between the lines";
}

// Without a shift the preview holds whole cells: the lines that close the
// last column and the last row show as well as the first ones, and the
// dialog shows the whole picture.
TEST_F(PatternDrawSettingsDialogTest, ThePreviewClosesItsLastCellsAndShowsWhole)
{
    project.gridSettings.patternRepeatGridColor = 0x0000FF;
    TDlgPatternDrawSettings dialog(project);
    // Shown so that the layout has given the preview its final place, which the geometry checks at
    // the end rely on.
    dialog.show();
    const TScreenBitmap& preview = dialog.previewBitmap();
    // White has full red too, so the missing blue is what identifies a line.
    const auto isLine = [&preview](int32_t x, int32_t y) {
        TPixel pixel;
        preview.getPixel(x, y, pixel);
        return pixel.red == 255 && pixel.blue == 0;
    };
    // The closing line needs one pixel beyond the last cell. The size is thus a multiple of the
    // cell plus one, and the last index divides evenly by the cell.
    const int32_t right = preview.getWidth() - 1;
    const int32_t bottom = preview.getHeight() - 1;
    const struct
    {
        int32_t x, y;
        const char* where;
    } lines[] = {{0, 5, "left"}, {right, 5, "right"}, {5, 0, "top"}, {5, bottom, "bottom"}};
    for (const auto& line : lines)
        EXPECT_TRUE(isLine(line.x, line.y)) << "no line at the " << line.where << " edge";
    EXPECT_EQ(right % PreviewPatternCellWidth, 0);
    EXPECT_EQ(bottom % PreviewPatternCellHeight, 0);
    EXPECT_FALSE(isLine(right - 5, 5));

    const QRect shown = dialog.imagePreview->geometry();
    // If the widget were smaller than the bitmap or reached beyond the dialog, the closing lines
    // would exist but be cut off on screen.
    EXPECT_GE(shown.width(), preview.getWidth());
    EXPECT_GE(shown.height(), preview.getHeight());
    EXPECT_TRUE(dialog.rect().contains(shown));
}

TEST_F(PatternDrawSettingsDialogTest, OkHandsTheSettingsToTheProjectAndCancelChangesNothing)
{
    {
        TDlgPatternDrawSettings dialog(project);
        dialog.SpinEditVerticalRepeat->setValue(7);
        dialog.done(mrCancel);
    }
    // Five is the count the project had before; the 7 from the cancelled dialog must not arrive.
    EXPECT_EQ(project.getPatternDrawProcessor()->getSettings().patternRepeatY, 5);

    TDlgPatternDrawSettings dialog(project);
    // Replaces the colour dialog with a fixed reply, so the click on the colour field below does
    // not wait for a user.
    dialog.setColorEditor([](uint32_t) { return 0x00FF00u; });
    dialog.SpinEditHorizontalRepeat->setValue(4);
    // 80 cells of 40 pixels make 3200, so this number is accepted unchanged.
    dialog.SpinEditVerticalRepeat->setValue(80);
    // The mode is chosen before the value because it decides the range of the shift box. Entry 0
    // of the fractions then makes the 7 pixels count, which leaves a divider of 0.
    dialog.ComboBoxShiftMode->setCurrentIndex(1);
    dialog.ComboBoxShiftDeltaPresets->setCurrentIndex(0);
    dialog.SpinEditShiftValue->setValue(7);
    dialog.CheckBox1ShowGrid->setChecked(true);
    dialog.GridColorShapeMouseUp();
    dialog.OkBtnClick();
    EXPECT_EQ(dialog.result(), mrOk);
    const TPatternRepeatSettings& settings = project.getPatternDrawProcessor()->getSettings();
    EXPECT_EQ(settings.patternRepeatX, 4);
    EXPECT_EQ(settings.patternRepeatY, 80);
    EXPECT_EQ(settings.shiftMode, prsmHorizontal);
    EXPECT_EQ(settings.shiftDivider, 0);
    EXPECT_EQ(settings.shiftValue, 7);
    EXPECT_EQ(project.gridSettings.patternRepeatGridColor, 0x00FF00u);
    EXPECT_TRUE(project.gridSettings.showPatternRepeatGrid);
}

} // namespace
