// The progress display: work of a job that can stop and runs past half a
// second gets a progress window whose Cancel the running jobs are told of,
// and the window goes with the last job. Other work gets none.

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "app/progress_display.h"
#include "core/progress.h"

TEST(ProgressDisplayTest, LongWorkShowsProgressThatCanBeCancelled)
{
    TProgressDisplay display;
    // Work that cannot stop never gets the window.
    display.report(9, 10);
    QTest::qWait(static_cast<int>(TProgressDisplay::DialogDelayMs) + 100);
    display.report(9, 50);
    EXPECT_EQ(display.dialog(), nullptr);
    display.report(9, 100);

    display.setCancellable(3, true);
    EXPECT_EQ(display.report(3, 10), 0);
    EXPECT_EQ(display.dialog(), nullptr) << "short work shows no window";

    QTest::qWait(static_cast<int>(TProgressDisplay::DialogDelayMs) + 100);
    EXPECT_EQ(display.report(3, 40), 0);
    ASSERT_NE(display.dialog(), nullptr);
    EXPECT_TRUE(display.dialog()->isVisible());
    EXPECT_TRUE(display.dialog()->isModal());
    EXPECT_EQ(display.dialog()->value(), 40);

    // Cancel is answered to every job until the last one ends.
    display.dialog()->cancel();
    EXPECT_EQ(display.report(3, 50), ProgressCancelRequested);
    EXPECT_EQ(display.report(4, 5), ProgressCancelRequested);
    display.report(4, 100);
    EXPECT_EQ(display.report(3, 0), 0);
    EXPECT_EQ(display.dialog(), nullptr);
    EXPECT_FALSE(display.isBusy());

    // The next work starts without a window and without the old cancel.
    EXPECT_EQ(display.report(3, 10), 0);
    EXPECT_EQ(display.dialog(), nullptr);
    display.report(3, 100);
}

// From its first report on, a job that can stop lets the windows answer (a
// timer due meanwhile runs), before any progress window shows; other work
// does not let them run in its midst.
TEST(ProgressDisplayTest, WorkThatCanStopLetsTheWindowsAnswerFromItsStart)
{
    for (const bool cancellable : {false, true}) {
        TProgressDisplay display;
        display.setCancellable(5, cancellable);
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        display.report(5, 10);
        EXPECT_EQ(display.dialog(), nullptr);
        EXPECT_EQ(answered, cancellable);
        display.report(5, 100);
        QCoreApplication::processEvents();
    }
}

// The steps of one command fill one bar: a job's percentage shows within the
// share of the bar around it, and a job that ends leaves the bar where the
// work has come, while the command's own job holds the window.
TEST(ProgressDisplayTest, TheBarShowsEachStepInItsShare)
{
    TProgressDisplay display;
    display.setCancellable(1, true);
    display.report(1, 1);
    QTest::qWait(static_cast<int>(TProgressDisplay::DialogDelayMs) + 100);
    {
        const TProgressShare fetching(0, 30);
        display.setCancellable(2, true);
        display.report(2, 50);
        ASSERT_NE(display.dialog(), nullptr);
        EXPECT_EQ(display.dialog()->value(), 15);
        display.report(2, 100);
        ASSERT_NE(display.dialog(), nullptr);
        EXPECT_EQ(display.dialog()->value(), 15);
    }
    {
        const TProgressShare pasting(30, 100);
        display.report(3, 50);
        EXPECT_EQ(display.dialog()->value(), 65);
        display.report(3, 100);
    }
    display.report(1, 100);
    EXPECT_EQ(display.dialog(), nullptr);
}
