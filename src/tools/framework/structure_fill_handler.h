#pragma once

// TStructureFillHandler fills the set pixels of a map with one of the fill
// modes that are not the paint mode: an outline in the drawing colour, the
// nine palette-gradient fills, and three ways of laying the current brush into
// the area. Gradient fills take their colours from the selected gradient of
// the plane being edited, dithered with the shape-fill settings' halftone
// pattern when one is active.
//
// Made, prepared, applied and freed for each fill. The caller sets opacity,
// colours and the replace flag, then prepare, then apply.
//
// TContourGradientFill colours every pixel by its distance to the nearest
// border pixel of the area (outline gradient), or by that distance relative
// to the border pixel's distance from a highlight point (contour gradient).

#include <array>
#include <cstdint>
#include <vector>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/tool_settings.h"

class TBitmapBrush;
class TBooleanMap;
class TFrame;
class TGradient;
class THalftonePattern;
class TProject;

class TStructureFillHandler
{
public:
    // The contour gradient's sector table holds at most this many sectors (plus one).
    static constexpr int32_t MaxContourSectors = 8192;

    // settings (not owned, may be null) gives the halftone pattern.
    explicit TStructureFillHandler(const TShapeFillModeSettings* shapeFillModeSettings);
    ~TStructureFillHandler();
    TStructureFillHandler(const TStructureFillHandler&) = delete;
    TStructureFillHandler& operator=(const TStructureFillHandler&) = delete;

    // Keeps the arguments (not owned); with an alpha plane in the project,
    // takes the alpha levels of the active layer's first alpha frame.
    void prepare(TProject* project, TBitmapBrush* brush, TShapeFillMode fillMode, bool inverseOperation,
                 bool updateModificationMap);
    // Fills the set pixels of map inside affectedArea. The target is the colour
    // frame, or the alpha frame when only alpha is edited; alphaFrame may be
    // null. With updateModificationMap, pixels a fill leaves unpainted are
    // cleared from the map.
    void apply(TFrame& colorFrame, TFrame* alphaFrame, TBooleanMap& map, const TPoint& directionStart,
               const TPoint& directionEnd, const TRectangle& affectedArea);

    // --- Settings -------------------------------------------------------------------
    int32_t opacity255() const { return FOpacity255; }
    void setOpacity255(int32_t opacity) { FOpacity255 = opacity; }
    uint8_t foregroundColor() const { return FForegroundColor; }
    void setForegroundColor(uint8_t color) { FForegroundColor = color; }
    uint8_t backgroundColor() const { return FBackgroundColor; }
    void setBackgroundColor(uint8_t color) { FBackgroundColor = color; }
    // Brush patterns write transparent brush pixels too.
    bool replace() const { return FReplace; }
    void setReplace(bool replace) { FReplace = replace; }
    TShapeFillMode fillMode() const { return FFillMode; }
    bool inverseOperation() const { return FInverseOperation; }
    bool updateModificationMap() const { return FUpdateModificationMap; }

    // Sector count of the contour gradient over area: 2 (width + height), at most MaxContourSectors.
    static int32_t getContourSectorCount(const TRectangle& area);

private:
    struct TFillTarget;

    const THalftonePattern* activePattern() const;
    void fillOutline(const TFillTarget& target);
    void fillCircularGradient(const TFillTarget& target, const TGradient& gradient);
    void fillLinearGradient(const TFillTarget& target, const TGradient& gradient);
    void fillRadialGradient(const TFillTarget& target, const TGradient& gradient);
    void fillLineContourGradient(const TFillTarget& target, const TGradient& gradient, bool vertical);
    void fillContourGradient(const TFillTarget& target, const TGradient& gradient);
    void fillBrushWrap(const TFillTarget& target);
    void fillBrushPattern(const TFillTarget& target, bool aligned);
    void uniteFullAlpha(const TFillTarget& target);

    bool FInverseOperation = false;
    TProject* FProject = nullptr;
    TBitmapBrush* FBrush = nullptr;
    int32_t FOpacity255 = 255;
    TShapeFillMode FFillMode = ftPaintMode;
    std::array<uint8_t, 256> FAlphaPalette{};
    const TShapeFillModeSettings* FShapeFillModeSettings = nullptr;
    uint8_t FForegroundColor = 0;
    uint8_t FBackgroundColor = 0;
    bool FReplace = false;
    bool FUpdateModificationMap = false;
};

class TContourGradientFill
{
public:
    // map is not owned.
    TContourGradientFill(const TRectangle& area, const TBooleanMap& map);

    // t = 1 - d / (slot count - 1), d the distance to the nearest border pixel
    // of the area; border pixels take the last slot. A gradient of one slot
    // (or none) takes t = 0.
    void fillOutlineGradient(TFrame& frame, const TGradient& gradient, const THalftonePattern* halftonePattern);
    // t = d / (distance of that border pixel from highlightPosition); 0 where
    // that distance is 0.
    void fillContourGradient(TFrame& frame, const TGradient& gradient, const THalftonePattern* halftonePattern,
                             const TPoint& highlightPosition);

private:
    TRectangle FArea;
    const TBooleanMap& FMap;
};
