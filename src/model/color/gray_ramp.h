#pragma once

#include <cstdint>

#include "base/types.h"

// Tables of alpha planes: an alpha index selects a gray whose red byte is the
// opacity level (index 0 fully transparent, 255 fully opaque).

// The gray ramp for an alpha plane of `alphaBitDepth` bits: entry i is the
// gray that level i keeps at that depth.
TRGBTable8 CreateGrayRampTable(int32_t alphaBitDepth);

// Entry i is (i, i, i), padder 0.
TRGBTable8 CreateLinearGrayRampTable();
