/*
 * Paints what surrounds the view port on the canvas: bands in the palette's window colour out to
 * the edges of the visible canvas, then a one-pixel frame just outside the port, dark at the top
 * and left, light at the bottom and right. Each fill is cut to the area being redrawn and to the
 * bitmap.
 */
#include "canvas/pixel_viewport_limit_canvas_overlay.h"

#include <QGuiApplication>
#include <QPalette>

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "model/image/base_bitmap.h"

namespace {

TPixel OpaquePixel(const QColor& color)
{
    TPixel pixel;
    pixel.red = static_cast<uint8_t>(color.red());
    pixel.green = static_cast<uint8_t>(color.green());
    pixel.blue = static_cast<uint8_t>(color.blue());
    // Set to opaque whatever the alpha of the palette colour.
    pixel.alpha = 255;
    return pixel;
}

void FillClipped(TBaseBitmap& bitmap, TRectangle rectangle, const TRectangle& clipArea, TPixel color)
{
    // The clip to the bitmap matters because the frame lies one pixel outside the port and can
    // pass the bitmap's edge.
    if (!rectangle.clip(clipArea).clip(bitmap.getSizeAsRectangle()).isEmpty())
        bitmap.fill(rectangle, color);
}

} // namespace

TPixelViewportLimitCanvasOverlay::TPixelViewportLimitCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setVisible(true);
}

void TPixelViewportLimitCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                              const ICanvasViewInformation& canvasViewInformation)
{
    // Read on every render, so a changed palette shows with the next one.
    const QPalette palette = QGuiApplication::palette();
    const TPixel window = OpaquePixel(palette.color(QPalette::Window));
    const TPixel dark = OpaquePixel(palette.color(QPalette::Dark));
    const TPixel light = OpaquePixel(palette.color(QPalette::Light));

    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TRectangle v = canvasViewInformation.getVisibleCanvasArea();
    const TRectangle p = canvasViewInformation.getViewPortCanvas();
    const int32_t pRight = p.getRight();
    const int32_t pBottom = p.getBottom();
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        const TRectangle clipArea = calculator.projectToCanvas(projectAreas.get(i));
        // The bands overlap in the corners, which does no harm as they share one opaque colour.
        // With the visible canvas 100 wide from 0 and the port on columns 20 to 79, the left band
        // is 20 wide and the right one starts at 80 and is 99 - 79 = 20 wide.
        FillClipped(canvasBitmap, TRectangle::fromValues(v.left, v.top, v.width, p.top - v.top), clipArea, window);
        FillClipped(canvasBitmap, TRectangle::fromValues(v.left, v.top, p.left - v.left, v.height), clipArea, window);
        FillClipped(canvasBitmap, TRectangle::fromValues(v.left, pBottom + 1, v.width, v.getBottom() - pBottom),
                    clipArea, window);
        FillClipped(canvasBitmap, TRectangle::fromValues(pRight + 1, v.top, v.getRight() - pRight, v.height),
                    clipArea, window);

        // The frame must follow the bands, which would otherwise cover it. The extra 2 pixels take
        // in both corners, and light, drawn last, wins the top-right and bottom-left ones.
        FillClipped(canvasBitmap, TRectangle::fromValues(p.left - 1, p.top - 1, p.width + 2, 1), clipArea, dark);
        FillClipped(canvasBitmap, TRectangle::fromValues(p.left - 1, p.top - 1, 1, p.height + 2), clipArea, dark);
        FillClipped(canvasBitmap, TRectangle::fromValues(p.left - 1, pBottom + 1, p.width + 2, 1), clipArea, light);
        FillClipped(canvasBitmap, TRectangle::fromValues(pRight + 1, p.top - 1, 1, p.height + 2), clipArea, light);
    }
}
