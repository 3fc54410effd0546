/*
 * Tests three colour dialogs: quantization, transparent colour and channel depth. They check which
 * input is refused, what OK writes and that leaving without OK restores the project. The first
 * dialog runs modally with a prepared answer; the others are shown and operated directly. The
 * fixture keeps settings and work files in a temporary folder and builds a small project with a
 * known palette on request.
 */
#include "ui/dialogs/color_conversion_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "platform/private_work_folder.h"
#include "support/modal_dialog_answer.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

class ColorConversionDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // Redirects the work files and settings before anything that may use them is started.
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        InitializeTrackBarDecorators();
        // Installed before a test makes its project, because the history is made through this
        // factory and a test counts its steps.
        TOperationHistory::installProjectHistoryFactory();
    }
    void TearDown() override
    {
        // The project goes first, while the services it was made with are still up. The work
        // folder is removed before the override is lifted, so that the temporary one is meant and
        // not the user's.
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        FinalizeTrackBarDecorators();
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // Builds a 4 x 4 project of two frames, both with the same palette: red is the index, green 17
    // and blue 255 minus the index. The fixture owns it, so the reference holds until the next
    // call or TearDown.
    TProject& project(bool alpha)
    {
        FProject = std::make_unique<TProject>();
        EXPECT_TRUE(FProject->setSize(4, 4, 2));
        if (alpha) {
            EXPECT_TRUE(FProject->enableAlpha(true, 6));
        }
        TRGBTable8 table{};
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i), 17, static_cast<uint8_t>(255 - i), 0};
        TProjectLayer* layer = FProject->layerStack()->activeLayer();
        for (int32_t f = 1; f <= 2; ++f)
            layer->framePlanes()->getFrame(fctIndexedColor, f)->setPalette(table, fpsOverrideBackup);
        return *FProject;
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
};

TEST_F(ColorConversionDialogsTest, QuantizationRefusesACountOutOfRangeAndWritesThePresetsOnOk)
{
    TDlgColorQuantization dialog;
    dialog.presets = {cqmFloidSteinberg, pbmCustom, 64, false};
    dialog.showAlphaImportSetting = false;
    // Stays -1 if the answer never runs, which tells that apart from a dialog that closed (0) or
    // stayed open (1).
    int stillOpen = -1;
    WhenModalOpen<TDlgColorQuantization>([&](TDlgColorQuantization& shown) {
        EXPECT_TRUE(shown.ErrorDiffusion->isChecked());
        EXPECT_TRUE(shown.CustomPalette->isChecked());
        // Asks whether the box itself is hidden, whatever the state of the dialog around it.
        EXPECT_FALSE(shown.checkBoxImportAlphaData->isVisibleTo(&shown));
        // The 300 is typed as a user would do it, since setValue would clamp it to the field's
        // range before OK could see it.
        shown.ReduceColSpin->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(shown.ReduceColSpin->findChild<QLineEdit*>(), QStringLiteral("300"));
        shown.btnOk->click();
        // Read between the two OK clicks: the first must leave the dialog open, and only the
        // second, with 16, may close it.
        stillOpen = shown.isVisible();
        shown.ReduceColSpin->setValue(16);
        shown.NearestColor->setChecked(true);
        shown.OptimizedPalette->setChecked(true);
        shown.btnOk->click();
    });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_EQ(stillOpen, 1);
    EXPECT_EQ(dialog.presets.reduceNumColors, 16);
    EXPECT_EQ(dialog.presets.method, cqmNearestColor);
    EXPECT_EQ(dialog.presets.paletteBuildMode, pbmOptimized);
}

TEST_F(ColorConversionDialogsTest, TransparentColorShowsTheEntryAndGuessesOnlyFromEqualCorners)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(4, 4));
    TRGBTable8 table{};
    table[3] = TRGBTableEntry{255, 0, 16, 0};
    frame.setPalette(table, fpsOverrideBackup);
    // Makes one corner differ from the other three, so there is no common colour to guess.
    frame.setPixel(0, 0, 1);
    TDlgTransparentColor dialog;
    dialog.frame = &frame;
    dialog.colorIndex = 3;
    dialog.show();
    // The text is the index, the decimal parts and the hex form: 255, 0, 16 becomes FF0010.
    EXPECT_EQ(dialog.LabelColorInfo->text(), QStringLiteral("3/255,0,16 #FF0010"));
    dialog.BtnGuess->click();
    EXPECT_EQ(dialog.ColScroll->value(), 3) << "corners differ: no guess";
    // Now the four corners are equal at entry 0, so the guess moves the scroll bar from 3 to 0.
    frame.setPixel(0, 0, 0);
    dialog.BtnGuess->click();
    EXPECT_EQ(dialog.ColScroll->value(), 0);
    dialog.ColScroll->setValue(9);
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.colorIndex, 9);
}

