#pragma once

// Edge-preserving enlargements of indexed frames: the Scale2x and Scale3x
// rules on colour indexes. Pixels are equal when their indexes are equal, so
// the rules apply alike to colour and alpha planes.
//
// The destination is written row by row and clipped to its size; callers give
// it two (three) times the source size. Frames of one pixel width or height
// are handled like any other: every neighbour outside the frame takes the
// border rule.

#include "model/image/frame.h"

// Outside neighbours take fixed substitute indexes that compare like pixels:
// 248 above, 252 left, 250 right, 254 below. The destination's tables are
// left as they are.
void Scale2xFrame(const TFrame& source, TFrame& dest);

// Outside neighbours equal nothing, not even each other. Afterwards the
// destination takes the source's colour table as current and backup table.
void Scale3xFrame(const TFrame& source, TFrame& dest);
