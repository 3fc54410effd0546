/*
 * Prepares, previews, stores and reverts the changes of a stroke, for tools that paint on a layer
 * and for tools that paint the pixel selection; modifiesPixelSelection chooses the branch.
 * Previews run the post-processing without recording, and on a layer they gather the touched area
 * in FPreviewArea. Storing runs it again with recording on and hands the result to the operation
 * history. Reverting copies the backup back over the touched area, so the backup must be refreshed
 * after a stroke is stored and not before.
 */
#include "tools/framework/draw_tool.h"

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "model/paint/stencil.h"
#include "model/selection/floating_selection_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/modification_processing.h"

namespace {

// Without an event queue the event is simply destroyed, so callers need no check of their own.
void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

void SendSelectionChanged()
{
    SendEvent(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
}

} // namespace

TCanvasModificationProcessingOptions TDrawTool::defaultPostProcessingOptions()
{
    // The plain stereo copy is part of the defaults; withSmartCopyRule takes it out again where
    // the tool does the copy itself.
    return {cmpoRestorByPixelSelection, cmpoPatternDrawing, cmpoSimpleStereoDrawing, cmpoTileMapping,
            fmpoAntiAliasing};
}

TDrawTool::TDrawTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework), FPostProcessingOptions(defaultPostProcessingOptions())
{
}

TDrawTool::~TDrawTool() = default;

void TDrawTool::reset()
{
    TCanvasTool::reset();
    // A preview area left over from an earlier operation would widen the next revert.
    FPreviewArea = TRectangle::emptyRectangle();
}

TBitmapBrush* TDrawTool::getBrushUsed() const
{
    // Null stands for a tool without a brush; applyColorCycleStep then does nothing.
    return nullptr;
}

TProjectLayer* TDrawTool::getTargetLayer() const
{
    const TProject* project = getActiveProject();
    // Null without a project, so callers check the result before using the layer.
    return project != nullptr ? project->layerStack()->activeLayer() : nullptr;
}

bool TDrawTool::usesPaintMode() const
{
    return false;
}

bool TDrawTool::modifiesPixelSelection() const
{
    return false;
}

bool TDrawTool::getRespectLayerLock() const
{
    // Selection drawing does not touch the layer.
    return FRespectLayerLock && !modifiesPixelSelection();
}

bool TDrawTool::canApplyOperation() const
{
    if (!TCanvasTool::canApplyOperation())
        return false;
    const TProjectLayer* layer = getTargetLayer();
    // A tool that paints the pixel selection needs no layer frames here, but the base test above
    // still applies to it.
    return modifiesPixelSelection() || (layer != nullptr && layer->hasFrames());
}

bool TDrawTool::isStereoDrawingEnabled(std::initializer_list<TStereoDrawMode> modes) const
{
    const TProject* project = getActiveProject();
    // The stored mode counts only while stereo drawing is switched on. An empty list of modes
    // answers false.
    if (project == nullptr || !project->isStereoDrawingEnabled())
        return false;
    const TStereoDrawMode mode = project->stereoDrawProcessor()->settings().mode;
    for (TStereoDrawMode candidate : modes)
        if (candidate == mode)
            return true;
    return false;
}

TPlaneTypeSet TDrawTool::editablePlanes() const
{
    const TProject* project = getActiveProject();
    return project != nullptr ? project->layerStack()->editablePlanes() : TPlaneTypeSet{};
}

// --- Stroke start ----------------------------------------------------------------------------

void TDrawTool::preProcessCanvasChanges()
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    if (project->floatingSelection() != nullptr && project->floatingSelection()->isActive())
        TFloatingSelectionUtils::fixate(*project, false, modifiesPixelSelection());
    // The active draw action must be set by now. A background stroke asks for a filled new
    // selection, a foreground stroke for an unfilled one.
    if (modifiesPixelSelection())
        ensurePixelSelection(FActiveDrawAction == cdaBackground);
}

void TDrawTool::ensurePixelSelection(bool fillIfEmpty)
{
    TProject* project = getActiveProject();
    if (project == nullptr || !modifiesPixelSelection())
        return;
    // The display is switched on for each selection stroke, even when the selection exists
    // already; the steps below run only when it was not enabled.
    SendEvent(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueEnablePixelSelectionDisplay}));
    if (project->isPixelSelectionEnabled())
        return;
    TPixelSelectionUtil::ensurePixelSelection(*project, fillIfEmpty);
    // Filling the selection affects the whole canvas, not just the place where the stroke begins.
    if (fillIfEmpty)
        drawingFramework().includeForViewUpdate(vumAll, project->getSizeAsRectangle());
    SendSelectionChanged();
}

// --- Storing ---------------------------------------------------------------------------------

