/*
 * Turns a press, drag and release on the canvas into a stored setting: a symmetry centre, a brush
 * handle or a set of stencil colours. The release goes through endStroke() to finish(), which
 * stores the result and then calls reset(). The centre and handle tools write their setting only
 * in finish(), so their stop() has nothing to undo. The stencil tool changes the project's stencil
 * and selection mask during the stroke, so beginStroke() saves the old stencil and stop() puts it
 * back. In all three, finish() does no more than reset() when no draw action had begun.
 */
#include "tools/set/definition_tools.h"

#include <cmath>

#include "canvas/pixel_line_marker_overlays.h"
#include "canvas/ruler_cross_line_canvas_overlay.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_host.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/pipette_tool.h"
#include "tools/set/utility_tool_support.h"

using namespace UtilityTools;

namespace {

// A special cursor chosen by the base class wins; the tool's own cursor replaces just the default
// one.
int32_t CursorOr(int32_t baseCursor, int32_t toolCursor)
{
    return baseCursor != crDefault ? baseCursor : toolCursor;
}

// Besides the overlays and the mask, this asks for the selection display to be enabled, which the
// event sent by beginStroke() of the stencil tool leaves out.
void SendSelectionDisplayChanged()
{
    SendNow(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay}));
}

} // namespace

// --- Symmetry centre -------------------------------------------------------------------------------

TSymmetryCenterDefinitionTool::TSymmetryCenterDefinitionTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework)
{
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

double TSymmetryCenterDefinitionTool::roundToHalfPixel(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    if (fraction >= 0.25 && fraction < 0.75)
        return whole + 0.5;
    if (fraction < 0.25)
        return whole;
    return whole + 1;
}

TFloatPoint TSymmetryCenterDefinitionTool::roundToHalfPixels(const TFloatPoint& position)
{
    return TFloatPoint::from(roundToHalfPixel(position.Fx), roundToHalfPixel(position.Fy));
}

// Previews the centre without touching the project's symmetry. It rounds in the same way as
// finish(), so the cross lines and the position display show the very point that a release would
// store. An empty position leaves the last preview standing.
void TSymmetryCenterDefinitionTool::showCenterAt(const TFloatPoint& projectPos)
{
    if (projectPos.isEmpty())
        return;
    const TFloatPoint center = roundToHalfPixels(projectPos);
    SendNow(std::make_unique<TCursorPositionInfoEvent>(center, true));
    if (auto* lines = FindOverlay<TRulerCrossLineCanvasOverlay>(getActiveProject(), SymmetryPositionSelectionId))
        lines->showCrossLine(center);
    drawingFramework().processPendingViewUpdates();
}

void TSymmetryCenterDefinitionTool::beginStroke(const TFloatPoint& projectPos)
{
    showCenterAt(projectPos);
}

void TSymmetryCenterDefinitionTool::continueStroke(const TFloatPoint& projectPos)
{
    showCenterAt(projectPos);
}

// Stores the centre, then leaves the tool. Without a started action, a project or a position it
// drops the stroke and the old centre stays.
void TSymmetryCenterDefinitionTool::finish()
{
    TProject* project = getActiveProject();
    if (FInitialDrawAction == cdaNone || project == nullptr || FCurrentPosition.isEmpty()) {
        reset();
        return;
    }
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter(roundToHalfPixels(FCurrentPosition));
    SendNow(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peSymmetryCenterPicked}, project));
    hideCrossLines();
    // The position has been used by now, so the stroke state can go before the tool changes. The
    // symmetry reference belongs to the project, not to this tool, and is still used after the
    // switch below.
    reset();
    drawingFramework().processPendingViewUpdates();
    if (TToolManager* manager = ToolManager())
        manager->gotoPreviousTool();
    // Not an undo step: a picked centre is meant to be used.
    if (!symmetry.enabled()) {
        // Symmetry that is already on is left alone, so the settings event goes out only when the
        // switch really changes.
        symmetry.setEnabled(true);
        SendNow(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueSymmetrySettings}));
    }
}

