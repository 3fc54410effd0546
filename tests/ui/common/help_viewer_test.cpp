/*
 * Checks which help page belongs to a window and which URL is opened for it. The fixture makes a
 * help folder with two empty pages and replaces the URL opener with one that collects the URLs, so
 * no browser starts. The lookup tests go from class name to page; the others call the Show
 * functions and compare the collected list, first with local pages and then with online ones.
 */
#include "ui/common/help_viewer.h"

#include "core/preferences.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Windows named like the program's own, for the class-name lookup.
class TDlgPrint : public QDialog
{
};
// Its name is in no page entry, so it must fall back to the main page.
class TDlgSomethingNew : public QDialog
{
};

class HelpViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Just these two pages exist, which lets a test ask for a third one as the missing page.
        for (const char* page : {"main.htm", "frameRangeDlg.htm"}) {
            QFile file(folder.filePath(QString::fromLatin1(page)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        SetHelpFolder(folder.path());
        SetHelpUrlOpener([this](const QUrl& url) { opened << url; });
        Preferences.useWebSiteHelp = false;
    }
    // Folder, opener and preference are shared by the program. The opener also captures this
    // fixture, so it must be taken out before the fixture is gone.
    void TearDown() override
    {
        SetHelpFolder(QString());
        SetHelpUrlOpener({});
        Preferences.useWebSiteHelp = false;
    }

    QTemporaryDir folder;
    QList<QUrl> opened;
};

TEST_F(HelpViewer, FindsThePageOfAClassInAnyLetterCase)
{
    const struct
    {
        const char* className;
        const char* page;
    } cases[] = {
        {"TDlgResizeProject", "resizeImageDlg.htm"}, {"tdlgresizeproject", "resizeImageDlg.htm"},
        {"TDLGGRADIENTS", "gradientManagementDlg.htm"}, {"TMainForm", "workspace.htm"},
        {"TmagnifyWindow", "workspace.htm"}, {"TDlgUnknown", "main.htm"}, {"", "main.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHelpPageForClassName(QString::fromLatin1(c.className)), c.page) << c.className;

    TDlgPrint print;
    TDlgSomethingNew unknown;
    // The class has no Q_OBJECT, so Qt's meta object would report QDialog. The expected name is
    // the C++ class name without its namespace.
    EXPECT_EQ(WindowClassName(&print), "TDlgPrint");
    EXPECT_EQ(GetHelpPageForForm(&print), "printDlg.htm");
    EXPECT_EQ(GetHelpPageForForm(&unknown), "main.htm");
}

TEST_F(HelpViewer, OpensThePagesBesideTheProgramAndNothingForAMissingOne)
{
    ShowHelpTopic("frameRangeDlg.htm");
    ShowHelpContents();
    ShowHelpIndex();
    // This page was not created in SetUp, so the call adds no URL and the list ends at three.
    ShowHelpTopic("resizeImageDlg.htm");
    const QList<QUrl> expected{QUrl::fromLocalFile(folder.filePath("frameRangeDlg.htm")),
                               QUrl::fromLocalFile(folder.filePath("main.htm")),
                               QUrl::fromLocalFile(folder.filePath("main.htm"))};
    EXPECT_EQ(opened, expected);
}

TEST_F(HelpViewer, WebSiteHelpOpensThePagesOnline)
{
    Preferences.useWebSiteHelp = true;
    ShowHelpTopic("frameRangeDlg.htm");
    ShowHelpContents();
    ShowHelpIndex();
    ASSERT_EQ(opened.size(), 3);
    // Just the end of the address is compared, and the first four letters of the scheme below,
    // which fit both http and https.
    EXPECT_TRUE(opened[0].toString().endsWith("/tessary/docs/onlinehelp/frameRangeDlg.htm"));
    EXPECT_EQ(opened[0].scheme().left(4), "http");
    EXPECT_EQ(opened[1], OnlineHelpUrl("main.htm"));
    EXPECT_EQ(opened[2], OnlineHelpUrl("main.htm"));
}

} // namespace
