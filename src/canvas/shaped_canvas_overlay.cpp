/*
 * Draws a picture tied to a project position without scaling it with the zoom. getCanvasArea turns
 * the anchor into canvas pixels and adds the offset; getProjectArea and render both build on that
 * rectangle. Rendering goes area by area, either blending the picture or passing it to
 * DrawInverted. Moving the anchor or the offset reports the area before and after the change for
 * redrawing.
 */
#include "canvas/shaped_canvas_overlay.h"

#include <algorithm>
#include <vector>

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"

namespace {

int32_t PerceivedBrightness(TPixel pixel)
{
    // The weights add up to 1000, so the result stays within 0 to 255. Pure green gives 149 and
    // pure red 76.
    return (pixel.red * 299 + pixel.green * 587 + pixel.blue * 114) / 1000;
}

} // namespace

void DrawInverted(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                  const TRectangle& clipArea, bool monochrome)
{
    TRectangle area = TRectangle::fromValues(targetPosition, source.getWidth(), source.getHeight());
    if (area.clip(clipArea).clip(target.getSizeAsRectangle()).isEmpty())
        return;
    TPixelArray sourceRow(static_cast<size_t>(area.width));
    TPixelArray targetRow(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y <= area.getBottom(); ++y)
    {
        // The area is in target coordinates; subtracting the picture's position gives the matching
        // source pixels, also when clipping has cut off its left or top.
        source.getPixels(area.left - targetPosition.x, y - targetPosition.y, area.width, sourceRow.data());
        target.getPixels(area.left, y, area.width, targetRow.data());
        for (size_t i = 0; i < sourceRow.size(); ++i)
        {
            const TPixel picture = sourceRow[i];
            if (picture.alpha == 0)
                continue;
            TPixel& pixel = targetRow[i];
            // A white picture pixel inverts the screen, 200 becoming 55, while an opaque black one
            // leaves the colour as it is. Exclusive-or undoes itself, so a pixel covered twice in
            // one pass would get its old colour back.
            pixel.red ^= picture.red;
            pixel.green ^= picture.green;
            pixel.blue ^= picture.blue;
            pixel.alpha = std::max(pixel.alpha, picture.alpha);
            if (monochrome)
            {
                // Measured after the exclusive-or, so black or white follows from the inverted
                // colour and not from the picture's.
                const uint8_t level = PerceivedBrightness(pixel) >= 128 ? 255 : 0;
                pixel.red = pixel.green = pixel.blue = level;
            }
        }
        target.setPixels(area.left, y, area.width, targetRow.data());
    }
}

TShapedCanvasOverlay::TShapedCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition),
      FShape(std::make_unique<TBaseBitmap>())
{
    setVisible(true);
}

TRectangle TShapedCanvasOverlay::getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const
{
    // A hidden overlay still reports an area while planFullUpdate() holds, so an area here does
    // not mean that the picture is shown.
    if ((!visible() && !planFullUpdate()) || FProjectPos.isEmpty() || FOffset == UndefinedPoint)
        return EmptyRectangle;
    const TPoint anchor =
        TCanvasCoordinateCalculator::build(canvasViewInformation).projectToCanvas(FProjectPos, false);
    // The offset and the picture's size are added in canvas pixels, after the conversion, so the
    // zoom moves the anchor only. With anchor 100, offset -4 and width 9 the picture covers
    // columns 96 to 104.
    return TRectangle::fromValues(anchor.x + FOffset.x, anchor.y + FOffset.y, FShape->getWidth(), FShape->getHeight());
}

TRectangle TShapedCanvasOverlay::getProjectArea(const ICanvasViewInformation* canvasViewInformation) const
{
    // The picture keeps its screen size at every zoom: without a view it covers no known project area.
    if (canvasViewInformation == nullptr)
        return EmptyRectangle;
    const TRectangle canvasArea = getCanvasArea(*canvasViewInformation);
    if (canvasArea.isEmpty())
        return EmptyRectangle;
    return TCanvasCoordinateCalculator::build(*canvasViewInformation).canvasToProject(canvasArea);
}

void TShapedCanvasOverlay::setProjectPos(const TFloatPoint& position)
{
    // The old area has to be reported before the position changes, since afterwards it can no
    // longer be worked out and the picture would stay on screen there.
    addPendingUpdateArea(getProjectArea());
    FProjectPos = position;
    addPendingUpdateArea(getProjectArea());
}

void TShapedCanvasOverlay::setOffset(const TPoint& offset)
{
    // Same order as in setProjectPos: the old place first, then the new one.
    addPendingUpdateArea(getProjectArea());
    FOffset = offset;
    addPendingUpdateArea(getProjectArea());
}

void TShapedCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                  const ICanvasViewInformation& canvasViewInformation)
{
    // Needed besides the area test, because getCanvasArea may return an area for a hidden overlay.
    if (!visible())
        return;
    const TRectangle elementArea = getCanvasArea(canvasViewInformation);
    if (elementArea.isEmpty())
        return;
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TRectangle visibleArea = canvasViewInformation.getVisibleCanvasArea();
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        TRectangle clipArea = calculator.projectToCanvas(projectAreas.get(i));
        if (clipArea.clip(visibleArea).isEmpty())
            continue;
        TRectangle target = elementArea;
        TRectangle source = FShape->getSizeAsRectangle();
        // Shrinks the target to the clip area and moves the source along with it, so the visible
        // part shows the right pixels.
        if (target.clipAndDelta(source, clipArea).isEmpty())
            continue;
        switch (FRenderMode)
        {
        case rmPlain:
            canvasBitmap.combinePixels(target.left, target.top, target.width, target.height, *FShape, source.left,
                                       source.top, 255);
            break;
        case rmXor:
        case rmXorMonochrome:
            // Takes the unclipped corner, because DrawInverted clips by itself and finds the
            // source pixels from that position.
            DrawInverted(*FShape, canvasBitmap, elementArea.getTopLeft(), clipArea, FRenderMode == rmXorMonochrome);
            break;
        }
    }
}
