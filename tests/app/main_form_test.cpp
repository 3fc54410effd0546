// The main window on the program's real services (temporary settings and
// documents folders): opening files, the busy panel, project tabs, saving,
// "session.cfg", the close guard, the deferred start-up, the frame delay
// field and the emergency backup of a throwing handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <string>
#include <utility>

#include "app/application_services.h"
#include "app/main_window_setup.h"
#include "app/progress_display.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/settings_store.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/selection/frame_clipboard.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "platform/known_folders.h"
#include "projectio/brush_container.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/guarded_application.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"

namespace {

// Adds a work folder for the files a test opens and saves, and leaves building the window to the
// test. That way preferences, projects, dialog slots or command line arguments can be prepared
// first, and one test can start the window several times in a row.
class MainFormTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion only returns from this function, so without a work folder the base
        // set-up is not run at all.
        ASSERT_TRUE(work.isValid());
        MainFormFixture::SetUp();
    }
    void beforeFormCreated() override
    {
        // The backups test replaces this answer with mrYes to have the backups opened.
        ui->messageAnswer = mrOk;
        // Backups go to the documents folder and not to the work folder. The tests look there for
        // the emergency_backup files.
        ProjectManager()->setEmergencyBackupFolder(documents.path());
    }
    // Each test builds the window with the arguments it starts with.
    bool createsFormInSetUp() const override { return false; }
    // Builds the new window before the assignment destroys the one held so far, so on a second
    // call both exist for a moment. References returned by earlier calls are dangling afterwards;
    // a test that starts twice must use the newest window or the form member.
    TMainForm& createForm(const QStringList& arguments = plainStart())
    {
        form = std::make_unique<TMainForm>(arguments);
        return *form;
    }

    QString path(const QString& name) const { return work.filePath(name); }

    // A saved 8 x 8 project file with its thumbnail in front, no longer open.
    QString savedProjectFile(const QString& name)
    {
        // Goes through the project manager, so it can be called only after the services are set
        // up, though it needs no window. The result is checked with EXPECT because a fatal
        // assertion cannot be used in a function that returns a value; an empty string from save
        // means success.
        TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
        project->projectSettings()->setStoreThumbnail(true);
        EXPECT_EQ(ProjectManager()->save(*project, path(name), true), QString());
        // The project is removed again so that a later load of this file really opens it, and so
        // that it does not add to the project counts the tests check.
        ProjectManager()->deleteProject(project);
        return path(name);
    }

    // Runs the event loop until the condition holds or ten seconds pass.
    template <typename TCondition>
    static bool waitFor(TCondition condition)
    {
        // 1000 rounds with a sleep of 10 ms give the ten seconds; time spent handling events comes
        // on top. A condition that already holds costs no round at all.
        for (int i = 0; i < 1000 && !condition(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        // The condition is evaluated once more here, so a change made by the last round still
        // counts. It must therefore be free of side effects.
        return condition();
    }

    // Calls the idle handler by hand, then lets events run until the form reports its start-up
    // actions as done. A failed wait leaves only this helper: the calling test goes on, with the
    // failure recorded.
    void runDeferredStartUp()
    {
        form->appOnIdle();
        ASSERT_TRUE(waitFor([this] { return form->postStartUpActionsDone(); }));
    }

    // The folder and its contents are deleted when the test object is destroyed, so files need no
    // clean-up of their own.
    QTemporaryDir work;
};

} // namespace

// --- Opening files --------------------------------------------------------------------------------------

TEST_F(MainFormTest, QueuedFilesOpenByContentAndUnknownOnesAreNamed)
{
    TMainForm& window = createForm();
    const QString notes = path(QStringLiteral("notes.txt"));
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    // Closed before the window reads it, so that the words are on disk and not still in the
    // buffer.
    text.close();
    // A project file starts with its thumbnail bitmap ("BM"): still a project.
    const QString project = savedProjectFile(QStringLiteral("hero.tsr"));
    QFile check(project);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // Checks the premise of the test: the file begins with the two bytes of a Windows bitmap, so
    // telling types by the first bytes alone would take it for a picture.
    ASSERT_EQ(check.read(2), QByteArray("BM"));

    // A folder (as named on the command line) is reported once, by its name.
    const QString folder = path(QStringLiteral("sprites"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // The two entries that cannot be opened stand before the project, which shows that a failure
    // does not stop the rest of the queue.
    window.filesToLoad() << notes << folder << project;
    window.openPendingFiles();
    EXPECT_TRUE(window.filesToLoad().isEmpty());
    // Three entries give two messages, in queue order: the text file first, the folder second, and
    // none for the project.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.front(), QStringLiteral("Unknown File type! (") + notes + u')');
    EXPECT_TRUE(messages.back().contains(folder)) << messages.back().toStdString();
    ASSERT_EQ(ProjectManager()->getCount(), 1);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->fileName(), project);
    EXPECT_EQ(window.lowerPanel()->tabBar()->count(), 1);
    EXPECT_FALSE(window.projectSpecificMenuEntriesLocked());

    // Opening an open file again only switches to it.
    EXPECT_TRUE(window.loadFile(project));
    EXPECT_EQ(ProjectManager()->getCount(), 1);
}

TEST_F(MainFormTest, EveryFileArgumentWaitsAndDropsKeepFullPaths)
{
    // A lone switch leaves the list empty. In the next case the dash stands inside the name, so
    // the argument counts as a file, and its relative name is made absolute from the current
    // folder.
    EXPECT_EQ(createForm({QStringLiteral("tessary"), QStringLiteral("-l")}).filesToLoad(), QStringList());
    EXPECT_EQ(createForm({QStringLiteral("tessary"), QStringLiteral("a-b.tsr")}).filesToLoad(),
              QStringList{QDir::cleanPath(QDir::currentPath() + QStringLiteral("/a-b.tsr"))});
    // Not only the first: every file of the command line, switches between them left out.
    QStringList arguments{QStringLiteral("tessary")};
    // Collects the 1000 names in order while a switch is slipped in after the first one. The
    // comparison thus fails if the switch is queued, if reading stops at it, or if the order
    // changes. None of these files exists: the constructor queues names without opening them.
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        const QString name = path(QStringLiteral("sprite%1.png").arg(i));
        arguments << name;
        expected << name;
        if (i == 0)
            arguments << QStringLiteral("-l");
    }
    EXPECT_EQ(createForm(arguments).filesToLoad(), expected);

    TMainForm& window = createForm();
    // Longer than the 255 characters a fixed buffer would keep.
    QString longName = work.path();
    // Each round adds 24 characters until there are at least 300, and the file name adds 11 more,
    // so the path ends with at least 311. The folders are never created, since a drop only queues
    // the names.
    while (longName.size() < 300)
        longName += QStringLiteral("/folder_with_a_long_name");
    longName += QStringLiteral("/sprite.tsr");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(longName), QUrl::fromLocalFile(path(QStringLiteral("b.png")))});
    // The handler is called directly with the data. No idle round runs in between, so the names
    // are still waiting when the list is compared.
    window.filesDropped(data);
    EXPECT_EQ(window.filesToLoad(), (QStringList{longName, path(QStringLiteral("b.png"))}));
}