TCanvasModificationProcessingOptions TDrawTool::withSmartCopyRule(TCanvasModificationProcessingOptions options) const
{
    // A tool that does the smart copy itself is stored without the plain copy.
    const TProject* project = getActiveProject();
    if (!FSupportsSmartCopy || project == nullptr || !project->isStereoDrawingSmartCopyEnabled())
        return options;
    // The set is rebuilt without one member: the five default options come out as four. The loop
    // relies on the option values running from 0 to the count less one, so an option numbered
    // outside that range would be lost here.
    TCanvasModificationProcessingOptions withoutCopy;
    for (int32_t i = 0; i < CanvasModificationProcessingOptionCount; ++i) {
        const auto option = static_cast<TCanvasModificationProcessingOption>(i);
        if (option != cmpoSimpleStereoDrawing && options.contains(option))
            withoutCopy.include(option);
    }
    return withoutCopy;
}

void TDrawTool::storeModification(bool closeCombinedOperation)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // With nothing modified no operation is recorded, yet the map, the preview area and the
    // combined operation are still dealt with below. FModifiedArea itself is not emptied here.
    if (!FModifiedArea.isEmpty()) {
        if (modifiesPixelSelection())
            storePixelSelectionModification();
        else
            storeFrameModification();
    }
    project->clearModificationMap();
    FPreviewArea = TRectangle::emptyRectangle();
    // Passing false leaves a combined operation open, so that later stores can still join it.
    if (closeCombinedOperation)
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->closeCombinedOperation();
}

void TDrawTool::storeFrameModification()
{
    TProject* project = getActiveProject();
    const TProjectLayer* layer = getTargetLayer();
    if (project == nullptr || layer == nullptr || FModifiedArea.isEmpty())
        return;
    // This takes the area the processing reports, which can reach beyond FModifiedArea through
    // pattern cells, tile copies or the stereo half. Restoring, the event and the view update all
    // need that wider area.
    TRectangle total;
    {
        TFrameModificationProcessing processing(*project, true, editablePlanes());
        processing.setBrushUsed(getBrushUsed());
        total = processing.processModification(layer->id(), project->getActiveFrameIndex(), FModifiedArea,
                                               withSmartCopyRule(FPostProcessingOptions));
        // Nothing was changed, so there is no history entry, no event and no redraw.
        if (total.isEmpty())
            return;
        TOperationHistory* history = TOperationHistory::of(*project);
        // Two things can lose the undo data: a failed recording and a history that refuses the
        // operation. Without a history, or with nothing recorded, the change stays and simply has
        // no undo entry.
        bool kept = !processing.recordingFailed();
        if (kept && history != nullptr && processing.hasRecordedOperation())
            kept = history->append(processing.consumeRecordedOperation());
        if (!kept) {
            // Without its undo data the stroke may not stay: the error has been shown.
            project->restoreFramePlanes(total);
            // The view may already show the stroke from its previews, so the restored pixels are
            // redrawn as well. No event is sent on this path, which leaves the backup as it was
            // before the stroke.
            includeAreaForViewUpdate(total);
            return;
        }
    }
    // The project's handler refreshes the backup planes from this event, so
    // the next stroke starts from this one's result.
    SendEvent(TFrameModificationEvent::createForActiveFrame(project, total));
    includeAreaForViewUpdate(total);
}

void TDrawTool::storePixelSelectionModification()
{
    TProject* project = getActiveProject();
    if (project == nullptr || !project->isPixelSelectionEnabled())
        return;
    TPixelSelectionModificationProcessing processing(*project, true);
    const TRectangle area = processing.processModification(FModifiedArea, FPostProcessingOptions);
    if (processing.hasRecordedOperation())
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->append(processing.consumeRecordedOperation());
    // The selection has no event that refreshes its backup here, so it is done directly. Otherwise
    // reverting the next stroke would take this one away too.
    if (!area.isEmpty())
        project->backupPixelSelection(area);
    // Collects both cases below, so that at most one notification goes out for them.
    bool changed = false;
    if (project->stencil() != nullptr && project->stencil()->isEnabled(true)) {
        project->stencil()->clear();
        changed = true;
    }
    // A stroke that removes the last selected pixel switches the selection off instead of leaving
    // an empty one enabled.
    if (project->pixelSelection()->isEmpty()) {
        project->enablePixelSelection(false);
        changed = true;
    }
    if (changed)
        SendSelectionChanged();
    drawingFramework().includeForViewUpdate(vumOverlaysOnly, area);
}

TRectangle TDrawTool::processCanvasChanges(const TRectangle& area, TCanvasModificationProcessingOptions options)
{
    return processPreview(area, options, false);
}

TRectangle TDrawTool::processCanvasChangesAndShow(const TRectangle& area, TCanvasModificationProcessingOptions options)
{
    return processPreview(area, options, true);
}

