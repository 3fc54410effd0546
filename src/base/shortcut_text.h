#pragma once

#include <QString>

#include <cstdint>

// Keyboard shortcuts as the 16-bit value the windows store: a virtual-key
// code in the low byte plus the modifier bits below; 0 is no shortcut.
inline constexpr uint16_t ShortCutShiftBit = 0x2000;
inline constexpr uint16_t ShortCutCtrlBit = 0x4000;
inline constexpr uint16_t ShortCutAltBit = 0x8000;

// The standard display text, modifiers first ("Ctrl+S", "Shift+Ctrl+F1");
// 0 gives the empty text, an unnamed key its hexadecimal code ("#E2").
QString ShortCutToText(uint16_t shortCut);
// The inverse of ShortCutToText, case-insensitive; 0 for an unknown text.
uint16_t TextToShortCut(const QString& text);
