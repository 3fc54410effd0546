#pragma once

// Help > "Find Shortcuts": the find window names a command, and this runs it
// the way its key would. An item with a command of its own is clicked; a
// command that only acts on its key (a tool or window looks the key up) gets
// the key sent, and one without a key borrows the temporary key for a second.
// A command whose item or a menu above it is disabled runs nothing.

#include <functional>

#include "core/keyboard_shortcuts.h"

class QWidget;
class TMenuShortcutDispatcher;

// What the find window answered.
struct TFindShortcutsAnswer
{
    // index -1: nothing chosen.
    TKeyboardShortcut chosen;
    // The user changed a shortcut in the window.
    bool shortcutsModified = false;
};

class TFindShortcutsCommand
{
public:
    using TAsk = std::function<TFindShortcutsAnswer()>;

    // dispatcher: the main window's key dispatch, which also owns its menu.
    TFindShortcutsCommand(TMenuShortcutDispatcher& dispatcher, TAsk ask);

    void run();

private:
    void runChosen(const TKeyboardShortcut& chosen);

    TMenuShortcutDispatcher& FDispatcher;
    TAsk FAsk;
};

// Shows the find window modally over parent.
TFindShortcutsAnswer AskFindKeyboardShortcuts(QWidget* parent);
