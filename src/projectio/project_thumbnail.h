#pragma once

// The thumbnail in front of a project container: the visible layers of the
// active frame over white, as a 32-bit Windows bitmap whose longer side is
// 256 pixels (a square project uses its height).

#include <QByteArray>

#include "base/geometry_types.h"

class TBaseBitmap;
class TProject;

// Width and height of the thumbnail of a project of that size: the scale
// 256 / longer side is computed first in double precision, then each side
// is multiplied and truncated (49 x 49 gives 255 x 255).
TPoint CalculateThumbnailSize(int32_t width, int32_t height);

// A complete bottom-up 32-bit BMP (blue, green, red, alpha) of the bitmap.
QByteArray EncodeBmp32(const TBaseBitmap& bitmap);

// The thumbnail file's bytes; empty when a work bitmap cannot be had.
QByteArray CreateThumbnailBmp(TProject& project);
