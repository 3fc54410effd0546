/*
 * Tests two helpers that act on windows: a single shared holder of the mouse capture, and key
 * strokes queued for a window. Capture passes from widget to widget and is empty at the start and
 * end of its test. The key test flushes the queue by hand and reads what TKeyRecorder kept.
 */
#include "platform/gui/key_stroke.h"
#include "platform/gui/mouse_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/gui/virtual_keys.h"

namespace {

TEST(MouseCapture, RemembersTheHolderUntilReleasedOrDestroyed)
{
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr);
    QWidget first;
    auto second = std::make_unique<QWidget>();
    first.show();
    second->show();
    CaptureMouse(&first);
    EXPECT_EQ(GetMouseCaptureWindow(), &first);
    CaptureMouse(second.get()); // takes it over
    EXPECT_EQ(GetMouseCaptureWindow(), second.get());
    // Destroying the holder must clear the capture without a ReleaseMouseCapture call, or the
    // getter would hand out a dangling pointer.
    second.reset();
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr);
    CaptureMouse(&first);
    ReleaseMouseCapture();
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr);
    ReleaseMouseCapture(); // nothing held: nothing happens
}

class TKeyRecorder : public QWidget
{
public:
    struct TKey
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<TKey> keys;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keys.push_back({event->type(), key->key(), key->modifiers()});
            // Recorded keys stop here; other events still need QWidget's handling.
            return true;
        }
        return QWidget::event(event);
    }
};

TEST(KeyStroke, IsPostedNotDeliveredAtOnce)
{
    TKeyRecorder receiver;
    SendKeyStrokeToWindow(&receiver, 'S', KeyFlagCtrl | KeyFlagAlt, false, true);
    SendKeyStrokeToWindow(&receiver, VirtualKeyMultiply, 0, false, false);
    SendKeyStrokeToWindow(&receiver, 255, 0, false, true); // no such key
    SendKeyStrokeToWindow(nullptr, 'S', 0, false, true);
    EXPECT_TRUE(receiver.keys.empty());
    // Delivers this receiver's queue at once, without an event loop. Four calls leave two events:
    // code 255 and the null window post nothing.
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.keys.size(), 2u);
    EXPECT_EQ(receiver.keys[0].type, QEvent::KeyPress);
    EXPECT_EQ(receiver.keys[0].key, Qt::Key_S);
    EXPECT_EQ(receiver.keys[0].modifiers, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(receiver.keys[1].type, QEvent::KeyRelease);
    EXPECT_EQ(receiver.keys[1].key, Qt::Key_Asterisk);
    // The call passed flags 0, so the keypad modifier comes from the virtual key itself.
    EXPECT_EQ(receiver.keys[1].modifiers, Qt::KeypadModifier);
}

} // namespace