void TSymmetryCenterDefinitionTool::hideCrossLines()
{
    if (auto* lines = FindOverlay<TRulerCrossLineCanvasOverlay>(getActiveProject(), SymmetryPositionSelectionId))
        lines->hide();
}

bool TSymmetryCenterDefinitionTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

// Leaves the project's centre as it was, since a stroke has only moved the cross lines. Without a
// project there is no overlay to clear.
void TSymmetryCenterDefinitionTool::stop(bool /*toolSwitch*/)
{
    reset();
    if (getActiveProject() != nullptr) {
        hideCrossLines();
        drawingFramework().processPendingViewUpdates();
    }
}

void TSymmetryCenterDefinitionTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    hideCrossLines();
}

bool TSymmetryCenterDefinitionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TSymmetryCenterDefinitionTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.symmetryCenterDefinition.usage.hint"));
}

int32_t TSymmetryCenterDefinitionTool::getCursor() const
{
    return CursorOr(TCanvasTool::getCursor(), SymmetryCenterCursor);
}

// --- Brush handle ----------------------------------------------------------------------------------

TSetBrushHandleTool::TSetBrushHandleTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework),
      FBrushMovementLockProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework))
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FAutoScroll = true;
    FBrushMovementLockProcessor->setAlignBrush(true);
    // The processor stays owned by the tool and is added through a proxy, so that reset() can
    // still reach it to release the lock.
    addCursorActionProcessor(std::make_unique<TCursorActionProcessorProxy>(*FBrushMovementLockProcessor));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

TSetBrushHandleTool::~TSetBrushHandleTool() = default;

// Moves the brush area, the position display and the pixel marker to the cursor. Without a brush
// or a position everything stays as it was.
void TSetBrushHandleTool::update(const TFloatPoint& projectPos)
{
    const TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr || projectPos.isEmpty())
        return;
    FBrushPosition = brush->getArea(brush->getOrigin(projectPos, true));
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    // While the left button is down the preview is not redrawn, so the brush stays in view where
    // the press found it and the cursor moves over it to the new handle. The views scroll to keep
    // the cursor's pixel visible instead.
    if (FActiveDrawAction == cdaForeground) {
        drawingFramework().repositionViews(TRectangle::fromValues(Floored(projectPos), 1, 1), true);
    } else {
        SendNow(std::make_unique<TObjectStartEndInfoEvent>(FBrushPosition));
        showBrushPreview(projectPos);
    }
    if (auto* marker = FindOverlay<TSinglePixelCanvasOverlay>(getActiveProject(), SinglePixelPositionId))
        marker->showDot(Floored(projectPos));
    drawingFramework().processPendingViewUpdates();
}

void TSetBrushHandleTool::beginStroke(const TFloatPoint& projectPos)
{
    // The brush stays where the last move showed it; a press without a move
    // before it takes the place under the press.
    if (!FBrushPosition.isEmpty())
        FBrushTopLeftStrokeStart = TPoint{FBrushPosition.left, FBrushPosition.top};
    else if (CurrentBitmapBrush != nullptr)
        FBrushTopLeftStrokeStart = CurrentBitmapBrush->getOrigin(projectPos, true);
    // Must come after the corner is taken, because update() overwrites FBrushPosition with the
    // area at the press.
    update(projectPos);
}

// The handle is a whole pixel offset, so moves inside one pixel change nothing and are skipped.
void TSetBrushHandleTool::continueStroke(const TFloatPoint& projectPos)
{
    if (!SamePixel(FPreviousPosition, projectPos))
        update(projectPos);
}

