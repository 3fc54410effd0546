#pragma once

// Synthetic key strokes: a key press or release posted to a window as if the
// user had typed it. Keys are virtual-key codes, modifiers the key-stroke
// flags of platform/gui/virtual_keys.h.

#include <cstdint>

class QObject;

// Posts one key press (keyDown) or release to the receiver; it is handled
// when the event loop next runs, not during this call. Nothing for a null
// receiver or a key without a Qt key. `extended` has no meaning here.
void SendKeyStrokeToWindow(QObject* receiver, uint16_t key, uint8_t flags, bool extended, bool keyDown);
// Posts the press and the release of a shortcut (virtual key in the low byte,
// Shift 0x2000, Ctrl 0x4000, Alt 0x8000) to the widget that has the keyboard
// focus, else to the active window; nothing for 0.
void PostShortcutKeyStroke(uint16_t shortCut);
