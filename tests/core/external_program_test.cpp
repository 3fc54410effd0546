/*
 * Starts real shell scripts from a temporary folder and checks what the launcher returns: an empty
 * text on success, otherwise the message for the user. The scripts write what they received to a
 * file that ends with a line "end", and the tests read that file back. When the launcher waits,
 * the file is read directly; when it does not, or stops waiting early, the test polls for it.
 */
#include "core/external_program.h"

#include "core/text_table.h"
#include "support/fake_ui_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class ExternalProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The space in the folder name puts one into each script's path, so a path that is split
        // at spaces fails here.
        QDir().mkpath(folder.filePath("tools dir"));
        InitializeTextResources(folder.path());
        startFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        TearDownTextResources();
        // Checked after each test: a script may run in its own folder, but the calling process has
        // to end up where it began.
        EXPECT_EQ(QDir::currentPath(), startFolder);
    }

    QString makeScript(const QString& name, const QByteArray& body, bool executable) const
    {
        const QString fileName = folder.filePath("tools dir/" + name);
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        file.setPermissions(permissions);
        return fileName;
    }

    // Polls every 10 ms for up to 10 seconds. A file without the closing "end" line counts as
    // still being written; after the time limit the result is empty.
    static QByteArray waitForFile(const QString& fileName)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QFile file(fileName);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray content = file.readAll();
                if (content.endsWith("end\n"))
                    return content;
            }
            QThread::msleep(10);
        }
        return QByteArray();
    }

    QTemporaryDir folder;
    QString startFolder;
};

TEST_F(ExternalProgramTest, StartFailuresAreReportedAsTexts)
{
    EXPECT_EQ(ExecuteExternalProgram(folder.filePath("missing-tool"), {}, false), "Program File not found!");
    EXPECT_EQ(ExecuteExternalProgram(folder.filePath("missing.bat"), {}, false), "Program File not found!");
    const QString notExecutable = makeScript("data.txt", "hello", false);
    EXPECT_EQ(ExecuteExternalProgram(notExecutable, {}, false), "Unknown File type!");
}

TEST_F(ExternalProgramTest, ScriptGetsItsArgumentsAndFolderAndIsWaitedFor)
{
    const QString output = folder.filePath("out.txt");
    // Upper-case extension: still run through the shell although not executable.
    const QString script = makeScript("RUN.BAT",
                                      "printf '%s\\n' \"$#\" \"$1\" \"$2\" \"$(pwd)\" >\"$3\"\n"
                                      "echo end >>\"$3\"\n",
                                      false);
    // The empty second argument has to arrive as an argument of its own: the script counts 3, and
    // its third line is blank.
    EXPECT_EQ(ExecuteExternalProgram(script, {"with space", "", output}, true), "");
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)); // written before the wait ended
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "with space");
    EXPECT_EQ(lines[2], "");
    // The script's folder may be reported with links resolved, so it is compared with the
    // canonical path.
    EXPECT_EQ(QString::fromUtf8(lines[3]), QDir(folder.filePath("tools dir")).canonicalPath());
}

TEST_F(ExternalProgramTest, ProgramStartsWithoutWaiting)
{
    const QString output = folder.filePath("direct.txt");
    const QString program = makeScript("tool.sh", "#!/bin/sh\necho \"$1\" >\"$2\"\necho end >>\"$2\"\n", true);
    EXPECT_EQ(ExecuteExternalProgram(program, {"a b", output}, false), "");
    EXPECT_EQ(waitForFile(output), "a b\nend\n");
}

TEST_F(ExternalProgramTest, HeldEscapeStopsWaitingButNotTheProgram)
{
    const QString pidFile = folder.filePath("pid.txt");
    // The shell writes its own process id and then becomes sleep through exec, so the id in the
    // file stays that of the running program. Its 30 seconds far exceed the 5 allowed for the
    // call.
    const QString program = makeScript("long.sh", "#!/bin/sh\necho $$ >\"$1\"\necho end >>\"$1\"\nexec sleep 30\n", true);
    TFakeUiServices ui;
    ui.escapeDown = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ExecuteExternalProgram(program, {pidFile}, true), "");
    EXPECT_LT(clock.elapsed(), 5000);
    ui.escapeDown = false;

    const QByteArray content = waitForFile(pidFile);
    const pid_t pid = static_cast<pid_t>(content.split('\n').value(0).toLongLong());
    // Empty content gives 0, and kill with 0 would signal the test's own process group, so the
    // test stops here first.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0); // still running
    ::kill(pid, SIGTERM);
}

} // namespace
