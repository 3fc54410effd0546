/*
 * Checks the Help menu and the F1 key of the main form without opening a browser. The fixture
 * swaps the help URL opener for one that records each address in a list, and the tests trigger
 * menu actions or send a key press and compare that list with the expected local or online page.
 * The web site help preference is global, so it is set to false before and after each test.
 */
#include "main_form_test_support.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#include "core/file_utils.h"
#include "ui/common/help_viewer.h"
#include "ui/mainwindow/main_form_dialogs.h"

namespace {

// A dialog named like one of the program's, for the help key.
class TDlgInsertFrames : public QDialog
{
};

class MainFormHelpTest : public MainFormFixture
{
protected:
    void beforeFormCreated() override
    {
        SetHelpUrlOpener([this](const QUrl& url) { opened << url.toString(); });
        Preferences.useWebSiteHelp = false;
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be cleared before the fixture is destroyed.
        SetHelpUrlOpener({});
        Preferences.useWebSiteHelp = false;
        MainFormFixture::TearDown();
    }

    QStringList helpItems()
    {
        QStringList items;
        for (QAction* action : form->menu("miHelp")->actions())
            if (action->isVisible())
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }

    QStringList opened;
};

TEST_F(MainFormHelpTest, TheHelpMenuHasItsItemsInOrderAndAboutWaitsForItsSlot)
{
    EXPECT_EQ(helpItems(), QStringList({"Contents...", "Search ...", "Find Shortcuts", "Support...",
                                        "Tutorial Videos...", "News...", "-", "About..."}));
    for (const char* name : {"miHelpContents", "miSearchHelp", "miSupport", "miTutorialVideos", "miNews"})
        EXPECT_TRUE(form->menuAction(name)->isEnabled()) << name;
    EXPECT_FALSE(form->menuAction("miAboutProgram")->isEnabled());

    int aboutShown = 0;
    // Changing a copy of the current slots and handing it back keeps the other dialogs as they
    // were.
    TMainFormDialogSlots dialogs = form->dialogSlots();
    dialogs.aboutBox = [&] { ++aboutShown; };
    form->setDialogSlots(std::move(dialogs));
    ASSERT_TRUE(form->menuAction("miAboutProgram")->isEnabled());
    form->menuAction("miAboutProgram")->trigger();
    EXPECT_EQ(aboutShown, 1);

    form->menuAction("miHelpContents")->trigger();
    form->menuAction("miSupport")->trigger();
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(CombinePath(HelpFolder(), "main.htm")).toString());
    EXPECT_TRUE(opened[1].startsWith("http")) << opened[1].toStdString();
}

TEST_F(MainFormHelpTest, WithWebSiteHelpThereIsNoSearchAndContentsOpenOnline)
{
    Preferences.useWebSiteHelp = true;
    // The menu is never really opened, so the signal is emitted by hand to make its items follow
    // the changed preference.
    emit form->menu("miHelp")->aboutToShow();
    EXPECT_FALSE(helpItems().contains("Search ..."));
    form->menuAction("miHelpContents")->trigger();
    EXPECT_EQ(opened, QStringList({OnlineHelpUrl("main.htm").toString()}));

    Preferences.useWebSiteHelp = false;
    emit form->menu("miHelp")->aboutToShow();
    EXPECT_TRUE(helpItems().contains("Search ..."));
}

TEST_F(MainFormHelpTest, TheHelpKeyInAModalDialogOpensTheDialogsPage)
{
    TDlgInsertFrames dialog;
    // exec() blocks, so the key press is queued first and runs inside the dialog's own event loop;
    // reject() then ends that loop, without which the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(CombinePath(HelpFolder(), "insertFramesDlg.htm")).toString()}));
}

} // namespace
