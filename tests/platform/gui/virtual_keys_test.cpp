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
        bool keypad = false;
        EXPECT_EQ(QtKeyFromVirtualKey(c.virtualKey, keypad), c.qtKey) << c.virtualKey;
        EXPECT_EQ(keypad, c.modifiers.testFlag(Qt::KeypadModifier)) << c.virtualKey;
    }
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
    for (uint8_t flags = 0; flags < 8; ++flags)
        EXPECT_EQ(KeyFlagsFromModifiers(ModifiersFromKeyFlags(flags)), flags);
    EXPECT_EQ(KeyFlagsFromModifiers(Qt::AltModifier | Qt::ControlModifier), KeyFlagAlt | KeyFlagCtrl);
}

} // namespace
