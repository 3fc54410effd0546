#pragma once

// The keys that end a tool's running operation.

#include <cstdint>

#include "model/project/item_selection.h"

class TCanvasTool;

// On a key release, the cancel shortcut stops the tool and the finish
// shortcut finishes it; true when one of them matched.
bool ProcessCancelOrFinishKey(TCanvasTool& tool, uint16_t key, TShiftState extraKeys, bool down);
