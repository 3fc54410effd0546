/*
 * Corrects, reports and records each cursor position before a tool's own stroke code sees it. The
 * movement lock rewrites projectPos in place, first holding one axis while Shift is down and then
 * snapping to a grid, so processors listed after it work with the corrected position. The colour
 * report reads that position and leaves it as it is. The start processors write the draw action
 * and the start position into the tool, and the draw tool variant then runs the tool's
 * preparation. The lock carries its state from one call to the next, so one instance has to see
 * the successive positions of a tool.
 */
#include "tools/framework/cursor_movement_processors.h"

#include <cmath>

#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/image/snap_grid.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"

// --- Movement lock ---------------------------------------------------------------------------

TMovementLockProcessor::TMovementLockProcessor(TDrawingFramework& drawingFramework)
    : TCursorActionProcessor(caAny), FDrawingFramework(drawingFramework)
{
}

void TMovementLockProcessor::reset()
{
    // FMovementLockPosition may keep its old value: with the prepared mark cleared, the next Shift
    // move overwrites it before it is read.
    FBrushPosition = TRectangle::emptyRectangle();
    FMovementIsLockedX = false;
    FMovementIsLockedY = false;
    FMovementLockPrepared = false;
}

void TMovementLockProcessor::process(TCursorAction /*cursorAction*/, TCursorDrawAction /*drawAction*/,
                                     TFloatPoint& projectPos)
{
    // The axis is chosen from the raw movement, so this comes before the snap. The snap has the
    // last word, which keeps the result on the grid even while an axis is held.
    processMoveLock(projectPos);
    processGridLock(projectPos);
}

void TMovementLockProcessor::processMoveLock(TFloatPoint& projectPos)
{
    // Only Shift alone locks. Adding Alt or Ctrl, or letting Shift go, drops the whole state, so a
    // later Shift press starts from the position the cursor has then.
    if (!FApplyMoveLock || !IsShiftKeyDown() || IsAltKeyDown() || IsControlKeyDown()) {
        FMovementIsLockedX = false;
        FMovementIsLockedY = false;
        FMovementLockPrepared = false;
        return;
    }
    if (!FMovementIsLockedX && !FMovementIsLockedY) {
        // The first call with Shift just remembers the reference point; an axis can be chosen from
        // the second call on.
        if (!FMovementLockPrepared) {
            FMovementLockPosition = projectPos;
            FMovementLockPrepared = true;
        } else {
            // From (10, 10), a move to (10.5, 10.2) gives dx 0.5 and dy 0.2, so Y is held and the
            // position becomes (10.5, 10). A move to (10.3, 10.1) is still too short, and an exact
            // diagonal chooses no axis at any length.
            const double dx = std::abs(FMovementLockPosition.Fx - projectPos.Fx);
            const double dy = std::abs(FMovementLockPosition.Fy - projectPos.Fy);
            if (dx > dy && dx >= AxisChoiceDistance)
                FMovementIsLockedY = true;
            else if (dy > dx && dy >= AxisChoiceDistance)
                FMovementIsLockedX = true;
            if (FMovementIsLockedX || FMovementIsLockedY)
                FMovementLockPrepared = false;
        }
    }
    // This also applies in the call that has just chosen the axis. The choice then stands until
    // the modifier test above clears it.
    if (FMovementIsLockedX)
        projectPos.Fx = FMovementLockPosition.Fx;
    if (FMovementIsLockedY)
        projectPos.Fy = FMovementLockPosition.Fy;
}

