/*
 * Runs the daily update check against small local servers and looks at what it leaves behind: the
 * stored version and news files, the error count and the day of the last check. The fixture
 * redirects the settings and documents folders to temporary ones and serves the good files.
 * TTestChecker supplies the date and the connection state, so a new day is just another
 * constructor argument. State passes from one checker to the next through the stored settings and
 * files, which is how the tests imitate successive program starts.
 */
#include "app/update_checker.h"

#include "app/update_check_setup.h"

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "platform/known_folders.h"
#include "support/fake_ui_services.h"
#include "support/loopback_http_server.h"
#include "ui/panels/home_screen.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The last group is one higher than that of the program's own version, 00008.00000.00011.00000, so
// this file counts as an update.
const QByteArray VersionFile = "[version]\r\nlatest=00008.00000.00011.00001\r\n[config]\r\ndownloadUrl=https://example.org/get\r\n";
const QByteArray News = "{\\rtf1 news}";

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison in
// the calling test.
QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. A failed ASSERT leaves only this helper; the calling test is
// marked as failed but runs on.
void WriteFile(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Runs the event loop until `done` holds or the time is up; the answer is the
// longest the loop went without turning.
qint64 RunEventLoopUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer total;
    QElapsedTimer sinceTurn;
    total.start();
    sinceTurn.start();
    qint64 longest = 0;
    // The return value does not tell whether `done` held or the time ran out, so callers that care
    // must check the condition again. If it holds from the start, the result is 0.
    while (!done() && total.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // restart() gives the time since the previous turn, including the 5 ms sleep and the call
        // of `done`, and begins the next measurement.
        longest = std::max(longest, sinceTurn.restart());
        QThread::msleep(5);
    }
    return longest;
}

// A checker whose connection and date the test sets.
class TTestChecker : public TUpdateChecker
{
public:
    explicit TTestChecker(const QString& site, QDate day = QDate(2026, 12, 14))
        : TUpdateChecker(site)
    {
        // The lambda reads `date` when it is called, not now, so setting the field in the next
        // statement is early enough. It holds this object's address, so the checker must stay
        // where it was built.
        today = [this] { return date; };
        date = day;
    }
    bool internetPresent() const override { return online; }

    QDate date;
    // Read at each call of internetPresent(), so a test can switch it after construction.
    bool online = true;
};

// A new user's settings, and a server folder holding the maker's files.
class UpdateChecker : public ::testing::Test
{
protected:
    // The folders are redirected first, because the paths the tests ask for later depend on them.
    // A test that needs a missing or different server file changes it afterwards, while the server
    // is already running.
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid() && site.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        ASSERT_TRUE(QDir(site.path()).mkpath("tessary"));
        WriteFile(site.filePath("tessary/updater.cfg"), VersionFile);
        WriteFile(site.filePath("tessary/news.rtf"), News);
        server = std::make_unique<TLoopbackHttpServer>(site.path());
        ASSERT_TRUE(server->running());
    }
    // Both overrides outlive a single test, so they are taken back here, before the temporary
    // folders they point to are deleted along with the fixture.
    void TearDown() override
    {
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // Built at each call because the settings folder is only redirected in SetUp().
    QString versionFilePath() const { return CombinePath(GetSettingsFolder(), "latestVersion.cfg"); }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    QTemporaryDir site;
    // Declared last and so destroyed first: the server ends before the folder it serves is
    // deleted.
    std::unique_ptr<TLoopbackHttpServer> server;
};