// --- Busy panel -----------------------------------------------------------------------------------------

TEST_F(MainFormTest, TheBusyPanelFollowsTheRunningJobs)
{
    TMainForm& window = createForm();
    TProgressDisplay display;
    FollowProgressDisplay(window, display);
    window.show();

    // The first number names the job and the second is its percentage. A value between the ends
    // marks the job as running, and 100 ends it.
    display.report(7, 50);
    EXPECT_TRUE(window.isBusyPanelShown());
    display.report(7, 100);
    EXPECT_FALSE(window.isBusyPanelShown());

    display.report(7, 50);
    // Two jobs overlap: 8 reaches 100 while 7 still stands at 50, so the panel has to stay.
    display.report(8, 50);
    display.report(8, 100);
    EXPECT_TRUE(window.isBusyPanelShown());
    // A report of 0 ends a job just as 100 does. Job 7 was the last one running, so the panel
    // goes.
    display.report(7, 0);
    EXPECT_FALSE(window.isBusyPanelShown());

    // A panel left visible disappears at the next idle moment when no job runs.
    window.showBusyPanel(true);
    window.appOnIdle();
    EXPECT_FALSE(window.isBusyPanelShown());

    // A file waiting while a job runs (its progress window lets timers run)
    // opens only after the job.
    display.report(7, 50);
    // The file need not exist. What counts is whether its name is still in the queue, which shows
    // if an attempt to open it was made.
    window.filesToLoad() << QStringLiteral("/nonexistent/waiting.png");
    // While job 7 runs the idle handler returns false and leaves the queue alone. After the report
    // of 100 the same call empties it.
    EXPECT_FALSE(window.appOnIdle());
    EXPECT_EQ(window.filesToLoad().size(), 1);
    display.report(7, 100);
    window.appOnIdle();
    EXPECT_TRUE(window.filesToLoad().isEmpty());
}

// --- Start-up -------------------------------------------------------------------------------------------

TEST_F(MainFormTest, NewOnStartupCreatesOneProjectButNotWhenAFileIsGiven)
{
    Preferences.NewOnStartup = true;
    createForm();
    // The window stays disabled until the deferred start-up is done, so the user cannot act on it
    // half set up.
    EXPECT_FALSE(form->isEnabled());
    // The creation dialog's slot, answering a project at once.
    TMainFormDialogSlots dialogs = form->dialogSlots();
    // The slots are fetched, one is replaced and the whole set is handed back, so the others keep
    // what the window gave them. This must happen before the deferred start-up, which is what asks
    // for the new project.
    dialogs.createProject = [] { return ProjectManager()->createNewProject(8, 8, 1, false, false); };
    form->setDialogSlots(std::move(dialogs));
    runDeferredStartUp();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ApplicationInitialized());
    EXPECT_EQ(ProjectManager()->getCount(), 1);
    // Another idle round and its events must not create a second project.
    form->appOnIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(ProjectManager()->getCount(), 1);
    // The projects are freed and the global pointer is cleared by hand, so the second start begins
    // with no project and no pointer to a freed one.
    ProjectManager()->clear();
    CurrentProject = nullptr;

    // NewOnStartup is still on here. The single project expected at the end is the given file, so
    // the start-up created none beside it.
    const QString given = savedProjectFile(QStringLiteral("given.tsr"));
    createForm({QStringLiteral("tessary"), given});
    runDeferredStartUp();
    form->appOnIdle();
    ASSERT_EQ(ProjectManager()->getCount(), 1);
    EXPECT_EQ(ProjectManager()->getProject(0)->fileName(), given);
}

