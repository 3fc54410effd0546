#pragma once

// A stippled black and white line between two project positions (the
// gradient direction of shape fills, the edges of a transformation quad).

#include "base/float_point.h"
#include "canvas/canvas_element.h"

class TDirectionLineCanvasOverlay : public TCanvasElement
{
public:
    // Visible, inactive.
    TDirectionLineCanvasOverlay(const QString& id, int32_t zOrderPosition);

    // Both areas grow the line's bounding box by one pixel; empty while inactive.
    TRectangle getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const override;
    TRectangle getProjectArea(const ICanvasViewInformation* canvasViewInformation) const override;
    using TCanvasElement::getCanvasArea;
    using TCanvasElement::getProjectArea;
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    void showDirectionLine(const TFloatPoint& position1, const TFloatPoint& position2);
    void hideDirectionLine();
    bool active() const { return FActive; }
    const TFloatPoint& projectPos1() const { return FProjectPos1; }
    const TFloatPoint& projectPos2() const { return FProjectPos2; }

private:
    // The project area needs no view.
    TRectangle lineProjectArea() const;

    TFloatPoint FProjectPos1;
    TFloatPoint FProjectPos2;
    bool FActive = false;
};
