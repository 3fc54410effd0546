#pragma once

// TBrushOverlay: the project overlay "brushPreview". It shows the current
// brush under the cursor on the active layer, inside the layer composition,
// so that the preview mixes with the layers above and below like painted
// pixels would: one copy at the handle position, the copies of the project's
// symmetry and the stereo-drawing copies. In the replace paint mode (and
// while tiles are placed) it hides the active layer's pixels under the brush.
//
// The brush, paint mode, symmetry and stereo offset come from the installed
// IBrushPreviewState; without one the overlay draws nothing.

#include <QString>

#include <vector>

#include "base/float_point.h"
#include "base/types.h"
#include "model/project/project_overlay.h"

class TBrushOverlay : public TProjectOverlay
{
public:
    static const QString OverlayId;

    explicit TBrushOverlay(TProject* project, const QString& id = OverlayId);

    // Marks the overlay changed when the brush's top-left pixel moves.
    void setHandlePosition(const TFloatPoint& handlePosition);
    const TFloatPoint& handlePosition() const { return FHandlePosition; }

    void prepareRendering() override;
    void render(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, int32_t opacity,
                const TRectangle& inProjectArea, const TProjectLayer* layer, int32_t frameIndex) override;
    // The active layer in the replace paint mode or while tiles are placed.
    bool replacesLayerPixels(const TProjectLayer* layer) const override;
    // The brush rectangles: the brush, its symmetric copies, then their stereo copies.
    std::vector<TRectangle> getRenderAreas() const override;

private:
    bool replacesPixels() const;

    TFloatPoint FHandlePosition = TFloatPoint::asEmpty();
    TPoint FBrushOrigin{0, 0};
};