// The backups an earlier run left are told of once, at the deferred start-up
// of the next start, with the question whether to open them; a start-up
// probe leaves them for the user's next start. Opening them loads each
// backup as a project.
TEST_F(MainFormTest, EarlierEmergencyBackupsAreToldOnceAndOpenedWhenTheUserSaysSo)
{
    // The unsaved mark is needed, because unchanged projects get no backup. Clearing the manager
    // afterwards stands for the end of the earlier run, with the backup file left in the folder.
    ProjectManager()->createNewProject(8, 8, 1, false, false)->setUnsavedChanges(true);
    ASSERT_EQ(ProjectManager()->writeEmergencyBackups().written.size(), 1u);
    ProjectManager()->clear();
    // Counts the matching questions among the messages shown so far in the whole test, so the
    // expected numbers are totals: 0 after the probe, 1 after both ordinary starts, 2 after the
    // second backup. A match needs the backup's name, its folder and exactly the Yes and No
    // buttons.
    const auto toldOfBackups = [this] {
        int told = 0;
        for (const auto& message : ui->shownMessages)
            if (message.text.contains(QStringLiteral("emergency_backup_0")) && message.text.contains(documents.path())
                && message.buttons == TMsgDlgButtons{mbYes, mbNo})
                ++told;
        return told;
    };

    createForm().setUnattended(true);
    runDeferredStartUp();
    EXPECT_EQ(toldOfBackups(), 0);
    // The first start asks and brings the total to 1. The second finds the same backup still there
    // and must leave the total at 1.
    for (int start = 0; start < 2; ++start) {
        createForm();
        runDeferredStartUp();
        EXPECT_EQ(toldOfBackups(), 1) << start;
    }

    ProjectManager()->clear();
    TProject* lost = ProjectManager()->createNewProject(8, 8, 1, false, false);
    lost->setUnsavedChanges(true);
    // The name is copied now because clearing the manager below frees the project.
    const QString lostName = lost->tabName();
    // The first backup still lies in the folder, so this one is written beside it as
    // "emergency_backup_0 (2).tsr". The count above still finds it, as it searches for the name
    // without its ending.
    ASSERT_EQ(ProjectManager()->writeEmergencyBackups().written.size(), 1u);
    ProjectManager()->clear();
    ui->messageAnswer = mrYes;
    createForm();
    runDeferredStartUp();
    form->appOnIdle();
    ASSERT_EQ(toldOfBackups(), 2);
    ASSERT_GE(ProjectManager()->getCount(), 1);
    // Opened under the lost project's name, with no file of its own: saving
    // asks where, never writing over the backup in the data folder.
    const TProject* opened = ProjectManager()->getProject(0);
    // With an empty file name and the unsaved mark set, the recovered project behaves like one
    // never saved, although it was loaded from a file.
    EXPECT_EQ(opened->fileName(), QString());
    EXPECT_EQ(opened->tabName(), lostName);
    EXPECT_TRUE(opened->unsavedChanges());
    EXPECT_TRUE(QFile::exists(CombinePath(documents.path(), QStringLiteral("emergency_backup_0 (2).tsr"))));
}

// --- Saving, closing and the session --------------------------------------------------------------------

TEST_F(MainFormTest, SessionFileListsSavedProjectsByPosition)
{
    TMainForm& window = createForm();
    // The saved project takes position 0 and the unsaved one position 1. The count covers both, so
    // it is 2, while a file entry is written for position 0 alone.
    TProject* saved = ProjectManager()->createNewProject(8, 8, 1, false, false);
    ASSERT_TRUE(window.saveProject(path(QStringLiteral("saved.tsr")), *saved, true));
    ProjectManager()->createNewProject(8, 8, 1, false, false);
    window.writeSessionFile();

    const QString sessionFile = CombinePath(GetUserDataFolder(), QStringLiteral("session.cfg"));
    ASSERT_TRUE(QFile::exists(sessionFile));
    const TMemIniFile session(sessionFile);
    EXPECT_EQ(session.ReadInteger(QStringLiteral("projects"), QStringLiteral("count"), 0), 2);
    EXPECT_EQ(session.ReadString(QStringLiteral("projects"), QStringLiteral("project.file.0"), QString()),
              path(QStringLiteral("saved.tsr")));
    QStringList keys;
    session.ReadSection(QStringLiteral("projects"), keys);
    // Comparing the complete key list proves that no empty entry was written for the unsaved
    // project.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("count"), QStringLiteral("project.file.0")}));

    // Only unsaved new projects: no file at all.
    ProjectManager()->deleteProject(saved);
    // Writing again with nothing worth listing has to remove the earlier file, or the next start
    // would find a project that is no longer open.
    window.writeSessionFile();
    EXPECT_FALSE(QFile::exists(sessionFile));
}

TEST_F(MainFormTest, OnlySavedFilesEnterTheRecentFiles)
{
    TMainForm& window = createForm();
    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    // The folder does not exist, so saving fails whatever rights the tests run with. That must
    // give one message and no entry in the recent files.
    const QString unwritable = path(QStringLiteral("missing-folder/x.tsr"));
    EXPECT_FALSE(window.saveProject(unwritable, *project, true));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(RecentFiles->contains(unwritable));

    // Queues the name that the file dialog will return in place of a user.
    chosenFiles << path(QStringLiteral("first.tsr"));
    EXPECT_TRUE(window.saveProjectWithDialog(*project, false, true));
    EXPECT_EQ(RecentFiles->value(0), path(QStringLiteral("first.tsr")));
    EXPECT_EQ(window.menu(QStringLiteral("miRecentFiles"))->actions().size(), 1);
    // Saved before: no dialog the second time.
    dialogTitles.clear();
    // The project has a file name now, so it is written there directly. The titles were cleared
    // just before, so an empty list means no dialog was opened.
    EXPECT_TRUE(window.saveProjectWithDialog(*project, false, true));
    EXPECT_TRUE(dialogTitles.isEmpty());
}

