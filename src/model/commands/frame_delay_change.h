#pragma once

#include <cstdint>

#include "base/numeric.h"

class TProject;

// The frames' delays become `delay` as one undo step, and the project is
// marked changed; frames outside 1 .. frame count are passed over. Nothing
// happens to a project without an undo history.
void SetFrameDelays(TProject& project, const TIntegerArray& frames, uint16_t delay);
