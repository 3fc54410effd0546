#include "app/brush_preview_state.h"

#include <memory>

#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_overlay.h"
#include "model/project/stereo_draw_processor.h"
#include "model/render/brush_overlay.h"

const TBitmapBrush* TBrushPreviewState::brush() const
{
    return CurrentBitmapBrush;
}

TPaintMode TBrushPreviewState::paintMode() const
{
    return PMNone;
}

bool TBrushPreviewState::isTilePlacementToolInUse() const
{
    return false;
}

std::vector<TFloatPoint> TBrushPreviewState::symmetricPositions(const TProject& /*project*/,
                                                                const TFloatPoint& /*position*/,
                                                                int32_t /*brushWidth*/, int32_t /*brushHeight*/) const
{
    return {};
}

std::optional<int32_t> TBrushPreviewState::stereoOffset(const TProject& project) const
{
    if (!project.isStereoDrawingEnabled())
        return std::nullopt;
    return project.stereoDrawProcessor()->getXShift();
}

void InstallBrushPreviewOverlays()
{
    // The brush preview comes first; overlays installed before it follow.
    ProjectOverlayFactory before = InstalledProjectOverlayFactory();
    SetProjectOverlayFactory([before](TProjectLayerStack& stack, TProjectOverlays& overlays) {
        overlays.add(std::make_unique<TBrushOverlay>(stack.project()));
        if (before)
            before(stack, overlays);
    });
}

