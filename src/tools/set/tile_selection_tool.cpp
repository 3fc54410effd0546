/*
 * Fills or clears whole grid cells in the pixel selection mask as the cursor moves. Both
 * beginStroke and continueStroke lead to apply, which edits the mask and extends FModifiedArea. An
 * operation can span several strokes: FInitialDrawAction marks it as open, finish stores it and
 * stop takes it back. FSelectionEnabledAtStart and FCommittedMask carry the earlier selection
 * state across it, and reset drops the kept mask at the end.
 */
#include "tools/set/tile_selection_tool.h"

#include "base/boolean_map.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/snap_grid.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/set/utility_tool_support.h"

using namespace UtilityTools;

TTileSelectionTool::TTileSelectionTool(TDrawingFramework& drawingFramework) : TDrawTool(drawingFramework)
{
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    // The release of an ignored press with the other button must not cancel
    // the open operation.
    FStopOnOtherMouseButton = false;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

void TTileSelectionTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    if (FInitialDrawAction != cdaNone && drawAction != FInitialDrawAction)
        return;
    // Recorded only at the first press, before the base class handles it. Later strokes of the
    // same operation must not overwrite it, as the selection may have been switched on or off by
    // then.
    if (FInitialDrawAction == cdaNone)
        if (const TProject* project = getActiveProject())
            FSelectionEnabledAtStart = project->isPixelSelectionEnabled();
    TDrawTool::cursorStartDraw(drawAction, projectPos);
}

void TTileSelectionTool::beginStroke(const TFloatPoint& projectPos)
{
    const TProject* project = getActiveProject();
    if (project == nullptr || !isDrawing())
        return;
    if (project->getActiveSnapGrid() == nullptr) {
        SendNow(std::make_unique<TMessagePopupEvent>(
            GetText(QStringLiteral("STRING_CONST.tool.tileSelection.error.noGridEnabled")), mtError,
            TMsgDlgButtons{mbOK}));
        // Earlier strokes may still be waiting to be stored, so the tool is reset only when
        // nothing has been changed yet.
        if (FModifiedArea.isEmpty())
            reset();
        return;
    }
    apply(projectPos);
}

// The position event is sent even when nothing is being drawn. A missing grid is passed over
// silently here, so a drag does not repeat the message from beginStroke.
void TTileSelectionTool::continueStroke(const TFloatPoint& projectPos)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    const TProject* project = getActiveProject();
    if (isDrawing() && project != nullptr && project->getActiveSnapGrid() != nullptr)
        apply(projectPos);
}

void TTileSelectionTool::apply(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    const TGrid* grid = project != nullptr ? project->getActiveSnapGrid() : nullptr;
    if (grid == nullptr || projectPos.isEmpty())
        return;
    TRectangle cell = grid->getRectangle(Floored(projectPos));
    // Cells at the border are cut to the image: a cell covering columns 32 to 47 in an image 40
    // wide becomes 32 to 39. A cell wholly outside becomes empty and is skipped.
    cell.clip(project->getSizeAsRectangle());
    // A drag within one cell changes it once.
    if (cell.isEmpty() || cell == FLatestTileAreaUsed)
        return;
    if (FActiveDrawAction == cdaForeground) {
        // The selection has to be on before its mask can be filled.
        ensurePixelSelection(false);
        if (TBooleanMap* mask = project->pixelSelection()->map())
            mask->fill(cell, true);
    } else {
        // With the selection off there is nothing to deselect, and the cell is not counted as
        // modified.
        if (!project->isPixelSelectionEnabled())
            return;
        if (TBooleanMap* mask = project->pixelSelection()->map())
            mask->fill(cell, false);
        // The order matters: the copy is taken from the backup, which is lost once the next call
        // switches the empty selection off.
        keepCommittedMaskIfEmptied();
        disableEmptyPixelSelection();
    }
    // Every stroke's cells stay in the area until the operation ends, so
    // that storing and cancelling cover all of them.
    includeModifiedArea(cell);
    FLatestTileAreaUsed = cell;
    // The enlargement is made on a copy, so FLatestTileAreaUsed keeps the exact cell for the
    // comparison on the next move.
    TRectangle shown = cell;
    drawingFramework().includeForViewUpdate(vumOverlaysOnly, shown.increase(1));
    drawingFramework().processPendingViewUpdates();
}

