/*
 * Checks that OpenClipboardWithRetry gives an attempt at most three tries, whether it fails by
 * throwing or by returning false. TBusyClipboard fails a chosen number of times and counts its
 * calls, and the timing test shows that events are processed during the waits.
 */
#include "ui/common/clipboard_retry.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// Fails (by throwing, as a busy clipboard does) a given number of times, then succeeds.
struct TBusyClipboard
{
    int failures = 0;
    int tries = 0;

    bool operator()(QClipboard&)
    {
        ++tries;
        if (tries <= failures)
            throw std::runtime_error("clipboard held by another program");
        return true;
    }
};

TEST(ClipboardRetry, TriesThreeTimesAtMost)
{
    struct TCase
    {
        int failures;
        bool opened;
        int tries;
    };
    for (const TCase& c : {TCase{0, true, 1}, TCase{2, true, 3}, TCase{3, false, 3}, TCase{10, false, 3}}) {
        TBusyClipboard busy{c.failures};
        // std::ref lets the calls count in this object; a copy would leave busy.tries at 0.
        EXPECT_EQ(OpenClipboardWithRetry(std::ref(busy), 5), c.opened) << c.failures;
        EXPECT_EQ(busy.tries, c.tries) << c.failures;
    }
    int tries = 0;
    EXPECT_FALSE(OpenClipboardWithRetry([&](QClipboard&) { return ++tries < 0; }, 5)) << "a refusal counts as a failure";
    EXPECT_EQ(tries, 3);
}

TEST(ClipboardRetry, AClipboardHeldElsewhereCostsThreeWaitsWhileEventsGoOn)
{
    bool timerRan = false;
    QTimer::singleShot(100, [&] { timerRan = true; });
    TBusyClipboard busy{ClipboardAttempts};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(OpenClipboardWithRetry(std::ref(busy)));
    // A wait follows each of the three failures, the last one included; the 50 ms allow for
    // inexact timers.
    EXPECT_GE(clock.elapsed(), 3 * ClipboardRetryWaitMs - 50);
    EXPECT_TRUE(timerRan) << "the wait processes events";

    clock.restart();
    EXPECT_TRUE(OpenClipboardWithRetry());
    EXPECT_LT(clock.elapsed(), ClipboardRetryWaitMs) << "a free clipboard opens at once";
}

TEST(ClipboardRetry, TheAttemptUsesTheSystemClipboard)
{
    // The text read back afterwards proves that the attempt receives the application's own
    // clipboard object.
    EXPECT_TRUE(OpenClipboardWithRetry([](QClipboard& clipboard) {
        clipboard.setText(QStringLiteral("[Tessary image data]"));
        return true;
    }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[Tessary image data]"));
}

} // namespace