TEST_F(UpdateChecker, ADailyCheckStoresBothFilesAndFindsTheNewerVersion)
{
    TTestChecker checker(server->address());
    EXPECT_FALSE(checker.newerVersionAvailable());
    EXPECT_TRUE(checker.refresh());
    EXPECT_EQ(ReadFile(versionFilePath()), VersionFile);
    EXPECT_EQ(ReadFile(GetNewsFilePath()), News);
    EXPECT_TRUE(checker.newerVersionAvailable());
    EXPECT_EQ(checker.downloadUrl(), "https://example.org/get");
    // The expected number belongs to TTestChecker's default date, 14 December 2026, which is 46370
    // days after 30 December 1899. It has to change together with that date.
    EXPECT_EQ(ReadRegistryInteger("Updater", "lastRemoteCheck", 0), 46370);
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", -1), 0);
    // One request for the version file and one for the news.
    EXPECT_EQ(server->requestCount(), 2);

    // The second start of the day asks nothing and changes nothing.
    WriteRegistryInteger("Updater", "errors", 3);
    // Same default date as the first checker. The count was set to 3 beforehand so that a reset by
    // this second, skipped check would be noticed.
    TTestChecker second(server->address());
    EXPECT_TRUE(second.newerVersionAvailable()) << "read from the stored file";
    EXPECT_TRUE(second.refresh());
    EXPECT_EQ(server->requestCount(), 2);
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", -1), 3);
}

TEST_F(UpdateChecker, SixFailedDaysInARowAskToSwitchTheCheckOff)
{
    ASSERT_TRUE(QFile::remove(site.filePath("tessary/updater.cfg")));
    for (int day = 1; day <= 6; ++day) {
        // Each round builds a new checker, so the growing count can only come from the stored
        // settings. Each also has its own date, since a check already made that day would be
        // skipped.
        TTestChecker checker(server->address(), QDate(2026, 12, day));
        EXPECT_FALSE(checker.refresh());
        EXPECT_EQ(checker.remoteCheckCausedPermanentErrors(), day == 6) << day;
        EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), day);
    }
    // A 404 writes nothing.
    EXPECT_FALSE(QFile::exists(versionFilePath()));
    // The news are still on the server, yet they are not stored when the version file is missing.
    EXPECT_FALSE(QFile::exists(GetNewsFilePath()));

    // A good day resets the count.
    WriteFile(site.filePath("tessary/updater.cfg"), VersionFile);
    TTestChecker checker(server->address(), QDate(2026, 12, 7));
    EXPECT_TRUE(checker.refresh());
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", -1), 0);
}

// The reverse case of a missing version file: what arrived is kept, and the day still counts as a
// failure.
TEST_F(UpdateChecker, AFailedNewsRequestCountsAsAFailureButKeepsTheNewVersionFile)
{
    ASSERT_TRUE(QFile::remove(site.filePath("tessary/news.rtf")));
    TTestChecker checker(server->address());
    EXPECT_FALSE(checker.refresh());
    EXPECT_EQ(ReadFile(versionFilePath()), VersionFile);
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), 1);
}

TEST_F(UpdateChecker, WithoutConnectionOnlyTheStoredResultsAreRead)
{
    // Stands for the result of an earlier day's check.
    WriteFile(versionFilePath(), VersionFile);
    TTestChecker checker(server->address());
    checker.online = false;
    // Being offline is no failure: refresh() succeeds, and the day is not recorded as checked.
    EXPECT_TRUE(checker.refresh());
    EXPECT_TRUE(checker.newerVersionAvailable());
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_EQ(ReadRegistryInteger("Updater", "lastRemoteCheck", 0), 0);
}

// The checker's time limit is left as it is here, unlike in the next test, so this covers the
// limit users get.
TEST_F(UpdateChecker, ASilentServerFailsTheCheckWithinFiveSeconds)
{
    TSilentServer silent;
    TTestChecker checker(silent.address());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(checker.refresh());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), 1);
}

