#pragma once

// Dims everything of the project outside a focused area (crop and magnify
// tools) and marks its two corners with inverted cross-hairs.

#include <memory>

#include "canvas/canvas_element.h"
#include "canvas/pixel_line_marker_overlays.h"

class TProject;

class TFocusedRectangleCanvasOverlay : public TCanvasElement
{
public:
    // Hidden, nothing focused.
    TFocusedRectangleCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project);

    void setVisible(bool value) override;
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    // Shows the element exactly while the area is not empty.
    void setFocusedArea(const TRectangle& area);
    const TRectangle& focusedArea() const { return FFocusedArea; }
    const TSelectionCrossCanvasOverlay& crossOverlay() const { return *FSelectionCrossOverlay; }

private:
    TRectangle FFocusedArea;
    TProject& FProject;
    // Not in the stack: drawn by this element, recording into its recorder.
    std::unique_ptr<TSelectionCrossCanvasOverlay> FSelectionCrossOverlay;
};
