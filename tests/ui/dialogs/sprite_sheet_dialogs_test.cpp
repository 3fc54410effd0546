/*
 * Tests the two windows that describe how a sprite sheet is divided into frames, and the service
 * that runs them modally. A test either sets a dialog's input fields, shows it and works its
 * controls directly, or prepares an answer and lets the service open the dialog. Input has to be
 * set before show(), which fills the controls from it, and results are read after OK. Error
 * messages go to a fake that records them, so no message box blocks a test. Settings go to a
 * temporary folder, which lets the last test check that a window's position is remembered.
 */
#include "ui/dialogs/dlg_anim_strip_layout.h"
#include "ui/dialogs/dlg_anim_strip_size.h"
#include "ui/dialogs/sprite_sheet_dialog_service.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "support/fake_ui_services.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/base_main_window.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The settings folder is new for each test, so window positions stored by one test cannot move the
// dialogs of another.
class SpriteSheetDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
        InitializeTextResources(QString());
    }
    void TearDown() override
    {
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
    }

    // Arranges what to do with the next modal dialog of type T. It has to be called before the
    // request that opens the dialog, because that request returns only when the dialog has closed.
    template <typename T>
    void whenOpen(std::function<void(T&)> answer)
    {
        WhenModalOpen<T>(std::move(answer));
    }

    // Catches the error messages of the dialogs in shownMessages, in the order they were shown.
    TFakeUiServices ui;

private:
    QTemporaryDir FConfig;
};

// The dialog shows columns x rows, with the columns being the frame count divided by the rows and
// rounded up. OK is accepted only when the rows divide the frames evenly.
TEST_F(SpriteSheetDialogTest, LayoutShowsColumnsTimesRowsAndRefusesRowsThatDoNotDivide)
{
    TDlgAnimStripLayout dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sprite Sheet Layout"));
    EXPECT_EQ(dialog.SpinEditRows->minimum(), 1);
    EXPECT_EQ(dialog.SpinEditRows->maximum(), 16384);
    EXPECT_TRUE(dialog.OkBtn->isDefault());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Please define the Number of Frame Rows within the Sprite Sheet Image."));
    // Has to be set before show(), which works out the first layout from it. With no rows given,
    // the dialog starts at 1, hence 12 x 1.
    dialog.frameCount = 12;
    dialog.show();
    EXPECT_EQ(dialog.SpinEditRows->value(), 1);
    EXPECT_EQ(dialog.LabelAnimStripLayout->text(), QStringLiteral("12 x 1"));
    EXPECT_EQ(LabelColor(dialog.LabelAnimStripLayout), 0x8000u);

    // 12 frames in 5 rows need 3 columns, since 12 / 5 is rounded up. That makes 15 places for 12
    // frames, so the label changes to the error colour, 255.
    dialog.SpinEditRows->setValue(5);
    EXPECT_EQ(dialog.LabelAnimStripLayout->text(), QStringLiteral("3 x 5"));
    EXPECT_EQ(LabelColor(dialog.LabelAnimStripLayout), 255u);
    dialog.OkBtn->click();
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, GetText(QStringLiteral("STRING_CONST.general.error.animStripRowsDontMatch")));
    EXPECT_EQ(ui.shownMessages[0].type, mtError);
    // A refused OK leaves the dialog open, so the user can correct the rows; 4 rows give 3 full
    // columns and pass.
    EXPECT_TRUE(dialog.isVisible());

    dialog.SpinEditRows->setValue(4);
    EXPECT_EQ(dialog.LabelAnimStripLayout->text(), QStringLiteral("3 x 4"));
    EXPECT_EQ(LabelColor(dialog.LabelAnimStripLayout), 0x8000u);
    dialog.OkBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.frameRows, 4);

    // Rows given to it are where it starts.
    TDlgAnimStripLayout second;
    second.frameCount = 12;
    second.frameRows = 3;
    second.show();
    EXPECT_EQ(second.SpinEditRows->value(), 3);
    EXPECT_EQ(second.LabelAnimStripLayout->text(), QStringLiteral("4 x 3"));
}