void TMovementLockProcessor::processGridLock(TFloatPoint& projectPos)
{
    // Leaving here keeps the brush position of an earlier call.
    const TBitmapBrush* brush = CurrentBitmapBrush;
    if (projectPos.isEmpty() || brush == nullptr)
        return;
    // The provider can only add alignment: when it answers false, FAlignBrush still decides.
    const bool alignBrush = (FAlignBrushProvider && FAlignBrushProvider()) || FAlignBrush;
    // The corner is noted before a grid is looked for, so brushPosition is up to date without one
    // too. Only left and top are written; right and bottom say nothing about the brush size.
    const TPoint origin = brush->getOrigin(projectPos, false);
    FBrushPosition.left = origin.x;
    FBrushPosition.top = origin.y;

    TFloatPoint point = alignBrush ? TFloatPoint{static_cast<double>(origin.x), static_cast<double>(origin.y)}
                                   : projectPos;
    int32_t objectWidth = alignBrush ? brush->width() : 1;
    int32_t objectHeight = alignBrush ? brush->height() : 1;

    // A grid set by the tool wins over the project's grids and needs no project at all.
    const TGrid* grid = FGrid;
    if (grid == nullptr) {
        const TProject* project = FDrawingFramework.getProject();
        if (project == nullptr)
            return;
        const TTileMapEngine* engine = TTileMapEngine::of(*project);
        // While tiles are being placed, the tile grid goes before the lock grid, and the tile size
        // replaces the brush size or the single pixel as the size to snap.
        if (project->isTileMappingEnabled() && engine != nullptr && engine->updateMode() == tmumPlaceTiles) {
            grid = engine->tileGrid();
            objectWidth = engine->tileWidth();
            objectHeight = engine->tileHeight();
        } else if (project->lockGrid() != nullptr && project->lockGrid()->Enabled) {
            grid = project->lockGrid();
        }
    }
    if (grid == nullptr)
        return;
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const TPoint rounded{static_cast<int32_t>(std::nearbyint(point.Fx)), static_cast<int32_t>(std::nearbyint(point.Fy))};
    const TPoint snapped = grid->getSnapPosition(rounded, objectWidth, objectHeight);
    // With alignment it was the corner that snapped, so the brush has to turn it back into a
    // cursor position for the processors that follow.
    if (alignBrush) {
        projectPos = brush->getHandlePosition(snapped);
        FBrushPosition.left = snapped.x;
        FBrushPosition.top = snapped.y;
    } else {
        projectPos = TFloatPoint{static_cast<double>(snapped.x), static_cast<double>(snapped.y)};
    }
}

// --- Colour under the cursor -----------------------------------------------------------------

TCanvasPositionInfoProcessor::TCanvasPositionInfoProcessor(TDrawingFramework& drawingFramework)
    : TCursorActionProcessor(caAny), FDrawingFramework(drawingFramework)
{
}

void TCanvasPositionInfoProcessor::process(TCursorAction /*cursorAction*/, TCursorDrawAction /*drawAction*/,
                                           TFloatPoint& projectPos)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr || projectPos.isEmpty() || FDrawingFramework.getProject() == nullptr)
        return;
    // The cast gives null both for a missing pipette and for one that does not implement the
    // interface; either way nothing is reported.
    const auto* pipette = dynamic_cast<const IColorUnderCursorSource*>(manager->findTool(tlPipette));
    if (pipette == nullptr)
        return;
    // Rounding down keeps positions left of or above the canvas outside it: -0.5 belongs to pixel
    // -1, while a plain cast would give 0.
    const TPoint position{static_cast<int32_t>(std::floor(projectPos.Fx)),
                          static_cast<int32_t>(std::floor(projectPos.Fy))};
    int32_t colorIndex = 0;
    int32_t alphaValue = 0;
    pipette->getColorUnderCursor(position, colorIndex, alphaValue);
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TColorUnderCursorChangedEvent>(colorIndex, alphaValue));
}

// --- Stroke start ----------------------------------------------------------------------------

TCanvasToolStartProcessor::TCanvasToolStartProcessor(TCanvasTool& canvasTool)
    : TCursorActionProcessor(caStartDraw), FCanvasTool(canvasTool)
{
}

bool TCanvasToolStartProcessor::startStroke(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    // A refused start leaves the tool's draw action and start position untouched.
    if (drawAction == cdaNone || !FCanvasTool.canApplyOperation())
        return false;
    // A second button passes too: the next release then aborts the stroke.
    FCanvasTool.setActiveDrawAction(drawAction);
    FCanvasTool.setStrokeStartPosition(projectPos);
    return true;
}

void TCanvasToolStartProcessor::process(TCursorAction /*cursorAction*/, TCursorDrawAction drawAction,
                                        TFloatPoint& projectPos)
{
    startStroke(drawAction, projectPos);
}

TDrawToolStartProcessor::TDrawToolStartProcessor(TDrawTool& drawTool)
    : TCanvasToolStartProcessor(drawTool), FDrawTool(drawTool)
{
}

void TDrawToolStartProcessor::process(TCursorAction /*cursorAction*/, TCursorDrawAction drawAction,
                                      TFloatPoint& projectPos)
{
    // A refused start must not reach the preparation, which can fixate floating pixels and create
    // a pixel selection.
    if (!startStroke(drawAction, projectPos))
        return;
    // This has to follow startStroke, because the preparation reads the active draw action to
    // choose how a new pixel selection is filled.
    FDrawTool.preProcessCanvasChanges();
    TDrawingFramework& framework = FDrawTool.drawingFramework();
    // Shift values that are already there are kept; the latest offset only fills an empty list.
    if (FDrawTool.isStereoDrawingEnabled({tdmSmartCopy}) && framework.stereoDrawingShiftValues().empty())
        framework.applyLatestOffsetToStereoDrawingShiftValue(0);
}
