/*
 * Records which keys and mouse buttons are down from the application's events and answers
 * questions from that record. The event filter turns a key event into a virtual-key code and
 * stores its bit and scan code through setHeld; mouse events bring the buttons and modifiers up to
 * date. The free functions ask the tracker that ActiveTracker points to. A set bit is confirmed
 * with the X server where possible, while a clear bit is answered at once, so a key no event has
 * told of counts as up.
 */
#include "platform/gui/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <optional>

#include "platform/gui/virtual_keys.h"
#include "platform/gui/x11_connection.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#endif

namespace {

TKeyStateTracker* ActiveTracker = nullptr;

bool IsModifierKey(uint16_t virtualKey)
{
    return virtualKey == VirtualKeyShift || virtualKey == VirtualKeyControl || virtualKey == VirtualKeyAlt;
}

// Whether the X server has the key with this key code down; empty off X11 or
// when it cannot tell.
std::optional<bool> ServerHoldsKey(uint32_t keyCode)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    // X key codes fit in one byte, and 0 stands for a code that is not known.
    if (connection == nullptr || keyCode == 0 || keyCode > 255)
        return std::nullopt;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    // The key map holds one bit per key code, 32 bytes in all: code 38 is bit 6 of byte 4.
    const bool down = (reply->keys[keyCode / 8] >> (keyCode % 8)) & 1u;
    // xcb allocates the reply with malloc and leaves freeing it to the caller.
    std::free(reply);
    return down;
#else
    (void)keyCode;
    return std::nullopt;
#endif
}

} // namespace

bool IsEscapeHeld()
{
    return ActiveTracker && ActiveTracker->isEscapeDown();
}

bool IsControlHeld()
{
    if (ActiveTracker)
        return ActiveTracker->isKeyDown(VirtualKeyControl);
    if (!qGuiApp)
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool IsKeyHeld(uint16_t virtualKey)
{
    return ActiveTracker && ActiveTracker->isKeyDown(virtualKey);
}

TKeyStateTracker::TKeyStateTracker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    ActiveTracker = this;
}

TKeyStateTracker::~TKeyStateTracker()
{
    // A tracker made later may have taken the place; its pointer must then stay.
    if (ActiveTracker == this)
        ActiveTracker = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TKeyStateTracker::isEscapeDown() const
{
    return isKeyDown(VirtualKeyEscape);
}

bool TKeyStateTracker::isKeyDown(uint16_t virtualKey) const
{
    // The range is tested first because bitset::test throws from 256 on.
    if (virtualKey == 0 || virtualKey >= FHeld.size() || !FHeld.test(virtualKey))
        return false;
    // Asked only while the tracker holds the key, so the round trip to the
    // server is rare.
    return ServerHoldsKey(FScanCodes[virtualKey]).value_or(true);
}

void TKeyStateTracker::setHeld(uint16_t virtualKey, bool held, uint32_t nativeScanCode)
{
    if (virtualKey > 0 && virtualKey < FHeld.size()) {
        FHeld.set(virtualKey, held);
        // The code is kept for the server check in isKeyDown; a release resets it to 0.
        FScanCodes[virtualKey] = held ? nativeScanCode : 0;
    }
}

void TKeyStateTracker::followModifiers(Qt::KeyboardModifiers modifiers)
{
    // No scan code is passed, so the server is not asked about a modifier set here and the record
    // alone decides.
    setHeld(VirtualKeyShift, modifiers.testFlag(Qt::ShiftModifier));
    setHeld(VirtualKeyControl, modifiers.testFlag(Qt::ControlModifier));
    setHeld(VirtualKeyAlt, modifiers.testFlag(Qt::AltModifier));
}

void TKeyStateTracker::followButtons(Qt::MouseButtons buttons)
{
    for (Qt::MouseButton button :
         {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton})
        setHeld(VirtualKeyFromMouseButton(button), buttons.testFlag(button));
}

bool TKeyStateTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride ahead of the press. When a shortcut then takes the key, no
    // KeyPress follows, so the key is recorded here already.
    case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const uint16_t virtualKey = VirtualKeyFromKeyEvent(key->key(), key->modifiers(), key->nativeScanCode());
        // For Shift, Ctrl and Alt the event itself tells the change, and its modifier flags may
        // not show it yet; they are followed for other keys only.
        if (!IsModifierKey(virtualKey))
            followModifiers(key->modifiers());
        setHeld(virtualKey, true, key->nativeScanCode());
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            break;
        const uint16_t virtualKey = VirtualKeyFromKeyEvent(key->key(), key->modifiers(), key->nativeScanCode());
        if (!IsModifierKey(virtualKey))
            followModifiers(key->modifiers());
        setHeld(virtualKey, false);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // buttons() tells what is down after the event, so a release drops its own button without
        // a case of its own.
        followButtons(mouse->buttons());
        followModifiers(mouse->modifiers());
        break;
    }
    case QEvent::WindowBlocked:
        // A modal window now keeps the mouse events from this window: the
        // release of a button pressed in it (a double click that opened a
        // dialog) never comes. The next mouse event tells the buttons again.
        followButtons(Qt::NoButton);
        break;
    case QEvent::ApplicationDeactivate:
        clear();
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            clear();
        break;
    default:
        break;
    }
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