// Grid and frame size are two views of one sheet, and changing one recalculates the other. The
// recalculated box must not answer by changing the first one again, or a typed value would be
// overwritten.
TEST_F(SpriteSheetDialogTest, SizeDialogKeepsGridAndFrameSizeInStepWithoutLoops)
{
    TDlgAnimStripSize dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sprite Sheet Settings"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Colums"));
    for (QSpinBox* spin : {dialog.SpinEditColumns, dialog.SpinEditRows, dialog.SpinEditFrameWidth,
                           dialog.SpinEditFrameHeight}) {
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), 16384);
    }
    // isHidden() is used because the dialog is not shown yet: isVisible() would be false whether
    // or not the label had been hidden.
    EXPECT_TRUE(dialog.labelError->isHidden());
    EXPECT_EQ(LabelColor(dialog.labelError), 255u);
    dialog.animStripWidth = 64;
    dialog.animStripHeight = 32;
    dialog.show();
    EXPECT_EQ(dialog.LabelAnimStripSize->text(), QStringLiteral("64x32"));
    EXPECT_EQ(dialog.SpinEditColumns->value(), 1);
    EXPECT_EQ(dialog.SpinEditRows->value(), 1);
    EXPECT_EQ(dialog.SpinEditFrameWidth->value(), 64);
    EXPECT_EQ(dialog.SpinEditFrameHeight->value(), 32);
    EXPECT_EQ(dialog.lblNumFrames->text(), QStringLiteral("1"));

    // 64 / 16 gives 4 columns. Width and height are handled separately, so there is still one row,
    // and 4 x 1 makes 4 frames.
    dialog.SpinEditFrameWidth->setValue(16);
    EXPECT_EQ(dialog.SpinEditColumns->value(), 4);
    EXPECT_EQ(dialog.lblNumFrames->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.labelError->isHidden());

    // The columns follow without handing the width back (64 div 3 would be 21).
    dialog.SpinEditFrameWidth->setValue(20);
    // 64 / 20 is rounded down to 3 columns, which cover only 60 of the 64 pixels. The typed 20
    // stays, the frame count gives way to the mismatch text, and OK is refused.
    EXPECT_EQ(dialog.SpinEditColumns->value(), 3);
    EXPECT_EQ(dialog.SpinEditFrameWidth->value(), 20);
    EXPECT_EQ(dialog.lblNumFrames->text(), QStringLiteral("No match."));
    EXPECT_FALSE(dialog.labelError->isHidden());
    dialog.OkBtn->click();
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, GetText(QStringLiteral("STRING_CONST.DlgAnimStripSize.error.sizeMismatch")));
    EXPECT_TRUE(dialog.isVisible());

    // Now the grid drives the frame size: 32 / 2 rows gives a height of 16, and 64 / 8 columns a
    // width of 8. The sheet is covered exactly by 8 x 2 = 16 frames.
    dialog.SpinEditRows->setValue(2);
    EXPECT_EQ(dialog.SpinEditFrameHeight->value(), 16);
    dialog.SpinEditColumns->setValue(8);
    EXPECT_EQ(dialog.SpinEditFrameWidth->value(), 8);
    EXPECT_EQ(dialog.lblNumFrames->text(), QStringLiteral("16"));
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.frameWidth, 8);
    EXPECT_EQ(dialog.frameHeight, 16);
}

TEST_F(SpriteSheetDialogTest, ServiceAnswersWithTheConfirmedValuesOrCancel)
{
    TSpriteSheetDialogService service;
    whenOpen<TDlgAnimStripLayout>([](TDlgAnimStripLayout& dialog) {
        EXPECT_EQ(dialog.SpinEditRows->value(), 5);
        dialog.SpinEditRows->setValue(4);
        dialog.OkBtn->click();
    });
    // The 5 passed in is only where the dialog starts; the result is the 4 confirmed with OK.
    EXPECT_EQ(service.requestFrameRows(12, 5), 4);
    whenOpen<TDlgAnimStripLayout>([](TDlgAnimStripLayout& dialog) { dialog.Button2->click(); });
    // Cancel is reported as 0, which cannot be mistaken for an answer because the spin box starts
    // at 1.
    EXPECT_EQ(service.requestFrameRows(12, 5), 0);

    whenOpen<TDlgAnimStripSize>([](TDlgAnimStripSize& dialog) {
        dialog.SpinEditFrameWidth->setValue(16);
        dialog.SpinEditFrameHeight->setValue(16);
        dialog.OkBtn->click();
    });
    int32_t width = 0;
    int32_t height = 0;
    // The size is returned through the last two arguments and the bool tells OK from Cancel.
    // Frames of 16 x 16 fit a 64 x 32 sheet as 4 x 2.
    EXPECT_TRUE(service.requestFrameSize(64, 32, width, height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    whenOpen<TDlgAnimStripSize>([](TDlgAnimStripSize& dialog) { dialog.reject(); });
    EXPECT_FALSE(service.requestFrameSize(64, 32, width, height));
}

// Both windows open centred on the main window, and then where the user left them.
TEST_F(SpriteSheetDialogTest, DialogsOpenWhereTheyWereLeft)
{
    TBaseMainWindow mainForm;
    mainForm.setGeometry(100, 100, 400, 300);
    // A pointer shared by all forms. It is set back to null at the end of the test, before
    // mainForm is destroyed, so no later dialog is centred on a dead window.
    TBaseForm::setMainForm(&mainForm);
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<TBaseDialog>()> make;
        std::function<void(TBaseDialog&)> close;
    };
    // Each close function casts to the type its own make function creates, so the two must be
    // changed together. One case ends with OK and the other with Cancel, since both have to keep
    // the position.
    const Case cases[] = {
        {"layout, closed with OK", [] { return std::make_unique<TDlgAnimStripLayout>(); },
         [](TBaseDialog& dialog) { static_cast<TDlgAnimStripLayout&>(dialog).OkBtn->click(); }},
        {"size, closed with Cancel", [] { return std::make_unique<TDlgAnimStripSize>(); },
         [](TBaseDialog& dialog) { static_cast<TDlgAnimStripSize&>(dialog).Button2->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint mainCentre = mainForm.frameGeometry().center();
        std::unique_ptr<TBaseDialog> first = c.make();
        // Taken only for its width and height, so that the move below changes the position and not
        // the size.
        const TRectangle unshown = first->getPosition();
        // Closed before it was ever shown: no placement to keep.
        first->reject();
        // Had the reject above stored a position, the dialog would open there and not centred on
        // the main window.
        first->show();
        // A distance of up to 2 pixels is allowed, because halving odd sizes cannot hit the centre
        // exactly.
        EXPECT_LE((first->frameGeometry().center() - mainCentre).manhattanLength(), 2);
        first->setPosition(TRectangle::fromValues(20, 30, unshown.width, unshown.height));
        c.close(*first);
        EXPECT_FALSE(first->isVisible());

        // A new object, so its position can only come from what the first dialog stored on
        // closing.
        std::unique_ptr<TBaseDialog> second = c.make();
        second->show();
        EXPECT_EQ(second->getPosition().left, 20);
        EXPECT_EQ(second->getPosition().top, 30);
        second->reject();
    }
    TBaseForm::setMainForm(nullptr);
}

} // namespace
