/*
 * Turns virtual-key codes and modifier flags into Qt key events and queues them for a receiver. A
 * shortcut word is first split into its key and its flags, then takes the same path twice, as a
 * press and as a release.
 */
#include "platform/gui/key_stroke.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/virtual_keys.h"

namespace {

// Shortcut bits and key flags are numbered differently, so each is mapped singly: 0x6000 gives
// Shift and Ctrl, 1 | 4 = 5.
uint8_t FlagsOfShortCut(uint16_t shortCut)
{
    uint8_t flags = 0;
    if (shortCut & 0x2000)
        flags |= KeyFlagShift;
    if (shortCut & 0x4000)
        flags |= KeyFlagCtrl;
    if (shortCut & 0x8000)
        flags |= KeyFlagAlt;
    return flags;
}

} // namespace

void SendKeyStrokeToWindow(QObject* receiver, uint16_t key, uint8_t flags, bool /*extended*/, bool keyDown)
{
    if (!receiver)
        return;
    bool keypad = false;
    const int qtKey = QtKeyFromVirtualKey(key, keypad);
    if (qtKey == Qt::Key_unknown)
        return;
    Qt::KeyboardModifiers modifiers = ModifiersFromKeyFlags(flags);
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    const QEvent::Type type = keyDown ? QEvent::KeyPress : QEvent::KeyRelease;
    // On the heap because postEvent takes ownership and deletes the event after delivery.
    QCoreApplication::postEvent(receiver, new QKeyEvent(type, qtKey, modifiers, 0, key, 0));
}

void PostShortcutKeyStroke(uint16_t shortCut)
{
    if (shortCut == 0)
        return;
    QWidget* receiver = QApplication::focusWidget();
    if (!receiver)
        receiver = QApplication::activeWindow();
    const auto key = static_cast<uint16_t>(shortCut & 0xFF);
    // The press goes first: posted events of equal priority are delivered in posting order.
    SendKeyStrokeToWindow(receiver, key, FlagsOfShortCut(shortCut), false, true);
    SendKeyStrokeToWindow(receiver, key, FlagsOfShortCut(shortCut), false, false);
}