// Acts only when the mask has just become empty and a backup exists. A copy already held is never
// replaced, so it stays the state from before the operation. If copying fails, none is kept, and
// storing and cancelling go on without it.
void TTileSelectionTool::keepCommittedMaskIfEmptied()
{
    const TProject* project = getActiveProject();
    if (project == nullptr || FCommittedMask != nullptr || !project->isPixelSelectionEnabled() ||
        !project->pixelSelection()->isEmpty() || project->pixelSelection()->mapBackup() == nullptr)
        return;
    auto copy = std::make_unique<TBooleanMap>();
    if (copy->assign(*project->pixelSelection()->mapBackup()))
        FCommittedMask = std::move(copy);
}

// With tile mapping each release closes the operation. Otherwise only the last cell is forgotten
// and the operation stays open for further strokes.
void TTileSelectionTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    const TProject* project = getActiveProject();
    if (project != nullptr && project->isTileMappingEnabled())
        finish();
    else
        FLatestTileAreaUsed = TRectangle::emptyRectangle();
}

void TTileSelectionTool::finish()
{
    if (FInitialDrawAction != cdaNone)
        postProcessAndStoreChanges();
    reset();
}

void TTileSelectionTool::postProcessAndStoreChanges()
{
    // Deselecting the last cells switched the selection off and dropped its
    // backup: the step is stored against the kept selection from before the
    // operation, and storing switches the empty selection off again.
    TProject* project = getActiveProject();
    if (project != nullptr && !FModifiedArea.isEmpty() && FCommittedMask != nullptr) {
        // Enabling comes first, because the backup to be overwritten belongs to an enabled
        // selection.
        project->enablePixelSelection(true);
        if (TBooleanMap* backup = project->pixelSelection()->mapBackup())
            backup->assign(*FCommittedMask);
    }
    storeModification(true);
}

void TTileSelectionTool::stop(bool /*toolSwitch*/)
{
    TProject* project = getActiveProject();
    if (FInitialDrawAction != cdaNone && project != nullptr) {
        // Read before the revert, so that the steps below do not depend on what the revert leaves
        // in FModifiedArea.
        const bool changed = !FModifiedArea.isEmpty();
        revertAllModified();
        // A kept mask means that the selection was switched off on the way, so it is enabled again
        // and refilled from the copy.
        if (changed && FCommittedMask != nullptr) {
            project->enablePixelSelection(true);
            project->pixelSelection()->setData(*FCommittedMask);
        }
        // If the operation began without a selection and a left press switched it on, it is
        // switched off again here and the interface is told.
        if (changed && project->isPixelSelectionEnabled() != FSelectionEnabledAtStart) {
            project->enablePixelSelection(FSelectionEnabledAtStart);
            SendNow(std::make_unique<TUiUpdateEvent>(
                TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
        }
        drawingFramework().processPendingViewUpdates();
    }
    reset();
}

// FSelectionEnabledAtStart is left alone, since the first press of the next operation sets it from
// the active project.
void TTileSelectionTool::reset()
{
    TDrawTool::reset();
    FLatestTileAreaUsed = TRectangle::emptyRectangle();
    FCommittedMask.reset();
}

// The reset follows the base class call and runs whatever its result, so no cell or kept mask
// carries over.
bool TTileSelectionTool::prepare()
{
    const bool prepared = TDrawTool::prepare();
    reset();
    return prepared;
}

bool TTileSelectionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TTileSelectionTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.tileSelection.usage.hint"));
}

int32_t TTileSelectionTool::getCursor() const
{
    const int32_t cursor = TDrawTool::getCursor();
    return cursor != crDefault ? cursor : TileSelectionCursor;
}
