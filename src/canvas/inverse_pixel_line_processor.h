#pragma once

// Inverts the screen pixels of project pixels for the marker overlays (lines,
// cross-hairs, single pixels): each channel below 128 gains 96, the others
// lose 96, so the mark stays visible on any colour. Above zoom 1 the whole
// canvas square of a project pixel takes the inverted colour of its top-left
// screen pixel. One processor inverts each canvas pixel at most once, so
// crossing lines never undo each other.

#include <cstdint>
#include <unordered_set>

#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "canvas/canvas_coordinate_calculator.h"

class ICanvasViewInformation;
class TBaseBitmap;
class TLine;

class TInversePixelLineProcessor
{
public:
    TInversePixelLineProcessor(TBaseBitmap& canvasBitmap, const ICanvasViewInformation& canvasViewInformation);

    // Project area outside which nothing is inverted; empty means no limit.
    void setClipArea(const TRectangle& area) { FClipArea = area; }
    void clearInvertedPixelRecording() { FInvertedPixelsSkipMap.clear(); }

    void invertPixel(int32_t x, int32_t y);
    // Every dot of a straight line between the two project pixels.
    void invertLine(const TPoint& firstDot, const TPoint& lastDot);

    static TPixel invertedColor(TPixel pixel);

private:
    // Records the canvas pixel; false when it was inverted already.
    bool takeCanvasPixel(const TPoint& canvasPoint);

    TBaseBitmap& FCanvasBitmap;
    TCanvasCoordinateCalculator FCanvasCoordinateCalculator;
    TRectangle FViewPortCanvas;
    // Canvas points already inverted, both coordinates in one 64-bit key.
    std::unordered_set<uint64_t> FInvertedPixelsSkipMap;
    TRectangle FClipArea;
};
