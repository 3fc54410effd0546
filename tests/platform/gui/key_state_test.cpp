#include "platform/gui/key_state.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "platform/gui/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

void Send(QEvent::Type type, int key, bool autoRepeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

void SendMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), button, buttons, modifiers);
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

TEST(KeyState, ControlIsAskedFromTheWindowSystemWithoutATracker)
{
    // Nobody presses keys in a headless run.
    EXPECT_FALSE(IsControlHeld());
}

TEST(KeyState, EveryKeyAndButtonIsTrackedUntilReleasedOrTheFocusGoes)
{
    TKeyStateTracker tracker;
    Send(QEvent::KeyPress, Qt::Key_Z);
    Send(QEvent::KeyPress, Qt::Key_Asterisk, false, Qt::KeypadModifier);
    Send(QEvent::KeyPress, Qt::Key_Control, false, Qt::ControlModifier);
    EXPECT_TRUE(IsKeyHeld('Z'));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyMultiply));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyControl));
    EXPECT_TRUE(IsControlHeld()); // the tracker answers
    EXPECT_FALSE(IsKeyHeld('Y'));
    Send(QEvent::KeyRelease, Qt::Key_Z, true, Qt::ControlModifier); // auto-repeat
    EXPECT_TRUE(IsKeyHeld('Z'));
    Send(QEvent::KeyRelease, Qt::Key_Z, false, Qt::ControlModifier);
    EXPECT_FALSE(IsKeyHeld('Z'));

    SendMouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::BackButton, Qt::ControlModifier);
    EXPECT_TRUE(IsKeyHeld(VirtualKeyRightButton));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyExtraButton1));
    EXPECT_FALSE(IsKeyHeld(VirtualKeyLeftButton));
    SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::BackButton, Qt::ControlModifier);
    EXPECT_FALSE(IsKeyHeld(VirtualKeyRightButton));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyExtraButton1));

    // A mouse event without Ctrl: the Ctrl release went elsewhere.
    SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::BackButton, Qt::ShiftModifier);
    EXPECT_FALSE(IsKeyHeld(VirtualKeyControl));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyShift));

    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    for (uint16_t key : {VirtualKeyMultiply, VirtualKeyShift, VirtualKeyExtraButton1})
        EXPECT_FALSE(IsKeyHeld(key)) << key;
}

// A double click that opens a modal dialog: the button's release goes to the
// window the dialog blocks and is dropped. Once the dialog is gone the
// button does not count as held (keys that work only without a held button,
// such as Ctrl+S, would do nothing until the pointer moved); a held key is
// still held.
TEST(KeyState, AButtonPressedInAWindowAModalWindowBlocksCountsAsReleased)
{
    TKeyStateTracker tracker;
    QWidget window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Send(QEvent::KeyPress, Qt::Key_Shift, false, Qt::ShiftModifier);
    QTest::mousePress(&window, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));
    ASSERT_TRUE(IsKeyHeld(VirtualKeyLeftButton));

    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(IsKeyHeld(VirtualKeyLeftButton));
    dialog.accept();
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsKeyHeld(VirtualKeyLeftButton));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyShift));

    // Pressed again in the unblocked window, it is held as before.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_TRUE(IsKeyHeld(VirtualKeyLeftButton));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_FALSE(IsKeyHeld(VirtualKeyLeftButton));
}

} // namespace
