#pragma once

// How a tool group's shortcut picks the group's remembered tool. The items
// are the shortcuts of the group's tools in menu order; the answer is the
// index of the item to check, the checked one when nothing changes. The
// shortcut 0 is no key and picks nothing.

#include <cstdint>
#include <vector>

#include "core/keyboard_shortcuts.h"

// While a tool of the group is active: from the checked item on to the next
// item with the shortcut, wrapping around; when the checked item has another
// shortcut, the first item that has it.
int32_t RotateCheckedItemByShortCut(const std::vector<TShortCut>& itemShortCuts, int32_t checkedIndex,
                                    TShortCut shortCut);

// Coming from another group: the checked item when it has the shortcut,
// otherwise the first item that has it.
int32_t CheckItemByShortCut(const std::vector<TShortCut>& itemShortCuts, int32_t checkedIndex, TShortCut shortCut);
