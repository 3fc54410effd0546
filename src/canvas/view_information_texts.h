#pragma once

// The texts of the coordinate strip and of a view's information panels.
// Points read "x:y"; with startWithOne 1 is added to both coordinates first.

#include <QString>

#include <cstdint>

#include "base/float_point.h"
#include "base/geometry_types.h"

class TFrame;

// How a tile-mapping project places the drawing on its tiles.
enum TTileDisplayMode : int32_t
{
    tdmNoTiles,           // no tile mapping: plain pixel positions
    tdmTilePlacement,     // drawing places whole tiles: positions are tile cells
    tdmTileModification   // drawing changes tiles: the cell and the place in it follow
};

struct TTileGeometry
{
    TTileDisplayMode mode = tdmNoTiles;
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
};

// Empty for an empty point. Whole numbers are floored; fractions in general format.
QString PointText(const TFloatPoint& point, bool withFraction, bool startWithOne);
// The cursor position: the pixel; in tile modification "40:17 (5:2, 0:1)"
// (pixel, tile cell, place in the tile); in tile placement the tile cell.
QString CursorPositionText(const TFloatPoint& position, bool showFraction, const TTileGeometry& tiles,
                           bool startWithOne);
// A stroke's start or end; the tile cell in tile placement.
QString StartEndText(const TFloatPoint& position, const TTileGeometry& tiles, bool startWithOne);
// "width x height", in whole tiles in tile placement.
QString ObjectSizeText(int32_t width, int32_t height, const TTileGeometry& tiles);
// "45.00°".
QString AngleText(double angle);
// "16x16", " [2/8]" with more than one frame, " S" for a generated brush and
// " A" for alpha, " SA" for both.
QString BrushDetailsText(int32_t width, int32_t height, int32_t currentFrame, int32_t frameCount, bool generated,
                         bool alpha);
// "320x200 [12]".
QString ProjectSizeText(int32_t width, int32_t height, int32_t frameCount);
// "12", followed by " M" and "x", "y" for the mirrored directions.
QString TileInfoText(int32_t tileIndex, bool mirrorX, bool mirrorY);
// The character of a bitmap-font frame at column x: 32 plus the marker pixels
// of the first row in columns 0..x (32 when x lies outside the frame); -1 when
// the row marks nothing (its first two pixels are equal, or it is shorter than two).
int32_t FontCharacterCode(const TFrame& frame, int32_t x);