TEST_F(MainFormTest, TheTitleMarksUnsavedChangesOnce)
{
    TMainForm& window = createForm();
    ASSERT_TRUE(window.loadProject(savedProjectFile(QStringLiteral("a.tsr"))));
    const std::string clean = (QCoreApplication::applicationName() + QStringLiteral(" - a.tsr")).toStdString();
    EXPECT_EQ(window.windowTitle().toStdString(), clean);
    CurrentProject->setUnsavedChanges(true);
    // The title follows the change mark through the event loop, so events have to run before it is
    // read.
    QCoreApplication::processEvents();
    // An exact comparison: a doubled star would fail as well as none. Below, the title must return
    // to the plain text once the mark is taken off.
    EXPECT_EQ(window.windowTitle().toStdString(), clean + '*');
    CurrentProject->setUnsavedChanges(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle().toStdString(), clean);
}

TEST_F(MainFormTest, ClosingAChangedProjectAsksByItsFileName)
{
    TMainForm& window = createForm();
    ASSERT_TRUE(window.loadProject(savedProjectFile(QStringLiteral("a.tsr"))));
    CurrentProject->setUnsavedChanges(true);

    // The answers are queued for the message boxes to come. Cancel must leave the project open,
    // while No closes it without saving.
    answers << mrCancel;
    EXPECT_FALSE(window.closeProject(CurrentProject));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("Project a.tsr contains unsaved changes. Do you want to save them?"));
    EXPECT_EQ(ProjectManager()->getCount(), 1);

    answers << mrNo;
    EXPECT_TRUE(window.closeProject(CurrentProject));
    EXPECT_EQ(ProjectManager()->getCount(), 0);
    EXPECT_EQ(CurrentProject, nullptr);
    EXPECT_TRUE(window.projectSpecificMenuEntriesLocked());
}

TEST_F(MainFormTest, ClosingTheLastOfThreeTabsMakesTheSecondCurrent)
{
    TMainForm& window = createForm();
    TProject* projects[3];
    for (TProject*& project : projects)
        project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    // The third project is made current, so closing it has to choose a successor. With no tab to
    // its right, the left neighbour, projects[1], takes over.
    window.switchProject(projects[2], false);
    EXPECT_EQ(window.lowerPanel()->tabBar()->count(), 3);
    EXPECT_EQ(window.lowerPanel()->tabBar()->currentIndex(), 2);
    ASSERT_TRUE(window.closeProject(projects[2]));
    EXPECT_EQ(CurrentProject, projects[1]);
    // Closing a project that is not current must not change the current one, even though its tab
    // moves from index 1 to 0.
    ASSERT_TRUE(window.closeProject(projects[0]));
    EXPECT_EQ(CurrentProject, projects[1]);
    EXPECT_EQ(window.lowerPanel()->tabBar()->count(), 1);

    // The home tab comes first and closing it keeps the projects.
    window.setHomeScreenShown(true);
    // One remaining project and the home tab make 2. While the home screen is shown no project is
    // current; hiding it brings back projects[1].
    EXPECT_EQ(window.lowerPanel()->tabBar()->count(), 2);
    EXPECT_EQ(window.lowerPanel()->tabBar()->tabText(0), QStringLiteral("Home"));
    EXPECT_EQ(CurrentProject, nullptr);
    window.setHomeScreenShown(false);
    EXPECT_EQ(window.lowerPanel()->tabBar()->count(), 1);
    EXPECT_EQ(CurrentProject, projects[1]);
}

TEST_F(MainFormTest, AtExitTheBrushContainerIsAskedAboutFirst)
{
    TMainForm& window = createForm();
    window.show();
    GlobalBrushContainer()->setUnsavedChanges(true);
    TProject* unnamed = ProjectManager()->createNewProject(8, 8, 1, false, false);
    unnamed->setUnsavedChanges(true);
    // The answers are used in this order: No for the brush container, then Cancel for the
    // projects. The Cancel stops the closing, and the window must then no longer count as closing.
    answers << mrNo << mrCancel;
    EXPECT_FALSE(window.close());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("The Brush Container contains unsaved changes. Do you want to save them?"));
    // A project without a file name yet goes by its untitled name.
    EXPECT_EQ(messages[1], QStringLiteral("You have unsaved changes. Do you want to save them?\n\nProject ")
                               + unnamed->untitledName());
    EXPECT_FALSE(window.isClosing());
    // With the brush container unchanged the second attempt asks about the project alone, so a
    // single answer is enough.
    GlobalBrushContainer()->setUnsavedChanges(false);

    // No: the program ends without saving, and every project is freed.
    answers << mrNo;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(window.isClosing());
    EXPECT_EQ(ProjectManager()->getCount(), 0);
}

TEST_F(MainFormTest, AThrowingHandlerLeavesEmergencyBackupsAndTheProgramGoesOn)
{
    createForm();
    // Projects 0 and 2 are marked as changed, project 1 is not. Backups are numbered by position
    // in the manager, so number 1 is left out and the last one is still called 2.
    for (int i = 0; i < 3; ++i)
        ProjectManager()->createNewProject(8, 8, 1, false, false)->setUnsavedChanges(i != 1);
    // The exception is caught inside RunGuarded, which returns false. The return type is written
    // out because a body that only throws would be deduced as void.
    EXPECT_FALSE(RunGuarded([]() -> bool { throw std::runtime_error("handler failed"); }));
    EXPECT_TRUE(QFile::exists(CombinePath(documents.path(), QStringLiteral("emergency_backup_0.tsr"))));
    EXPECT_FALSE(QFile::exists(CombinePath(documents.path(), QStringLiteral("emergency_backup_1.tsr"))));
    EXPECT_TRUE(QFile::exists(CombinePath(documents.path(), QStringLiteral("emergency_backup_2.tsr"))));
    // After the failure the guard still runs handlers and passes on their result, and the three
    // projects stay open.
    EXPECT_TRUE(RunGuarded([] { return true; }));
    EXPECT_EQ(ProjectManager()->getCount(), 3);
}

