/*
 * Owns the canvas tools and carries out the switches between them. A permanent switch stops the
 * old tool, activates and prepares the new one, and falls back when preparing fails. A temporary
 * tool is laid over the active one instead: setTemporaryTool records what it stopped, hid or
 * released, and releaseTemporaryTool reads those records to undo it. Permanent switches release
 * the temporary tool first, so the records are used up before the active tool changes. Tool
 * pointers other than those in FTools are plain references into that list.
 */
#include "tools/framework/tool_manager.h"

#include "base/shortcut_text.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_view_information.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/render/brush_overlay.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_interoperator_canvas_overlay.h"

namespace {

// Sole owner of the manager; ToolManager() hands out a plain pointer that must not be kept past
// FinalizeToolManager.
std::unique_ptr<TToolManager> GToolManager;

void EnableTemporaryInteroperator(const TProject* project, bool enable)
{
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    if (stack == nullptr)
        return;
    if (TCanvasElement* element = stack->findElement(TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId))
        element->setEnabled(enable);
    // Done even if the element was not found, since a capture taken while the temporary tool was
    // in use could otherwise outlast it.
    if (!enable)
        stack->releaseCapture();
}

} // namespace

TToolManager::TToolManager(TDrawingFramework& drawingFramework, const TToolCreationTable& table)
    : FDrawingFramework(drawingFramework)
{
    for (const TToolCreationTable::TEntry& entry : table.entries()) {
        // An entry whose create function returns null is left out, so findTool later answers null
        // for its identifier.
        if (std::unique_ptr<TCanvasTool> tool = entry.create(drawingFramework))
            FTools.push_back(std::move(tool));
    }
    FActiveTool = findTool(tlPaintContinuous);
    FPreviousTool = FActiveTool;
    FLastBrushDrawTool = FActiveTool;
    if (FActiveTool != nullptr)
        FActiveTool->setActive(true);
    // The callback captures this, which is why the ticket is kept for the destructor.
    FViewLifetimeTicket =
        TCanvasViewLifetime::subscribe([this](ICanvasViewInformation* view) { forgetDestroyedView(view); });
}

TToolManager::~TToolManager()
{
    // Must come before the members are destroyed, or a view dying later would call into a freed
    // manager.
    TCanvasViewLifetime::unsubscribe(FViewLifetimeTicket);
}

TCanvasTool* TToolManager::findTool(TToolIdentifier id) const
{
    for (const auto& tool : FTools) {
        if (tool->getId() == id)
            return tool.get();
    }
    return nullptr;
}

TCanvasTool* TToolManager::getActiveTool(bool omitTemporary) const
{
    if (FTemporaryTool != nullptr && !omitTemporary)
        return FTemporaryTool;
    return FActiveTool;
}

void TToolManager::setActiveTool(TToolIdentifier newToolId)
{
    switchActiveTool(newToolId, saRequested);
}

// Calls itself at most twice, with attempt limiting the fall-back. Example: A is active and B is
// requested. If B fails to prepare, A is tried as saSwitchBack; if A fails too, the continuous
// paint tool is tried as saDefaultTool, and a failure there ends the chain with that tool left
// active. If A is itself the continuous paint tool, the chain already ends at A. Only a tool that
// prepared successfully is announced.
void TToolManager::switchActiveTool(TToolIdentifier newToolId, TSwitchAttempt attempt)
{
    // Comes before the lookup, so even an unknown identifier ends a temporary tool. The release
    // also has to see the active tool that the temporary one was laid over.
    releaseTemporaryTool();
    TCanvasTool* newTool = findTool(newToolId);
    if (newTool == nullptr)
        return;
    if (FActiveTool == newTool) {
        // Selecting the active tool restarts it, silently.
        FActiveTool->stop(false);
        FActiveTool->prepare();
        return;
    }
    const TToolIdentifier oldToolId = FActiveTool != nullptr ? FActiveTool->getId() : tlUndefined;
    // Set before the old tool stops, so that code run by stop or prepare can learn the target from
    // toolToActivate().
    FToolToActivate = newToolId;
    if (FActiveTool != nullptr) {
        FPreviousTool = FActiveTool;
        FActiveTool->stop(true);
        FActiveTool->setActive(false);
    }
    if (newTool->isBrushDrawTool())
        FLastBrushDrawTool = newTool;
    FActiveTool = newTool;
    FActiveTool->setActive(true);
    if (FActiveTool->prepare()) {
        announceToolChange(newToolId);
        FToolToActivate = tlUndefined;
        return;
    }
    // Back to the old tool; when that fails too, once to the default tool,
    // and then stop rather than alternate between failing tools.
    if (attempt == saRequested && oldToolId != tlUndefined)
        switchActiveTool(oldToolId, saSwitchBack);
    else if (attempt != saDefaultTool && newToolId != tlPaintContinuous)
        switchActiveTool(tlPaintContinuous, saDefaultTool);
    else
        FToolToActivate = tlUndefined;
}

