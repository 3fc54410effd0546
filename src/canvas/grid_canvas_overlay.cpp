/*
 * Decides in which views the project's grids appear and draws them there. For a repaint, render
 * cuts each changed project area to the visible part, converts it to canvas coordinates and hands
 * both rectangles to one TGridRenderer. The preferences are read at each query, so a changed
 * setting counts from the next call.
 */
#include "canvas/grid_canvas_overlay.h"

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "canvas/grid_renderer.h"
#include "core/preferences.h"

TGridCanvasOverlay::TGridCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project)
    : TCanvasElement(id, zOrderPosition),
      FProject(project)
{
    setVisible(true);
}

bool TGridCanvasOverlay::isShownOnCanvas(const QString& canvasId) const
{
    if (canvasId == QStringLiteral("previewWindow"))
        return AppPresets.showGridInPreviewWindow;
    if (canvasId == QStringLiteral("workWindow"))
        return AppPresets.showGridInMagnifyWindow;
    return false;
}

void TGridCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                const ICanvasViewInformation& canvasViewInformation)
{
    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TRectangle visibleArea = canvasViewInformation.getVisibleProjectArea();
    TGridRenderer renderer(FProject);
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        TRectangle area = projectAreas.get(i);
        // clip changes area itself, so the renderer below gets the cut rectangle in both
        // coordinate systems.
        if (area.clip(visibleArea).isEmpty())
            continue;
        renderer.render(canvasBitmap, calculator.projectToCanvas(area), area, canvasViewInformation, true);
    }
}
