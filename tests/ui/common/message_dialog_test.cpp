/*
 * Drives TMessageDialog as a user would and checks the answer it gives. The tests build a box on
 * the stack, show it without a modal loop, click a button or send a key, and then read isVisible()
 * and result(). One test goes through execute() instead, so its click has to be queued beforehand.
 * The last two compare the box with the available area of the primary screen, which needs a
 * running QApplication.
 */
#include "ui/common/message_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Holds mbHelp too, which the table of answers below leaves out because Help does not close the
// box.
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
        // A new box for each case, so that no result is left over from the button clicked before.
        TMessageDialog box(mtConfirmation, "Title", "Replace all?", EveryButton);
        box.show();
        ASSERT_NE(box.button(c.button), nullptr);
        distinct.insert(box.button(c.button));
        box.button(c.button)->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), c.result);
    }
    // All and YesToAll have different answers, so they must be two widgets even side by side. A
    // button that was not asked for comes back as nullptr, which callers have to expect.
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
    // After Help the box must still take a real answer.
    box.button(mbOK)->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), mrOk);
}

TEST(MessageDialog, EscapeAnswersAsCancelAndClosingAsCancel)
{
    // Escape gives Cancel if that button is there, else No, else OK. Abort, Retry and Ignore offer
    // none of these, and the answer is still mrCancel.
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
        // Sent straight to the box, so keyboard focus does not matter. sendEvent() returns after
        // the event is handled and does not take ownership, so the event can live on the stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), c.escape);

        // The same box is shown again and closed like a window. With only OK, Escape has just left
        // mrOk, so mrCancel here also proves that the old result is replaced.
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
    // A child of a hidden window is never visible, so the check below means something only once
    // the box is shown.
    box.show();
    EXPECT_FALSE(checkBox->isVisible());
    // Called on a box already on screen: the check box has to appear at once, with the given text
    // and starting state.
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
    // Queued before execute() blocks, and run by the event loop inside it. Without this click the
    // test would wait forever.
    QTimer::singleShot(0, [&box] { box.button(mbAll)->click(); });
    EXPECT_EQ(box.execute(), mrAll);
}

TEST(MessageDialog, ATextTallerThanTheScreenScrollsAndTheButtonsStayOnIt)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("emergency_backup_%1.tsr (Untitled %1)").arg(i);
    const int screenHeight = QApplication::primaryScreen()->availableGeometry().height();
    const struct
    {
        QString text;
        bool scrolls;
    } cases[] = {
        {lines.mid(0, 3).join(u'\n'), false},
        {lines.join(u'\n'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrolls);
        TMessageDialog box(mtConfirmation, "Title", c.text, {mbYes, mbNo});
        box.show();
        EXPECT_LE(box.height(), screenHeight);
        auto* scroll = box.findChild<QScrollArea*>();
        // The scroll area exists only for a text that does not fit; three lines must do without
        // one.
        ASSERT_EQ(scroll != nullptr, c.scrolls);
        // Every line is there, whole, to be scrolled to.
        if (scroll != nullptr) {
            // A maximum above 0 means the text is taller than the part of it in view.
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(qobject_cast<QLabel*>(scroll->widget())->text(), c.text);
        }
        for (TMsgDlgBtn button : {mbYes, mbNo}) {
            QPushButton* shown = box.button(button);
            // The button may sit inside nested widgets, so its corner is mapped to the box first.
            // The whole button must be inside, not just its corner.
            EXPECT_TRUE(box.rect().contains(QRect(shown->mapTo(&box, QPoint(0, 0)), shown->size())));
        }
        box.button(mbNo)->click();
        EXPECT_EQ(box.result(), mrNo);
    }
}

TEST(MessageDialog, ALongNameIsBrokenIntoLinesAndTheBoxFitsTheScreenWidth)
{
    // 264 characters without a space: 5, then 255, then 4. Breaking at spaces alone could not make
    // it fit.
    const QString name = QStringLiteral("/tmp/") + QString(255, u'n') + QStringLiteral(".png");
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    const struct
    {
        QString text;
        bool broken;
    } cases[] = {
        {QStringLiteral("The File could not be saved [%1]\r\nIts Name is too long.").arg(name), true},
        {name, true},
        {QStringLiteral("Its Name is too long."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        TMessageDialog box(mtError, "Tessary", c.text, {mbOK, mbCancel});
        box.show();
        EXPECT_LE(box.width(), available.width());
        // frameGeometry() includes the window frame, so the title bar must be on the screen too.
        EXPECT_TRUE(available.contains(box.frameGeometry()));
        for (TMsgDlgBtn button : {mbOK, mbCancel}) {
            QPushButton* shown = box.button(button);
            EXPECT_TRUE(box.rect().contains(QRect(shown->mapTo(&box, QPoint(0, 0)), shown->size())));
        }
        // Every character is there, on lines that fit.
        QLabel* label = nullptr;
        // Labels without text are passed over; the last one with text is taken as the message.
        for (QLabel* found : box.findChildren<QLabel*>())
            if (!found->text().isEmpty())
                label = found;
        ASSERT_NE(label, nullptr);
        // Strips line ends from both texts, so that added breaks are allowed but a lost or changed
        // character still fails. The parameter is a copy because remove() changes the string in
        // place.
        const auto withoutLineEnds = [](QString text) { return text.remove(u'\r').remove(u'\n').toStdString(); };
        EXPECT_EQ(withoutLineEnds(label->text()), withoutLineEnds(c.text));
        // A text that fits must reach the label unchanged.
        EXPECT_EQ(label->text() != c.text, c.broken);
        EXPECT_LE(label->width(), available.width());
    }
}

} // namespace
