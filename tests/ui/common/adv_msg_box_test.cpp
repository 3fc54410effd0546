/*
 * Checks when a message box with a check box is shown and when a stored answer is returned in its
 * place. The fixture points the settings store at a temporary folder and installs a presenter that
 * answers at once instead of opening a dialog. Tests set tick and answer, run the box, then
 * compare the shown counter with the values under the Hints key. Stored values carry over from one
 * call to the next within a test, so the order of calls matters. The last test removes the
 * presenter and drives the real dialog.
 */
#include "ui/common/adv_msg_box.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "ui/common/message_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class AdvMsgBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        InitializeTextResources(folder.filePath("program"));
        // The incoming tick is recorded before it is overwritten, so shownChecked holds what the
        // user would have seen. The lambda captures this and has to be removed before the fixture
        // goes away, which TearDown does.
        SetAdvMsgBoxPresenter([this](const TAdvMsgBoxRequest& request, bool& checked) {
            ++shown;
            lastRequest = request;
            shownChecked = checked;
            checked = tick;
            return answer;
        });
    }
    void TearDown() override
    {
        SetAdvMsgBoxPresenter({});
        TearDownTextResources();
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // Reads as text through a new TRegIniFile on each call, so a value that is absent shows as
    // <missing> and not as 0.
    static QString hint(const QString& name)
    {
        return TRegIniFile(GetRegistryRootKey() + "\\Hints").ReadString(QString(), name, "<missing>");
    }

    int32_t ask(bool forget = false)
    {
        return ShowDontShowAgainMessage(nullptr, "Brushes", "Overwrite?", "brushContainerOverwrite",
                                        {mbYes, mbNo}, forget);
    }

    QTemporaryDir folder;
    int shown = 0;
    bool shownChecked = false;
    bool tick = false;
    int32_t answer = mrYes;
    TAdvMsgBoxRequest lastRequest;
};

TEST_F(AdvMsgBoxTest, UntickedAnswerIsStoredButAskedAgain)
{
    EXPECT_EQ(ask(), mrYes);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(shownChecked);
    EXPECT_EQ(lastRequest.title, "Brushes");
    EXPECT_EQ(lastRequest.text, "Overwrite?\n");
    EXPECT_EQ(lastRequest.checkBoxCaption, "Don't show this message again");
    EXPECT_TRUE(lastRequest.buttons.contains(mbNo));
    EXPECT_EQ(hint("brushContainerOverwriteCheck"), "0");
    EXPECT_EQ(hint("brushContainerOverwriteResult"), "6");
    // The stored 6 alone does not silence the box: with Check at 0 it is shown a second time.
    EXPECT_EQ(ask(), mrYes);
    EXPECT_EQ(shown, 2);
}

TEST_F(AdvMsgBoxTest, TickedAnswerIsReturnedSilentlyFromThenOn)
{
    tick = true;
    answer = mrNo;
    EXPECT_EQ(ask(), mrNo);
    EXPECT_EQ(hint("brushContainerOverwriteCheck"), "1");
    EXPECT_EQ(hint("brushContainerOverwriteResult"), "7");
    // The presenter would now say Yes, so the mrNo below can only come from the stored 7.
    answer = mrYes;
    EXPECT_EQ(ask(), mrNo);
    EXPECT_EQ(ask(), mrNo);
    EXPECT_EQ(shown, 1);
}

TEST_F(AdvMsgBoxTest, ForgetFlagDropsNegativeAnswersAtOnce)
{
    tick = true;
    answer = mrNo;
    EXPECT_EQ(ask(true), mrNo);
    EXPECT_EQ(hint("brushContainerOverwriteCheck"), "<missing>");
    EXPECT_EQ(hint("brushContainerOverwriteResult"), "<missing>");
    EXPECT_EQ(ask(true), mrNo);
    EXPECT_EQ(shown, 2);
    // A positive answer is kept.
    answer = mrYes;
    EXPECT_EQ(ask(true), mrYes);
    EXPECT_EQ(ask(true), mrYes);
    EXPECT_EQ(shown, 3);
}

