/*
 * Checks how AddRecentFile and PruneRecentFiles edit a list of file names, first on a list passed
 * in and then through the global RecentFiles pointer. A new name goes to the front, and growth
 * stops at 61 entries, after which one old entry makes room. Whether a project or an image gives
 * way depends on how many projects the list holds, which the parameterized test probes on both
 * sides of the switch.
 */
#include "core/recent_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The list as the full load leaves it: `projects` ".tsr" entries among
// `total`, newest first, all distinct.
QStringList MakeList(int total, int projects)
{
    QStringList list;
    for (int i = 0; i < total; ++i)
        list.append(i < projects ? QStringLiteral("/p/project%1.tsr").arg(i) : QStringLiteral("/p/image%1.png").arg(i));
    return list;
}

TEST(RecentFilesTest, EmptyNameChangesNothing)
{
    QStringList list{QStringLiteral("/a.png")};
    AddRecentFile(list, QString());
    EXPECT_EQ(list, QStringList{QStringLiteral("/a.png")});
}

TEST(RecentFilesTest, KnownNameInOtherCaseMovesToTopWithoutGrowing)
{
    QStringList list{QStringLiteral("/a.png"), QStringLiteral("/B.png"), QStringLiteral("/c.png")};
    AddRecentFile(list, QStringLiteral("/b.PNG"));
    // The match ignores case, and the new spelling /b.PNG replaces /B.png.
    EXPECT_EQ(list, (QStringList{QStringLiteral("/b.PNG"), QStringLiteral("/a.png"), QStringLiteral("/c.png")}));
}

TEST(RecentFilesTest, SixtyEntriesGrowToSixtyOne)
{
    QStringList list = MakeList(60, 10);
    AddRecentFile(list, QStringLiteral("/new.png"));
    ASSERT_EQ(list.size(), 61);
    EXPECT_EQ(list.first(), QStringLiteral("/new.png"));
    EXPECT_EQ(list.last(), QStringLiteral("/p/image59.png"));
}

struct TrimCase
{
    int projects;
    const char* added;
    const char* removed; // the entry that gives way
};

class RecentFilesTrimTest : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(RecentFilesTrimTest, FullListDropsOneOldEntryOfTheRightKind)
{
    const TrimCase& c = GetParam();
    // MakeList puts project0 first, so the move leaves it last, behind image60 at index 59. With
    // 10 projects image60 still goes, so the choice is not by position alone.
    QStringList list = MakeList(61, c.projects);
    // Put a project at the very end so "oldest" really means the last one of its kind.
    list.move(0, 60);
    AddRecentFile(list, QString::fromLatin1(c.added));
    ASSERT_EQ(list.size(), 61);
    EXPECT_EQ(list.first(), QString::fromLatin1(c.added));
    EXPECT_FALSE(list.contains(QString::fromLatin1(c.removed)));
}

// The choice turns on the projects already listed, without the new name: 29 plus a new project and
// 30 plus a new image both make 30, yet the first drops image60 and the second project0.
INSTANTIATE_TEST_SUITE_P(RecentFiles, RecentFilesTrimTest,
                         ::testing::Values(TrimCase{10, "/x.png", "/p/image60.png"},
                                           TrimCase{10, "/x.TSR", "/p/image60.png"},
                                           TrimCase{29, "/x.tsr", "/p/image60.png"},
                                           TrimCase{30, "/x.png", "/p/project0.tsr"},
                                           TrimCase{30, "/x.tsr", "/p/project0.tsr"}));

TEST(RecentFilesTest, PruneDropsMissingFilesThenLaterExactDuplicates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.png");
    const QString b = dir.filePath("b.png");
    for (const QString& name : {a, b}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString upperA = dir.filePath("A.png"); // does not exist on a case-sensitive file system
    QStringList list{dir.filePath("gone.png"), a, b, a, upperA, b};
    PruneRecentFiles(list);
    EXPECT_EQ(list, (QStringList{a, b}));
}

TEST(RecentFilesTest, GlobalRoutinesWaitForTheList)
{
    ASSERT_EQ(RecentFiles, nullptr);
    AddRecentFile(QStringLiteral("/a.png")); // no list yet: ignored, no crash
    PruneRecentFiles();
    QStringList list;
    RecentFiles = &list;
    AddRecentFile(QStringLiteral("/a.png"));
    // The global must not outlive the local list it points to, and the null check at the start of
    // this test relies on the reset when tests are repeated in one process.
    RecentFiles = nullptr;
    EXPECT_EQ(list, QStringList{QStringLiteral("/a.png")});
}

} // namespace
