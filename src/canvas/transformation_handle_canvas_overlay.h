#pragma once

// A handle of the four-point transformation: an interactive shaped overlay
// centred on its anchor that shows an enlarged (active) picture while the
// cursor is over it.

#include "canvas/shaped_canvas_overlay.h"

class TTransformationHandleCanvasOverlay : public TShapedCanvasOverlay
{
public:
    enum TShapeType : int32_t
    {
        htSize,         // 11 x 11 square
        htRotation,     // 11 x 11 disc
        htObjectCenter  // 15 x 15 ring with a cross
    };

    TTransformationHandleCanvasOverlay(const QString& id, int32_t zOrderPosition, TShapeType shapeType);

    // Show the picture twice the size, or the normal one.
    void setActiveShape();
    void setInactiveShape();

    static void buildInactiveShape(TShapeType shapeType, TBaseBitmap& shape);

private:
    void showShape(const TBaseBitmap& picture);

    // The pictures are made once per shape type and shared by every handle.
    TShapeType FShapeType;
};
