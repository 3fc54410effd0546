/*
 * Drags the selection mask over the canvas without touching pixels. The press copies the bounding
 * part of the mask, each step clears the mask and writes that copy at the moved place, and the
 * release records the result. FModifiedArea gathers every place the mask has covered during the
 * drag, and both finish, which stores the change, and stop, which restores the backup, work on
 * that area. Between drags, cursor moves and key toggles lead to controlTemporaryMoveTool, which
 * switches the tool in over selected pixels and out again elsewhere.
 */
#include "tools/set/move_selection_tool.h"

#include <climits>

#include "canvas/drawing_area_frame.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/gui/key_state.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/utility_tool_support.h"

using UtilityTools::Floored;
using UtilityTools::PixelsMoved;
using UtilityTools::SamePixel;
using UtilityTools::SendNow;

namespace {

bool IsSelectionToolId(TToolIdentifier id)
{
    return id == tlRectangleSelection || id == tlOvalSelection || id == tlPolygonSelection ||
           id == tlMagicWandSelection;
}

bool FloatingSelectionExists(const TProject& project)
{
    return project.floatingSelection() != nullptr && project.floatingSelection()->isActive();
}

} // namespace

TMoveSelectionTool::TMoveSelectionTool(TDrawingFramework& drawingFramework) : TCanvasTool(drawingFramework)
{
    FAutoScroll = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

TMoveSelectionTool::~TMoveSelectionTool() = default;

int32_t TMoveSelectionTool::getCursor() const
{
    const int32_t cursor = TCanvasTool::getCursor();
    return cursor != crDefault ? cursor : MoveSelectionCursor;
}

QString TMoveSelectionTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.moveSelection.usage.hint"));
}

void TMoveSelectionTool::reset()
{
    TCanvasTool::reset();
    FFloatingSelectionPortion.reset();
    FDragStartPosition = TFloatPoint::asEmpty();
    // INT32_MAX marks the offset as not set; targetRectangle does not use it while there is no
    // copied part or start position.
    FFloatingSelectionPortionInitialOffset = TPoint{INT32_MAX, INT32_MAX};
}

bool TMoveSelectionTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

// Returns true only when it has just switched the tool in. Staying in and leaving both give false.
bool TMoveSelectionTool::controlTemporaryMoveTool(TPixelSelection* selection, const TFloatPoint& position)
{
    TToolManager* manager = ToolManager();
    const TProject* project = getActiveProject();
    if (manager == nullptr || project == nullptr)
        return false;
    const TCanvasTool* active = manager->getActiveTool(false);
    const TShortCut heldShortCut = drawingFramework().activeShortCut();
    // The cast gives null for a tool without multi-click behaviour and also when no tool is
    // active. A multi-click tool that has started its shape must not be interrupted.
    const auto* multiClick = dynamic_cast<const IMultiClickSelectionTool*>(active);
    // The order matters: the position is checked against the project area and the mask for null
    // before the mask value is read at that pixel.
    const bool allowed =
        (heldShortCut == 0 || heldShortCut == FTemporaryActivationShortCut) && !position.isEmpty() &&
        project->getSizeAsRectangle().isInArea(Floored(position)) && selection != nullptr && selection->active() &&
        selection->map() != nullptr && active != nullptr && active->activeDrawAction() == cdaNone &&
        selection->map()->getValue(Floored(position).x, Floored(position).y) && !FloatingSelectionExists(*project) &&
        (multiClick == nullptr || !multiClick->hasStarted());
    if (allowed) {
        // Once this tool is active itself it is no selection tool by this test, so it returns here
        // without being released and stays in while the cursor is over the selection.
        if (!IsSelectionToolId(active->getId()))
            return false;
        manager->setTemporaryTool(tlMoveSelection, getActiveDrawingArea(), true);
        return true;
    }
    if (manager->isTemporaryToolActive() && manager->temporaryTool()->getId() == tlMoveSelection)
        manager->releaseTemporaryTool();
    return false;
}

bool TMoveSelectionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    if (UtilityTools::ProcessCancelOrFinishKey(*this, key, extraKeys, down))
        return true;
    TToolManager* manager = ToolManager();
    TProject* project = getActiveProject();
    if (manager == nullptr || project == nullptr)
        return false;
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    // With no activation key set, the key counts as not held, so letting go of any key releases
    // the temporary tool.
    if (!down && (activationKey == 0 || !IsKeyHeld(activationKey)) && manager->temporaryTool() == this) {
        manager->releaseTemporaryTool();
        return true;
    }
    // A key change can alter the held shortcut, so the decision is made anew at the current
    // position. The active tool is read only afterwards, because this call may have switched it.
    controlTemporaryMoveTool(project->pixelSelection(), currentPosition());
    TCanvasTool* active = manager->getActiveTool(false);
    // The key is passed on to the tool now active. Leaving out this tool keeps the method from
    // calling itself without end.
    if (active != nullptr && active != this)
        active->processKeyToggle(key, extraKeys, down);
    return false;
}

