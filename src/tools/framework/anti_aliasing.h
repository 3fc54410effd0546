#pragma once

// Row routines of the drawing tools' post-processing: softening the stair
// steps of freshly drawn pixel runs, putting the background back where a
// paint operation left pixels fully transparent, and writing scan-line
// shapes into masks. Every routine clips what it is given to the frames and
// masks it works on.

#include <cstdint>

#include "base/geometry_types.h"
#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TProject;

// Blends the ends of the runs of drawn pixels (bits set in the modification
// map, limited to the selection when one is given) between the backup
// frames' colours and the drawn colours, each blend mapped to the nearest
// palette colour; a horizontal pass, then a vertical pass over its results.
// The alpha frames are null without alpha, the selection is null when none
// limits the change. Changes the frames inside the area (clipped to the
// frame) and marks every pixel that now differs from the backup in the map.
void AntiAliasModifiedPixels(TFrame* colorFrame, TFrame* alphaFrame, const TFrame* backupColorFrame,
                             const TFrame* backupAlphaFrame, TBooleanMap* modificationMap,
                             const TBooleanMap* selectionMap, const TRectangle& area);

// Where the mask byte is set and the alpha is 0: with a fixed background the
// background's colour and alpha at (x + i, y) come back into the rows,
// otherwise the colour becomes the project's transparent index (nothing for
// a project without one). Nothing without an alpha row.
void RestoreBackgroundWhereErased(const TProject& project, uint8_t* colorRow, uint8_t* alphaRow,
                                  const uint8_t* maskRow, int32_t width, int32_t x, int32_t y);
// The same over an area of the frames, the mask in frame coordinates.
void RestoreBackgroundInArea(const TProject& project, TFrame& colorFrame, TFrame* alphaFrame,
                             const TBooleanMap& mask, const TRectangle& area);

// Sets the spans of a shape whose bounds are `area` (one scan line per row,
// offsets relative to area.left) in the target mask; where a limit mask is
// given and not set the positions are cleared instead. Answers the area
// clipped to the target mask.
TRectangle FillBooleanMapFromScanlines(const TRectangle& area, const TScanlineAreaArray& scanlines,
                                       TBooleanMap& targetMask, const TBooleanMap* limitMask);
