/*
 * Checks how a named shortcut is resolved: an entry in the loaded table decides even when its key
 * is 0, and the defaults are asked for names the table lacks.
 */
#include "tools/framework/table_named_shortcuts.h"

#include "core/keyboard_shortcuts.h"

#include <gtest/gtest.h>

namespace {

TEST(TableNamedShortcutsTest, TheTableAnswersFirstThenTheDefaults)
{
    TKeyboardShortcuts table;
    TKeyboardShortcut cancel;
    cancel.name = "shortCutCancelOperation";
    cancel.shortCut = 'Q';
    table.append(cancel);
    TKeyboardShortcut cleared;
    cleared.name = "shortCutFinishOperation"; // the user took its key away
    table.append(cleared);
    table.finishLoading();

    const TDefaultNamedShortcuts defaults;
    const TTableNamedShortcuts shortcuts(table, &defaults);
    EXPECT_TRUE(shortcuts.matches("shortCutCancelOperation", 'Q'));
    EXPECT_FALSE(shortcuts.matches("shortCutCancelOperation", 0x1B));
    EXPECT_EQ(shortcuts.shortCutOf("shortCutFinishOperation"), 0);
    EXPECT_EQ(shortcuts.shortCutOf("shortCutLockPressure"), 0x73); // not in the table: its default
    // Key 0 stands for no shortcut, so it must not match a name that has none.
    EXPECT_FALSE(shortcuts.matches("shortCutUnknown", 0));

    // The defaults are optional; without them a missing name gives 0.
    const TTableNamedShortcuts tableOnly(table, nullptr);
    EXPECT_EQ(tableOnly.shortCutOf("shortCutLockPressure"), 0);
}

} // namespace
