#include "platform/private_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

uint32_t ModeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFFFFFFu;
    return info.st_mode & 07777u;
}

class PrivateWorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        SetCacheFolderOverride(cache.path());
    }
    void TearDown() override
    {
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    QTemporaryDir cache;
};

TEST_F(PrivateWorkFolderTest, IsMadeOncePrivatelyUnderTheCacheAndGoesWithItsFiles)
{
    const QString folder = PrivateWorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).absolutePath(), cache.path() + QStringLiteral("/tessary"));
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("run-")));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(PrivateWorkFolder(), folder);

    const QString file = folder + QStringLiteral("/ts_undo_1.$$$");
    ASSERT_TRUE(CreateFileExclusively(file));
    EXPECT_EQ(ModeOf(file), 0600u);

    RemovePrivateWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString next = PrivateWorkFolder();
    EXPECT_FALSE(next.isEmpty());
    EXPECT_NE(next, folder);
}

TEST_F(PrivateWorkFolderTest, AnExistingNameOrALinkIsNeverWrittenThrough)
{
    const QString folder = PrivateWorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString existing = folder + QStringLiteral("/taken");
    ASSERT_TRUE(CreateFileExclusively(existing));
    QString error;
    EXPECT_FALSE(CreateFileExclusively(existing, &error));
    EXPECT_TRUE(error.startsWith(existing));

    // A link planted under the expected name, even a dangling one, is refused
    // and its target stays uncreated.
    const QString target = cache.path() + QStringLiteral("/victim");
    const QString link = folder + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(CreateFileExclusively(link));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PrivateWorkFolderTest, AnUnusableCacheFolderGivesNoFolderAndAReason)
{
    const QString blocker = cache.path() + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetCacheFolderOverride(blocker);
    QString error;
    EXPECT_TRUE(PrivateWorkFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
