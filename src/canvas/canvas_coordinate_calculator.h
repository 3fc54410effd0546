#pragma once

// Converts points, rectangles and pixel counts between project pixels and the
// canvas pixels of one view at one moment. A plain value: build one from the
// view whenever you convert, never keep it across view changes.

#include <cstdint>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"

class ICanvasViewInformation;

class TCanvasCoordinateCalculator
{
public:
    enum TPixelCountOrientation : int32_t
    {
        pcoHorizontal, // counts along x (pixel size x)
        pcoVertical    // counts along y (pixel size y)
    };

    static TCanvasCoordinateCalculator build(const TRectangle& viewPortCanvas, const TRectangle& viewPortProject,
                                             double scale, const TPoint& pixelSize);
    // Reads the view port, scale and pixel size of the view, in that order.
    static TCanvasCoordinateCalculator build(const ICanvasViewInformation& canvasInformation);

    // Rounded half away from zero.
    TPoint projectToCanvas(const TPoint& position) const;
    // An empty point gives UndefinedPoint; otherwise rounded half away from
    // zero or truncated, from the single-precision result.
    TPoint projectToCanvas(const TFloatPoint& position, bool round) const;
    // Above scale 1 the canvas rectangle ends one canvas pixel before the next
    // project pixel begins; at or below it, it covers the last pixel's block.
    TRectangle projectToCanvas(const TRectangle& projectArea) const;
    int32_t projectToCanvas(int32_t projectPixelCount, TPixelCountOrientation orientation) const;

    // (0, 0) for a zero scale or pixel size; not rounded.
    TFloatPoint canvasToProject(const TPoint& position) const;
    // The project pixels under the canvas rectangle's corner pixels, floored.
    TRectangle canvasToProject(const TRectangle& canvasArea) const;
    // 0 for a zero scale or pixel size; truncated.
    int32_t canvasToProject(int32_t canvasPixelCount, TPixelCountOrientation orientation) const;

    const TRectangle& viewPortCanvas() const { return FViewPortCanvas; }
    const TRectangle& viewPortProject() const { return FViewPortProject; }
    double scale() const { return FScale; }
    const TPoint& pixelSize() const { return FPixelSize; }

private:
    bool cannotDivide() const;

    TRectangle FViewPortCanvas;
    TRectangle FViewPortProject;
    double FScale = 0;
    TPoint FPixelSize;
};