// --- Frame delay ----------------------------------------------------------------------------------------

TEST_F(MainFormTest, FrameDelayFieldInFramesPerSecondStoresMillisecondsAndRecordsOneStep)
{
    TMainForm& window = createForm();
    TProject* project = ProjectManager()->createNewProject(8, 8, 2, false, false);
    project->projectSettings()->setUseFps(true);
    // Delays are kept in milliseconds and indexed by frame number from 1. The field shows 1000 /
    // 40 = 25 fps.
    project->delays[1] = 40;
    window.switchProject(project, false);
    TLowerControlPanel& panel = *window.lowerPanel();
    EXPECT_EQ(panel.delayField()->value(), 25);
    EXPECT_EQ(panel.delayUnitButton()->text(), QStringLiteral("fps"));

    // Entering the field begins the edit and leaving it ends it. A typed value reaches the project
    // at once, and leaving records the edit as one history step.
    panel.frameDelayEntered();
    panel.delayField()->setValue(30);
    // 1000 / 30 is 33.3, stored as the whole number 33.
    EXPECT_EQ(project->delays[1], 33);
    TOperationHistory* history = TOperationHistory::of(*project);
    ASSERT_NE(history, nullptr);
    const int32_t stepsBefore = history->getCount();
    panel.frameDelayLeft();
    EXPECT_EQ(history->getCount(), stepsBefore + 1);
    EXPECT_EQ(project->delays[1], 33);
    history->undo();
    EXPECT_EQ(project->delays[1], 40);

    // Leaving without a change, even when the shown fps differ from the kept ms, records nothing.
    panel.frameDelayEntered();
    panel.frameDelayLeft();
    // The count is the same as before the undo, because the undone step is still counted in the
    // history.
    EXPECT_EQ(history->getCount(), stepsBefore + 1);
}

TEST_F(MainFormTest, LowerRowSetsThePlaybackRangeGivesTheDelayToSelectedFramesAndUndoesATypedDelay)
{
    TMainForm& window = createForm();
    // The window is disabled until the start-up is done, and a disabled button ignores mouse
    // clicks.
    runDeferredStartUp();
    TProject* project = ProjectManager()->createNewProject(8, 8, 5, false, false);
    window.switchProject(project, false);
    TLowerControlPanel& panel = *window.lowerPanel();
    QToolButton* start = panel.findChild<QToolButton*>(QStringLiteral("StartBtn"));
    QToolButton* end = panel.findChild<QToolButton*>(QStringLiteral("EndBtn"));
    ASSERT_TRUE(start != nullptr && end != nullptr);

    // Right clicks make the active frame the start and then the end of the range.
    project->setActiveFrameIndex(3);
    QTest::mouseClick(start, Qt::RightButton);
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
    EXPECT_EQ(start->text(), QStringLiteral("3"));
    project->setActiveFrameIndex(2);
    QTest::mouseClick(end, Qt::RightButton);
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 2);
    // The range was 3 to its old end, and the new end 2 lies before that start. The start moves
    // down with it, so the range never runs backwards.
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 2); // pulled down to the end
    EXPECT_EQ(end->text(), QStringLiteral("2"));

    // The apply-to-all button gives the selected range the active frame's delay in one step.
    project->delays[2] = 70;
    project->timeLine()->selection().selectSingle(2);
    // Frames 2 to 4 are selected. Frame 5 stays outside, to show that the button keeps to the
    // selection although its name says all.
    project->timeLine()->selection().select(2, 4, true);
    TOperationHistory* history = TOperationHistory::of(*project);
    const int32_t stepsBefore = history->getCount();
    QToolButton* all = panel.findChild<QToolButton*>(QStringLiteral("AllDelayBtn"));
    ASSERT_TRUE(all != nullptr && all->isEnabled());
    QTest::mouseClick(all, Qt::LeftButton);
    // Three frames change but one step is added, so a single undo takes the delay back from the
    // whole range.
    EXPECT_EQ(history->getCount(), stepsBefore + 1);
    for (const int32_t frame : {2, 3, 4})
        EXPECT_EQ(project->delays[static_cast<size_t>(frame)], 70) << frame;
    EXPECT_NE(project->delays[5], 70);
    QTest::mouseClick(all, Qt::LeftButton, Qt::ControlModifier); // no range dialog in the window alone
    EXPECT_EQ(history->getCount(), stepsBefore + 1);
    history->undo();
    EXPECT_NE(project->delays[3], 70);

    // Ctrl+Z in the delay field takes the typed delay back, not a project step.
    window.show();
    // The key press goes to the field as a focused widget, which is why the window is shown first.
    panel.delayField()->setFocus();
    panel.frameDelayEntered();
    panel.delayField()->setValue(120);
    EXPECT_EQ(project->delays[2], 120);
    const int32_t stepsNow = history->getCount();
    QTest::keyClick(panel.delayField(), Qt::Key_Z, Qt::ControlModifier);
    // The field goes back to 70, the delay it had on entering, and writes that to the project too.
    // The step count is unchanged, so the project's own undo was not used.
    EXPECT_EQ(project->delays[2], 70);
    EXPECT_EQ(panel.delayField()->value(), 70);
    EXPECT_EQ(history->getCount(), stepsNow);
}

