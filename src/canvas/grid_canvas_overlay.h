#pragma once

// The project's drawing grids over the work view and, when the preferences
// ask for it, the preview; never over the full-screen view.

#include "canvas/canvas_element.h"

class TProject;

class TGridCanvasOverlay : public TCanvasElement
{
public:
    // Visible.
    TGridCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project);

    bool isShownOnCanvas(const QString& canvasId) const override;
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

private:
    TProject& FProject;
};
