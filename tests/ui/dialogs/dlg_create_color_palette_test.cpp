/*
 * Checks the dialog that generates a palette from greys and hue runs. Showing it computes a table
 * and a preview image, and a changed control computes them anew; the project is written only on
 * OK, where palette and optional gradients form one undo step. OK also stores the control values,
 * which the next dialog starts with.
 */
#include "ui/dialogs/dlg_create_color_palette.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// The fixture provides a 4 x 4 project with an undo history and a private settings folder. The
// project goes first in TearDown, before the history factory and the event queue it was created
// with.
class CreateColorPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        InitializeTrackBarDecorators();
        TOperationHistory::installProjectHistoryFactory();
        FProject = std::make_unique<TProject>();
        ASSERT_TRUE(FProject->setSize(4, 4, 1));
    }
    void TearDown() override
    {
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        FinalizeTrackBarDecorators();
        TearDownAppEventQueue();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
    }

    // Returns a reference into the live frame, so a test that needs the earlier palette has to
    // take a copy.
    const TRGBTable8& palette() const { return *FProject->getFramePlane(1, fctIndexedColor)->getRgbTablePtr(); }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
};

TEST_F(CreateColorPaletteTest, DialogDefaultsFillAll256EntriesAndTheLastHueKeepsItsRun)
{
    TDlgCreateColorPalette dialog(*FProject);
    dialog.show();
    // 16 greys and 24 hues of 10 steps: the hue at 360 degrees still gets its run.
    ASSERT_EQ(dialog.gradientCount(), 25);
    // The greys take entries 1 to 15 and 24 hues of 10 entries follow from 16, so hue run n starts
    // at 16 + 10 * (n - 1). Run 24 starts at 246 and ends at 255, the last entry of the table.
    EXPECT_EQ(dialog.gradientRanges()[0].first, 1);
    EXPECT_EQ(dialog.gradientRanges()[0].last, 15);
    EXPECT_EQ(dialog.gradientRanges()[24].first, 246);
    EXPECT_EQ(dialog.gradientRanges()[24].last, 255);
    // Without duplicate prevention the deltas have no say.
    EXPECT_FALSE(dialog.spinEditHueDelta->isEnabled());
    dialog.checkBoxPreventDuplicates->setChecked(true);
    EXPECT_TRUE(dialog.spinEditSaturationDelta->isEnabled());
}

TEST_F(CreateColorPaletteTest, PreviewCellsFollowTheEntriesAndChangesRegenerate)
{
    TDlgCreateColorPalette dialog(*FProject);
    dialog.show();
    dialog.spinEditNumGraysWanted->setValue(4);
    const TRGBTable8& table = dialog.rgbTable();
    // Four greys from 255 down to 0 are 85 apart, which gives 255 in entry 1 and 170 in entry 2.
    EXPECT_EQ(table[1].red, 255);
    EXPECT_EQ(table[2].red, 170);
    // A 192-pixel image: cell (row 0, column 2) spans x 24..35.
    const QImage& image = dialog.previewImage();
    // 192 pixels over 16 columns make cells of 12, so x 30 is well inside column 2 and away from
    // the cell borders.
    EXPECT_EQ(image.pixel(30, 5), qRgb(170, 170, 170));
    EXPECT_EQ(image.pixel(0, 5), qRgb(0, 0, 0)) << "the frame";
}

TEST_F(CreateColorPaletteTest, OkWithGradientsIsOneUndoStepForPaletteAndGradients)
{
    TGradientCollection& gradients = *FProject->gradients(fctIndexedColor);
    const int32_t gradientsBefore = gradients.getCount();
    // A copy by value: comparing through the reference after undo would compare the palette with
    // itself.
    const TRGBTable8 before = palette();
    TDlgCreateColorPalette dialog(*FProject);
    dialog.show();
    dialog.checkBoxAddGradientsToManager->setChecked(true);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(palette(), dialog.rgbTable());
    // The default settings produce 25 gradients, one for the greys and one for each of the 24
    // hues, appended behind those already there.
    ASSERT_EQ(gradients.getCount(), gradientsBefore + 25);
    EXPECT_EQ(gradients.getGradient(gradientsBefore + 24)->id().isEmpty(), false);

    // One undo call has to take back both changes; with two separate steps, either the palette or
    // the gradients would still be altered.
    TOperationHistory::of(*FProject)->undo();
    EXPECT_EQ(palette(), before);
    EXPECT_EQ(gradients.getCount(), gradientsBefore);
}

TEST_F(CreateColorPaletteTest, OkRemembersTheValuesForTheNextDialog)
{
    {
        TDlgCreateColorPalette dialog(*FProject);
        dialog.show();
        dialog.SpinEditHueSteps->setValue(7);
        dialog.OKBtn->click();
    }
    TDlgCreateColorPalette next(*FProject);
    next.show();
    EXPECT_EQ(next.SpinEditHueSteps->value(), 7);
}

} // namespace
