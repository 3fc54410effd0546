/*
 * Checks the default shortcuts of the canvas commands and the packing of a key and its modifiers
 * into one value. A name goes through shortCutOf to a packed shortcut, which ShortCutToText makes
 * readable for the comparison, while matches and matchesAny hold it against a pressed key and
 * shift state. The value 0 means no shortcut throughout.
 */
#include <gtest/gtest.h>

#include "base/shortcut_text.h"
#include "tools/framework/named_shortcuts.h"

TEST(NamedShortcutsTest, DefaultsOfTheCanvasCommands)
{
    const TDefaultNamedShortcuts shortcuts;
    struct TCase
    {
        const char* name;
        const char* keys;
    };
    const TCase cases[] = {
        {"shortCutCancelOperation", "Esc"},
        {"shortCutFinishOperation", "Enter"},
        {"shortCutLockPressure", "F4"},
        {"shortCutSimulateRightMouseButton", "P"},
        {"shortCutMoveViewRight", "Right"},
        {"shortCutMoveViewleft", "Left"}, // names compare ignoring case
        {"shortCutMoveViewUp", "Up"},
        {"shortCutMoveViewDown", "Down"},
        {"shortCutMoveViewRightFast", "Shift+Right"},
        {"shortCutMoveViewLeftFast", "Shift+Left"},
        {"shortCutMoveViewUpFast", "Shift+Up"},
        {"shortCutMoveViewDownFast", "Shift+Down"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortCutToText(shortcuts.shortCutOf(QString::fromLatin1(c.name))), c.keys) << c.name;
    // An unknown name gives 0, the same value as a command whose shortcut was taken away.
    EXPECT_EQ(shortcuts.shortCutOf(QStringLiteral("shortCutUnknown")), 0);
}

TEST(NamedShortcutsTest, KeysMatchWithExactlyTheirModifiers)
{
    TDefaultNamedShortcuts shortcuts;
    const QString right = QStringLiteral("shortCutMoveViewRight");
    // 39 is the virtual key code of the right arrow.
    EXPECT_TRUE(shortcuts.matches(right, 39, {}));
    EXPECT_FALSE(shortcuts.matches(right, 39, {ssShift}));
    EXPECT_TRUE(shortcuts.matches(QStringLiteral("shortCutMoveViewRightFast"), 39, {ssShift}));
    // Mouse buttons and double clicks in the shift state are no modifiers.
    EXPECT_TRUE(shortcuts.matches(right, 39, {ssLeft, ssDouble}));

    // A command without a shortcut never matches a consumed key (0).
    shortcuts.setShortCut(right, 0);
    EXPECT_FALSE(shortcuts.matches(right, 0, {}));
    EXPECT_FALSE(shortcuts.matchesAny({right, QStringLiteral("shortCutUnknown")}, 0));
    // 0x73 is the virtual key code of F4, the default of the second name, so one matching name in
    // the list is enough.
    EXPECT_TRUE(shortcuts.matchesAny({right, QStringLiteral("shortCutLockPressure")}, ShortCut(0x73, {})));
}

TEST(NamedShortcutsTest, ShortCutSplitsBackIntoKeyAndModifiers)
{
    const TShortCut shortCut = ShortCut('K', {ssShift, ssCtrl, ssAlt});
    EXPECT_EQ(ShortCutToText(shortCut), "Shift+Ctrl+Alt+K");
    uint16_t key = 0;
    TShiftState shift;
    ShortCutToKey(shortCut, key, shift);
    EXPECT_EQ(key, 'K');
    EXPECT_EQ(shift, (TShiftState{ssShift, ssCtrl, ssAlt}));
    // 0xFF is the largest key code that fits; one above it gives 0 instead of a truncated key.
    EXPECT_EQ(ShortCut(0x100, {}), 0); // no such key
}