// Derives the handle from the distance between the brush corner noted at the press and the pixel
// under the cursor at the release. A missing corner, position or brush leaves the old handle in
// place.
void TSetBrushHandleTool::finish()
{
    if (FInitialDrawAction == cdaNone || FBrushTopLeftStrokeStart == UndefinedPoint || FCurrentPosition.isEmpty() ||
        CurrentBitmapBrush == nullptr) {
        reset();
        return;
    }
    // With the corner at (10, 20) and a release at (14.6, 23.2) the pixel is (14, 23) and the
    // offset (4, 3); a release at (8, 20) gives (-2, 0).
    const TPoint pixel = Floored(FCurrentPosition);
    // May lie outside the brush: the brush is then held beside the cursor.
    CurrentBitmapBrush->handle.customCenterOffset =
        TPoint{pixel.x - FBrushTopLeftStrokeStart.x, pixel.y - FBrushTopLeftStrokeStart.y};
    // The offset is written first, so that the custom handle already has its new value when the
    // host is told to use it.
    ToolHostUseCustomBrushHandle();
    hideBrushPreview();
    reset();
    if (TToolManager* manager = ToolManager())
        manager->gotoLastBrushDrawTool(false);
}

// The empty area makes the next press work out the corner from the brush itself, and the undefined
// corner makes finish() store nothing until a new stroke has begun.
void TSetBrushHandleTool::reset()
{
    TCanvasTool::reset();
    FBrushPosition = TRectangle::emptyRectangle();
    FBrushTopLeftStrokeStart = UndefinedPoint;
    FBrushMovementLockProcessor->reset();
}

bool TSetBrushHandleTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

void TSetBrushHandleTool::hideMarkerAndPreview()
{
    if (auto* marker = FindOverlay<TSinglePixelCanvasOverlay>(getActiveProject(), SinglePixelPositionId))
        marker->hideDot();
    hideBrushPreview();
    drawingFramework().processPendingViewUpdates();
}

// The corner is forgotten without being used, so the brush keeps the handle it had.
void TSetBrushHandleTool::stop(bool /*toolSwitch*/)
{
    reset();
    hideMarkerAndPreview();
}

void TSetBrushHandleTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    hideMarkerAndPreview();
}

bool TSetBrushHandleTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TSetBrushHandleTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.setBrushHandle.usage.hint"));
}

int32_t TSetBrushHandleTool::getCursor() const
{
    return CursorOr(TCanvasTool::getCursor(), SetBrushHandleCursor);
}

// --- Stencil ---------------------------------------------------------------------------------------

TStencilDefinitionTool::TStencilDefinitionTool(TDrawingFramework& drawingFramework) : TCanvasTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

// Reads the active frame. A pixel outside the project, no layer, a layer without frames or no
// frame gives 0. That is also a possible pixel value, so apply() tests the bounds itself before it
// asks.
uint8_t TStencilDefinitionTool::stencilColorAt(const TPoint& pixel) const
{
    const TProject* project = getActiveProject();
    if (project == nullptr || !project->getSizeAsRectangle().isInArea(pixel))
        return 0;
    const TProjectLayerStack& stack = *project->layerStack();
    const TProjectLayer* layer =
        TPipetteTool::layerToReadAt(*project, pixel, ToolSettings().pipette.layerSelection, stack.activeLayer());
    if (layer == nullptr || !layer->hasFrames())
        return 0;
    const TFrame* frame = layer->framePlanes()->getFrame(stack.mainEditPlane(), project->getActiveFrameIndex());
    return frame != nullptr ? frame->getPixel(pixel.x, pixel.y) : 0;
}

void TStencilDefinitionTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    TStencil& stencil = *project->stencil();
    // Saved before the stencil can be inverted below, so that both a cancelled stroke and the undo
    // step go back to the state before the press.
    FInitialStencil.assign(stencil);
    if (!project->isPixelSelectionEnabled()) {
        project->enablePixelSelection(true);
        // The backup is taken after the selection is enabled and before the stroke changes the
        // mask, which gives stop() a mask to return to. When the selection was enabled already, no
        // new backup is made here.
        project->backupPixelSelection();
        // A right click on a free stencil means "only this colour".
        if (FActiveDrawAction == cdaBackground && stencil.isEmpty())
            stencil.invert();
        SendNow(std::make_unique<TUiUpdateEvent>(
            TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
    }
    ToolHostEnsureStencilTab();
    // After an inversion this call frees the clicked colour, leaving it as the one unprotected
    // colour.
    apply(projectPos);
}

// A drag gathers the colours it passes over; further moves inside the same pixel would only repeat
// the last one.
void TStencilDefinitionTool::continueStroke(const TFloatPoint& projectPos)
{
    if (!SamePixel(FPreviousPosition, projectPos))
        apply(projectPos);
}

// Adds or removes the colour under the cursor and derives the mask again from the whole stencil.
// It is called by both the press and the moves.
void TStencilDefinitionTool::apply(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (project == nullptr || projectPos.isEmpty())
        return;
    // Sent before the tests below, so the position display also follows a cursor that is outside
    // the project or not drawing.
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    const TPoint pixel = Floored(projectPos);
    if (!project->isPixelSelectionEnabled() || !isDrawing() || !project->getSizeAsRectangle().isInArea(pixel))
        return;
    const uint8_t color = stencilColorAt(pixel);
    TStencil& stencil = *project->stencil();
    if (FActiveDrawAction == cdaForeground)
        stencil.setStencil(color);
    else
        stencil.clearStencil(color);
    // The colour may come from another layer, depending on the pipette's layer selection, but the
    // mask is computed from the project's selected frame plane. Without that frame or a mask map,
    // the stencil changes and the mask stays.
    const TFrame* judged = project->getSelectedFramePlane(project->layerStack()->mainEditPlane());
    if (judged != nullptr && project->pixelSelection()->map() != nullptr)
        stencil.applyToMask(*project->pixelSelection()->map(), *judged);
    // One colour can occur anywhere in the image, so the overlays are renewed over the full
    // project area and not just around the pixel.
    drawingFramework().includeForViewUpdate(vumOverlaysOnly, project->getSizeAsRectangle());
    ToolHostEnsureStencilTab();
    SendSelectionDisplayChanged();
}

// The stencil and the mask already hold the result of the stroke; what is left is to record it as
// one step, and this is skipped when the project has no history.
void TStencilDefinitionTool::finish()
{
    TProject* project = getActiveProject();
    if (FInitialDrawAction == cdaNone || project == nullptr) {
        reset();
        return;
    }
    if (TOperationHistory* history = TOperationHistory::of(*project)) {
        auto step = std::make_unique<TPixelSelectionOperation>(history, QString());
        // The step takes its undo stencil from the project: lend it the one
        // from before the stroke while the step is made.
        TStencil& stencil = *project->stencil();
        // If the stencil held colour 3 before the stroke and the stroke added 5, the project shows
        // only 3 while the step is made and has 3 and 5 again before the step is appended.
        TStencil current;
        current.assign(stencil);
        stencil.assign(FInitialStencil);
        step->storeModification(true);
        stencil.assign(current);
        history->append(std::move(step));
    }
    // Makes the result of this stroke the state to which cancelling a later stroke returns.
    project->backupPixelSelection();
    reset();
    drawingFramework().processPendingViewUpdates();
}

// Cancels a running stroke by putting back the stencil and the mask together, as the mask is
// derived from the stencil. The draw action has to be tested before reset(); with no stroke under
// way the project is not touched.
void TStencilDefinitionTool::stop(bool /*toolSwitch*/)
{
    TProject* project = getActiveProject();
    if (FInitialDrawAction != cdaNone && project != nullptr) {
        project->stencil()->assign(FInitialStencil);
        project->restorePixelSelectionFromBackup(project->getSizeAsRectangle());
        drawingFramework().includeForViewUpdate(vumOverlaysOnly, project->getSizeAsRectangle());
        drawingFramework().processPendingViewUpdates();
        SendSelectionDisplayChanged();
    }
    reset();
}

bool TStencilDefinitionTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

bool TStencilDefinitionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TStencilDefinitionTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.stencilDefinition.usage.hint"));
}

int32_t TStencilDefinitionTool::getCursor() const
{
    return CursorOr(TCanvasTool::getCursor(), StencilDefinitionCursor);
}
