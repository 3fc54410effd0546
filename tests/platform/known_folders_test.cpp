#include "platform/known_folders.h"
#include "platform/progress_sink.h"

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
    SetDocumentsFolderOverride(QString());
    SetConfigFolderOverride(QString());
    EXPECT_NE(SystemConfigFolder(), "/tmp/conf");
}

TEST(KnownFolders, TempFolderIsCanonicalWithoutTrailingSeparator)
{
    const QString temp = SystemTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_FALSE(temp.endsWith('/'));
    EXPECT_EQ(temp, QFileInfo(QDir::tempPath()).canonicalFilePath());
    EXPECT_FALSE(SystemProgramFolder().isEmpty());
}

TEST(ProgressSink, DropsReportsUntilASinkIsInstalled)
{
    EXPECT_FALSE(HasProgressSink());
    EXPECT_EQ(SendProgress(1, 50), 0);
    SetProgressSink([](int32_t job, int32_t percent) { return job * 1000 + percent; });
    EXPECT_TRUE(HasProgressSink());
    EXPECT_EQ(SendProgress(2, 40), 2040);
    SetProgressSink({});
    EXPECT_FALSE(HasProgressSink());
}

} // namespace
