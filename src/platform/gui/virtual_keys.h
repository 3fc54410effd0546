#pragma once

// The virtual-key codes that shortcuts, key queries and the canvas key
// handlers speak (a key or mouse button as one number 1..254), and their
// mapping to and from Qt's keys and mouse buttons.

#include <Qt>

#include <cstdint>

inline constexpr uint16_t VirtualKeyLeftButton = 1;
inline constexpr uint16_t VirtualKeyRightButton = 2;
inline constexpr uint16_t VirtualKeyMiddleButton = 4;
inline constexpr uint16_t VirtualKeyExtraButton1 = 5;
inline constexpr uint16_t VirtualKeyExtraButton2 = 6;
inline constexpr uint16_t VirtualKeyBack = 8;
inline constexpr uint16_t VirtualKeyTab = 9;
inline constexpr uint16_t VirtualKeyReturn = 13;
inline constexpr uint16_t VirtualKeyShift = 16;
inline constexpr uint16_t VirtualKeyControl = 17;
inline constexpr uint16_t VirtualKeyAlt = 18;
inline constexpr uint16_t VirtualKeyEscape = 27;
inline constexpr uint16_t VirtualKeySpace = 32;
inline constexpr uint16_t VirtualKeyLeft = 37;
inline constexpr uint16_t VirtualKeyUp = 38;
inline constexpr uint16_t VirtualKeyRight = 39;
inline constexpr uint16_t VirtualKeyDown = 40;
inline constexpr uint16_t VirtualKeyMultiply = 106; // on the numeric keypad
inline constexpr uint16_t VirtualKeyF1 = 112;

// Modifier flags as the key-stroke routines take them.
inline constexpr uint8_t KeyFlagShift = 1;
inline constexpr uint8_t KeyFlagAlt = 2;
inline constexpr uint8_t KeyFlagCtrl = 4;

// 0 for a key without a virtual-key code. The keypad modifier tells the
// keypad's digits and operators from the main keyboard's.
uint16_t VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The code of a key event. A shifted symbol ("!", "{", "*" above 8) has no
// code of its own, and "<" is on two keys: these are known by the key's place
// (the X11 key code in nativeScanCode, 0 when unknown) and get the code of
// the unshifted key, so Shift+1 is '1' with Shift and the key left of Z on
// international keyboards is 226. F13..F24, whose keys X11 often names
// otherwise, are known by their place too.
uint16_t VirtualKeyFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode);
// The Qt key of a virtual-key code (Qt::Key_unknown when there is none); keypad
// is set for the keys of the numeric keypad.
int QtKeyFromVirtualKey(uint16_t virtualKey, bool& keypad);
// 0 for a button without a code.
uint16_t VirtualKeyFromMouseButton(Qt::MouseButton button);
// The key-stroke flags of Qt's modifiers, and back.
uint8_t KeyFlagsFromModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersFromKeyFlags(uint8_t flags);
