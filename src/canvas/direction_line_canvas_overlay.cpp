/*
 * Draws a two-coloured line over the canvas while it is active. Showing, moving and hiding the
 * line record the project areas to redraw, and render later draws the parts of the line that lie
 * in the areas it is given.
 */
#include "canvas/direction_line_canvas_overlay.h"

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "canvas/stipple_line.h"

namespace {

TPixel Opaque(uint8_t level)
{
    TPixel pixel;
    pixel.red = pixel.green = pixel.blue = level;
    pixel.alpha = 255;
    return pixel;
}

} // namespace

TDirectionLineCanvasOverlay::TDirectionLineCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setVisible(true);
}

TRectangle TDirectionLineCanvasOverlay::getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const
{
    if (!FActive)
        return EmptyRectangle;
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    return TRectangle::fromPoints(calculator.projectToCanvas(FProjectPos1, true),
                                  calculator.projectToCanvas(FProjectPos2, true))
        .increase();
}

TRectangle TDirectionLineCanvasOverlay::getProjectArea(const ICanvasViewInformation* /*canvasViewInformation*/) const
{
    return lineProjectArea();
}

TRectangle TDirectionLineCanvasOverlay::lineProjectArea() const
{
    if (!FActive)
        return EmptyRectangle;
    return TRectangle::fromPoints(FProjectPos1.intPoint(false), FProjectPos2.intPoint(false)).increase();
}

void TDirectionLineCanvasOverlay::showDirectionLine(const TFloatPoint& position1, const TFloatPoint& position2)
{
    // Unchanged end points record nothing, so repeated calls with the same line cause no redraw.
    if (FActive && position1.equals(FProjectPos1) && position2.equals(FProjectPos2))
        return;
    // The old area has to be recorded before the end points change, or the former line would stay
    // on the screen.
    if (FActive)
        addPendingUpdateArea(lineProjectArea());
    FProjectPos1 = position1;
    FProjectPos2 = position2;
    FActive = true;
    addPendingUpdateArea(lineProjectArea());
}

void TDirectionLineCanvasOverlay::hideDirectionLine()
{
    // Recorded while the line is still active, since lineProjectArea returns an empty rectangle
    // once FActive is false.
    addPendingUpdateArea(lineProjectArea());
    FActive = false;
}

void TDirectionLineCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                         const ICanvasViewInformation& canvasViewInformation)
{
    if (!FActive)
        return;
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TPoint start = calculator.projectToCanvas(FProjectPos1, true);
    const TPoint end = calculator.projectToCanvas(FProjectPos2, true);
    TStippleLine line;
    line.setMergeColors(true);
    line.setStipple(TStippleLine::twoColorStipple(Opaque(0), Opaque(255), 4));
    // Each area gets the whole line with only the clip changed, so the end points are converted
    // once, outside the loop.
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        const TRectangle area = projectAreas.get(i);
        if (area.isEmpty())
            continue;
        // The clip is the area in canvas pixels, grown like the recorded areas.
        line.setClipRect(calculator.projectToCanvas(area).increase());
        line.draw(canvasBitmap, start, end);
    }
}
