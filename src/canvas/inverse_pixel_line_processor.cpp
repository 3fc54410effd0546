/*
 * A project pixel enters through invertPixel, either directly or from the line walk of invertLine.
 * It is tested against the clip area and the view port, claimed in the skip set, and then read,
 * inverted and written back. The skip set outlives single calls, so all lines drawn with one
 * processor share it until it is cleared, and a new clip area leaves it as it is.
 */
#include "canvas/inverse_pixel_line_processor.h"

#include "canvas/canvas_view_information.h"
#include "model/image/base_bitmap.h"
#include "model/image/line.h"

TInversePixelLineProcessor::TInversePixelLineProcessor(TBaseBitmap& canvasBitmap,
                                                       const ICanvasViewInformation& canvasViewInformation)
    : FCanvasBitmap(canvasBitmap),
      FCanvasCoordinateCalculator(TCanvasCoordinateCalculator::build(canvasViewInformation)),
      FViewPortCanvas(canvasViewInformation.getViewPortCanvas())
{
}

TPixel TInversePixelLineProcessor::invertedColor(TPixel pixel)
{
    const auto invert = [](uint8_t channel) {
        // Both branches stay inside a byte: 127 becomes 223, 128 becomes 32. A second pass need
        // not restore the colour: 10 becomes 106 and then 202.
        return static_cast<uint8_t>(channel < 128 ? channel + 96 : channel - 96);
    };
    pixel.red = invert(pixel.red);
    pixel.green = invert(pixel.green);
    pixel.blue = invert(pixel.blue);
    pixel.alpha = 255;
    return pixel;
}

bool TInversePixelLineProcessor::takeCanvasPixel(const TPoint& canvasPoint)
{
    // The inner casts stop a negative y from sign-extending over the x half: (1, -1) gives
    // 0x00000001FFFFFFFF.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(canvasPoint.x)) << 32) |
                         static_cast<uint32_t>(canvasPoint.y);
    return FInvertedPixelsSkipMap.insert(key).second;
}

void TInversePixelLineProcessor::invertPixel(int32_t x, int32_t y)
{
    if (!FClipArea.isEmpty() && !FClipArea.isInArea(x, y))
        return;
    // At scale 1 or below, several project pixels can land on one canvas pixel; the first to claim
    // it inverts it.
    if (FCanvasCoordinateCalculator.scale() <= 1)
    {
        const TPoint canvasPoint = FCanvasCoordinateCalculator.projectToCanvas(TPoint{x, y});
        if (!FViewPortCanvas.isInArea(canvasPoint) || !takeCanvasPixel(canvasPoint))
            return;
        TPixel pixel{};
        FCanvasBitmap.getPixel(canvasPoint.x, canvasPoint.y, pixel);
        FCanvasBitmap.setPixel(canvasPoint.x, canvasPoint.y, invertedColor(pixel));
        return;
    }
    const TRectangle square = FCanvasCoordinateCalculator.projectToCanvas(TRectangle::fromValues(x, y, 1, 1));
    const TPoint corner = square.getTopLeft();
    // The corner stands for the whole square, both in the view port test and as its key.
    if (!FViewPortCanvas.isInArea(corner) || !takeCanvasPixel(corner))
        return;
    TPixel pixel{};
    FCanvasBitmap.getPixel(corner.x, corner.y, pixel);
    FCanvasBitmap.fill(square, invertedColor(pixel));
}

void TInversePixelLineProcessor::invertLine(const TPoint& firstDot, const TPoint& lastDot)
{
    TLine line(firstDot, lastDot);
    line.process([this](int32_t x, int32_t y, TLine&, int32_t) { invertPixel(x, y); });
}