// The work and preview windows keep the keyboard while the user works, so
// the main window is seldom the active one: its buttons show their hints all
// the same.
TEST_F(MainFormTest, TheLowerRowShowsItsHintsWhileAnotherWindowIsActive)
{
    TMainForm& window = createForm();
    window.switchProject(ProjectManager()->createNewProject(8, 8, 2, false, false), false);
    window.show();
    // A second top-level window takes the activation, so the main window is visible but not
    // active.
    QWidget toolWindow;
    toolWindow.show();
    toolWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&toolWindow));
    ASSERT_FALSE(window.isActiveWindow());

    QToolButton* play = window.lowerPanel()->playButton(TPlaybackRequest::PlayForward);
    // Two moves, first one pixel beside the centre and then onto it, so the button gets a real
    // movement even if the pointer already rested there. The hint appears after a delay, hence the
    // wait below.
    QTest::mouseMove(play, play->rect().center() + QPoint(1, 0));
    QTest::mouseMove(play, play->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Play Animation forward"))) << QToolTip::text().toStdString();
    // The tool tip belongs to the whole application, so it is hidden here and not left for the
    // next test.
    QToolTip::hideText();
}

TEST(MemoryPanel, ShowsDecimalMegabytesAndTurnsRedBelowFivePercent)
{
    struct TCase
    {
        uint64_t available;
        uint64_t total;
        const char* text;
        bool low;
    };
    // Text and warning are separate results. 1999999 bytes are cut down to 1 MB, and about 2 % of
    // the total counts as low. 4.9 % is low, while exactly 5 % is not. A total of 0 gives no
    // warning and must not lead to a division by zero.
    for (const TCase& c : {TCase{1999999, 100000000, "1 MB free", true},
                           TCase{4900000000, 100000000000, "4900 MB free", true},
                           TCase{5000000000, 100000000000, "5000 MB free", false},
                           TCase{0, 0, "0 MB free", false}}) {
        const TMemoryPanelState state = MemoryPanelState(c.available, c.total);
        EXPECT_EQ(state.text, QString::fromLatin1(c.text));
        EXPECT_EQ(state.low, c.low) << c.text;
    }
}

TEST_F(MainFormTest, StatusPanelsAndPlaybackHintsFollowSettingsAndKeys)
{
    Preferences.enableMultiThreading = true;
    TMainForm& window = createForm();
    QLabel* experimental = window.findChild<QLabel*>(QStringLiteral("panelExperimental"));
    QLabel* memory = window.findChild<QLabel*>(QStringLiteral("panelMemory"));
    ASSERT_TRUE(experimental != nullptr && memory != nullptr);
    EXPECT_FALSE(experimental->isHidden());
    EXPECT_TRUE(memory->text().endsWith(QStringLiteral(" MB free")));
    // The preference is changed with the window already open, so the label has to notice it at one
    // of its regular looks.
    Preferences.enableMultiThreading = false;
    // The panel looks every two seconds.
    for (int i = 0; i < 2 && !experimental->isHidden(); ++i)
        waitFor([experimental] { return experimental->isHidden(); });
    EXPECT_TRUE(experimental->isHidden());

    // Keys from the menu; Stop has none.
    auto* previous = window.lowerPanel()->findChild<QToolButton*>(QStringLiteral("PrevBtn"));
    auto* play = window.lowerPanel()->findChild<QToolButton*>(QStringLiteral("PlayFwdBtn"));
    auto* stop = window.lowerPanel()->findChild<QToolButton*>(QStringLiteral("StopBtn"));
    // The keys in brackets are the shortcuts of the matching menu items. A button without one gets
    // its hint with no brackets.
    EXPECT_EQ(previous->toolTip(), QStringLiteral("Goto previous Frame (1)"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play Animation forward (5)"));
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Stop Playing Animation")); // "(ESC)" was the key's place
}

TEST_F(MainFormTest, TabMenuSelectsItsTabAndItsCloseOthersKeepsThatProject)
{
    TMainForm& window = createForm();
    window.show();
    TProject* projects[3];
    for (TProject*& project : projects)
        project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    // The third project is current, so a right click on the first tab has to switch before the
    // menu opens.
    window.switchProject(projects[2], false);
    QTabBar* tabs = window.lowerPanel()->tabBar();
    auto* menu = tabs->findChild<QMenu*>(QStringLiteral("PopupMenuProjectTab"));
    ASSERT_NE(menu, nullptr);

    const QPoint overFirst = tabs->tabRect(0).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, overFirst, tabs->mapToGlobal(overFirst));
    QApplication::sendEvent(tabs, &request);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(CurrentProject, projects[0]);
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }));
    for (const char* name : {"ptmiSaveProject", "ptmiSaveProjectAs", "ptmiCloseProject"})
        EXPECT_TRUE(menu->findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;
    // The close items show the File menu's keys, also a key given since the last opening.
    const std::pair<const char*, const char*> closeKeys[] = {{"ptmiCloseProject", "miCloseProject"},
                                                             {"ptmiCloseAllOthers", "miCloseOtherProjects"},
                                                             {"ptmiCloseallProjects", "miCloseAllProjects"}};
    // Each pair names a tab menu item and the File menu item whose shortcut it must show.
    for (const auto& [item, fileItem] : closeKeys)
        EXPECT_EQ(menu->findChild<QAction*>(QString::fromLatin1(item))->shortcut(),
                  window.menuAction(QString::fromLatin1(fileItem))->shortcut())
            << item;
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("ptmiCloseProject"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_W));
    menu->hide();
    // The key is changed after the first opening. Finding it in the tab menu later shows that the
    // keys are taken over at each opening and not just once.
    window.menuAction(QStringLiteral("miCloseAllProjects"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    QApplication::sendEvent(tabs, &request);
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }));
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("ptmiCloseallProjects"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_F9));
    // The menu was opened over the first tab, so "others" means projects 1 and 2, and projects[0]
    // has to survive.
    menu->findChild<QAction*>(QStringLiteral("ptmiCloseAllOthers"))->trigger();
    menu->hide();
    ASSERT_EQ(ProjectManager()->getCount(), 1);
    EXPECT_EQ(ProjectManager()->getProject(0), projects[0]);
    EXPECT_EQ(tabs->count(), 1);
}

