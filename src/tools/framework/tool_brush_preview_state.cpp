/*
 * Answers the brush preview's questions by reading the current brush, the drawing framework, the
 * tool manager and the project at the moment of each call. The class keeps no state of its own, so
 * nothing has to be refreshed when the tool changes. One instance is owned here and registered by
 * plain pointer between the install and remove calls.
 */
#include "tools/framework/tool_brush_preview_state.h"

#include <memory>

#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/stereo_draw_processor.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"

namespace {

std::unique_ptr<TToolBrushPreviewState> InstalledState;

bool BrushDrawToolActive()
{
    const TToolManager* manager = ToolManager();
    return manager != nullptr && manager->isBrushDrawToolActive();
}

} // namespace

const TBitmapBrush* TToolBrushPreviewState::brush() const
{
    return CurrentBitmapBrush;
}

TPaintMode TToolBrushPreviewState::paintMode() const
{
    const TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr || !BrushDrawToolActive())
        return PMNone;
    return framework->paintMode();
}

bool TToolBrushPreviewState::isTilePlacementToolInUse() const
{
    const TDrawingFramework* framework = DrawingFramework();
    return framework != nullptr && framework->isTilePlacementToolInUse();
}

std::vector<TFloatPoint> TToolBrushPreviewState::symmetricPositions(const TProject& project,
                                                                    const TFloatPoint& position,
                                                                    int32_t brushWidth, int32_t brushHeight) const
{
    const TSymmetry* symmetry = project.symmetry();
    TDrawingFramework* framework = DrawingFramework();
    // An empty list means there are no copies to show besides the position itself.
    if (symmetry == nullptr || !symmetry->enabled() || framework == nullptr || !BrushDrawToolActive())
        return {};
    // The copies go through the grid lock as a stroke's copies do: the brush's
    // top-left snaps, the position follows its handle.
    TMovementLockProcessor gridLock(*framework);
    gridLock.setAlignBrush(true);
    TSymmetry copy(*symmetry);
    copy.calculatePoints(position, brushWidth, brushHeight);
    std::vector<TFloatPoint> positions;
    // Starts at 1 because point 0 is the position the caller already has.
    for (int32_t i = 1; i < copy.getResultPointCount(); ++i) {
        TFloatPoint point = copy.getPoint(i);
        gridLock.processGridLock(point);
        positions.push_back(point);
    }
    return positions;
}

std::optional<int32_t> TToolBrushPreviewState::stereoOffset(const TProject& project) const
{
    // No value means no stereo copy, which is different from a shift of 0.
    if (!project.isStereoDrawingEnabled() || project.stereoDrawProcessor() == nullptr)
        return std::nullopt;
    return project.stereoDrawProcessor()->getXShift();
}

void InstallToolBrushPreviewState()
{
    InstalledState = std::make_unique<TToolBrushPreviewState>();
    SetBrushPreviewState(InstalledState.get());
}

void RemoveToolBrushPreviewState()
{
    // Unregisters only its own instance, so another state registered since then stays in place.
    // This comes before the reset, which would otherwise leave the registered pointer dangling.
    if (BrushPreviewState() == InstalledState.get())
        SetBrushPreviewState(nullptr);
    InstalledState.reset();
}
