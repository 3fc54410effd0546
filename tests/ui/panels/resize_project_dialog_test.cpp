/*
 * Tests project resizing on two levels. The first two tests drive TResizeProjectFields directly
 * and check how width, height and percentages follow each other. The later ones open the dialog on
 * real projects: open() installs a resizer that counts its calls, notes the mode and runs the real
 * resize, then a test changes widgets, clicks OK and reads back the dialog result, the project and
 * its history. The settings root points to a temporary folder while a test runs, so remembered
 * choices stay within it.
 */
#include "ui/panels/dlg_resize_project.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "core/settings_store.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "support/fake_ui_services.h"
#include "support/tile_map_test_support.h"
#include "tools/framework/processing_util.h"
#include "ui/panels/resize_project_fields.h"

namespace {

TEST(ResizeProjectFieldsTest, PercentagesAspectAndMultiplicationKeepTheFieldsTogether)
{
    TResizeProjectFields fields;
    // The project's size is the 100 percent mark. The last two arguments are the tile size, and 1
    // by 1 makes the fields count in pixels.
    fields.setProject(200, 100, 1, 1);
    fields.setSizeInPixels(200, 100);
    EXPECT_EQ(fields.widthPercent, 100);
    fields.setKeepAspectRatio(true);
    fields.widthPercent = 50;
    // Assigning the member moves nothing else, so the change has to be announced. 50 percent of
    // 200 gives a width of 100; the kept 2:1 ratio then gives a height of 50, which is 50 percent
    // of 100.
    fields.widthPercentChanged();
    EXPECT_EQ(fields.width, 100);
    EXPECT_EQ(fields.height, 50);
    EXPECT_EQ(fields.heightPercent, 50);

    struct TCase
    {
        int32_t value;
        double factor;
        int32_t expected;
    };
    // Halves round away from zero; the third is the single-precision one.
    const TCase cases[] = {{75, 0.5, 38}, {300, double{0.33333334f}, 100}, {7, 3.0, 21}, {5, 2.0, 10}};
    // Fresh fields for each case keep an earlier product out of the next one. 75 x 0.5 is 37.5 and
    // becomes 38; 300 times the widened float lands just above 100 and becomes 100.
    for (const TCase& c : cases) {
        TResizeProjectFields plain;
        plain.setProject(1000, 1000, 1, 1);
        plain.setSize(c.value, 10);
        ASSERT_TRUE(plain.multiply(c.factor, TResizeFocus::Width));
        EXPECT_EQ(plain.width, c.expected) << c.value << " x " << c.factor;
        EXPECT_EQ(plain.height, 10) << "the other side stays without the ratio";
    }

    // No focused field: the larger side with the ratio kept, nothing without.
    TResizeProjectFields unfocused;
    unfocused.setProject(100, 100, 1, 1);
    unfocused.setSize(40, 20);
    // With neither a focused field nor the ratio there is nothing to choose a side by, so
    // multiply() returns false and leaves 40 x 20 alone.
    EXPECT_FALSE(unfocused.multiply(2.0, TResizeFocus::None));
    EXPECT_EQ(unfocused.width, 40);
    unfocused.setKeepAspectRatio(true);
    // Width is the larger side, so it is doubled from 40 to 80 and the height follows the 2:1
    // ratio to 40. Against the project's 100 pixels that is 80 percent.
    ASSERT_TRUE(unfocused.multiply(2.0, TResizeFocus::None));
    EXPECT_EQ(unfocused.width, 80);
    EXPECT_EQ(unfocused.height, 40);
    EXPECT_EQ(unfocused.widthPercent, 80);
}

TEST(ResizeProjectFieldsTest, TileMapsCountInTilesAndEverySideStaysWithinTheLargestFrame)
{
    TResizeProjectFields fields;
    fields.setProject(320, 240, 16, 16);
    // This setter takes pixels but the fields hold tiles: 320 / 16 = 20 and 240 / 16 = 15.
    fields.setSizeInPixels(320, 240);
    EXPECT_EQ(fields.width, 20);
    EXPECT_EQ(fields.height, 15);
    EXPECT_EQ(fields.widthPercent, 100);
    // The amount is in pixels and is rounded up to whole tiles: 20 / 16 = 1.25 adds 2, and 22 of
    // the original 20 tiles are 110 percent.
    fields.addWidth(20);
    EXPECT_EQ(fields.width, 22) << "20 pixels take two tiles of 16";
    EXPECT_EQ(fields.widthPercent, 110);
    // Unlike setSizeInPixels(), this takes the fields' own unit, here tiles: 30 x 16 = 480 pixels
    // and 15 x 16 = 240.
    fields.setSize(30, 15);
    EXPECT_EQ(fields.pixelWidth(), 480);
    EXPECT_EQ(fields.pixelHeight(), 240);
    EXPECT_FALSE(fields.isProjectSize());

    struct TCase
    {
        int32_t tile;
        int32_t width;
        bool confirmable;
    };
    // The limit is 32000 pixels whatever the tile size. 2000 tiles of 16 reach it exactly, 2001
    // would be 32016 pixels, and a width of 0 is refused too.
    const TCase cases[] = {{1, 32000, true}, {1, 32001, false}, {16, 2000, true}, {16, 2001, false}, {1, 0, false}};
    for (const TCase& c : cases) {
        TResizeProjectFields limits;
        limits.setProject(64 * c.tile, 64 * c.tile, c.tile, c.tile);
        // The height of 10 is valid for both tile sizes, so the width alone decides whether the
        // size can be confirmed.
        limits.setSize(c.width, 10);
        EXPECT_EQ(limits.canConfirm(), c.confirmable) << c.width << " of " << c.tile;
    }
}

// Opens the dialog on real projects, with the settings and the outcome of the resize under the
// test's control. GoogleTest builds a new fixture for each test, so the counter, the failure flag
// and the settings folder start afresh.
class ResizeProjectDialogTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        ASSERT_TRUE(FConfig.isValid());
        // Has to happen before a dialog is opened, because the dialog brings back the last mode
        // and anchor. An empty folder gives the defaults the tests expect.
        TSettingsStore::setRootFolder(FConfig.path());
        InitializeBitmapBrush();
    }
    void TearDown() override
    {
        TearDownBitmapBrush();
        // Takes the settings off the temporary folder while it still exists; FConfig deletes the
        // folder only when the fixture is destroyed, after TearDown().
        TSettingsStore::setRootFolder(QString());
        TileMapTestBase::TearDown();
    }

    // A plain project with a painted pixel and one step in its history.
    TProject& plainProject(int32_t width, int32_t height)
    {
        auto project = std::make_unique<TProject>();
        project->setSize(width, height, 1);
        project->setActiveFrameIndex(1);
        // The value 9 marks the picture, so the test of a failed resize can tell restored content
        // from a merely restored size. The backup comes after it, so that the step is taken with
        // the pixel in place.
        project->getFramePlane(1, fctIndexedColor)->setPixel(0, 0, 9);
        project->backupActiveFrameData();
        // Taken before the move, which empties the local pointer. The reference stays good when
        // the vector grows, since only the owning pointers are moved and not the projects.
        TProject& result = *project;
        projects.push_back(std::move(project));
        return result;
    }
    std::unique_ptr<TDlgResizeProject> open(TProject& project)
    {
        auto dialog = std::make_unique<TDlgResizeProject>(project);
        // The callback captures the fixture, so a dialog must not outlive the test that opened it.
        dialog->setResizer([this](TProject& target, int32_t width, int32_t height, scaling::TResizeMode mode,
                                  scaling::TSampleMode sample, bool dither) {
            ++resizes;
            lastMode = mode;
            // The flag is tested after the resize on purpose: when the lambda reports failure the
            // project has already been changed. With the operands swapped the resize would be
            // skipped and there would be nothing to roll back.
            return TProcessingUtil::resize(target, width, height, mode, sample, dither, 0, true) && !failAfterResize;
        });
        dialog->show();
        return dialog;
    }

    TFakeUiServices ui;
    int resizes = 0;
    scaling::TResizeMode lastMode = scaling::rsmSimpleScale;
    // The resize runs to its end, then reports a failure.
    bool failAfterResize = false;

