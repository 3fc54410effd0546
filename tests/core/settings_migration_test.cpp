/*
 * Runs both settings migrations against real files in a temporary folder and checks what they
 * leave behind. Each test seeds setting trees and document files, runs one migration with a
 * callback that counts its calls, and then compares trees, folders and count. The settings root
 * and the documents folder are global to the process, so the fixture redirects both before a test
 * and moves them away afterwards.
 */
#include "core/settings_migration.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString PreviousKey = QStringLiteral("\\Software\\Velnara\\Tessary 7");
const QString BetaKey = QStringLiteral("\\Software\\Velnara\\Tessary 8 - beta");

class SettingsMigrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        documents = folder.filePath("Documents");
        QDir().mkpath(documents);
        SetDocumentsFolderOverride(documents);
    }

    void TearDown() override
    {
        SetDocumentsFolderOverride(QString());
        // The folder member outlives TearDown, so the store is pointed away from this test's tree
        // before QTemporaryDir deletes it.
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    static void writeFile(const QString& name, const QByteArray& content)
    {
        // QFile does not create missing parent folders, so opening a nested name would fail
        // without this.
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The marker tells an absent value from one stored as an empty string.
    static QString read(const QString& key, const QString& section, const QString& name)
    {
        return TRegIniFile(key).ReadString(section, name, QStringLiteral("<missing>"));
    }

    static void write(const QString& key, const QString& section, const QString& name, const QString& value)
    {
        TRegIniFile(key).WriteString(section, name, value);
    }

    QTemporaryDir folder;
    QString documents;
    int shortcutMigrations = 0;
    // Captures the fixture by pointer, so it may only be called while the test runs.
    const std::function<void()> migrateNames = [this] { ++shortcutMigrations; };
};

TEST_F(SettingsMigrationTest, FirstStartCopiesFilesAndReplacesTheSettings)
{
    writeFile(documents + "/Tessary/palettes/old.pal", "palette");
    write(PreviousKey, "Preferences", "gridColor", "7");
    write(PreviousKey, "Dialogs\\TDlgSave", "cbAlpha", "1");
    // Exists only in the current tree, so its absence after the migration shows that the tree was
    // replaced, not merged. It also shows that a current tree holding some settings still counts
    // as a first start.
    write(GetRegistryRootKey(), "Preferences", "leftover", "1");

    MigrateSettingsFromPreviousVersion(migrateNames);

    EXPECT_TRUE(QFile::exists(documents + "/Tessary - V8/palettes/old.pal"));
    EXPECT_EQ(read(GetRegistryRootKey(), "Preferences", "gridColor"), "7");
    EXPECT_EQ(read(GetRegistryRootKey(), "Dialogs\\TDlgSave", "cbAlpha"), "1");
    EXPECT_EQ(read(GetRegistryRootKey(), "Preferences", "leftover"), "<missing>");
    EXPECT_EQ(shortcutMigrations, 1);

    // The copy reached the disk.
    TSettingsStore::discardCache();
    EXPECT_EQ(read(GetRegistryRootKey(), "Preferences", "gridColor"), "7");
}

TEST_F(SettingsMigrationTest, NothingHappensOnceThisVersionHasRun)
{
    writeFile(documents + "/Tessary/old.pal", "palette");
    write(PreviousKey, "Preferences", "gridColor", "7");
    // The stored AppDir is what separates this case from the first start above, where the current
    // tree held only a preference.
    write(GetRegistryRootKey(), "Directories", "AppDir", "/opt/tessary/");

    MigrateSettingsFromPreviousVersion(migrateNames);

    EXPECT_FALSE(QFile::exists(documents + "/Tessary - V8/old.pal"));
    EXPECT_EQ(read(GetRegistryRootKey(), "Preferences", "gridColor"), "<missing>");
    EXPECT_EQ(shortcutMigrations, 0);
}

TEST_F(SettingsMigrationTest, NewerCopyInTheTargetFolderIsKept)
{
    writeFile(documents + "/Tessary/a.txt", "old");
    writeFile(documents + "/Tessary - V8/a.txt", "newer");
    QFile target(documents + "/Tessary - V8/a.txt");
    ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    // A whole day ahead makes the target plainly newer, whatever time resolution the file system
    // has. setFileTime needs the file open, hence the ReadWrite open before it.
    target.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime);
    target.close();

    MigrateSettingsFromPreviousVersion(migrateNames);

    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("newer"));
}

TEST_F(SettingsMigrationTest, ReleaseSettingsReplaceThePreReleaseOnes)
{
    writeFile(documents + "/Tessary - V8/brushes/b.brs", "brush");
    write(GetRegistryRootKey(), "Preferences", "gridColor", "3");
    // Only the beta tree has this value, so losing it proves that the old beta settings are
    // cleared before the current ones are copied in.
    write(BetaKey, "Preferences", "betaOnly", "1");

    ApplyReleaseVersionSettings(migrateNames);

    EXPECT_TRUE(QFile::exists(documents + "/Tessary - V8 - beta/brushes/b.brs"));
    EXPECT_EQ(read(BetaKey, "Preferences", "gridColor"), "3");
    EXPECT_EQ(read(BetaKey, "Preferences", "betaOnly"), "<missing>");
    // The current tree is copied, not moved: its value is still readable afterwards.
    EXPECT_EQ(read(GetRegistryRootKey(), "Preferences", "gridColor"), "3");
    EXPECT_EQ(shortcutMigrations, 1);
}

} // namespace
