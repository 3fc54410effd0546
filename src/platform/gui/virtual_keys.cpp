/*
 * Translates between Qt keys, mouse buttons and modifiers on one side and virtual-key codes and
 * key flags on the other. Letters, digits and function keys are computed as offsets within
 * contiguous ranges, and the rest comes from tables searched in order. A key event is looked up by
 * its Qt key first, and by its place on the keyboard where that name is missing or ambiguous. The
 * way back from a code is not an exact inverse, as several Qt keys share one code.
 */
#include "platform/gui/virtual_keys.h"

#include <array>
#include <utility>

namespace {

// Keys whose code is not simply their letter or digit.
constexpr std::pair<int, uint16_t> NamedKeys[] = {
    {Qt::Key_Backspace, VirtualKeyBack},  {Qt::Key_Tab, VirtualKeyTab},
    {Qt::Key_Backtab, VirtualKeyTab},     {Qt::Key_Return, VirtualKeyReturn},
    {Qt::Key_Enter, VirtualKeyReturn},    {Qt::Key_Shift, VirtualKeyShift},
    {Qt::Key_Control, VirtualKeyControl}, {Qt::Key_Alt, VirtualKeyAlt},
    {Qt::Key_AltGr, VirtualKeyAlt},       {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},               {Qt::Key_Escape, VirtualKeyEscape},
    {Qt::Key_Space, VirtualKeySpace},     {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},               {Qt::Key_End, 35},
    {Qt::Key_Home, 36},                   {Qt::Key_Left, VirtualKeyLeft},
    {Qt::Key_Up, VirtualKeyUp},           {Qt::Key_Right, VirtualKeyRight},
    {Qt::Key_Down, VirtualKeyDown},       {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},                 {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},                   {Qt::Key_Menu, 93},
    {Qt::Key_Super_L, 91},                {Qt::Key_Super_R, 92},
    {Qt::Key_NumLock, 144},               {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186},             {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},                 {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},                 {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},                 {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},                {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},                 {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},             {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220},             {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},            {Qt::Key_QuoteDbl, 222},
};

// The numeric keypad: digits 96..105, then * + (separator) - . /
uint16_t KeypadVirtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(96 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk: return VirtualKeyMultiply;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period:
    // Some layouts have a comma as the keypad's decimal key, so both signs give the same code.
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    // 0 sends VirtualKeyFromQtKey on to its general rules, which is how the keypad's Enter still
    // becomes VirtualKeyReturn.
    default: return 0;
    }
}

// The X11 key codes (evdev + 8) of the keys whose symbols depend on Shift or
// on the layout, with the code of the unshifted key of a US keyboard.
constexpr std::pair<uint32_t, uint16_t> KeysByPlace[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'},
    {19, '0'}, {20, 189}, {21, 187}, {34, 219}, {35, 221}, {47, 186}, {48, 222}, {49, 192}, {51, 220},
    {59, 188}, {60, 190}, {61, 191}, {94, 226}, {133, 91}, {134, 92}, {135, 93},
    {191, 124}, {192, 125}, {193, 126}, {194, 127}, {195, 128}, {196, 129}, // F13..F18
    {197, 130}, {198, 131}, {199, 132}, {200, 133}, {201, 134}, {202, 135}, // F19..F24
};

// Symbols that name different keys with and without Shift or on other layouts.
bool IsAmbiguousSymbol(int qtKey)
{
    // By name "<" would be 188 and "*" the keypad's 106, though the key pressed may be the one
    // left of Z or the 8.
    return qtKey == Qt::Key_Less || qtKey == Qt::Key_Greater || qtKey == Qt::Key_Bar || qtKey == Qt::Key_brokenbar
           || qtKey == Qt::Key_Asterisk;
}

// Gives 0 for a place outside the table, on which the caller falls back to the name.
uint16_t VirtualKeyByPlace(uint32_t nativeScanCode)
{
    for (const auto& [place, virtualKey] : KeysByPlace)
        if (place == nativeScanCode)
            return virtualKey;
    return 0;
}

} // namespace

