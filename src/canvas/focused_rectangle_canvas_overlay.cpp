/*
 * Blends a half-strength grey over the project outside one rectangle and then lets its own cross
 * overlay draw on top. setFocusedArea drives everything: it records what needs redrawing, stores
 * the rectangle and switches both elements on or off. render then works from the stored rectangle
 * alone.
 */
#include "canvas/focused_rectangle_canvas_overlay.h"

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_update_area_recorder.h"
#include "canvas/canvas_view_information.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"

namespace {

constexpr int32_t DimmingOpacity = 128;

TPixel DimmingGrey()
{
    TPixel pixel;
    pixel.red = pixel.green = pixel.blue = 128;
    pixel.alpha = 255;
    return pixel;
}

} // namespace

TFocusedRectangleCanvasOverlay::TFocusedRectangleCanvasOverlay(const QString& id, int32_t zOrderPosition,
                                                               TProject& project)
    : TCanvasElement(id, zOrderPosition),
      FProject(project),
      FSelectionCrossOverlay(std::make_unique<TSelectionCrossCanvasOverlay>(QString(), zOrderPosition))
{
}

void TFocusedRectangleCanvasOverlay::setVisible(bool value)
{
    if (!FFocusedArea.isEmpty() && value != visible())
        addPendingUpdateArea(FFocusedArea);
    TCanvasElement::setVisible(value);
}

void TFocusedRectangleCanvasOverlay::setFocusedArea(const TRectangle& area)
{
    // Handed on at each call and before the cross overlay changes, so that its changes go to the
    // recorder in use now.
    FSelectionCrossOverlay->setUpdateAreaRecorder(updateAreaRecorder());
    if ((visible() || area.isEmpty()) && updateAreaRecorder() != nullptr)
        updateAreaRecorder()->add(FProject.getSizeAsRectangle());
    // Stored before setVisible, which reads it. On hiding it is already empty, so setVisible
    // records nothing and the whole-project area added above covers the old dimming.
    FFocusedArea = area;
    const bool show = !area.isEmpty();
    setVisible(show);
    FSelectionCrossOverlay->setVisible(show);
    if (show)
    {
        FSelectionCrossOverlay->showCrossDot(1, area.getTopLeft());
        FSelectionCrossOverlay->showCrossDot(2, area.getBottomRight());
    }
}

void TFocusedRectangleCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                            const ICanvasViewInformation& canvasViewInformation)
{
    const TRectangle focus = FFocusedArea;
    if (focus.isEmpty())
        return;
    const int32_t width = FProject.getWidth();
    const int32_t height = FProject.getHeight();
    // The bands do not overlap, as a pixel combined twice would get darker than the rest. getRight
    // and getBottom are the last columns and rows inside: for a focus at 10,20 of 30 x 40 in a 100
    // x 80 project they are 39 and 59, so the right band starts at 40 and is 60 wide, and the
    // bottom band starts at 60 and is 20 high.
    const TRectangle bands[] = {
        TRectangle::fromValues(0, 0, width, focus.top),
        TRectangle::fromValues(0, focus.top, focus.left, focus.height),
        TRectangle::fromValues(focus.getRight() + 1, focus.top, width - focus.getRight() - 1, focus.height),
        TRectangle::fromValues(0, focus.getBottom() + 1, width, height - focus.getBottom() - 1),
    };
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TRectangle viewPort = canvasViewInformation.getViewPortProject();
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        const TRectangle area = projectAreas.get(i);
        for (TRectangle band : bands)
        {
            // The band is a copy, so clipping it for one area leaves it whole for the next.
            if (band.clip(area).clip(viewPort).isEmpty())
                continue;
            canvasBitmap.combine(calculator.projectToCanvas(band), DimmingGrey(), DimmingOpacity);
        }
    }
    FSelectionCrossOverlay->render(projectAreas, canvasBitmap, canvasViewInformation);
}