TRectangle TDrawTool::processPreview(const TRectangle& area, TCanvasModificationProcessingOptions options, bool show)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return TRectangle::emptyRectangle();
    // This branch leaves FPreviewArea alone; only layer previews add to it.
    if (modifiesPixelSelection()) {
        const TRectangle changed =
            TPixelSelectionModificationProcessing(*project, false).processModification(area, options);
        if (show)
            includeAreaForViewUpdate(changed);
        return changed;
    }
    const TProjectLayer* layer = getTargetLayer();
    if (layer == nullptr)
        return TRectangle::emptyRectangle();
    TFrameModificationProcessing processing(*project, false, editablePlanes());
    processing.setBrushUsed(getBrushUsed());
    const TRectangle changed = processing.processModification(layer->id(), project->getActiveFrameIndex(), area,
                                                              withSmartCopyRule(options));
    // Adds up over all previews of the operation, so that revertAllModified also reaches pixels
    // that processing changed outside FModifiedArea.
    FPreviewArea.include(changed);
    // Each written area is passed on by itself. For a stroke at columns 0 to 10 with a copy at 500
    // to 510, this asks for two small updates, where one rectangle round both would span the gap.
    if (show)
        for (const TRectangle& written : processing.changedAreas())
            includeAreaForViewUpdate(written);
    return changed;
}

// --- Reverting -------------------------------------------------------------------------------

void TDrawTool::revertAllModified()
{
    // The preview area is added to a copy and only when something was modified. Clearing comes
    // last, since the revert still needs the area.
    if (!FModifiedArea.isEmpty()) {
        TRectangle area = FModifiedArea;
        area.include(FPreviewArea);
        revertModified(area);
    }
    clearModifiedArea();
}

void TDrawTool::revertModified(const TRectangle& area)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // The map is cleared even when the area is empty and there is nothing to restore.
    project->clearModificationMap();
    if (area.isEmpty())
        return;
    // Pattern cells, tile copies and the stereo half go back too.
    const TRectangle propagated = getPropagatedArea(area);
    // Everything in the area returns to the state of the last backup, so this undoes all previews
    // since then and not just the latest one.
    if (modifiesPixelSelection())
        project->restorePixelSelectionFromBackup(propagated);
    else
        project->restoreFramePlanes(propagated);
    includeAreaForViewUpdate(propagated);
}

void TDrawTool::includeAreaForViewUpdate(const TRectangle& area)
{
    // The pixel selection is drawn in the overlays, so its changes do not need the image itself
    // redrawn.
    drawingFramework().includeForViewUpdate(modifiesPixelSelection() ? vumOverlaysOnly : vumAll, area);
}

// --- Helpers ---------------------------------------------------------------------------------

void TDrawTool::applyColorCycleStep(bool onlyForeground)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = getBrushUsed();
    // Cycling needs a brush, the cycle paint mode and a tool that follows the paint mode; if one
    // is missing, the colours stay as they are.
    if (project == nullptr || brush == nullptr || drawingFramework().paintMode() != PMCycle || !usesPaintMode())
        return;
    if (onlyForeground && FActiveDrawAction != cdaForeground)
        return;
    TGradientCollection* gradients = project->gradients(project->layerStack()->mainEditPlane());
    TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
    if (gradient == nullptr)
        return;
    // The index is fetched once and used for both the brush and the shared drawing colour, which
    // keeps the two in step. The brush's transparent colour is passed back in unchanged.
    const int32_t color = gradient->getCycledNextPaletteIndex(true);
    brush->setColors(static_cast<uint8_t>(color), brush->transparentColor());
    if (SharedGlobalUIValues != nullptr)
        SharedGlobalUIValues->setForegroundDrawingColor(color);
    SendEvent(std::make_unique<TDrawingColorChangedEvent>());
}

std::unique_ptr<TSymmetry> TDrawTool::createSymmetryFor(const TFloatPoint& referencePoint) const
{
    // The points are calculated on a separate object, so the project's own symmetry is not
    // altered. The result is never null: without a project it is a default symmetry with its
    // points calculated.
    auto symmetry = std::make_unique<TSymmetry>();
    if (const TProject* project = getActiveProject())
        symmetry->assign(*project->symmetry());
    symmetry->calculatePoints(referencePoint);
    return symmetry;
}

void TDrawTool::disableEmptyPixelSelection()
{
    TProject* project = getActiveProject();
    // Sends no notification; callers that need one use the variant below.
    if (project != nullptr && project->isPixelSelectionEnabled() && project->pixelSelection()->isEmpty())
        project->enablePixelSelection(false);
}

void TDrawTool::disableEmptyPixelSelectionAndNotify()
{
    TProject* project = getActiveProject();
    // This must be read before the call, which may switch the selection off. It also covers a
    // missing project: wasEnabled is then false and the test below never reaches the pointer.
    const bool wasEnabled = project != nullptr && project->isPixelSelectionEnabled();
    disableEmptyPixelSelection();
    if (modifiesPixelSelection() && wasEnabled && !project->isPixelSelectionEnabled())
        SendSelectionChanged();
}
