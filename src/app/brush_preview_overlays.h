#pragma once

// TBrushPreviewState: what the brush preview shows while no drawing tool is
// active: the global brush, no paint mode and no tile placement. Symmetric
// copies belong to brush tools that show them, so there are none; the stereo
// copies follow the project's stereo drawing.

#include "model/render/render_services.h"

class TBrushPreviewState : public IBrushPreviewState
{
public:
    const TBitmapBrush* brush() const override;
    TPaintMode paintMode() const override;
    bool isTilePlacementToolInUse() const override;
    std::vector<TFloatPoint> symmetricPositions(const TProject& project, const TFloatPoint& position,
                                                int32_t brushWidth, int32_t brushHeight) const override;
    std::optional<int32_t> stereoOffset(const TProject& project) const override;
};

// Gives every new layer stack its brush preview overlay ("brushPreview")
// ahead of the overlays installed before.
void InstallBrushPreviewOverlays();
