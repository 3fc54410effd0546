/*
 * Checks how the home screen sorts recent files, opens entries, restores the previous session,
 * shows news and offers a newer version. Two free functions are tested directly on strings; the
 * other tests use a fixture that points the documents folder and the global recent list at
 * temporary data. A test prepares files or the recent list first and then calls initialize(),
 * which reads them into the widgets. Opening a file or a link ends in callbacks that only record
 * what was asked for, so the tests compare those records instead of loading anything.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "core/file_utils.h"
#include "core/recent_files.h"
#include "platform/known_folders.h"
#include "ui/panels/home_screen.h"

TEST(SplitRecentFilesTest, ProjectFilesInAnyCaseGoToProjectsInListOrder)
{
    const TRecentFileLists lists = SplitRecentFiles(
        {"/a/one.tsr", "/a/image.png", "/b/TWO.TSR", "/b/anim.gif", "/c/three.Tsr", "/c/tsr", "/c/x.tsr.bak"});
    // The suffix is compared without regard to case. "/c/tsr" has no dot and "x.tsr.bak" ends in
    // another suffix, so both go to the other files.
    EXPECT_EQ(lists.projects, QStringList({"/a/one.tsr", "/b/TWO.TSR", "/c/three.Tsr"}));
    EXPECT_EQ(lists.otherFiles, QStringList({"/a/image.png", "/b/anim.gif", "/c/tsr", "/c/x.tsr.bak"}));
}

TEST(RecolorNewsTextTest, ReplacesEveryTextColourEntryOnly)
{
    // The second entry differs only by a further digit: \blue100 begins with \blue10. A
    // replacement that did not look at where the number ends would turn it into \blue2020 or
    // similar.
    const QString rtf = QStringLiteral(R"({\colortbl;\red10\green10\blue10;\red10\green10\blue100;\red10\green10\blue10;})");
    EXPECT_EQ(RecolorNewsText(rtf, QColor(200, 201, 202)),
              QStringLiteral(R"({\colortbl;\red200\green201\blue202;\red10\green10\blue100;\red200\green201\blue202;})"));
}

// The global RecentFiles pointer is exchanged for the member recent and put back in TearDown, so
// tests neither read nor change the list that was there before.
class HomeScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        SetDocumentsFolderOverride(folder.filePath("Documents"));
        QDir().mkpath(folder.filePath("Documents"));
        FSavedRecentFiles = RecentFiles;
        RecentFiles = &recent;
        frame.setActions(actions());
        frame.resize(800, 600);
    }

    void TearDown() override
    {
        RecentFiles = FSavedRecentFiles;
        SetDocumentsFolderOverride(QString());
    }

    // Callbacks that note each request with a prefix for the route it took, "project:" or "file:".
    // The callbacks for a newer version stay unset; the test for the download link adds them.
    THomeScreenActions actions()
    {
        THomeScreenActions result;
        result.loadProject = [this](const QString& fileName) {
            opened << "project:" + QFileInfo(fileName).fileName();
            return true;
        };
        result.loadFile = [this](const QString& fileName) {
            // The name is noted before the result is decided, so a file that fails still appears
            // in opened.
            opened << "file:" + QFileInfo(fileName).fileName();
            return !failing.contains(QFileInfo(fileName).fileName());
        };
        result.openUrl = [this](const QUrl& url) { urls << url.toString(); };
        return result;
    }

    QString makeFile(const QString& name, const QByteArray& content = "x")
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void writeSession(const QByteArray& text)
    {
        // Opening with WriteOnly empties an existing file, so a second call in the same test
        // replaces the first session.
        QFile file(TFrameHomeScreen::getSessionFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static void select(QListWidget* list, const QList<int>& rows)
    {
        for (int row : rows)
            list->item(row)->setSelected(true);
    }

    // Members are destroyed in reverse order: frame goes first, while the lists its callbacks
    // write to still exist, and the folder with its files goes last.
    QTemporaryDir folder;
    QStringList recent;
    QStringList opened;
    QStringList failing;
    QStringList urls;
    // Built together with the fixture, before SetUp runs. Tests that look at its lists call
    // initialize() once recent has been filled.
    TFrameHomeScreen frame{nullptr};

private:
    QStringList* FSavedRecentFiles = nullptr;
};

TEST_F(HomeScreenTest, ListsProjectsAndOtherFilesApartAndDropsMissingOnes)
{
    const QString project = makeFile("one.tsr");
    const QString image = makeFile("image.png");
    const QString upper = makeFile("TWO.TSR");
    recent = {project, image, folder.filePath("gone.tsr"), upper};
    frame.initialize();
    EXPECT_EQ(frame.recentProjectFiles(), QStringList({project, upper}));
    EXPECT_EQ(frame.recentOtherFiles(), QStringList({image}));
    EXPECT_EQ(frame.listBoxRecentProjects()->count(), 2);
    EXPECT_EQ(frame.listBoxRecentOtherFiles()->count(), 1);
    // initialize() also removes the missing file from the shared list itself, leaving 3 of 4
    // entries.
    EXPECT_EQ(recent.size(), 3);
}

TEST_F(HomeScreenTest, EnterDoubleClickAndLoadOpenTheSelectedEntriesInListOrder)
{
    recent = {makeFile("a.tsr"), makeFile("b.tsr"), makeFile("c.tsr"), makeFile("d.tsr"), makeFile("e.png")};
    frame.initialize();
    QListWidget* projects = frame.listBoxRecentProjects();
    EXPECT_FALSE(frame.btnLoadSelectedProjects()->isEnabled());
    // The rows are selected out of order on purpose: 3, 0, 2 has to open a, c, d, in the order of
    // the list.
    select(projects, {3, 0, 2});
    EXPECT_TRUE(frame.btnLoadSelectedProjects()->isEnabled());
    QTest::keyClick(projects, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({"project:a.tsr", "project:c.tsr", "project:d.tsr"}));

    opened.clear();
    projects->clearSelection();
    EXPECT_FALSE(frame.btnLoadSelectedProjects()->isEnabled());
    frame.listBoxRecentOtherFiles()->item(0)->setSelected(true);
    frame.btnLoadSelectedOtherFiles()->click();
    EXPECT_EQ(opened, QStringList({"file:e.png"}));

    opened.clear();
    // The mouse part needs real item positions, so the frame is shown first. The rectangles are
    // relative to the viewport, which is why the events go there and not to the list.
    frame.show();
    projects->clearSelection();
    const QRect item = projects->visualItemRect(projects->item(1));
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, item.center());
    // Exactly one entry: the single click only selects, and the double click opens the file once.
    EXPECT_EQ(opened, QStringList({"project:b.tsr"}));
}

TEST_F(HomeScreenTest, PreviousSessionOpensEachPositionOnceAndThenGoes)
{
    const QString first = makeFile("first.tsr");
    const QString second = makeFile("second.gif");
    const QString third = makeFile("third.png");
    // A UTF-8 file with its mark, as the program writes it; position 1 has no entry.
    writeSession("\xEF\xBB\xBF[projects]\r\ncount=3\r\nproject.file.0=" + first.toUtf8()
                 + "\r\nproject.animation.0=" + second.toUtf8() + "\r\nproject.image.2=" + third.toUtf8() + "\r\n");
    frame.initialize();
    EXPECT_TRUE(frame.btnLoadPreviousSession()->isEnabled());
    frame.btnLoadPreviousSession()->click();
    // At position 0 the project file wins and second.gif is not opened; the empty position 1 is
    // skipped without ending the loop. Even the .tsr file takes the loadFile route here.
    EXPECT_EQ(opened, QStringList({"file:first.tsr", "file:third.png"}));
    // With all files opened the session is used up: its file is deleted and the button turns off.
    EXPECT_FALSE(QFile::exists(TFrameHomeScreen::getSessionFileName()));
    EXPECT_FALSE(frame.btnLoadPreviousSession()->isEnabled());
}

TEST_F(HomeScreenTest, PreviousSessionStaysWhenAFileFailsOrNothingIsListed)
{
    writeSession("\xEF\xBB\xBF[projects]\r\ncount=2\r\nproject.file.0=/x/broken.tsr\r\nproject.image.1=/x/fine.png\r\n");
    failing << "broken.tsr";
    frame.loadPreviousSession();
    // The failure of the first file does not stop the second from being tried.
    EXPECT_EQ(opened, QStringList({"file:broken.tsr", "file:fine.png"}));
    EXPECT_TRUE(QFile::exists(TFrameHomeScreen::getSessionFileName()));

    opened.clear();
    // count limits the positions that are read, so with count=0 the entry for position 0 is
    // ignored. Nothing is opened, and the file is kept.
    writeSession("\xEF\xBB\xBF[projects]\r\ncount=0\r\nproject.file.0=/x/a.tsr\r\n");
    frame.loadPreviousSession();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QFile::exists(TFrameHomeScreen::getSessionFileName()));
}

TEST_F(HomeScreenTest, PreviousSessionWithoutMarkIsReadAsUtf16)
{
    const QString text = QStringLiteral("[projects]\r\ncount=1\r\nproject.file.0=/x/\u00e4rger.tsr\r\n");
    // utf16() gives the code units in the byte order of the machine, two bytes each, and no mark
    // is put in front. The letter outside ASCII shows whether the decoding was right.
    writeSession(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    const TPreviousSession session = ReadPreviousSession(TFrameHomeScreen::getSessionFileName());
    EXPECT_EQ(session.count, 1);
    EXPECT_EQ(session.files, QStringList({QStringLiteral("/x/\u00e4rger.tsr")}));
}

TEST_F(HomeScreenTest, NewsTakesTheStyleTextColourAndKeepsDesignTextWithoutFile)
{
    frame.initialize();
    EXPECT_TRUE(frame.newsDisplay()->toPlainText().startsWith(QStringLiteral("No news available.")));

    QFile news(GetNewsFilePath());
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write(R"({\rtf1{\colortbl;\red10\green10\blue10;}\cf1 Version 8 is out.\par {\field{\*\fldinst{HYPERLINK "https://example.org/v8"}}{\fldrslt Read more}}})");
    // Closing writes the buffered text to disk; initialize() opens the file separately and could
    // otherwise find it empty.
    news.close();
    frame.initialize();
    // \par becomes the line break, and of the link field only its visible text remains.
    EXPECT_EQ(frame.newsDisplay()->toPlainText(), QStringLiteral("Version 8 is out.\nRead more"));
    // The file's colour 10, 10, 10 has to be replaced by the palette's text colour, which the HTML
    // holds in the #rrggbb form that name() returns.
    const QString textColour = QApplication::palette().color(QPalette::WindowText).name();
    EXPECT_TRUE(frame.newsDisplay()->toHtml().contains(textColour)) << textColour.toStdString();
    // The signal is emitted directly in place of a click; the link has to arrive in the openUrl
    // callback.
    emit frame.newsDisplay()->anchorClicked(QUrl(QStringLiteral("https://example.org/v8")));
    EXPECT_EQ(urls, QStringList({"https://example.org/v8"}));
}

TEST_F(HomeScreenTest, DownloadLinkShowsOnlyWithANewerVersion)
{
    // isVisible() is false for a child of a hidden window, so without show() the first check would
    // pass whatever the panel's state.
    frame.show();
    frame.initialize();
    EXPECT_FALSE(frame.panelNewVersionAvailable()->isVisible());

    THomeScreenActions withUpdate = actions();
    withUpdate.newerVersionAvailable = [] { return true; };
    withUpdate.downloadUrl = [] { return QStringLiteral("https://example.org/download"); };
    frame.setActions(withUpdate);
    // The new callbacks are followed by another initialize(), after which the panel is expected to
    // show.
    frame.initialize();
    ASSERT_TRUE(frame.panelNewVersionAvailable()->isVisible());
    frame.panelNewVersionAvailable()->click();
    EXPECT_EQ(urls, QStringList({"https://example.org/download"}));
}

TEST_F(HomeScreenTest, EntriesShortenToTheListWidthAndKeepTheirFullPaths)
{
    const QString project = makeFile("a-project-with-a-rather-long-name-for-a-narrow-list.tsr");
    recent = {project};
    frame.show();
    frame.resize(260, 400);
    // The pending layout work is done first, so that the list has its narrow width when
    // initialize() fills it.
    QApplication::processEvents();
    frame.initialize();
    QListWidget* list = frame.listBoxRecentProjects();
    const QString narrow = list->item(0)->text();
    EXPECT_LT(narrow.size(), project.size());
    frame.resize(2400, 400);
    QApplication::processEvents();
    // The text grew through the resize alone, without another initialize(), so entries are
    // shortened anew from the full path.
    EXPECT_GT(list->item(0)->text().size(), narrow.size());
    EXPECT_EQ(frame.recentProjectFiles(), QStringList({project}));
}

TEST_F(HomeScreenTest, ANarrowScreenWrapsTheButtonsWithTheirCaptionsWhole)
{
    // The work window may be narrower than the home screen's rows, as a
    // scaled screen makes it.
    frame.setMinimumSize(50, 50);
    frame.show();
    frame.initialize();
    for (const int width : {800, 300, 200}) {
        SCOPED_TRACE(width);
        frame.resize(width, 500);
        QApplication::processEvents();
        ASSERT_EQ(frame.width(), width);
        for (const char* name : {"btnNewProject", "btnLoadProject", "btnLoadPreviousSession"}) {
            SCOPED_TRACE(name);
            const auto* button = frame.findChild<QPushButton*>(QLatin1StringView(name));
            ASSERT_NE(button, nullptr);
            // A button at least as wide as its size hint has room for its whole caption. Its
            // rectangle is then mapped to the frame, since the button may sit in a nested widget
            // with coordinates of its own.
            EXPECT_GE(button->width(), button->sizeHint().width());
            const QRect inFrame(button->mapTo(&frame, QPoint(0, 0)), button->size());
            EXPECT_TRUE(frame.rect().contains(inFrame));
        }
    }
}