TRectangle TMoveSelectionTool::targetRectangle(const TFloatPoint& position, bool snapToTiles) const
{
    // Without a running drag there is no target, and the empty rectangle says so.
    if (FFloatingSelectionPortion == nullptr || position.isEmpty() || FDragStartPosition.isEmpty())
        return TRectangle::emptyRectangle();
    // The distance counts from the drag start. A part first at 12, 5 that is moved by 4, -3 gets
    // its top left corner at 16, 2; its size stays the same.
    const TPoint moved = PixelsMoved(FDragStartPosition, position);
    TPoint topLeft{FFloatingSelectionPortionInitialOffset.x + moved.x,
                   FFloatingSelectionPortionInitialOffset.y + moved.y};
    if (snapToTiles)
        if (const TProject* project = getActiveProject())
            if (const TTileMapEngine* engine = TTileMapEngine::of(*project))
                if (engine->updateMode() == tmumPlaceTiles)
                    topLeft = engine->getTilePixelPosFromFreePixelPos(topLeft);
    return TRectangle::fromValues(topLeft, FFloatingSelectionPortion->getWidth(),
                                  FFloatingSelectionPortion->getHeight());
}

void TMoveSelectionTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    const TBooleanMap* mask = project != nullptr && project->isPixelSelectionEnabled()
                                  ? project->pixelSelection()->map()
                                  : nullptr;
    // Only a foreground drag on a mask with something in it can start; anything else drops back to
    // the idle state.
    if (activeDrawAction() != cdaForeground || mask == nullptr || mask->isEmpty()) {
        reset();
        return;
    }
    // The copy covers just the smallest area that holds the selected pixels, and its top left
    // corner becomes the base for all later targets.
    const TRectangle area = mask->getMinArea();
    FFloatingSelectionPortion = mask->createCopy(area);
    if (FFloatingSelectionPortion == nullptr) {
        reset();
        return;
    }
    FFloatingSelectionPortionInitialOffset = area.getTopLeft();
    FDragStartPosition = projectPos;
    // The start place goes in unsnapped, so it is exactly the area the mask leaves. moveStep adds
    // only the new targets, and without this line the old place would be missing from undo and
    // from the redraw.
    FModifiedArea = targetRectangle(projectPos, false);
    // A first step without distance already snaps the mask to the tile grid while tiles are
    // placed.
    moveStep(projectPos);
}

void TMoveSelectionTool::continueStroke(const TFloatPoint& projectPos)
{
    if (SamePixel(previousPosition(), projectPos))
        return;
    moveStep(projectPos);
}

void TMoveSelectionTool::moveStep(const TFloatPoint& position)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(position, false));
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // Without a foreground drag this is a plain cursor move, which only decides whether the
    // temporary tool stays.
    if (activeDrawAction() != cdaForeground) {
        controlTemporaryMoveTool(project->pixelSelection(), position);
        return;
    }
    TBooleanMap* mask = project->pixelSelection()->map();
    if (FFloatingSelectionPortion == nullptr || mask == nullptr)
        return;
    const TRectangle target = targetRectangle(position, true);
    SendNow(std::make_unique<TObjectSizeInfoEvent>(target));
    // The whole mask is cleared and written from the unchanged copy at each step, so bits cut off
    // at the border in one step come back if the drag returns before the release.
    mask->clear();
    mask->setValues(target.left, target.top, *FFloatingSelectionPortion);
    FModifiedArea.include(target);
    // The redraw area is enlarged on a copy, so FModifiedArea keeps the exact extent needed for
    // undo and restore.
    TRectangle update = FModifiedArea;
    drawingFramework().includeForViewUpdate(vumOverlaysOnly, update.increase(1));
    drawingFramework().repositionViews(target, false);
    refreshCursorAndViews();
    drawingFramework().processPendingViewUpdates();
}

void TMoveSelectionTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

void TMoveSelectionTool::postProcessAndStoreChanges()
{
    finish();
}

void TMoveSelectionTool::finish()
{
    TProject* project = getActiveProject();
    // An empty area means that no drag has changed the mask, so no undo step is recorded.
    if (project == nullptr || FModifiedArea.isEmpty()) {
        reset();
        return;
    }
    // The undo data is saved against the old backup, so the backup may be brought up to date only
    // after this call.
    TOperationUtil::savePixelSelectionData(*project, FModifiedArea, true, false);
    project->backupPixelSelection(FModifiedArea);
    SendNow(std::make_unique<TObjectSizeInfoEvent>());
    SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged}));
    reset();
}

void TMoveSelectionTool::stop(bool /*toolSwitch*/)
{
    TProject* project = getActiveProject();
    // Cancelling restores the start place and every target passed, as all of them were gathered in
    // FModifiedArea. This has to happen before reset clears the drag.
    if (project != nullptr && !FModifiedArea.isEmpty()) {
        project->pixelSelection()->restoreBackup(FModifiedArea);
        TRectangle update = FModifiedArea;
        drawingFramework().includeForViewUpdate(vumOverlaysOnly, update.increase(1));
        SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged}));
    }
    reset();
}
