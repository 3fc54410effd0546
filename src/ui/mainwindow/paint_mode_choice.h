#pragma once

// The Mode menu's items and the choice among them: each item's paint mode,
// and the mode that was current before the last change, so that choosing the
// current mode again can switch back to it.

#include <cstdint>
#include <span>

#include "base/enumerations.h"

struct TPaintModeMenuItem
{
    const char* objectName;
    TPaintMode mode;
};

// In menu order; the modes without an item are not listed.
std::span<const TPaintModeMenuItem> PaintModeMenuItems();
// The item's object name; null for a mode without an item.
const char* PaintModeMenuItemName(TPaintMode mode);

class TPaintModeChoice
{
public:
    // The mode that becomes current when mode is chosen while current is in
    // force. With togglesBack, choosing the current mode returns to the one
    // used before it, which stays the previous mode; otherwise the current
    // mode becomes the previous one.
    TPaintMode choose(TPaintMode current, TPaintMode mode, bool togglesBack);
    TPaintMode previous() const { return FPrevious; }

private:
    TPaintMode FPrevious = PMNone;
};
