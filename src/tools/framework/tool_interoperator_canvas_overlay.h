#pragma once

// The invisible canvas elements that turn the cursor events the element stack
// gives them into calls of the current tool, in unrounded project
// coordinates. Each project holds two: the tool interoperator (z-order
// 10000, always enabled) and the temporary tool interoperator (z-order
// 100000, enabled by the tool manager only while a temporary tool is set).
// They cover the whole visible canvas, so no lower interactive element gets
// the cursor while one above it is enabled.

#include <QString>

#include "canvas/canvas_element.h"

class TToolInteroperatorCanvasOverlay : public TCanvasElement
{
public:
    static const QString ToolInteroperatorId;          // "CANVAS_ELEMENT_TOOL_INTEROPERATOR"
    static const QString TemporaryToolInteroperatorId; // "CANVAS_ELEMENT_TEMPORARY_TOOL_INTEROPERATOR"
    static constexpr int32_t ToolInteroperatorZOrder = 10000;
    static constexpr int32_t TemporaryToolInteroperatorZOrder = 100000;

    // Visible, interactive, not view-bound, freed by its stack.
    TToolInteroperatorCanvasOverlay(const QString& id, int32_t zOrderPosition);

    // The view's visible canvas area: hit wherever the view shows canvas.
    TRectangle getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const override;
    // Draws nothing.
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

private:
    void forwardMove(TPoint canvasPos, ICanvasViewInformation& view);
    void forwardDown(TPoint canvasPos, ICanvasViewInformation& view, TExtendedMouseButton button);
    void forwardUp(TPoint canvasPos, ICanvasViewInformation& view);
};
