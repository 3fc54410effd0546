#pragma once

// Paints the part of a view outside the project's pixels in the window
// colour, with a sunken one-pixel border around the pixels (dark above and to
// the left, light below and to the right). The colours come from the
// application palette at every render, so they follow the style.

#include "canvas/canvas_element.h"

class TPixelViewportLimitCanvasOverlay : public TCanvasElement
{
public:
    // Visible.
    TPixelViewportLimitCanvasOverlay(const QString& id, int32_t zOrderPosition);

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;
};
