/*
 * Checks that shortcut codes and their texts convert both ways, and that texts which cannot be
 * read give 0.
 */
#include <gtest/gtest.h>

#include "base/shortcut_text.h"

namespace {

TEST(ShortCutText, TextsAndTheirInverse)
{
    struct Case { uint16_t shortCut; const char* text; };
    // The low byte is the key, while 0x2000, 0x4000 and 0x8000 add Shift, Ctrl and Alt: 0x4053 is
    // Ctrl with 0x53, the letter S.
    const Case cases[] = {
        {0x4053, "Ctrl+S"},
        {0x2000 | 0x4000 | 0x70, "Shift+Ctrl+F1"},
        {0x8000 | 0x2E, "Alt+Del"},
        {0x41, "A"},
        {0x35, "5"},
        {0x6B, "Num +"},
        {0x4000 | 0x6B, "Ctrl+Num +"},
        {0x87, "F24"},
        {0x11, "Ctrl"},
        {0xE2, "#E2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortCut), QString(c.text)) << c.text;
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    }
}

TEST(ShortCutText, EmptyAndUnknownTexts)
{
    EXPECT_EQ(ShortCutToText(0), QString());
    EXPECT_EQ(TextToShortCut(""), 0);
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
    EXPECT_EQ(TextToShortCut("ctrl+shift+s"), 0x6053); // case and order do not matter
}

} // namespace