TEST_F(MainFormTest, ZoomGridSwitchFollowsTheProjectAndWarnsWithoutAnEnabledGrid)
{
    TMainForm& window = createForm();
    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    // Set before the switch, so the menu item has to take its check mark from the project it is
    // given.
    project->gridSettings.enabled = true;
    window.switchProject(project, false);
    QAction* zoomGrid = window.menuAction(QStringLiteral("miShowZoomGrid"));
    ASSERT_TRUE(zoomGrid->isCheckable() && zoomGrid->isEnabled());
    EXPECT_TRUE(zoomGrid->isChecked());
    EXPECT_TRUE(window.menuAction(QStringLiteral("miAdjustZoomgrid"))->isEnabled());

    zoomGrid->trigger();
    EXPECT_FALSE(project->gridSettings.enabled);
    EXPECT_TRUE(messages.isEmpty());
    // Turns the single grids off one after another. The index is asked for only while the count is
    // above zero, so there is one to find.
    while (project->gridSettings.getEnabledGridCount() > 0)
        project->gridSettings.toggleGridEntry(project->gridSettings.findLowestEnabledIndex());
    zoomGrid->trigger();
    // The switch still goes on although there is no grid to draw. The user gets a warning, not a
    // refusal.
    EXPECT_TRUE(project->gridSettings.enabled);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("No drawing grid enabled for display.")));
}

TEST_F(MainFormTest, NewProjectsFromTheBrushAndTheClipboardTakeTheirSizeFramesAndPixels)
{
    TMainForm& window = createForm();
    // A two-frame 5 x 3 brush with pixel (1, 1) of colour 7 in frame 2.
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(5, 3));
    // Colour 4 fills the rectangle, as the check of frame 1 below shows. Pixel 7 in frame 2 then
    // tells the two frames apart, so a project that repeated frame 1 would fail.
    CurrentBitmapBrush->setColors(4, 0);
    // The second frame has to exist before a pixel can be set in it.
    ASSERT_TRUE(CurrentBitmapBrush->framePlanes().setFrameCount(2));
    CurrentBitmapBrush->framePlanes().getFrame(fctIndexedColor, 2)->setPixel(1, 1, 7);
    window.menuAction(QStringLiteral("miCreateProjectFromBrush"))->trigger();
    TProject* fromBrush = CurrentProject;
    ASSERT_NE(fromBrush, nullptr);
    EXPECT_EQ(fromBrush->getWidth(), 5);
    EXPECT_EQ(fromBrush->getHeight(), 3);
    EXPECT_EQ(fromBrush->getFrameCount(), 2);
    EXPECT_TRUE(fromBrush->unsavedChanges());
    EXPECT_TRUE(fromBrush->fileName().startsWith(QStringLiteral("Untitled ")));
    const TFramePlanes* planes = fromBrush->layerStack()->activeLayer()->framePlanes();
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 2)->getPixel(1, 1), 7);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(1, 1), 4);

    // The clipboard: nothing while empty, then a copy of the brush project's frames.
    FrameClipboard()->clear();
    QMenu* newProject = window.menu(QStringLiteral("miNewProject"));
    // The clipboard item is enabled or disabled when its menu is about to open. The signal is sent
    // by hand, since the menu is never really opened here.
    emit newProject->aboutToShow();
    EXPECT_FALSE(window.menuAction(QStringLiteral("miCreateProjectfromClipboard"))->isEnabled());
    // Qt ignores a trigger on a disabled action, so the current project must stay the same.
    window.menuAction(QStringLiteral("miCreateProjectfromClipboard"))->trigger();
    EXPECT_EQ(CurrentProject, fromBrush);
    ASSERT_TRUE(FrameClipboard()->copyFrames(*CurrentBitmapBrush));
    emit newProject->aboutToShow();
    EXPECT_TRUE(window.menuAction(QStringLiteral("miCreateProjectfromClipboard"))->isEnabled());
    window.menuAction(QStringLiteral("miCreateProjectfromClipboard"))->trigger();
    TProject* fromClipboard = CurrentProject;
    ASSERT_NE(fromClipboard, fromBrush);
    EXPECT_EQ(fromClipboard->getWidth(), 5);
    EXPECT_EQ(fromClipboard->getFrameCount(), 2);
    EXPECT_EQ(fromClipboard->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 2)->getPixel(1, 1),
              7);
    EXPECT_NE(fromClipboard->fileName(), fromBrush->fileName());
}

