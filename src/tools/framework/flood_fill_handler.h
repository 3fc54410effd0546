#pragma once

// TFloodFillHandler: the one fill engine every tool that fills an area goes
// through. It finds the area to fill as bits of a TBooleanMap (a flood area
// grown from a start pixel, or the inside of a polygon) and fills that map in
// the colour and alpha frames of the active layer in one of three ways: with
// the current paint mode, with a structure fill (outline, gradients, brush
// patterns) or by setting or clearing the pixel selection.
//
// It keeps nothing between fills: made per fill, set up (usually by
// TToolUtils::prepareFillHandler), given its area with prepareFillArea and
// freed by its user.

#include <cstdint>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/rectangle.h"
#include "tools/framework/tool_settings.h"

class TBitmapBrush;
class TBooleanMap;
class TFrame;
class THalftonePattern;
class TPaintModeSettings;
class TPolygon2d;
class TProject;
class TProjectLayerStack;

class TFloodFillHandler
{
public:
    TFloodFillHandler();
    ~TFloodFillHandler();
    TFloodFillHandler(const TFloodFillHandler&) = delete;
    TFloodFillHandler& operator=(const TFloodFillHandler&) = delete;

    // --- The fill-mode sets ------------------------------------------------------------
    // Modes that need a direction from the user (the prepared shape fill tool asks for it).
    static bool isDirectionFillMode(TShapeFillMode mode);
    // Modes taking their colours from the selected palette gradient (circular .. outline gradient).
    static bool isGradientFillMode(TShapeFillMode mode);
    // Modes laying the current brush into the area.
    static bool isBrushFillMode(TShapeFillMode mode);

    // --- Finding the area --------------------------------------------------------------
    // Clears fillArea and grows the area connected to startPosition in the
    // active layer's frame frameIndex (1-based) into it; mask (may be null)
    // limits the area, a non-empty clipRect clips it. With
    // stopOnVisibleLayers every visible frame layer takes part in the colour
    // test. Returns the bounding rectangle of the area (empty for none).
    static TRectangle detectAreaToFill(TBooleanMap& fillArea, const TBooleanMap* mask, const TRectangle& clipRect,
                                       const TPoint& startPosition, TProjectLayerStack& layerStack,
                                       int32_t frameIndex, int32_t tolerance, bool isolated,
                                       bool stopOnVisibleLayers);
    // Adds the inside of the polygon, limited by mask (may be null), to the
    // map; bits already set stay set. Returns the polygon's bounding
    // rectangle clipped to the map (empty for a polygon without points).
    static TRectangle detectAreaToFill(TBooleanMap& modificationMap, const TBooleanMap* mask,
                                       const TPolygon2d& polygon);

    // --- Filling -----------------------------------------------------------------------
    // The map to fill (not owned) and a rectangle holding every set bit of it.
    void prepareFillArea(TBooleanMap& fillArea, const TRectangle& minBoundArea);
    // Records the halftone pattern of this fill, then fills with the paint
    // mode (ftPaintMode) or the structure fill. alphaFrame may be null.
    // finalFill lets a structure fill take the pixels it leaves out off the map.
    // planeEditMode is accepted for the callers: the handlers read the
    // project's plane edit mode.
    void applyFilling(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode planeEditMode, bool finalFill);
    void applyPaintModeFill(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode planeEditMode);
    void applyStructureFill(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode planeEditMode, bool finalFill);
    // Sets the selection bits under the map's set bits (clears them for the
    // inverse operation); the others stay.
    void applySelectionFill(TBooleanMap& selection);

    // --- Settings (all zero until set) ---------------------------------------------------
    TBooleanMap* fillArea() const { return FFillArea; }
    const TRectangle& affectedArea() const { return FAffectedArea; }
    TProject* project() const { return FProject; }
    void setProject(TProject* project) { FProject = project; }
    TBitmapBrush* brush() const { return FBrush; }
    void setBrush(TBitmapBrush* brush) { FBrush = brush; }
    TPaintMode paintMode() const { return FPaintMode; }
    void setPaintMode(TPaintMode mode) { FPaintMode = mode; }
    TShapeFillMode fillMode() const { return FFillMode; }
    void setFillMode(TShapeFillMode mode) { FFillMode = mode; }
    bool inverseOperation() const { return FInverseOperation; }
    void setInverseOperation(bool inverse) { FInverseOperation = inverse; }
    uint8_t foregroundColor() const { return FForegroundColor; }
    void setForegroundColor(uint8_t color) { FForegroundColor = color; }
    uint8_t backgroundColor() const { return FBackgroundColor; }
    void setBackgroundColor(uint8_t color) { FBackgroundColor = color; }
    // The halftone pattern applyFilling chose; null for none.
    THalftonePattern* halftonePattern() const { return FHalftonePattern; }
    const TPoint& directionStartPosition() const { return FDirectionStartPosition; }
    const TPoint& directionEndPosition() const { return FDirectionEndPosition; }
    void setDirection(const TPoint& startPosition, const TPoint& endPosition)
    {
        FDirectionStartPosition = startPosition;
        FDirectionEndPosition = endPosition;
    }
    const TConvolutionMatrix& filter() const { return FFilter; }
    void setFilter(const TConvolutionMatrix& filter) { FFilter = filter; }
    TPaintModeSettings* paintModeSettings() const { return FPaintModeSettings; }
    void setPaintModeSettings(TPaintModeSettings* settings) { FPaintModeSettings = settings; }
    TShapeFillModeSettings* shapeFillModeSettings() const { return FShapeFillModeSettings; }
    void setShapeFillModeSettings(TShapeFillModeSettings* settings) { FShapeFillModeSettings = settings; }
    int32_t opacity255() const { return FOpacity255; }
    void setOpacity255(int32_t opacity) { FOpacity255 = opacity; }

private:
    // The affected area clipped to the map; empty without a map.
    TRectangle clippedArea() const;

    TBooleanMap* FFillArea = nullptr; // not owned
    TRectangle FAffectedArea;
    TProject* FProject = nullptr;
    TBitmapBrush* FBrush = nullptr;
    TPaintMode FPaintMode = PMNone;
    TShapeFillMode FFillMode = ftPaintMode;
    bool FInverseOperation = false;
    uint8_t FForegroundColor = 0;
    uint8_t FBackgroundColor = 0;
    THalftonePattern* FHalftonePattern = nullptr; // not owned
    TPoint FDirectionStartPosition;
    TPoint FDirectionEndPosition;
    TConvolutionMatrix FFilter{};
    TPaintModeSettings* FPaintModeSettings = nullptr;          // not owned
    TShapeFillModeSettings* FShapeFillModeSettings = nullptr; // not owned
    int32_t FOpacity255 = 0;
};
