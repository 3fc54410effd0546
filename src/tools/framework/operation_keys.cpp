/*
 * Ends a tool's operation when the cancel or finish shortcut is released; cancel is tested first
 * and wins if both share a key.
 */
#include "tools/framework/operation_keys.h"

#include "tools/framework/canvas_tool.h"
#include "tools/framework/named_shortcuts.h"

bool ProcessCancelOrFinishKey(TCanvasTool& tool, uint16_t key, TShiftState extraKeys, bool down)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    // Reporting false leaves the key to the caller.
    if (down || shortcuts == nullptr)
        return false;
    if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
        tool.stop(false);
        return true;
    }
    if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
        tool.finish();
        return true;
    }
    return false;
}
