/*
 * Resolves a command name to a key; a found record wins even when its shortCut is 0.
 */
#include "tools/framework/table_named_shortcuts.h"

#include "core/keyboard_shortcuts.h"

TShortCut TTableNamedShortcuts::shortCutOf(const QString& name) const
{
    const TKeyboardShortcut record = FTable.findByName(name);
    if (record.found())
        return record.shortCut;
    return FFallback != nullptr ? FFallback->shortCutOf(name) : 0;
}
