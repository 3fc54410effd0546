#pragma once

// The whole shared vocabulary at once: pixel and geometry types, the shared
// enumerations and the numeric helpers. Prefer the header of the subject you need.

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/pixel_types.h"
