#include "platform/gui/key_state.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

void Send(QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

TEST(KeyState, EscapeFollowsPressAndRelease)
{
    EXPECT_FALSE(IsEscapeHeld()); // no tracker yet
    {
        TKeyStateTracker tracker;
        Send(QEvent::KeyPress, Qt::Key_A);
        EXPECT_FALSE(IsEscapeHeld());
        Send(QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_TRUE(IsEscapeHeld());
        Send(QEvent::KeyRelease, Qt::Key_Escape, true); // auto-repeat: still held
        EXPECT_TRUE(IsEscapeHeld());
        Send(QEvent::KeyRelease, Qt::Key_Escape);
        EXPECT_FALSE(IsEscapeHeld());

        Send(QEvent::KeyPress, Qt::Key_Escape);
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
        EXPECT_FALSE(IsEscapeHeld());
        Send(QEvent::KeyPress, Qt::Key_Escape);
    }
    EXPECT_FALSE(IsEscapeHeld()); // the tracker is gone
}

TEST(KeyState, ControlIsAskedFromTheWindowSystem)
{
    // Nobody presses keys in a headless run.
    EXPECT_FALSE(IsControlHeld());
}

} // namespace
