/*
 * Tests the small notification windows: their place and flags, closing by timer, hints that stay
 * silent once answered, and delivery through the event queue. Each test gets a temporary settings
 * folder and newly started modules, since answered hints are kept in the settings and hints
 * already shown are remembered for the run. The windows are not returned by ShowNotification but
 * found among the application's top-level widgets, so leftovers have to be removed before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/app_event_queue.h"
#include "core/settings_store.h"
#include "core/ui_events.h"
#include "ui/dialogs/dlg_notification.h"

namespace {

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Notifications other suites of this binary left open are not ours to count.
        deleteNotifications();
        ASSERT_TRUE(folder.isValid());
        // The folder is set before the modules start, so that they work with the temporary
        // settings. Notifications are fed from the event queue, hence the queue starts before them
        // and is torn down after them.
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
        InitializeAppEventQueue();
        InitializeNotifications();
    }
    void TearDown() override
    {
        deleteNotifications();
        TearDownNotifications();
        TearDownAppEventQueue();
        TSettingsStore::setRootFolder(QString());
    }

    static void deleteNotifications()
    {
        // topLevelWidgets() returns a list of its own, so deleting windows does not disturb the
        // loop.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TDlgNotification*>(window) != nullptr)
                delete window;
    }
    static QList<TDlgNotification*> shown()
    {
        // Closed windows are deleted through a deferred event, which is not handled while the test
        // runs without an event loop. Sending it here keeps them out of the result; a window that
        // is merely hidden is filtered out below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<TDlgNotification*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* notification = qobject_cast<TDlgNotification*>(window); notification && notification->isVisible())
                windows << notification;
        return windows;
    }
    static void closeAll()
    {
        for (TDlgNotification* window : shown())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(NotificationTest, ShowsFramelessOnTopAtTheTopCentreAndClosesByItsTimer)
{
    // The arguments are the text, the kind, whether to show it once per run only, the hint id
    // (empty for none) and the closing time in milliseconds.
    ShowNotification(QStringLiteral("Saved."), nkWarning, false, QString(), 5000);
    const QList<TDlgNotification*> windows = shown();
    ASSERT_EQ(windows.size(), 1);
    TDlgNotification* window = windows.front();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->textArea()->text(), QStringLiteral("Saved."));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_EQ(window->y(), area.top());
    // One pixel of tolerance, because halving odd widths in integers rounds.
    EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 1);
    EXPECT_TRUE(window->closeTimer()->isActive());
    EXPECT_EQ(window->closeTimer()->interval(), 5000);
    // The guard turns null when the window is destroyed, while the plain pointer would dangle. It
    // therefore proves deletion, not just hiding.
    QPointer<TDlgNotification> guard(window);
    // Cutting the interval to 0 runs the real timeout path without waiting five seconds.
    window->closeTimer()->setInterval(0);
    window->closeTimer()->start();
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(NotificationTest, GotItSilencesTheHintForGoodButClosingDoesNot)
{
    ShowNotification(QStringLiteral("Hint"), nkInfo, false, QStringLiteral("globalPalEnabled"), 5000);
    ASSERT_EQ(shown().size(), 1);
    shown().front()->close();
    // Closed with "X": the same hint comes again in this run.
    ShowNotification(QStringLiteral("Hint"), nkInfo, false, QStringLiteral("globalPalEnabled"), 5000);
    ASSERT_EQ(shown().size(), 1);
    // gotIt() both records the answer and closes the window, whereas close() above records
    // nothing.
    shown().front()->gotIt();
    EXPECT_TRUE(shown().isEmpty());

    // A restart: the store is read again from disk and the module starts anew.
    TSettingsStore::discardCache();
    TearDownNotifications();
    InitializeNotifications();
    EXPECT_TRUE(IsNotificationHintAnswered(QStringLiteral("globalPalEnabled")));
    ShowNotification(QStringLiteral("Hint"), nkInfo, false, QStringLiteral("globalPalEnabled"), 5000);
    EXPECT_TRUE(shown().isEmpty());
    // Other hints and notifications without a hint id still show.
    ShowNotification(QStringLiteral("Plain"), nkError, false, QString(), 5000);
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(NotificationTest, OncePerSessionShowsAHintOnlyOncePerRun)
{
    ShowNotification(QStringLiteral("Once"), nkInfo, true, QStringLiteral("tileMapSyncModeDisabled"), 5000);
    // The first window has to be gone, so that an empty list afterwards can only mean the second
    // call showed nothing.
    closeAll();
    ShowNotification(QStringLiteral("Once"), nkInfo, true, QStringLiteral("tileMapSyncModeDisabled"), 5000);
    EXPECT_TRUE(shown().isEmpty());
    // Having been shown in this run is kept apart from having been answered with gotIt().
    EXPECT_FALSE(IsNotificationHintAnswered(QStringLiteral("tileMapSyncModeDisabled")));
}

TEST_F(NotificationTest, TwoEqualEventsQueuedGiveOneWindowThroughTheBus)
{
    // Three events are queued and two windows expected: this pair agrees in kind, text and time,
    // while the third event differs only in its kind. Nothing is shown until processQueuedEvents()
    // delivers them.
    for (int i = 0; i < 2; ++i) {
        auto event = std::make_unique<TNotificationDisplayEvent>(nkError, QStringLiteral("Disk full"), 10000);
        AppEventQueue()->enqueue(std::move(event));
    }
    AppEventQueue()->enqueue(std::make_unique<TNotificationDisplayEvent>(nkWarning, QStringLiteral("Disk full"), 10000));
    AppEventQueue()->processQueuedEvents();
    // The error once, the warning of the same text once.
    EXPECT_EQ(shown().size(), 2);
}