uint16_t VirtualKeyFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode)
{
    const uint16_t byName = VirtualKeyFromQtKey(qtKey, modifiers);
    // A keypad key keeps its name's code even when that is 0, so the keypad's "*" stays 106 and is
    // not looked up by place.
    if (modifiers.testFlag(Qt::KeypadModifier) || (byName != 0 && !IsAmbiguousSymbol(qtKey)))
        return byName;
    const uint16_t byPlace = VirtualKeyByPlace(nativeScanCode);
    // Shift+1 on a US keyboard has no code by name, and place 10 gives '1'. A "<" from place 94
    // gives 226 instead of 188, but stays 188 when the scan code is 0.
    return byPlace != 0 ? byPlace : byName;
}

uint16_t VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Must come before the digit range: Qt reports the same Key_5 for both keys, and only the
    // modifier makes it 101 here instead of 53.
    if (modifiers.testFlag(Qt::KeypadModifier))
        if (const uint16_t key = KeypadVirtualKey(qtKey))
            return key;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (qtKey - Qt::Key_0));
    // F1..F24 become 112..135; F13 is 112 + 12 = 124, the same code KeysByPlace gives for its
    // place.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VirtualKeyF1 + (qtKey - Qt::Key_F1));
    // Reached without the keypad modifier too; VirtualKeyFromKeyEvent then prefers the key's
    // place, if known.
    if (qtKey == Qt::Key_Asterisk)
        return VirtualKeyMultiply;
    for (const auto& [qt, virtualKey] : NamedKeys)
        if (qt == qtKey)
            return virtualKey;
    return 0;
}

int QtKeyFromVirtualKey(uint16_t virtualKey, bool& keypad)
{
    keypad = false;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return Qt::Key_A + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return Qt::Key_0 + (virtualKey - '0');
    if (virtualKey >= VirtualKeyF1 && virtualKey < VirtualKeyF1 + 24)
        return Qt::Key_F1 + (virtualKey - VirtualKeyF1);
    // 108, the separator, has no Qt key here: it skips this block, matches no named key and ends
    // as Key_unknown with keypad still false.
    if (virtualKey >= 96 && virtualKey <= 111 && virtualKey != 108) {
        keypad = true;
        if (virtualKey <= 105)
            return Qt::Key_0 + (virtualKey - 96);
        // Indexed by code minus 106, so 109 picks entry 3, Key_Minus. The Key_unknown entry only
        // holds the place of 108 and keeps the later ones aligned.
        constexpr std::array<int, 6> operators{Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_unknown,
                                               Qt::Key_Minus,    Qt::Key_Period, Qt::Key_Slash};
        return operators[virtualKey - 106];
    }
    // The table's order matters: 9 gives Key_Tab rather than Key_Backtab, and 187 gives Key_Equal
    // rather than Key_Plus. A new entry for a shifted key belongs after its unshifted one.
    for (const auto& [qt, code] : NamedKeys)
        if (code == virtualKey)
            return qt; // the first entry is the key without Shift
    return Qt::Key_unknown;
}

uint16_t VirtualKeyFromMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return VirtualKeyLeftButton;
    case Qt::RightButton: return VirtualKeyRightButton;
    case Qt::MiddleButton: return VirtualKeyMiddleButton;
    case Qt::BackButton: return VirtualKeyExtraButton1;
    case Qt::ForwardButton: return VirtualKeyExtraButton2;
    default: return 0;
    }
}

// Modifiers other than these three, such as Meta and the keypad's, are dropped; Ctrl with Shift
// gives 4 | 1 = 5.
uint8_t KeyFlagsFromModifiers(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= KeyFlagShift;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= KeyFlagAlt;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= KeyFlagCtrl;
    return flags;
}

// The flags cannot express the keypad, so SendKeyStrokeToWindow adds that modifier itself from
// what QtKeyFromVirtualKey reports.
Qt::KeyboardModifiers ModifiersFromKeyFlags(uint8_t flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & KeyFlagShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & KeyFlagAlt)
        modifiers |= Qt::AltModifier;
    if (flags & KeyFlagCtrl)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}
