/*
 * Draws a horizontal and a vertical line crossing at one project position, clipped to the areas
 * being rendered. Moving, hiding or switching a line only marks one-pixel strips for update;
 * render draws later from the state it finds then. The symmetry axis overlay derives its lines
 * from the project's symmetry in prepareRendering, while the definition overlay only sets the two
 * colours of the stippled form. An empty FCrossCenter means that there is nothing to draw.
 */
#include "canvas/ruler_cross_line_canvas_overlay.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "canvas/stipple_line.h"
#include "core/preferences.h"
#include "model/project/project.h"

namespace {

TPixel Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    TPixel pixel;
    pixel.red = red;
    pixel.green = green;
    pixel.blue = blue;
    pixel.alpha = alpha;
    return pixel;
}

// Rounds towards minus infinity, so -0.5 falls in pixel -1 where a plain cast would give 0. The
// clamp comes before the cast because converting a double outside the int32_t range is undefined.
int32_t Floor(double value)
{
    return static_cast<int32_t>(std::clamp(std::floor(value), -2147483648.0, 2147483647.0));
}

} // namespace

TRulerCrossLineCanvasOverlay::TRulerCrossLineCanvasOverlay(const QString& id, int32_t zOrderPosition,
                                                           TProject& project, TRulerType rulerType)
    : TCanvasElement(id, zOrderPosition),
      FProject(project),
      FRulerType(rulerType),
      FColor1(Color(255, 255, 255, 255)),
      FColor2(Color(0, 0, 0, 255))
{
    setVisible(true);
    setCanvasViewBound(true);
}

TRectangle TRulerCrossLineCanvasOverlay::horizontalLineArea() const
{
    if (FCrossCenter.isEmpty())
        return EmptyRectangle;
    // A centre at y 5.2 in a project 100 pixels wide gives the strip at row 5, 100 wide and 1
    // high.
    return TRectangle::fromValues(0, Floor(FCrossCenter.Fy), FProject.getWidth(), 1);
}

TRectangle TRulerCrossLineCanvasOverlay::verticalLineArea() const
{
    if (FCrossCenter.isEmpty())
        return EmptyRectangle;
    return TRectangle::fromValues(Floor(FCrossCenter.Fx), 0, 1, FProject.getHeight());
}

void TRulerCrossLineCanvasOverlay::addLineAreas()
{
    addPendingUpdateArea(horizontalLineArea());
    addPendingUpdateArea(verticalLineArea());
}

void TRulerCrossLineCanvasOverlay::showCrossLine(const TFloatPoint& crossCenter)
{
    if (crossCenter.equals(FCrossCenter))
        return;
    // The strips are marked before and after the move: the first pair erases the old lines, the
    // second draws the new ones.
    addLineAreas();
    FCrossCenter = crossCenter;
    addLineAreas();
}

void TRulerCrossLineCanvasOverlay::hide()
{
    // Must run before the centre is emptied, since the strips are computed from it.
    addLineAreas();
    FCrossCenter = TFloatPoint::asEmpty();
}

void TRulerCrossLineCanvasOverlay::setShowHorizontalLine(bool value)
{
    if (value == FShowHorizontalLine)
        return;
    // The strip does not depend on the flag, so the same area serves for showing and for erasing
    // the line.
    addPendingUpdateArea(horizontalLineArea());
    FShowHorizontalLine = value;
}

void TRulerCrossLineCanvasOverlay::setShowVerticalLine(bool value)
{
    if (value == FShowVerticalLine)
        return;
    addPendingUpdateArea(verticalLineArea());
    FShowVerticalLine = value;
}

void TRulerCrossLineCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                          const ICanvasViewInformation& canvasViewInformation)
{
    if (FCrossCenter.isEmpty())
        return;
    const TRectangle viewPort = canvasViewInformation.getViewPortProject();
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const double x = FCrossCenter.Fx;
    const double y = FCrossCenter.Fy;
    // The ends come from the whole view port, one project pixel past its far edge so that the last
    // pixel is covered. Every area below draws this same line and only the clip changes.
    const TPoint horizontalStart = calculator.projectToCanvas(TFloatPoint::from(viewPort.left, y), true);
    const TPoint horizontalEnd = calculator.projectToCanvas(TFloatPoint::from(viewPort.getRight() + 1.0, y), true);
    const TPoint verticalStart = calculator.projectToCanvas(TFloatPoint::from(x, viewPort.top), true);
    const TPoint verticalEnd = calculator.projectToCanvas(TFloatPoint::from(x, viewPort.getBottom() + 1.0), true);

    TStippleLine line;
    // A stipple of one colour gives a plain line.
    line.setStipple(FRulerType == rtMultiColor ? TStippleLine::twoColorStipple(FColor1, FColor2, 4)
                                               : TPixelArray{FColor1});
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        line.setClipRect(calculator.projectToCanvas(projectAreas.get(i)).addWidthHeight(1, 1));
        if (FShowHorizontalLine)
            line.draw(canvasBitmap, horizontalStart, horizontalEnd);
        if (FShowVerticalLine)
            line.draw(canvasBitmap, verticalStart, verticalEnd);
    }
}

TSymmetryAxisCanvasOverlay::TSymmetryAxisCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project)
    : TRulerCrossLineCanvasOverlay(id, zOrderPosition, project, rtColor)
{
    setColor1(Color(0, 0, 255, 200));
}

void TSymmetryAxisCanvasOverlay::prepareRendering()
{
    // Runs before rendering and picks up changes in the symmetry by itself; the setters mark
    // nothing when their value is unchanged.
    const TSymmetry* symmetry = project().symmetry();
    bool horizontal = false;
    bool vertical = false;
    if (AppPresets.showSymmetryAxis && symmetry != nullptr && symmetry->enabled())
    {
        const TSymmetryType type = symmetry->symmetryType();
        // The line is the mirror axis, so stXMirror shows the vertical line and stYMirror the
        // horizontal one.
        const bool both = type == stXYMirror || type == stMultiDotMirror || type == stMultiDotCyclic;
        horizontal = both || type == stYMirror;
        vertical = both || type == stXMirror;
    }
    setShowHorizontalLine(horizontal);
    setShowVerticalLine(vertical);
    // Also protects the pointer: a line is on only when symmetry is not null. With both lines off
    // the old centre stays, but render draws neither.
    if (horizontal || vertical)
        showCrossLine(symmetry->center());
}

TSymmetryAxisDefinitionCanvasOverlay::TSymmetryAxisDefinitionCanvasOverlay(const QString& id,
                                                                           int32_t zOrderPosition, TProject& project)
    : TRulerCrossLineCanvasOverlay(id, zOrderPosition, project, rtMultiColor)
{
    // Opaque blue alternating with cyan, in place of the white and black set by the base class.
    setColor1(Color(0, 0, 255, 255));
    setColor2(Color(0, 255, 255, 255));
}
