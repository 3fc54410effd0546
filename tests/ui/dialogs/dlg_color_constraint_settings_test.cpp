/*
 * Checks how the colour constraint dialog moves its settings into the controls and back. A test
 * fills the public settings member before show, which loads it into the widgets, then works the
 * controls; the result is read from settings after OK or Cancel. The entry picker is replaced by a
 * function, so no second window opens. A last test covers the text form of the global colour list
 * by itself.
 */
#include "ui/dialogs/dlg_color_constraint_settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/message_dialog_types.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// The track bar decorators exist before a test builds its dialog and are released only after that
// dialog, a local of the test, is gone.
class ColorConstraintDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeTrackBarDecorators(); }
    void TearDown() override { FinalizeTrackBarDecorators(); }
};

TEST_F(ColorConstraintDialogTest, PickedEntriesAreStoredAscendingOnce)
{
    TDlgColorConstraintSettings dialog;
    dialog.settings.globalColors = {7};
    dialog.setEntryPicker([](QWidget*, const TRGBTable8&, const std::vector<int32_t>& selected) {
        EXPECT_EQ(selected, (std::vector<int32_t>{7}));
        // The answer is unsorted and holds 12 twice, so {12, 3, 12} has to become "2: 3,12" in the
        // label and {3, 12} in the settings.
        return std::optional<std::vector<int32_t>>(std::vector<int32_t>{12, 3, 12});
    });
    dialog.show();
    EXPECT_TRUE(dialog.checkBoxAllowGlobalColors->isChecked());
    EXPECT_EQ(dialog.labelColorsAllowedEveryWhere->text(), QStringLiteral("1: 7"));
    dialog.btnSelectGlobalColors->click();
    EXPECT_EQ(dialog.labelColorsAllowedEveryWhere->text(), QStringLiteral("2: 3,12"));
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.settings.globalColors, (std::vector<int32_t>{3, 12}));
}

TEST_F(ColorConstraintDialogTest, OverallLimitIsRaisedToTheGlobalColours)
{
    TDlgColorConstraintSettings dialog;
    dialog.settings.globalColors = {0, 1, 2, 3, 4, 5};
    dialog.settings.limitOverallColors = true;
    dialog.settings.overallColors = 4;
    // Six global colours do not fit into an overall limit of 4, so OK raises the limit to 6
    // instead of refusing or dropping colours.
    dialog.show();
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.settings.overallColors, 6);
}

TEST_F(ColorConstraintDialogTest, UncheckingGlobalColoursEmptiesThemOnOkOnly)
{
    for (const bool ok : {true, false}) {
        TDlgColorConstraintSettings dialog;
        dialog.settings.globalColors = {1, 9};
        dialog.show();
        dialog.checkBoxAllowGlobalColors->setChecked(false);
        EXPECT_FALSE(dialog.btnSelectGlobalColors->isEnabled());
        (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
        // OK must leave the list empty, while Cancel must keep {1, 9}; emptiness therefore equals
        // the loop variable.
        EXPECT_EQ(dialog.settings.globalColors.empty(), ok);
    }
}

TEST_F(ColorConstraintDialogTest, Colour0BoxNeedsTilePalettesAndTheTileLimit)
{
    TDlgColorConstraintSettings dialog;
    dialog.show();
    struct Case
    {
        bool tiles, palettes, enabled;
    };
    // All four combinations run on the same dialog, so the box also has to follow changes made
    // while the window is open.
    for (const Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false},
                         Case{true, true, true}}) {
        dialog.checkBoxLimitOnTiles->setChecked(c.tiles);
        dialog.checkBoxUseTilePalettes->setChecked(c.palettes);
        EXPECT_EQ(dialog.checkBoxUseColor0InsteadOfTilePaletteColor0->isEnabled(), c.enabled)
            << c.tiles << c.palettes;
    }
}

TEST(GlobalColorsTextTest, ReadsDashesOrCountAndList)
{
    EXPECT_EQ(GlobalColorsText({}), QStringLiteral("---"));
    EXPECT_EQ(GlobalColorsText({0, 5, 7}), QStringLiteral("3: 0,5,7"));
}

} // namespace
