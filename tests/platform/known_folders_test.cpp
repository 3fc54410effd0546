/*
 * Checks that folder overrides hold until cleared, and that the temp folder comes back in
 * canonical form.
 */
#include "platform/known_folders.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(KnownFolders, OverridesRedirectDocumentsAndConfig)
{
    SetDocumentsFolderOverride("/tmp/docs/");
    SetConfigFolderOverride("/tmp/conf");
    EXPECT_EQ(SystemDocumentsFolder(), "/tmp/docs");
    EXPECT_EQ(SystemConfigFolder(), "/tmp/conf");
    // A null string ends an override, which would otherwise outlast this test.
    SetDocumentsFolderOverride(QString());
    SetConfigFolderOverride(QString());
    EXPECT_NE(SystemConfigFolder(), "/tmp/conf");
}

TEST(KnownFolders, TempFolderIsCanonicalWithoutTrailingSeparator)
{
    const QString temp = SystemTempFolder();
    // canonicalFilePath() is empty for a missing path, so two empty strings could otherwise pass
    // as equal below.
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_FALSE(temp.endsWith('/'));
    EXPECT_EQ(temp, QFileInfo(QDir::tempPath()).canonicalFilePath());
    EXPECT_FALSE(SystemProgramFolder().isEmpty());
}

} // namespace
