// What a project left in a file holds only while nobody else wrote the file
// since: neither another project of the run nor another program. A project
// saved over another's file marks that project unsaved.

#include "project_file_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include "model/project/time_line.h"
#include "projectio/files_left_by_projects.h"

namespace {

class FilesLeftByProjectsTest : public ProjectFileTestBase
{
protected:
    // Written aside and renamed into place, as the program's saves write.
    void replaceAside(const QString& file, const QByteArray& bytes)
    {
        const QString aside = file + QStringLiteral(".new");
        writeAll(aside, bytes);
        ASSERT_TRUE(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()) == 0);
    }
    // Written in place, as some programs write.
    void rewriteInPlace(const QString& file, const QByteArray& bytes) { writeAll(file, bytes); }
};

TEST_F(FilesLeftByProjectsTest, AFileHoldsWhatAProjectLeftUntilAnotherWritesIt)
{
    TProject& mine = *manager->createNewProject();
    TProject& other = *manager->createNewProject();
    TFilesLeftByProjects& left = FilesLeftByProjects();
    const QString file = path(QStringLiteral("same.png"));
    const QString link = path(QStringLiteral("link.png"));
    struct TCase
    {
        const char* what;
        std::function<void()> since;
        bool leftAsIs;
    };
    const TCase cases[] = {
        {"nobody wrote it since", [] {}, true},
        {"the same project rewrote it",
         [&] {
             replaceAside(file, "mine, later");
             left.rememberWritten(&mine, {file});
         },
         true},
        {"another project opened it", [&] { left.rememberOpened(other, {file}); }, true},
        {"another project wrote the same bytes",
         [&] {
             replaceAside(file, "mine");
             left.rememberWritten(&other, {file});
         },
         false},
        {"a save of no project's wrote it", [&] { left.rememberWritten(nullptr, {file}); }, false},
        {"another program put a file of the same size in its place", [&] { replaceAside(file, "eman"); }, false},
        {"another program wrote into it", [&] { rewriteInPlace(file, "another program's"); }, false},
        {"another program wrote through a link to it", [&] { replaceAside(QFileInfo(link).canonicalFilePath(), "x"); },
         false},
        {"it was removed", [&] { ASSERT_TRUE(QFile::remove(file)); }, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        writeAll(file, "mine");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(file, link));
        left.rememberWritten(&mine, {file, link});
        ASSERT_TRUE(left.leftAsIs(mine, file));
        ASSERT_TRUE(left.leftAsIs(mine, link));
        test.since();
        EXPECT_EQ(left.leftAsIs(mine, file), test.leftAsIs);
        EXPECT_EQ(left.leftAsIs(mine, link), test.leftAsIs);
        // Under another spelling of its name too.
        EXPECT_EQ(left.leftAsIs(mine, path(QStringLiteral("sub/../same.png"))), test.leftAsIs);
        EXPECT_FALSE(left.leftAsIs(other, path(QStringLiteral("never.png"))));
    }
    // A file the project never wrote or opened, and a closed project's.
    writeAll(file, "mine");
    EXPECT_FALSE(left.leftAsIs(other, file));
    left.rememberWritten(&mine, {file});
    manager->deleteProject(&mine);
    TProject& next = *manager->createNewProject();
    EXPECT_FALSE(left.leftAsIs(next, file));
}

// Two projects saved to one project file: the one whose work the file no
// longer holds is unsaved, and its file is no longer the one it left.
TEST_F(FilesLeftByProjectsTest, AProjectSavedOverAnotherOnesFileMarksThatOneUnsaved)
{
    TProject& first = *manager->createNewProject(4, 4, 1, false, false);
    TProject& second = *manager->createNewProject(4, 4, 1, false, false);
    TProject& elsewhere = *manager->createNewProject(4, 4, 1, false, false);
    const QString same = path(QStringLiteral("same.tsr"));
    ASSERT_EQ(manager->save(first, same, true), QString());
    ASSERT_EQ(manager->save(elsewhere, path(QStringLiteral("elsewhere.tsr")), true), QString());
    EXPECT_TRUE(FilesLeftByProjects().leftAsIs(first, same));
    ASSERT_FALSE(first.unsavedChanges());

    ASSERT_EQ(manager->save(second, same, true), QString());
    EXPECT_TRUE(first.unsavedChanges());
    EXPECT_FALSE(second.unsavedChanges());
    EXPECT_FALSE(elsewhere.unsavedChanges());
    EXPECT_FALSE(FilesLeftByProjects().leftAsIs(first, same));
    EXPECT_TRUE(FilesLeftByProjects().leftAsIs(second, same));

    // The same for the picture or the animation a project without a project
    // file is saved under. One with a project file keeps its work there.
    TProject& picture = *manager->createNewProject(4, 4, 1, false, false);
    TProject& animation = *manager->createNewProject(4, 4, 2, false, false);
    const QString png = path(QStringLiteral("picture.png"));
    const QString gif = path(QStringLiteral("walk.gif"));
    writeAll(png, "a picture");
    writeAll(gif, "an animation");
    picture.getActiveFrameSettings()->imageFileName = png;
    elsewhere.getActiveFrameSettings()->imageFileName = png;
    animation.animationFileName = QDir(folder.path()).filePath(QStringLiteral("./walk.gif"));
    for (TProject* project : {&picture, &animation})
        project->setUnsavedChanges(false);
    TakeOverSavedFiles(manager.get(), &first, {png});
    EXPECT_TRUE(picture.unsavedChanges());
    EXPECT_FALSE(animation.unsavedChanges());
    EXPECT_FALSE(elsewhere.unsavedChanges());
    TakeOverSavedFiles(manager.get(), nullptr, {gif});
    EXPECT_TRUE(animation.unsavedChanges());
}

} // namespace