TEST_F(AdvMsgBoxTest, WithoutKeyEveryRequestShowsAndNothingIsWritten)
{
    TAdvMsgBox box;
    tick = true;
    // Without setRegKey the tick has nowhere to go: Execute passes on the presenter's answer,
    // while Result() stays 0.
    EXPECT_EQ(box.Execute(), mrYes);
    EXPECT_EQ(box.Execute(), mrYes);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(box.Result(), 0);
    EXPECT_FALSE(TSettingsStore::keyExists(GetRegistryRootKey() + "\\Hints"));
}

TEST_F(AdvMsgBoxTest, ShowCheckedBehaviourSuppressesOnAnUntickedBox)
{
    const QString key = GetRegistryRootKey() + "\\Hints";
    TAdvMsgBox first;
    // In this mode a ticked box means keep showing, so it is clearing the tick that makes later
    // calls silent.
    first.setBehavior(amShowChecked);
    first.setCBoxChecked(true);
    first.setRegKey(key, "tips");
    tick = false;
    answer = mrOk;
    EXPECT_EQ(first.Execute(), mrOk);
    EXPECT_TRUE(shownChecked);

    TAdvMsgBox second;
    second.setBehavior(amShowChecked);
    second.setRegKey(key, "tips");
    EXPECT_FALSE(second.cBoxChecked());
    EXPECT_EQ(second.Result(), mrOk);
    EXPECT_EQ(second.Execute(), mrOk);
    EXPECT_EQ(shown, 1);

    // Besides dropping the stored answer this puts the box back to ticked with result 0, so the
    // next Execute shows it again.
    second.DeleteRegEntries();
    EXPECT_TRUE(second.cBoxChecked());
    EXPECT_EQ(second.Result(), 0);
    second.Execute();
    EXPECT_EQ(shown, 2);
}

TEST_F(AdvMsgBoxTest, SameKeyAndNameDoNotReloadTheState)
{
    const QString key = GetRegistryRootKey() + "\\Hints";
    TRegIniFile(key).WriteBool(QString(), "quitCheck", true);
    TRegIniFile(key).WriteInteger(QString(), "quitResult", mrNo);
    TAdvMsgBox box;
    box.setRegKey(key, "quit");
    EXPECT_TRUE(box.cBoxChecked());
    // Differs from the stored value on purpose: a reload by the second setRegKey would turn it
    // back to true.
    box.setCBoxChecked(false);
    box.setRegKey(key, "quit");
    EXPECT_FALSE(box.cBoxChecked());
    // Only one of the two values: not remembered.
    TRegIniFile(key).DeleteKey(QString(), "quitResult");
    // A new box is needed here, since the first one skips loading for a key and name it already
    // has.
    TAdvMsgBox other;
    other.setRegKey(key, "quit");
    EXPECT_FALSE(other.cBoxChecked());
    EXPECT_EQ(other.Result(), 0);
}

TEST_F(AdvMsgBoxTest, StandardDialogAnswersAllAndRemembersTheTickedBox)
{
    SetAdvMsgBoxPresenter({});
    QString caption;
    bool helpKeptItOpen = false;
    // The call below blocks in the dialog's event loop, so the clicks are queued beforehand and
    // run once the dialog is up.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        caption = box->windowTitle();
        box->button(mbHelp)->click();
        helpKeptItOpen = box->isVisible();
        box->findChild<QCheckBox*>()->setChecked(true);
        box->button(mbAll)->click();
    });
    const int32_t result =
        ShowDontShowAgainMessage(nullptr, "Brushes", "Overwrite all?", "brushContainerOverwrite",
                                 {mbYes, mbNo, mbAll, mbYesToAll, mbHelp}, false);
    EXPECT_EQ(result, mrAll);
    EXPECT_EQ(caption, "Brushes");
    EXPECT_TRUE(helpKeptItOpen);
    EXPECT_EQ(hint("brushContainerOverwriteCheck"), "1");
    EXPECT_EQ(hint("brushContainerOverwriteResult"), "8");
}

} // namespace