// However the server misbehaves, the check ends within its time, counts a
// failure and keeps what was stored.
TEST_F(UpdateChecker, AServerThatTricklesStallsOrFloodsFailsTheCheckWithinItsTime)
{
    const struct
    {
        const char* name;
        TMisbehavingServer::TMode mode;
    } cases[] = {
        {"trickle", TMisbehavingServer::TMode::Trickle},
        {"stall", TMisbehavingServer::TMode::Stall},
        {"flood", TMisbehavingServer::TMode::Flood},
    };
    // Serves as the date and as the expected error count at once: each case fails on its own day
    // and adds one, giving 1, 2 and 3.
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMisbehavingServer bad(c.mode);
        TTestChecker checker(bad.address(), QDate(2026, 12, day));
        // Shortened to keep the test quick; the 4000 ms allowed below leave 2500 ms of slack for a
        // slow machine.
        checker.checkTimeLimitMs = 1500;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(checker.refresh());
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), day);
        EXPECT_FALSE(QFile::exists(versionFilePath()));
        ++day;
    }
    // News far larger than the home screen shows are refused as well.
    WriteFile(site.filePath("tessary/news.rtf"), QByteArray(2 * 1024 * 1024, 'x'));
    // The day is 4 by now. This server answers properly, so the 2 MiB of news are the only reason
    // to fail.
    TTestChecker checker(server->address(), QDate(2026, 12, day));
    EXPECT_FALSE(checker.refresh());
    EXPECT_FALSE(QFile::exists(GetNewsFilePath()));
}

// The start-up check holds neither the start nor the windows: it returns at
// once, the event loop turns while a server trickles, and the home screen
// shows a good server's answer when it has come.
TEST_F(UpdateChecker, TheStartUpCheckRunsBehindTheWindowsAndTheHomeScreenFollowsItsAnswer)
{
    // Preferences are shared by the whole program and the sixth-failure test leaves this one off,
    // so it is set here.
    Preferences.checkForUpdates = true;
    {
        // Declared before the checker, so the checker ends first and its server is still there at
        // that moment.
        TMisbehavingServer trickle(TMisbehavingServer::TMode::Trickle);
        TTestChecker checker(trickle.address(), QDate(2026, 12, 1));
        // A check in the foreground would hold the start or the event loop
        // this long; a third of it is far more than starting it takes.
        checker.checkTimeLimitMs = 3000;
        SetGlobalUpdateChecker(&checker);
        QElapsedTimer clock;
        clock.start();
        CheckForUpdatesAtStart();
        EXPECT_LT(clock.elapsed(), checker.checkTimeLimitMs / 3);
        EXPECT_TRUE(checker.refreshRunning());
        // The helper returns the longest pause between two turns, here required to stay below 1000
        // ms. Its limit of 20000 ms leaves the check ample room to reach its own 3000 ms.
        EXPECT_LT(RunEventLoopUntil([&] { return !checker.refreshRunning(); }, 20000), checker.checkTimeLimitMs / 3);
        // Needed because the loop above also ends when its time is up.
        EXPECT_FALSE(checker.refreshRunning());
        EXPECT_EQ(trickle.requestCount(), 1);
        EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), 1);
    }

    TTestChecker checker(server->address(), QDate(2026, 12, 2));
    // The global checker is a pointer to a local object. The first one ended with its block, so it
    // is replaced before the home screen is set up.
    SetGlobalUpdateChecker(&checker);
    TFrameHomeScreen home(nullptr);
    ShowUpdateStateOn(home);
    home.show();
    home.initialize();
    // isVisibleTo() asks about the panel relative to the home screen, whether or not the window
    // itself is on display.
    EXPECT_FALSE(home.panelNewVersionAvailable()->isVisibleTo(&home));
    CheckForUpdatesAtStart();
    RunEventLoopUntil([&] { return !checker.refreshRunning(); }, 8000);
    EXPECT_EQ(ReadFile(versionFilePath()), VersionFile);
    EXPECT_TRUE(home.panelNewVersionAvailable()->isVisibleTo(&home));
    // The RTF markup around the word must be gone from the displayed text.
    EXPECT_EQ(home.newsDisplay()->toPlainText().trimmed(), "news");
    // Once a day only.
    EXPECT_FALSE(checker.startRefresh());
    // The checker is a local object, so the global pointer may not outlast this test.
    SetGlobalUpdateChecker(nullptr);
}

