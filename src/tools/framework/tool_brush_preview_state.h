#pragma once

// TToolBrushPreviewState: what the brush preview shows, taken from the tools.
// The paint mode is the drawing framework's while a brush draw tool is
// current (none otherwise); tile placement follows the framework; the
// symmetric copies are those a brush stroke would paint at the position
// (project symmetry on and a brush draw tool current); the stereo copies
// follow the project's stereo drawing.
//
// Without a drawing framework or tool manager (early start-up, shut-down) it
// answers like no tool is active.

#include "model/render/render_services.h"

class TToolBrushPreviewState : public IBrushPreviewState
{
public:
    const TBitmapBrush* brush() const override;
    TPaintMode paintMode() const override;
    bool isTilePlacementToolInUse() const override;
    std::vector<TFloatPoint> symmetricPositions(const TProject& project, const TFloatPoint& position,
                                                int32_t brushWidth, int32_t brushHeight) const override;
    std::optional<int32_t> stereoOffset(const TProject& project) const override;
};

// Start-up (after the tool manager): installs the one instance with
// SetBrushPreviewState. Shut-down (before the tool manager goes): removes it.
void InstallToolBrushPreviewState();
void RemoveToolBrushPreviewState();