void TToolManager::reprepareActiveTool()
{
    // This may be the temporary tool; if it fails, setActiveTool releases it first. If the
    // continuous paint tool is already active, the fall-back takes the restart branch and prepares
    // it once more.
    TCanvasTool* tool = getActiveTool(false);
    if (tool != nullptr && !tool->prepare())
        setActiveTool(tlPaintContinuous);
}

void TToolManager::stopActiveTool()
{
    releaseTemporaryTool();
    // With the temporary tool released, this is the active tool; it is stopped but stays selected.
    if (TCanvasTool* tool = getActiveTool(false))
        tool->stop(true);
}

void TToolManager::finishActiveTool()
{
    // The active tool's finish is not called in this case; it takes a second call to finish it.
    if (isTemporaryToolActive())
        releaseTemporaryTool();
    else if (FActiveTool != nullptr)
        FActiveTool->finish();
}

void TToolManager::setTemporaryTool(TToolIdentifier newToolId, TDrawingAreaFrame* canvasView, bool stopCurrentTool)
{
    // The cast selects the other overload and needs the complete class, hence the include of
    // drawing_area_frame.h.
    setTemporaryTool(newToolId, static_cast<ICanvasViewInformation*>(canvasView), stopCurrentTool);
}

void TToolManager::setTemporaryTool(TToolIdentifier newToolId, ICanvasViewInformation* canvasView,
                                    bool stopCurrentTool)
{
    releaseTemporaryTool();
    TCanvasTool* temporaryTool = findTool(newToolId);
    if (temporaryTool == nullptr)
        return;
    // A stopped tool has to be prepared again later, a deactivated one only reactivated;
    // FTemporaryToolStoppedPrevious records which applies on release.
    if (FActiveTool != nullptr) {
        if (stopCurrentTool)
            FActiveTool->stop(false);
        else
            FActiveTool->setActive(false); // its operation waits to be continued
    }
    // The view is remembered only if it really held the capture, so the release does not capture a
    // cursor that was free before.
    if (canvasView != nullptr && canvasView->isCursorCaptured(false)) {
        FTemporaryToolPreviouslyLockedCanvas = canvasView;
        canvasView->releaseCursorCapture();
    }
    TBrushOverlay* brushPreview = getBrushPreviewOverlay();
    // Records whether the preview was showing, so that one already hidden is not made visible on
    // release.
    FTemporaryStoppedBrushPreview = brushPreview != nullptr && brushPreview->visible();
    if (FTemporaryStoppedBrushPreview)
        brushPreview->setVisible(false);
    FTemporaryToolStoppedPrevious = stopCurrentTool;
    // Set before prepare, so getActiveTool(false) already answers the temporary tool while it
    // prepares.
    FTemporaryTool = temporaryTool;
    FTemporaryTool->prepare();
    // Button presses reach the temporary tool through its own interoperator.
    EnableTemporaryInteroperator(FTemporaryTool->getActiveProject(), true);
    announceToolChange(newToolId);
}

