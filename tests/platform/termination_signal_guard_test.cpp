#include "platform/termination_signal_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Where each save leaves its mark; set before the process is copied.
char InterfaceMarkPath[4096];
char CopyMarkPath[4096];

void LeaveMark(const char* path)
{
    const int file = open(path, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = write(file, "saved", 5);
        close(file);
    }
}

void SaveInCopy()
{
    LeaveMark(CopyMarkPath);
}

// What holds the interface thread when the signal comes.
enum class THold { EventLoop, NestedLoop, LongWork };

[[noreturn]] void ReceiveWhile(int signalNumber, THold hold)
{
    raise(signalNumber);
    switch (hold) {
    case THold::EventLoop:
        QCoreApplication::exec();
        break;
    case THold::NestedLoop: {
        // What a modal dialog runs.
        QEventLoop modal;
        modal.exec();
        break;
    }
    case THold::LongWork:
        for (;;)
            usleep(1000);
    }
    _exit(3);
}

class TerminationSignalGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Forked children: they share the marks' folder and the guard's pipe and event loop.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_TRUE(folder.isValid());
        interfaceMark = folder.filePath(QStringLiteral("interface"));
        copyMark = folder.filePath(QStringLiteral("copy"));
        std::strcpy(InterfaceMarkPath, QFile::encodeName(interfaceMark).constData());
        std::strcpy(CopyMarkPath, QFile::encodeName(copyMark).constData());
    }
    void TearDown() override { RemoveTerminationSignalGuard(); }

    // Far above the time an idle event loop takes to come to the save, so that
    // only a held interface thread misses it.
    static constexpr int InterfaceDeadlineMs = 3000;

    void install(std::function<void()> onInterfaceThread, int deadlineMs = InterfaceDeadlineMs, int timeLimitMs = 5000)
    {
        InstallTerminationSignalGuard({std::move(onInterfaceThread), SaveInCopy, deadlineMs, timeLimitMs});
    }

    QTemporaryDir folder;
    QString interfaceMark;
    QString copyMark;
};

// The interface thread saves from its event loop or a modal one; held by long
// work, the copy saves once the deadline has passed. Either way the process
// ends by the signal it got.
TEST_F(TerminationSignalGuard, EachSignalSavesOnceAndEndsTheProcessByIt)
{
    const struct
    {
        const char* name;
        THold hold;
        bool onInterfaceThread;
    } holds[] = {
        {"event loop", THold::EventLoop, true},
        {"modal loop", THold::NestedLoop, true},
        {"long work", THold::LongWork, false},
    };
    for (const int signalNumber : TerminationSignals()) {
        for (const auto& hold : holds) {
            SCOPED_TRACE(std::string(strsignal(signalNumber)) + ", " + hold.name);
            // Long work never comes to the save: a short deadline keeps its wait short.
            install([] { LeaveMark(InterfaceMarkPath); }, hold.onInterfaceThread ? InterfaceDeadlineMs : 300);
            QFile::remove(interfaceMark);
            QFile::remove(copyMark);
            QElapsedTimer clock;
            clock.start();
            EXPECT_EXIT(ReceiveWhile(signalNumber, hold.hold), ::testing::KilledBySignal(signalNumber), "");
            EXPECT_EQ(QFile::exists(interfaceMark), hold.onInterfaceThread);
            EXPECT_EQ(QFile::exists(copyMark), !hold.onInterfaceThread);
            EXPECT_LT(clock.elapsed(), 4000);
        }
    }
}

// A save on the interface thread that never ends is given up at the time
// limit: the process still ends by its signal.
TEST_F(TerminationSignalGuard, ASaveThatHangsEndsAtTheTimeLimit)
{
    install([] {
        for (;;)
            pause();
    }, InterfaceDeadlineMs, 500);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EXIT(ReceiveWhile(SIGTERM, THold::EventLoop), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(QFile::exists(copyMark));
}

// Long work on the interface thread that stands between two steps now and
// then saves there, on the interface thread, without waiting for the
// deadline or a copy of the process.
TEST_F(TerminationSignalGuard, LongWorkSavesBetweenItsSteps)
{
    install([] { LeaveMark(InterfaceMarkPath); });
    QFile::remove(interfaceMark);
    QFile::remove(copyMark);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EXIT(
        {
            raise(SIGHUP);
            for (;;) {
                std::vector<char> step(size_t(1) << 16, 'x');
                usleep(step.back() == 'x' ? 1000 : 0);
                SaveNowIfTerminationPending();
            }
        },
        ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_TRUE(QFile::exists(interfaceMark));
    EXPECT_FALSE(QFile::exists(copyMark));
    EXPECT_LT(clock.elapsed(), InterfaceDeadlineMs);
}

// A program started by nohup keeps running when its terminal goes; a second
// signal while the first is handled changes nothing.
TEST_F(TerminationSignalGuard, IgnoredSignalsStayIgnoredAndOnlyTheFirstSignalCounts)
{
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            install([] { LeaveMark(InterfaceMarkPath); });
            raise(SIGHUP);
            QTimer::singleShot(200, [] { _exit(7); });
            QCoreApplication::exec();
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_FALSE(QFile::exists(interfaceMark));

    install([] { LeaveMark(InterfaceMarkPath); });
    EXPECT_EXIT(
        {
            raise(SIGINT);
            raise(SIGTERM);
            QCoreApplication::exec();
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_TRUE(QFile::exists(interfaceMark));
}

} // namespace
