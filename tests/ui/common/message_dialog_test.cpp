#include "ui/common/message_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const TMsgDlgButtons EveryButton = {mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                    mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

TEST(MessageDialog, EveryButtonClosesWithItsOwnAnswer)
{
    const struct
    {
        TMsgDlgBtn button;
        TModalResult result;
    } cases[] = {
        {mbYes, mrYes},       {mbNo, mrNo},         {mbOK, mrOk},           {mbCancel, mrCancel},
        {mbAbort, mrAbort},   {mbRetry, mrRetry},   {mbIgnore, mrIgnore},   {mbAll, mrAll},
        {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbClose, mrClose},
    };
    QSet<QPushButton*> distinct;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        TMessageDialog box(mtConfirmation, "Title", "Replace all?", EveryButton);
        box.show();
        ASSERT_NE(box.button(c.button), nullptr);
        distinct.insert(box.button(c.button));
        box.button(c.button)->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), c.result);
    }
    TMessageDialog box(mtConfirmation, "Title", "Replace all?", {mbAll, mbYesToAll});
    EXPECT_NE(box.button(mbAll), box.button(mbYesToAll));
    EXPECT_EQ(box.button(mbOK), nullptr);
}

TEST(MessageDialog, HelpLeavesTheBoxOpen)
{
    TMessageDialog box(mtInformation, "Title", "Text", {mbOK, mbHelp});
    int helpRequests = 0;
    QObject::connect(&box, &TMessageDialog::helpRequested, [&] { ++helpRequests; });
    box.show();
    box.button(mbHelp)->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(helpRequests, 1);
    box.button(mbOK)->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), mrOk);
}

TEST(MessageDialog, EscapeAnswersAsCancelAndClosingAsCancel)
{
    const struct
    {
        TMsgDlgButtons buttons;
        TModalResult escape;
    } cases[] = {
        {{mbYes, mbNo, mbCancel}, mrCancel},
        {{mbYes, mbNo}, mrNo},
        {{mbOK}, mrOk},
        {{mbAbort, mbRetry, mbIgnore}, mrCancel},
        {{}, mrOk}, // no buttons: an OK button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.bits());
        TMessageDialog box(mtWarning, "Title", "Text", c.buttons);
        box.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), c.escape);

        box.show();
        box.close();
        EXPECT_EQ(box.result(), mrCancel);
    }
}

TEST(MessageDialog, CheckBoxOnlyWhenAskedFor)
{
    TMessageDialog box(mtInformation, "Title", "Text", {mbOK});
    auto* checkBox = box.findChild<QCheckBox*>();
    ASSERT_NE(checkBox, nullptr);
    box.show();
    EXPECT_FALSE(checkBox->isVisible());
    box.setCheckBox("Do not show this message again.", true);
    EXPECT_TRUE(checkBox->isVisible());
    EXPECT_EQ(checkBox->text(), "Do not show this message again.");
    EXPECT_TRUE(box.isChecked());
    checkBox->click();
    EXPECT_FALSE(box.isChecked());
}

TEST(MessageDialog, ExecuteReturnsTheAnswerOfTheModalBox)
{
    TMessageDialog box(mtConfirmation, "Title", "Overwrite all?", {mbYes, mbAll, mbYesToAll});
    QTimer::singleShot(0, [&box] { box.button(mbAll)->click(); });
    EXPECT_EQ(box.execute(), mrAll);
}

} // namespace