private:
    // Removes the folder and the settings in it when it is destroyed.
    QTemporaryDir FConfig;
};

TEST_F(ResizeProjectDialogTest, OkWithoutAChangeIsACancelAndResizesNothing)
{
    // Covers both units, pixels and tiles of 16. The counter runs on across both rounds, so it
    // must still be 0 after the second.
    for (TProject* project : {&plainProject(64, 32), &makeProject(320, 240, 1, 16, 16)}) {
        auto dialog = open(*project);
        dialog->btnOk->click();
        EXPECT_EQ(dialog->result(), mrCancel);
        EXPECT_EQ(resizes, 0);
    }
}

TEST_F(ResizeProjectDialogTest, ScalingHalvesAPlainProjectAndOutOfRangeSizesCannotBeConfirmed)
{
    TProject& project = plainProject(64, 32);
    auto dialog = open(project);
    EXPECT_EQ(dialog->labelXabsolute->text(), QStringLiteral("Pixels"));
    EXPECT_EQ(dialog->spinEditWidth->value(), 64);
    dialog->spinEditWidth->setValue(32001);
    EXPECT_FALSE(dialog->btnOk->isEnabled());
    const auto* hint = dialog->findChild<QLabel*>(QStringLiteral("labelRangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), QStringLiteral("Width allowed: 1 to 32000"));
    // A disabled button ignores click(), so the dialog must still be open afterwards.
    dialog->btnOk->click();
    EXPECT_TRUE(dialog->isVisible());

    // Valid percentages also replace the out-of-range width: 50 percent of 64 is 32 and of 32 is
    // 16. That enables OK again and hides the hint.
    dialog->spinEditWidthPercent->setValue(50);
    dialog->spinEditHeightPercent->setValue(50);
    EXPECT_EQ(dialog->spinEditWidth->value(), 32);
    EXPECT_EQ(dialog->spinEditHeight->value(), 16);
    ASSERT_TRUE(dialog->btnOk->isEnabled());
    EXPECT_TRUE(hint->isHidden());
    dialog->ComboboxScaleMode->setCurrentIndex(1);
    EXPECT_TRUE(dialog->CheckBoxDither->isEnabled());
    dialog->btnOk->click();
    EXPECT_EQ(dialog->result(), mrOk);
    EXPECT_EQ(lastMode, scaling::rsmResample);
    EXPECT_EQ(dialog->sampleMode, scaling::smBilinear);
    EXPECT_EQ(project.getWidth(), 32);
    EXPECT_EQ(project.getHeight(), 16);
    EXPECT_TRUE(project.unsavedChanges());

    // The mode chosen comes back with the next dialog.
    auto again = open(project);
    EXPECT_EQ(again->ComboboxScaleMode->currentIndex(), 1);
}

TEST_F(ResizeProjectDialogTest, TileMapsAreSizedInTilesAndRepositionedAtTheChosenAnchor)
{
    TProject& project = makeProject(320, 240, 1, 16, 16);
    // A brush 20 pixels wide is more than one tile of 16, so the menu item below has to add two
    // tiles, from 20 to 22.
    CurrentBitmapBrush->createRectangle(20, 3);
    auto dialog = open(project);
    EXPECT_EQ(dialog->labelXabsolute->text(), QStringLiteral("Tiles"));
    EXPECT_EQ(dialog->spinEditWidth->value(), 20);
    EXPECT_EQ(dialog->spinEditHeight->value(), 15);
    EXPECT_TRUE(dialog->RadioReposition->isChecked());
    // For a tile map only repositioning is offered, so the mode passed to the resizer comes from
    // the anchor buttons.
    EXPECT_FALSE(dialog->radioScaleImage->isEnabled());
    EXPECT_TRUE(dialog->anchorButtons[4]->isChecked()) << "centred unless told";

    QList<QAction*> items = dialog->popupMenuAdjustments->actions();
    const auto item = [&](const QString& caption) {
        for (QAction* action : items)
            if (action->text() == caption)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    item(QStringLiteral("Add Brush Width"))->trigger();
    EXPECT_EQ(dialog->spinEditWidth->value(), 22);
    dialog->spinEditWidth->setValue(2001);
    EXPECT_FALSE(dialog->btnOk->isEnabled());
    // Counted in tiles of 16: at most 2000 of them.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("labelRangeHint"))->text(),
              QStringLiteral("Width allowed: 1 to 2000"));

    // Back in range: 30 tiles of 16 are 480 pixels, and the untouched 15 rows stay 240. Anchor 0
    // is the top left, as the recorded mode confirms.
    dialog->spinEditWidth->setValue(30);
    dialog->anchorButtons[0]->click();
    dialog->btnOk->click();
    EXPECT_EQ(dialog->result(), mrOk);
    EXPECT_EQ(lastMode, scaling::rsmTopLeft);
    EXPECT_EQ(project.getWidth(), 480);
    EXPECT_EQ(project.getHeight(), 240);
    EXPECT_EQ(engineOf(project).mapWidth(), 30);

    // The anchor is remembered.
    auto again = open(project);
    EXPECT_TRUE(again->anchorButtons[0]->isChecked());
}

TEST_F(ResizeProjectDialogTest, AResizeFailingPartWayLeavesProjectAndHistoryAsTheyWere)
{
    TProject& project = plainProject(64, 32);
    // Both are read before the dialog opens, so a step added or left behind by the failed attempt
    // would show in the comparison below.
    const int32_t steps = historyOf(project).getCount();
    const int32_t position = historyOf(project).getPosition();
    failAfterResize = true;
    auto dialog = open(project);
    dialog->spinEditWidth->setValue(100);
    dialog->btnOk->click();
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(dialog->result(), mrCancel);
    // The resizer had already made the project 100 wide, so finding 64 here proves a rollback and
    // not just a resize that never ran.
    EXPECT_EQ(project.getWidth(), 64);
    EXPECT_EQ(project.getFramePlane(1, fctIndexedColor)->width(), 64);
    EXPECT_EQ(project.getFramePlane(1, fctIndexedColor)->getPixel(0, 0), 9);
    EXPECT_EQ(historyOf(project).getCount(), steps);
    EXPECT_EQ(historyOf(project).getPosition(), position);
    EXPECT_FALSE(historyOf(project).isCombinedOperationOpen());
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, QStringLiteral("There is not enough Memory to complete this Operation."));
}

TEST_F(ResizeProjectDialogTest, MultiplyingWithoutAFocusedFieldOrRatioAsksForAField)
{
    TProject& project = plainProject(64, 32);
    auto dialog = open(project);
    // The button takes the focus away from the input fields. The ratio is off as well, so
    // multiplying has no target and the width must stay 64.
    dialog->btnOk->setFocus();
    dialog->multiplySelected(2.0);
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, QStringLiteral("Please select an Input Field to be adjusted."));
    EXPECT_EQ(dialog->spinEditWidth->value(), 64);

    dialog->spinEditHeight->setFocus();
    // Now the height has the focus: 32 x 2 = 64, which is 200 percent of the project's height.
    dialog->multiplySelected(2.0);
    EXPECT_EQ(dialog->spinEditHeight->value(), 64);
    EXPECT_EQ(dialog->spinEditHeightPercent->value(), 200);
}

} // namespace
