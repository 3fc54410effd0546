// The idle moment follows work once and then waits for more work; a handler
// that is not done comes back without it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "ui/mainwindow/idle_moments.h"

namespace {

void RunEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(IdleMomentsTest, AnIdleMomentFollowsWorkOnceAndThenWaits)
{
    int moments = 0;
    TIdleMoments idle([&moments] {
        ++moments;
        return true;
    });
    // The start and the quitting timer's tick are the only work.
    RunEventLoopFor(300);
    EXPECT_GE(moments, 1);
    EXPECT_LE(moments, 3) << "the idle moment came back on its own";

    const int before = moments;
    QObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    RunEventLoopFor(100);
    EXPECT_GE(moments, before + 1) << "posted work brings an idle moment";
    EXPECT_LE(moments, before + 3);
}

TEST(IdleMomentsTest, AHandlerNotDoneComesBackAndAStoppedOneNever)
{
    int moments = 0;
    TIdleMoments idle([&moments] { return ++moments >= 3; });
    RunEventLoopFor(200);
    EXPECT_GE(moments, 3);
    EXPECT_LE(moments, 5);

    const int before = moments;
    idle.stop();
    idle.request();
    QObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    RunEventLoopFor(100);
    EXPECT_EQ(moments, before);
}

} // namespace
