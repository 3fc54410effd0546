#pragma once

#include "tools/framework/named_shortcuts.h"

class TKeyboardShortcuts;

// Answers the canvas's and tools' key questions from a shortcut table (the
// table in effect, core/keyboard_shortcuts.h). A command the table does not
// hold is asked of the fallback, so keys the menu does not carry yet keep
// their defaults; without a fallback it has no key.
class TTableNamedShortcuts : public INamedShortcuts
{
public:
    TTableNamedShortcuts(const TKeyboardShortcuts& table, const INamedShortcuts* fallback)
        : FTable(table), FFallback(fallback)
    {
    }

    TShortCut shortCutOf(const QString& name) const override;

private:
    const TKeyboardShortcuts& FTable;
    const INamedShortcuts* FFallback;
};
