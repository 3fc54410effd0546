#pragma once

// TToolUtils: small routines the shape, fill and transformation tools share
// with a few main-window commands: setting up and running a fill over a
// mask, snapping a shape's corners to the tile grid or the lock grid, and
// copying or cutting the pixels of an active pixel transformation to the
// frame clipboard.

#include <cstdint>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/tool_settings.h"

class TBooleanMap;
class TFloodFillHandler;
class TProject;

class TToolUtils
{
public:
    TToolUtils() = delete;

    // The fill mode a fill of the project takes: the fill-mode setting, or
    // ftBrushPattern while the project's tile mapping places tiles.
    static TShapeFillMode getProposedShapeFillType(const TProject& project);

    // Whether a preview shows the mode as a plain paint fill (the gradients
    // that need the whole area's geometry).
    static bool previewSubstitutesFillMode(TShapeFillMode mode);

    // Gives the handler the global brush, the global fill and paint-mode
    // settings, the project, the drawing colours and the opacity (without pen
    // pressure). PMSelection with ftPaintMode stays a selection fill; in
    // preview mode a substituted fill mode becomes PMPaint with ftPaintMode.
    static void prepareFillHandler(TFloodFillHandler& fillHandler, TProject& project, bool inverseOperation,
                                   TPaintMode fillPaintMode, TShapeFillMode shapeFillMode, bool previewMode);

    // Fills the set pixels of fillMap inside area: PMSelection with
    // ftPaintMode sets (inverse: clears) the project's selection bits,
    // anything else fills the active colour and alpha frames of the active
    // layer. updateFillMap lets a structure fill take the pixels it leaves
    // out off the map.
    static void applyShapeFill(TProject& project, TBooleanMap& fillMap, const TRectangle& area,
                               const TPoint& directionStartPosition, const TPoint& directionEndPosition,
                               TPaintMode paintMode, TShapeFillMode fillMode, bool inverseOperation,
                               bool updateFillMap);

    // Snaps start and end (inclusive corners, in-out) to the tile grid while
    // tiles are placed, else to the enabled lock grid, keeping the drawing
    // direction on each axis. True when a grid was applied.
    static bool correctSnapGridBounds(const TProject& project, TPoint& startPoint, TPoint& endPoint,
                                      int32_t objectWidth, int32_t objectHeight, bool autoEnlarge);
    // Tile mapping places tiles, or the lock grid is on.
    static bool projectRequiresSnapGridAction(const TProject& project);

    // Defined with the pixel transformation tool (tool_utils_transformation.cpp).
    // Copy: the floating pixels of an active canvas transformation go to the
    // frame clipboard (merged into one layer when asked); true when the
    // command was handled, false when the caller copies the selection itself.
    static bool copyCanvasTransformationToolDataToClipboard(bool merge);
    // Copy, then the transformation removes its floating pixels and stops.
    static bool cutCanvasTransformationToolDataToClipboard(bool merge);
    // The active tool transforms pixels (mode tmTransform): flips and
    // rotations go to the transformation instead of the frames.
    static bool isFourPointPixelTransformationToolActive();
};
