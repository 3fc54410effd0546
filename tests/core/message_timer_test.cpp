/*
 * Runs the message timer against the real clock and event loop, and progress reports against a
 * fake of the UI services. The waits need a running QCoreApplication, since posted calls and
 * single-shot timers show whether events were processed. Upper time limits are wide on purpose:
 * they only tell a wait that ended early from one that ran to its distant target.
 */
#include "core/message_timer.h"
#include "core/progress.h"
#include "support/fake_ui_services.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// True once the event loop has run the posted call.
std::shared_ptr<bool> PostCall()
{
    // The flag is shared by the caller and the queued call, so it stays valid whichever of them is
    // finished first.
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return ran;
}


TEST(MessageProcessingTimer, StopwatchStartsFromZeroAndKeepsTimeWhenStopped)
{
    TMessageProcessingTimer timer;
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.getMs(), 0);
    timer.start();
    timer.waitUntil(30, false, 10);
    timer.stop();
    const int64_t elapsed = timer.getMs();
    EXPECT_GE(elapsed, 30);
    timer.waitUntil(100000, false, 10); // a stopped timer does not wait
    EXPECT_EQ(timer.getMs(), elapsed);
    timer.start();
    // Starting again begins at zero, so the new reading is below the 30 ms or more kept from the
    // first run.
    EXPECT_LT(timer.getMs(), elapsed);
}

TEST(MessageProcessingTimer, WaitsForTheTargetWhileProcessingEvents)
{
    TMessageProcessingTimer timer;
    timer.start();
    bool fired = false;
    // Fires only if the wait itself lets the event loop run, because nothing else here processes
    // events.
    QTimer::singleShot(20, [&] { fired = true; });
    timer.waitUntil(80, false, 10);
    EXPECT_GE(timer.getMs(), 80);
    EXPECT_LT(timer.getMs(), 2000);
    EXPECT_TRUE(fired);
}

TEST(MessageProcessingTimer, PassedTargetOrStoppedTimerProcessesEventsOnce)
{
    TMessageProcessingTimer timer;
    timer.start();
    auto ran = PostCall();
    // The target has already passed, yet the posted call must still run: a wait without time left
    // processes events once before it returns.
    timer.waitUntil(0, false, 100);
    EXPECT_TRUE(*ran);

    TMessageProcessingTimer stopped;
    ran = PostCall();
    stopped.waitUntil(100000, false, 100);
    EXPECT_TRUE(*ran);
}

TEST(MessageProcessingTimer, StoppingFromAHandlerEndsTheWait)
{
    TMessageProcessingTimer timer;
    timer.start();
    // The handler runs inside waitUntil, so the wait has to look at the running state again after
    // processing events.
    QTimer::singleShot(20, [&] { timer.stop(); });
    timer.waitUntil(100000, false, 5);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_LT(timer.getMs(), 5000);
}

TEST(MessageProcessingTimer, HeldEscapeEndsTheWaitOnlyWhenAsked)
{
    TFakeUiServices ui;
    TMessageProcessingTimer timer;
    timer.start();
    QTimer::singleShot(20, [&ui] { ui.escapeDown = true; });
    timer.waitUntil(100000, true, 5);
    EXPECT_LT(timer.getMs(), 5000);
    EXPECT_TRUE(IsEscapeKeyDown());

    timer.start();
    timer.waitUntil(40, false, 5); // Escape still held, but not asked for
    EXPECT_GE(timer.getMs(), 40);
    ui.escapeDown = false;
    EXPECT_FALSE(IsEscapeKeyDown());
}

TEST(MessageProcessingTimer, ModuleKeepsProgramFolderAndSharedTimer)
{
    InitializeMessageTimerModule();
    ASSERT_NE(SharedMessageTimer(), nullptr);
    EXPECT_TRUE(ProgramFolder().endsWith('/'));
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + '/');
    TearDownMessageTimerModule();
    EXPECT_EQ(SharedMessageTimer(), nullptr);
}

TEST(ProgressReporting, JobNumbersCountUpAndReportsReachTheDisplay)
{
    // The first number is taken as it comes, since other code in the process may have drawn
    // numbers before.
    const int32_t first = CreateProgressId();
    EXPECT_EQ(CreateProgressId(), first + 1);
    EXPECT_EQ(CreateProgressId(), first + 2);

    // Without UI services the answer is 0, and this report does not turn up in the list of the
    // fake created afterwards.
    EXPECT_EQ(ReportProgress(first, 50), 0);

    TFakeUiServices ui;
    ui.progressAnswer = 255;
    EXPECT_EQ(ReportProgress(first, 1), 255);
    EXPECT_EQ(ReportProgress(first, 100), 255);
    EXPECT_EQ(ui.progressReports, (std::vector<std::pair<int32_t, int32_t>>{{first, 1}, {first, 100}}));
}

} // namespace