TEST_F(ColorConversionDialogsTest, ModifyChannelsCancelRestoresAndOkKeepsTheAlphaDepthWithoutAlphaPlane)
{
    TProject& shown = project(false);
    // A copy and not a pointer, because the dialog changes the project's table in place.
    const TRGBTable8 before = *shown.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->getRgbTablePtr();
    const TChannelBitDepthSettings depths = shown.projectSettings()->channels();
    {
        // The inner block destroys the cancelled dialog before a second one is opened on the same
        // project.
        TDlgModifyColorChannel dialog(shown);
        dialog.show();
        // Without an alpha plane its depth cannot be edited, and OK must then pass the old depth
        // on unchanged.
        EXPECT_FALSE(dialog.AlphaBitSpin->isEnabled());
        dialog.RedBitSpin->setValue(2);
        dialog.BlueBitSpin->setValue(1);
        dialog.BtnCancel->click();
    }
    const TFrame* first = shown.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1);
    EXPECT_EQ(std::memcmp(first->getRgbTablePtr()->data(), before.data(), sizeof(before)), 0);
    EXPECT_EQ(shown.projectSettings()->channels(), depths);

    TDlgModifyColorChannel dialog(shown);
    dialog.show();
    dialog.RedBitSpin->setValue(1);
    dialog.BtnOk->click();
    EXPECT_EQ(shown.projectSettings()->channels().redBits, 1);
    EXPECT_EQ(shown.projectSettings()->channels().alphaBits, depths.alphaBits);
    // One bit leaves only 0 and 255 for red. 200 has its top bit set and becomes 255; 100 does not
    // and becomes 0.
    EXPECT_EQ((*first->getRgbTablePtr())[200].red, 255);
    EXPECT_EQ((*first->getRgbTablePtr())[100].red, 0);
}

TEST_F(ColorConversionDialogsTest, ModifyChannelsCancelEscapeAndCloseTakeThePreviewBackAndLeaveTheMark)
{
    enum class TClose { CancelButton, Escape, CloseButton };
    TProject& shown = project(false);
    const TFrame* first = shown.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1);
    const TRGBTable8 before = *first->getRgbTablePtr();
    const TChannelBitDepthSettings depths = shown.projectSettings()->channels();
    // Building the project may have set the mark, so it is cleared to make a change by the dialog
    // visible. The history count is taken for the same reason.
    shown.setUnsavedChanges(false);
    const int32_t steps = TOperationHistory::of(shown)->getCount();
    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(how));
        TDlgModifyColorChannel dialog(shown);
        dialog.setModal(true);
        dialog.show();
        // With automatic update on, the new depth is written to the project's palette at once,
        // before any OK.
        dialog.CheckBoxAutoUpdate->setChecked(true);
        dialog.RedBitSpin->setValue(2);
        // Proves that the preview really changed the palette; otherwise the comparison after
        // closing would pass without anything having been restored.
        ASSERT_NE(std::memcmp(first->getRgbTablePtr()->data(), before.data(), sizeof(before)), 0);
        switch (how) {
        case TClose::CancelButton: dialog.BtnCancel->click(); break;
        case TClose::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        // Closing the window takes another path than the button or Escape, and all three have to
        // end in the same restoring step.
        case TClose::CloseButton: dialog.close(); break;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(std::memcmp(first->getRgbTablePtr()->data(), before.data(), sizeof(before)), 0);
        EXPECT_EQ(shown.projectSettings()->channels(), depths);
        // Taking the preview back must leave the project as if the dialog had never been opened:
        // no unsaved mark and no added history step.
        EXPECT_FALSE(shown.unsavedChanges());
        EXPECT_EQ(TOperationHistory::of(shown)->getCount(), steps);
    }
}

} // namespace
