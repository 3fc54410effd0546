#pragma once

// A small picture (a handle, a marker) drawn at a project position at the
// same screen size whatever the zoom. Its canvas area is the picture's
// rectangle, so an interactive one is hit anywhere inside it, transparent
// pixels included.

#include <memory>

#include "base/float_point.h"
#include "canvas/canvas_element.h"
#include "model/image/base_bitmap.h"

class TShapedCanvasOverlay : public TCanvasElement
{
public:
    enum TRenderMode : int32_t
    {
        rmPlain,          // blended with the picture's own alpha
        rmXor,            // screen colour exclusive-ored with the picture
        rmXorMonochrome   // the same, then each changed pixel black or white
    };

    // Visible, an empty picture, rmPlain, nowhere, offset (0, 0).
    TShapedCanvasOverlay(const QString& id, int32_t zOrderPosition);

    TRectangle getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const override;
    TRectangle getProjectArea(const ICanvasViewInformation* canvasViewInformation) const override;
    using TCanvasElement::getCanvasArea;
    using TCanvasElement::getProjectArea;
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    // The anchor; an empty point puts the picture nowhere.
    const TFloatPoint& projectPos() const { return FProjectPos; }
    void setProjectPos(const TFloatPoint& position);
    // Canvas offset of the picture's top-left corner from the anchor.
    const TPoint& offset() const { return FOffset; }
    void setOffset(const TPoint& offset);
    TRenderMode renderMode() const { return FRenderMode; }
    void setRenderMode(TRenderMode mode) { FRenderMode = mode; }
    TBaseBitmap& shape() { return *FShape; }
    const TBaseBitmap& shape() const { return *FShape; }

private:
    std::unique_ptr<TBaseBitmap> FShape;
    TRenderMode FRenderMode = rmPlain;
    TFloatPoint FProjectPos = TFloatPoint::asEmpty();
    TPoint FOffset;
};

// Where a picture pixel is not fully transparent, the target's red, green
// and blue are exclusive-ored with it and its alpha becomes the larger one;
// only inside clipArea. Monochrome then turns each changed pixel white or
// black by its perceived brightness.
void DrawInverted(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                  const TRectangle& clipArea, bool monochrome);