TEST_F(MainFormTest, FrameButtonsInsertDeleteAndJumpToTheRangeEndsThroughTheFrameMenu)
{
    TMainForm& window = createForm();
    runDeferredStartUp();
    TProject* project = ProjectManager()->createNewProject(8, 8, 3, false, false);
    window.switchProject(project, false);
    TLowerControlPanel& panel = *window.lowerPanel();
    // Looks the button up anew on each call and reports a button that is absent or disabled by
    // name. Without that check a click on a disabled button would do nothing, and just the later
    // frame counts would look wrong.
    const auto button = [&panel](const char* name) {
        auto* found = panel.findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(found != nullptr && found->isEnabled()) << name;
        return found;
    };
    TOperationHistory* history = TOperationHistory::of(*project);
    const int32_t stepsBefore = history->getCount();

    // No playback range was set, so its ends are the first and last frames: forward goes to 3,
    // backward to 1.
    QTest::mouseClick(button("FastFwdBtn"), Qt::LeftButton);
    EXPECT_EQ(project->getActiveFrameIndex(), 3);
    QTest::mouseClick(button("FastBwdBtn"), Qt::LeftButton);
    EXPECT_EQ(project->getActiveFrameIndex(), 1);

    QTest::mouseClick(button("InsertFrameBtn"), Qt::LeftButton);
    EXPECT_EQ(project->getFrameCount(), 4);
    QTest::mouseClick(button("InsertFrameBtn"), Qt::LeftButton, Qt::ControlModifier); // no range dialog in the window alone
    EXPECT_EQ(project->getFrameCount(), 4);
    QTest::mousePress(button("DeleteFrameBtn"), Qt::LeftButton);
    QTest::mouseRelease(button("DeleteFrameBtn"), Qt::LeftButton);
    EXPECT_EQ(project->getFrameCount(), 3);
    // Inserting and deleting add one step each, and the Ctrl click adds none. Undoing the deletion
    // brings the count from 3 back to 4.
    EXPECT_EQ(history->getCount(), stepsBefore + 2);
    history->undo();
    EXPECT_EQ(project->getFrameCount(), 4);
}

TEST_F(MainFormTest, RefreshesCheckPatternDrawingAndTurnTheSelectionDisplayOn)
{
    TMainForm& window = createForm();
    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    window.switchProject(project, false);
    AppPresets.showMaskSelection = false;
    // Changes the project without touching the menu. The check mark follows when the window
    // processes the matching refresh flag.
    ASSERT_TRUE(project->enablePatternDrawing(true));
    // The second flag does more than redraw: it turns on the display of the selection, which was
    // switched off above, in both the preset and the menu.
    window.processUiUpdate(TUiUpdateElementsSet{uePatternDrawingModeChanged, ueEnablePixelSelectionDisplay});
    EXPECT_TRUE(window.menuAction(QStringLiteral("miEnablePatternDrawing"))->isChecked());
    EXPECT_TRUE(window.menuAction(QStringLiteral("miShowMaskSelection"))->isChecked());
    EXPECT_TRUE(AppPresets.showMaskSelection);
    ASSERT_TRUE(project->enablePatternDrawing(false));
    window.processUiUpdate(TUiUpdateElementsSet{uePatternDrawingModeChanged});
    EXPECT_FALSE(window.menuAction(QStringLiteral("miEnablePatternDrawing"))->isChecked());
}

TEST_F(MainFormTest, EditMenuCopiesCutsAndFlipsTheSelectedFrames)
{
    TMainForm& window = createForm();
    TProject* project = ProjectManager()->createNewProject(4, 2, 1, false, false);
    window.switchProject(project, false);
    TFrame* frame = project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1);
    frame->setPixel(0, 0, 5);
    project->backupActiveFrameData();
    FrameClipboard()->clear();

    window.menuAction(QStringLiteral("miCopySelectionToClipboard"))->trigger();
    EXPECT_FALSE(FrameClipboard()->isEmpty());
    EXPECT_EQ(frame->getPixel(0, 0), 5);

    window.menuAction(QStringLiteral("miFlipFramesHorizontal"))->trigger();
    // In a frame 4 wide the horizontal flip moves x to 3 - x, so the pixel goes from (0, 0) to (3,
    // 0).
    EXPECT_EQ(frame->getPixel(3, 0), 5);
    EXPECT_EQ(frame->getPixel(0, 0), 0);
    window.menuAction(QStringLiteral("miRotateFrames180"))->trigger();
    // The half turn maps (x, y) to (3 - x, 1 - y) in this 4 x 2 frame, so (3, 0) lands on (0, 1).
    EXPECT_EQ(frame->getPixel(0, 1), 5);

    // With every layer locked the cut complains and leaves the clipboard alone.
    FrameClipboard()->clear();
    // The clipboard was emptied just before, so anything found in it after the cut could come only
    // from the locked layer.
    project->layerStack()->activeLayer()->setLocked(true);
    window.menuAction(QStringLiteral("miCutSelectionToClipboard"))->trigger();
    EXPECT_TRUE(FrameClipboard()->isEmpty());
    EXPECT_EQ(frame->getPixel(0, 1), 5);
    project->layerStack()->activeLayer()->setLocked(false);
    window.menuAction(QStringLiteral("miCutSelectionToClipboard"))->trigger();
    EXPECT_FALSE(FrameClipboard()->isEmpty());
    // Once unlocked, the same cut fills the clipboard and leaves colour 0 where the pixel was.
    EXPECT_EQ(frame->getPixel(0, 1), 0);
}
