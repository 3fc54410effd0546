/*
 * Checks, from tables of cases, how Qt keys, mouse buttons and modifiers translate to virtual key
 * codes. The plain mapping is run there and back, so its rows have to be reversible. Key events
 * bring a scan code as well, which tells the physical key when Shift has changed the symbol. A key
 * or button without a virtual code gives 0.
 */
#include "platform/gui/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualKeys, QtKeysMapBothWays)
{
    struct Case
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        uint16_t virtualKey;
    };
    // A shifted symbol has no place in this table: "_" shares code 189 with "-", and the way back
    // gives Key_Minus. Minus itself stands here twice because the keypad modifier splits it, into
    // 189 without and 109 with it.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},          {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_7, Qt::NoModifier, '7'},          {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F12, Qt::NoModifier, 123},        {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Return, Qt::NoModifier, 13},      {Qt::Key_Right, Qt::NoModifier, 39},
        {Qt::Key_Shift, Qt::NoModifier, 16},       {Qt::Key_Control, Qt::NoModifier, 17},
        {Qt::Key_Alt, Qt::NoModifier, 18},         {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_4, Qt::KeypadModifier, 100},      {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},  {Qt::Key_Space, Qt::NoModifier, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.modifiers), c.virtualKey) << c.qtKey;
        // The Qt key alone cannot tell the digit row from the keypad, so the way back reports the
        // keypad separately: 100 gives Key_4 and true. Starting from false in each row keeps an
        // earlier true from leaking in. Shift is not compared, as 'Z' does not carry it.
        bool keypad = false;
        EXPECT_EQ(QtKeyFromVirtualKey(c.virtualKey, keypad), c.qtKey) << c.virtualKey;
        EXPECT_EQ(keypad, c.modifiers.testFlag(Qt::KeypadModifier)) << c.virtualKey;
    }
    // Each direction has its own answer for a key it does not know: 0 for a virtual key,
    // Key_unknown for a Qt key.
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_unknown, Qt::NoModifier), 0);
    bool keypad = false;
    EXPECT_EQ(QtKeyFromVirtualKey(255, keypad), Qt::Key_unknown);
}

TEST(VirtualKeys, MouseButtonsAndModifiers)
{
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::LeftButton), 1);
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::RightButton), 2);
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::MiddleButton), 4);
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::BackButton), 5);
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::ForwardButton), 6);
    EXPECT_EQ(VirtualKeyFromMouseButton(Qt::TaskButton), 0);
    // Three flag bits make the values 0 to 7, and each must come back unchanged. The same mix-up
    // in both directions would still pass, so the check after the loop ties Alt and Ctrl together
    // to their named flags.
    for (uint8_t flags = 0; flags < 8; ++flags)
        EXPECT_EQ(KeyFlagsFromModifiers(ModifiersFromKeyFlags(flags)), flags);
    EXPECT_EQ(KeyFlagsFromModifiers(Qt::AltModifier | Qt::ControlModifier), KeyFlagAlt | KeyFlagCtrl);
}

} // namespace

namespace {

// X11 key codes (evdev + 8) as xcb reports them in nativeScanCode.
TEST(VirtualKeys, KeyEventsOfShiftedSymbolsAndOemKeysGetTheCodeOfTheirKey)
{
    struct Case
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        uint16_t virtualKey;
    };
    // Key_Less shows why the symbol is not enough: with Shift at 59 it is the comma key, 188, but
    // unshifted at 94 it is 226, and at scan code 0 it falls back to 188. Key_Exclam at 0 has no
    // such fallback and gives 0.
    const Case cases[] = {
        // Shift+1, Shift+8 ("*" is not the keypad's multiply), Shift+= on a US keyboard.
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 17, '8'},
        {Qt::Key_Plus, Qt::ShiftModifier, 21, 187},
        // The OEM keys, unshifted and shifted.
        {Qt::Key_Minus, Qt::NoModifier, 20, 189},         {Qt::Key_Underscore, Qt::ShiftModifier, 20, 189},
        {Qt::Key_BracketLeft, Qt::NoModifier, 34, 219},   {Qt::Key_BraceLeft, Qt::ShiftModifier, 34, 219},
        {Qt::Key_BracketRight, Qt::NoModifier, 35, 221},  {Qt::Key_BraceRight, Qt::ShiftModifier, 35, 221},
        {Qt::Key_Semicolon, Qt::NoModifier, 47, 186},     {Qt::Key_Colon, Qt::ShiftModifier, 47, 186},
        {Qt::Key_Apostrophe, Qt::NoModifier, 48, 222},    {Qt::Key_QuoteDbl, Qt::ShiftModifier, 48, 222},
        {Qt::Key_QuoteLeft, Qt::NoModifier, 49, 192},     {Qt::Key_AsciiTilde, Qt::ShiftModifier, 49, 192},
        {Qt::Key_Backslash, Qt::NoModifier, 51, 220},     {Qt::Key_Bar, Qt::ShiftModifier, 51, 220},
        {Qt::Key_Comma, Qt::NoModifier, 59, 188},         {Qt::Key_Less, Qt::ShiftModifier, 59, 188},
        {Qt::Key_Period, Qt::NoModifier, 60, 190},        {Qt::Key_Greater, Qt::ShiftModifier, 60, 190},
        {Qt::Key_Slash, Qt::NoModifier, 61, 191},         {Qt::Key_Question, Qt::ShiftModifier, 61, 191},
        // "<>" left of Z, Super, Apps, and F13/F24 under the names X11 gives them.
        {Qt::Key_Less, Qt::NoModifier, 94, 226},          {Qt::Key_Greater, Qt::ShiftModifier, 94, 226},
        {Qt::Key_Super_L, Qt::NoModifier, 133, 91},       {Qt::Key_Super_R, Qt::NoModifier, 134, 92},
        {Qt::Key_Menu, Qt::NoModifier, 135, 93},          {Qt::Key_Tools, Qt::NoModifier, 191, 124},
        {Qt::Key_F24, Qt::NoModifier, 0, 135},
        // Without a key code the name decides; the keypad keeps its own codes.
        {Qt::Key_Less, Qt::ShiftModifier, 0, 188},        {Qt::Key_Asterisk, Qt::KeypadModifier, 63, 106},
        {Qt::Key_A, Qt::NoModifier, 38, 'A'},             {Qt::Key_Exclam, Qt::ShiftModifier, 0, 0},
    };
    // One way only, since several symbols share a code. The message names the scan code too,
    // because the same Qt key occurs in more than one row.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromKeyEvent(c.qtKey, c.modifiers, c.scanCode), c.virtualKey)
            << c.qtKey << " at " << c.scanCode;
}

} // namespace
