#pragma once

// The marching-ants outline of the pixel selection, or of the floating
// selection while one exists: only the border pixels between selected and
// unselected pixels are painted, in the program-wide stripe pattern, so a
// later render with a new phase recolours exactly the same pixels.
// View-bound: drawn on the view the cursor entered last.

#include "canvas/canvas_element.h"
#include "canvas/selection_pattern_generator.h"

class TProject;

class TPixelSelectionCanvasOverlay : public TCanvasElement
{
public:
    TPixelSelectionCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project);

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    // Whether the outline shows at all, and in which colours.
    bool isOutlineShown() const;
    TSelectionPatternGenerator::TRenderMode renderMode() const;

private:
    TProject& FProject;
};