void TToolManager::releaseTemporaryTool()
{
    if (FTemporaryTool == nullptr)
        return;
    // Forgotten before it stops, so that a stop that switches tools cannot come back here.
    TCanvasTool* temporaryTool = FTemporaryTool;
    FTemporaryTool = nullptr;
    temporaryTool->stop(false);
    const TProject* project = temporaryTool->getActiveProject();
    EnableTemporaryInteroperator(project, false);
    // The counterpart of the choice made in setTemporaryTool: prepare after a stop,
    // setActive(true) after a mere deactivation.
    if (FActiveTool != nullptr) {
        if (FTemporaryToolStoppedPrevious)
            FActiveTool->prepare();
        else
            FActiveTool->setActive(true);
    }
    if (FTemporaryStoppedBrushPreview && project != nullptr) {
        if (TBrushOverlay* brushPreview = getBrushPreviewOverlay())
            brushPreview->setVisible(true);
        FTemporaryStoppedBrushPreview = false;
    }
    // Still valid here, because forgetDestroyedView clears the pointer when the view dies.
    if (FTemporaryToolPreviouslyLockedCanvas != nullptr) {
        FTemporaryToolPreviouslyLockedCanvas->captureCursor();
        FTemporaryToolPreviouslyLockedCanvas = nullptr;
    }
    // Listeners are told of the return to the active tool. A permanent switch made during a
    // temporary tool thus announces the old active tool first and then the new one.
    announceToolChange(FActiveTool != nullptr ? FActiveTool->getId() : tlUndefined);
}

// The switch records the tool being left as the previous one, so two successful calls lead back to
// the start: from A with B previous to B, then to A.
void TToolManager::gotoPreviousTool()
{
    if (FPreviousTool != nullptr)
        setActiveTool(FPreviousTool->getId());
}

void TToolManager::gotoLastBrushDrawTool(bool preferContinuousPaint)
{
    // A temporary brush drawing tool counts too and is left in place.
    if (isBrushDrawToolActive())
        return;
    if (preferContinuousPaint)
        setActiveTool(tlPaintContinuous);
    else if (FLastBrushDrawTool != nullptr)
        setActiveTool(FLastBrushDrawTool->getId());
}

bool TToolManager::isDrawingToolActive() const
{
    return FActiveTool != nullptr && FActiveTool->isDrawTool();
}

bool TToolManager::isBrushDrawToolActive() const
{
    const TCanvasTool* tool = getActiveTool(false);
    return tool != nullptr && tool->isBrushDrawTool();
}

void TToolManager::setToolShortCut(TToolIdentifier id, TShortCut shortCut)
{
    if (TCanvasTool* tool = findTool(id))
        tool->setShortCut(shortCut);
}

bool TToolManager::isShortCutUsedByCurrentToolForStereoDrawing(TShortCut shortCut) const
{
    const TCanvasTool* tool = getActiveTool(false);
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (tool == nullptr || shortcuts == nullptr || !tool->isDrawTool() ||
        !tool->isStereoDrawingEnabled({tdmCopy, tdmSmartCopy, tdmClone}))
        return false;
    constexpr TShortCut modifiers = ShortCutShiftBit | ShortCutCtrlBit | ShortCutAltBit;
    const TShortCut deltaPlus = shortcuts->shortCutOf(QStringLiteral("shortCutStereoDrawDeltaPlus"));
    // Masking with modifiers ignores the key itself. If the delta shortcut has Shift and Ctrl, a
    // shortcut with only Ctrl matches; a delta shortcut without modifiers matches nothing.
    return (shortCut & deltaPlus & modifiers) != 0;
}

TBrushOverlay* TToolManager::getBrushPreviewOverlay() const
{
    const TProject* project = FDrawingFramework.getProject();
    if (project == nullptr)
        return nullptr;
    // The cast also yields null if the overlay found under this identifier is of another class.
    return dynamic_cast<TBrushOverlay*>(project->layerStack()->overlays().find(TBrushOverlay::OverlayId));
}

void TToolManager::announceToolChange(TToolIdentifier id) const
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolChanged}, id));
}

void TToolManager::forgetDestroyedView(ICanvasViewInformation* view)
{
    // Without this, releaseTemporaryTool would call captureCursor on a destroyed view.
    if (FTemporaryToolPreviouslyLockedCanvas == view)
        FTemporaryToolPreviouslyLockedCanvas = nullptr;
}

TToolManager* ToolManager()
{
    return GToolManager.get();
}

void InitializeToolManager(TDrawingFramework& drawingFramework, const TToolCreationTable& table)
{
    // The global is assigned after the constructor returns, so on first use ToolManager() still
    // answers null while the tools are being created.
    GToolManager = std::make_unique<TToolManager>(drawingFramework, table);
}

// Code run by the tools' destructors already gets null from ToolManager().
void FinalizeToolManager()
{
    // Gone from the global before its tools are freed.
    std::unique_ptr<TToolManager> manager = std::move(GToolManager);
}
