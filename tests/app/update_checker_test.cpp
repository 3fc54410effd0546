#include "app/update_checker.h"

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "platform/known_folders.h"
#include "support/fake_ui_services.h"
#include "support/loopback_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray VersionFile = "[version]\r\nlatest=00008.00000.00011.00001\r\n[config]\r\ndownloadUrl=https://example.org/get\r\n";
const QByteArray News = "{\\rtf1 news}";

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A checker whose connection and date the test sets.
class TTestChecker : public TUpdateChecker
{
public:
    explicit TTestChecker(const QString& site, QDate day = QDate(2026, 12, 14))
        : TUpdateChecker(site)
    {
        today = [this] { return date; };
        date = day;
    }
    bool internetPresent() const override { return online; }

    QDate date;
    bool online = true;
};

// A new user's settings, and a server folder holding the maker's files.
class UpdateChecker : public ::testing::Test
{
protected:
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
    void TearDown() override
    {
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    QString versionFilePath() const { return CombinePath(GetSettingsFolder(), "latestVersion.cfg"); }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    QTemporaryDir site;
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
    EXPECT_EQ(ReadRegistryInteger("Updater", "lastRemoteCheck", 0), 46370);
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", -1), 0);
    EXPECT_EQ(server->requestCount(), 2);

    // The second start of the day asks nothing and changes nothing.
    WriteRegistryInteger("Updater", "errors", 3);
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
        TTestChecker checker(server->address(), QDate(2026, 12, day));
        EXPECT_FALSE(checker.refresh());
        EXPECT_EQ(checker.remoteCheckCausedPermanentErrors(), day == 6) << day;
        EXPECT_EQ(ReadRegistryInteger("Updater", "errors", 0), day);
    }
    // A 404 writes nothing.
    EXPECT_FALSE(QFile::exists(versionFilePath()));
    EXPECT_FALSE(QFile::exists(GetNewsFilePath()));

    // A good day resets the count.
    WriteFile(site.filePath("tessary/updater.cfg"), VersionFile);
    TTestChecker checker(server->address(), QDate(2026, 12, 7));
    EXPECT_TRUE(checker.refresh());
    EXPECT_EQ(ReadRegistryInteger("Updater", "errors", -1), 0);
}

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
    WriteFile(versionFilePath(), VersionFile);
    TTestChecker checker(server->address());
    checker.online = false;
    EXPECT_TRUE(checker.refresh());
    EXPECT_TRUE(checker.newerVersionAvailable());
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_EQ(ReadRegistryInteger("Updater", "lastRemoteCheck", 0), 0);
}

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
    WriteRegistryInteger("Updater", "errors", 5);
    TTestChecker checker(server->address());
    SetGlobalUpdateChecker(&checker);
    IUiServices* installed = InstalledUiServices();
    {
        TFakeUiServices ui;
        ui.messageAnswer = mrYes;
        Preferences.checkForUpdates = true;
        CheckForUpdatesAtStart();
        ASSERT_EQ(ui.shownMessages.size(), 1u);
        EXPECT_EQ(ui.shownMessages[0].text, GetText(QStringLiteral("STRING_CONST.updater.error.remoteCheckFailed")));
        EXPECT_EQ(ui.shownMessages[0].type, mtWarning);
        EXPECT_FALSE(Preferences.checkForUpdates);
    }
    SetUiServices(installed);
    SetGlobalUpdateChecker(nullptr);
}

} // namespace