// Closing the program while a check waits on a server ends it at once; a
// check that did not end stores nothing and is tried again at the next start.
TEST_F(UpdateChecker, ClosingDuringABackgroundCheckStopsItAtOnce)
{
    TMisbehavingServer trickle(TMisbehavingServer::TMode::Trickle);
    // Declared outside the block because it has to be read after the checker is gone.
    QElapsedTimer clock;
    {
        TTestChecker checker(trickle.address());
        ASSERT_TRUE(checker.startRefresh());
        // Waits until the request has reached the server; otherwise the test might close a check
        // that was not yet waiting for anything.
        RunEventLoopUntil([&] { return trickle.requestCount() > 0; }, 5000);
        ASSERT_EQ(trickle.requestCount(), 1);
        // Last statement of the block, so the clock measures the checker's destructor alone.
        clock.start();
    }
    // Waiting for the check would take up to its time limit.
    EXPECT_LT(clock.elapsed(), TUpdateChecker::CheckTimeLimitMs / 2);
    // The day stays unrecorded, which is what lets the next start try again.
    EXPECT_EQ(ReadRegistryInteger("Updater", "lastRemoteCheck", 0), 0);
}

// Groups count from left to right: 00008.00001.00000.00000 is newer although its third group is
// lower, and 00007.00009.00099.00099 is older despite its higher later groups. An equal or empty
// version is not newer.
TEST_F(UpdateChecker, ComparesTheStoredVersionWithTheProgramsOwn)
{
    EXPECT_EQ(TUpdateChecker::getAppVersion(), "00008.00000.00011.00000");
    struct TCase
    {
        const char* latest;
        bool newer;
    };
    for (const TCase& c : {TCase{"00008.00000.00011.00001", true}, TCase{"00008.00001.00000.00000", true},
                           TCase{"00008.00000.00011.00000", false}, TCase{"00007.00009.00099.00099", false},
                           TCase{"", false}}) {
        WriteFile(versionFilePath(), QByteArray("[version]\nlatest=") + c.latest + "\n");
        EXPECT_EQ(TTestChecker(server->address()).newerVersionAvailable(), c.newer) << c.latest;
    }
}

// The address comes from a downloaded file, so anything that would open a local file or run a
// script must be answered with an empty text. The https address in VersionFile is the accepted
// counterpart.
TEST_F(UpdateChecker, OnlyWebAddressesAreOfferedForDownload)
{
    for (const char* url : {"file:x", "file:///usr/bin/xterm", "javascript:alert(1)", "/usr/bin/xterm", ""}) {
        WriteFile(versionFilePath(), QByteArray("[config]\ndownloadUrl=") + url + "\n");
        EXPECT_EQ(TTestChecker(server->address()).downloadUrl(), "") << url;
    }
}

TEST_F(UpdateChecker, TheStartUpCheckAsksAfterTheSixthFailureAndYesSwitchesItOff)
{
    ASSERT_TRUE(QFile::remove(site.filePath("tessary/updater.cfg")));
    // With five failures already stored, a single failed check reaches the sixth.
    WriteRegistryInteger("Updater", "errors", 5);
    TTestChecker checker(server->address());
    SetGlobalUpdateChecker(&checker);
    // Kept so that the services in use before the test can be put back once the fake has ended
    // with its block.
    IUiServices* installed = InstalledUiServices();
    {
        TFakeUiServices ui;
        // The answer must be in place before the check starts, as the question comes up without
        // the test being able to step in.
        ui.messageAnswer = mrYes;
        Preferences.checkForUpdates = true;
        CheckForUpdatesAtStart();
        RunEventLoopUntil([&] { return !checker.refreshRunning(); }, 10000);
        // An ASSERT, because the next lines read the first element.
        ASSERT_EQ(ui.shownMessages.size(), 1u);
        EXPECT_EQ(ui.shownMessages[0].text, GetText(QStringLiteral("STRING_CONST.updater.error.remoteCheckFailed")));
        EXPECT_EQ(ui.shownMessages[0].type, mtWarning);
        EXPECT_FALSE(Preferences.checkForUpdates);
    }
    SetUiServices(installed);
    SetGlobalUpdateChecker(nullptr);
}

} // namespace
