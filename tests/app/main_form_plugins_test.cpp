/*
 * Checks how external tools named in an ini file become menu items, how they start, and how a
 * running one keeps the main window open. The fixture writes the ini file and a short shell script
 * to a temporary folder and loads them into the global PluginSettings, from which the form's items
 * come. Those items are disabled until a project is open, so tests that trigger one open a project
 * first. The last two tests need neither window nor processes: they drive TExternalTools through
 * two lambdas, one starting a process and one telling whether it still runs.
 */
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QTest>

#include <set>
#include <utility>

#include "core/plugin_settings.h"
#include "projectio/project_manager.h"
#include "main_form_test_support.h"
#include "ui/mainwindow/external_tools.h"

namespace {

// plugins.ini names a tool that runs a moment, one left without a program and
// one whose program is missing.
class MainFormPluginsTest : public MainFormFixture
{
protected:
    void beforeFormCreated() override
    {
        ASSERT_TRUE(tools.isValid());
        const QString script = tools.filePath(QStringLiteral("brief.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nsleep 0.5\n");
        file.close();
        // The script is started as a program of its own, so its owner needs the right to execute
        // it.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString ini = tools.filePath(QStringLiteral("plugins.ini"));
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[plugins]\nplugin1_name=Brief\nplugin1_shortcut=1\nplugin1_exe=%1\n"
                                      "plugin2_name=No program\n"
                                      "plugin3_name=Missing\nplugin3_shortcut=F2\nplugin3_exe=%2\n")
                           .arg(script, tools.filePath(QStringLiteral("missing")))
                           .toUtf8());
        settings.close();
        LoadPluginSettings(PluginSettings, ini);
    }
    void TearDown() override
    {
        // PluginSettings is global: without the reset these entries would still be there for tests
        // that run later in the same process.
        MainFormFixture::TearDown();
        PluginSettings = TPluginSettings{};
    }

    // The tools work on a project: without one their items are off.
    void openProject()
    {
        ASSERT_FALSE(item(1)->isEnabled());
        form->switchProject(ProjectManager()->createNewProject(16, 16, 1, false, false), false);
        ASSERT_TRUE(item(1)->isEnabled());
    }

    // Gives null when there is no such item; the menu test relies on that to show that an entry
    // was left out.
    QAction* item(int j) const { return form->findChild<QAction*>(QStringLiteral("miPlugin_%1").arg(j)); }

    QTemporaryDir tools;
};

// Items are numbered without gaps. The second entry has no program and is dropped, so the third
// one, Missing, becomes miPlugin_2 and no miPlugin_3 exists. The shortcut values 1 and F2 each get
// Ctrl+Alt added.
TEST_F(MainFormPluginsTest, TheMenuListsTheCompleteEntriesWithTheirKeys)
{
    ASSERT_NE(item(1), nullptr);
    ASSERT_NE(item(2), nullptr);
    EXPECT_EQ(item(3), nullptr);
    EXPECT_EQ(item(1)->text(), QStringLiteral("Brief"));
    EXPECT_EQ(item(2)->text(), QStringLiteral("Missing"));
    EXPECT_EQ(item(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1));
    EXPECT_EQ(item(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F2));
    EXPECT_EQ(item(2)->data().toInt(), 2);
}

TEST_F(MainFormPluginsTest, AMissingProgramIsReportedAndNothingRuns)
{
    openProject();
    item(2)->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Program File not found!")});
    EXPECT_FALSE(form->externalToolRunning());
}

TEST_F(MainFormPluginsTest, TheWindowStaysOpenWhileAToolRunsAndClosesAfterItEnded)
{
    openProject();
    item(1)->trigger();
    ASSERT_TRUE(form->externalToolRunning());
    answers = {mrNo, mrNo, mrNo};
    form->close();
    EXPECT_FALSE(form->isClosing());
    EXPECT_TRUE(messages.contains(QStringLiteral("A plugin is still running!")));
    // The poll once a second notices the end.
    QElapsedTimer waited;
    waited.start();
    // The script sleeps half a second, so five seconds leave ample room for the poll. qWait keeps
    // the event loop going meanwhile, which a plain sleep would not.
    while (form->externalToolRunning() && waited.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_FALSE(form->externalToolRunning());
    form->close();
    EXPECT_TRUE(form->isClosing());
}

TEST(ExternalToolsTest, TracksEveryStartedToolUntilTheLastEnds)
{
    std::set<int64_t> running;
    int64_t next = 100;
    TExternalTools tools([&](const QString&, const QString&) {
        // The processes get the numbers 101, 102 and 103 in the order they start; erasing a number
        // from the set stands for the end of that process.
        running.insert(++next);
        return TStartedProcess{psrStarted, next};
    }, [&](int64_t process) { return running.contains(process); });
    TPluginEntry entry;
    EXPECT_EQ(tools.start(entry, QString()), QString());
    EXPECT_EQ(tools.start(entry, QString()), QString());
    running.erase(101);
    // 101 has ended but 102 still runs, so the session goes on. Only the poll that finds the last
    // one gone returns true.
    EXPECT_FALSE(tools.poll());
    EXPECT_TRUE(tools.isRunning());
    running.erase(102);
    EXPECT_TRUE(tools.poll());
    EXPECT_FALSE(tools.poll()) << "the session ends once";
    tools.start(entry, QString());
    // Process 103 is still in the set here: endSession() stops tracking it without waiting for its
    // end.
    EXPECT_TRUE(tools.endSession());
    EXPECT_FALSE(tools.isRunning());
}

TEST(ExternalToolsTest, StartFailuresGiveTheirMessages)
{
    const std::pair<TProcessStartResult, const char*> cases[] = {
        {psrOutOfMemory, "STRING_CONST.0016"}, {psrFileNotFound, "STRING_CONST.01A1"},
        {psrPathNotFound, "STRING_CONST.01A2"}, {psrBadFormat, "STRING_CONST.01A0"}, {psrFailed, "STRING_CONST.01A6"}};
    for (const auto& [result, key] : cases) {
        TExternalTools tools([result](const QString&, const QString&) { return TStartedProcess{result, 0}; },
                             [](int64_t) { return true; });
        EXPECT_EQ(tools.start(TPluginEntry{}, QString()), QString::fromLatin1(key));
        EXPECT_FALSE(tools.isRunning());
    }
}

} // namespace
