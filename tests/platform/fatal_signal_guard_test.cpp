#include "platform/fatal_signal_guard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Where the rescue leaves its mark; set before the process is copied.
char MarkPath[4096];

void LeaveMark()
{
    const int file = open(MarkPath, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = write(file, "saved", 5);
        close(file);
    }
}

// About a megabyte of stack, as saving a project may take.
int UseStack(int depth)
{
    volatile char frame[4096];
    frame[0] = 1;
    return depth <= 0 ? frame[0] : UseStack(depth - 1) + frame[0];
}

void LeaveMarkAfterDeepCalls()
{
    if (UseStack(256) > 0)
        LeaveMark();
}

void HangForever()
{
    for (;;)
        pause();
}

void CrashToo()
{
    raise(SIGSEGV);
}

// Deep enough to run out of any thread's stack.
int RecurseWithoutEnd(int depth)
{
    if (depth < 0)
        return 0;
    volatile char frame[4096];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return RecurseWithoutEnd(depth + 1) + frame[0];
}

void WriteToAProtectedPage()
{
    void* page = mmap(nullptr, size_t(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

class FatalSignalGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mark = folder.filePath(QStringLiteral("mark"));
        const QByteArray path = QFile::encodeName(mark);
        ASSERT_LT(size_t(path.size()), sizeof MarkPath);
        std::strcpy(MarkPath, path.constData());
    }
    void TearDown() override { RemoveFatalSignalGuard(); }

    QTemporaryDir folder;
    QString mark;
};

// Real faults, not only raised signals: a bad write, a stack run out (the
// handler needs a stack of its own then) and an abort. The rescue has a whole
// stack to run on.
TEST_F(FatalSignalGuard, AFaultRunsTheRescueAndEndsTheProcessByItsSignal)
{
    InstallFatalSignalGuard(LeaveMarkAfterDeepCalls, 10000);
    const struct
    {
        const char* name;
        std::function<void()> fault;
        int signalNumber;
    } cases[] = {
        {"bad write", WriteToAProtectedPage, SIGSEGV},
        {"stack overflow", [] { RecurseWithoutEnd(0); }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mark);
        EXPECT_EXIT(c.fault(), ::testing::KilledBySignal(c.signalNumber), "");
        EXPECT_TRUE(QFile::exists(mark));
    }
}

// The rescue cannot keep the process: one that hangs is given up at the time
// limit, one that crashes ends only its copy.
TEST_F(FatalSignalGuard, ARescueThatHangsOrCrashesStillLetsTheProcessEndByItsSignal)
{
    const struct
    {
        const char* name;
        TFatalSignalRescue rescue;
    } cases[] = {{"hangs", HangForever}, {"crashes", CrashToo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFatalSignalGuard(c.rescue, 500);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EXIT(raise(SIGBUS), ::testing::KilledBySignal(SIGBUS), "");
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

} // namespace
