/*
 * Carries a filled shape from the first press to one stored undo step. During the drag each
 * preview takes back the one before and renders the shape with its copies through a single fill
 * handler. The final fill renders the shape alone, then either stores it together with its copies
 * or leaves the area to the prepared shape fill tool, whose callbacks lead back to storing or
 * resetting. The shapes only point to the tool's handler, so it has to be set up before anything
 * is rendered. FPostFillToolRequired records that the other tool is at work.
 */
#include "tools/framework/filled_shape.h"

#include <limits>

#include "canvas/drawing_area_frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_utils.h"

namespace {

// Both ends of the fill direction take this value in reset(), which marks that no direction is
// chosen.
constexpr TPoint NoOrientation{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

TCanvasModificationProcessingOptions PreviewOptions()
{
    return {cmpoRestorByPixelSelection, cmpoPatternDrawing, cmpoSimpleStereoDrawing, cmpoTileMappingPreview};
}

} // namespace

// --- TFilledShape ------------------------------------------------------------------------

bool TFilledShape::modifiesMask() const
{
    // PMSelection alone is not enough: with a fill mode other than ftPaintMode, or without a
    // handler, the shape counts as painting.
    return FFillHandler != nullptr && FFillHandler->paintMode() == PMSelection &&
           FFillHandler->fillMode() == ftPaintMode;
}

void TFilledShape::draw(TFrame& colorFrame, TFrame* alphaFrame)
{
    if (FFillHandler != nullptr)
        FFillHandler->applyFilling(colorFrame, alphaFrame, FPlaneEditMode, false);
}

void TFilledShape::drawSelection(TBooleanMap& selection)
{
    if (FFillHandler != nullptr)
        FFillHandler->applySelectionFill(selection);
}

// --- TFilledShapeTool --------------------------------------------------------------------

TFilledShapeTool::TFilledShapeTool(TDrawingFramework& drawingFramework, TFilledShapeToolMode mode)
    : TDrawTool(drawingFramework), FToolMode(mode), FFillHandler(std::make_unique<TFloodFillHandler>())
{
}

TFilledShapeTool::~TFilledShapeTool() = default;

TBitmapBrush* TFilledShapeTool::getBrushUsed() const
{
    return CurrentBitmapBrush;
}

TShapeFillMode TFilledShapeTool::proposedFillMode() const
{
    const TProject* project = getActiveProject();
    return project != nullptr ? TToolUtils::getProposedShapeFillType(*project) : ftPaintMode;
}

bool TFilledShapeTool::usesPaintMode() const
{
    // Selection mode edits the selection whatever the fill settings say, so the paint mode is not
    // consulted. Missing settings count as ftPaintMode, here and in modifiesPixelSelection().
    if (FToolMode == fsmSelection)
        return false;
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return settings == nullptr || settings->fillMode == ftPaintMode;
}

bool TFilledShapeTool::modifiesPixelSelection() const
{
    if (FToolMode == fsmSelection)
        return true;
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    const bool paintModeFill = settings == nullptr || settings->fillMode == ftPaintMode;
    return paintModeFill && drawingFramework().paintMode() == PMSelection;
}

TPaintMode TFilledShapeTool::getFillPaintMode() const
{
    if (FToolMode == fsmSelection)
        return PMSelection;
    return usesPaintMode() ? drawingFramework().paintMode() : PMNone;
}

void TFilledShapeTool::setupFillHandler(TPaintMode paintMode, TShapeFillMode fillMode, bool inverseOperation,
                                        bool previewMode)
{
    if (TProject* project = getActiveProject())
        TToolUtils::prepareFillHandler(*FFillHandler, *project, inverseOperation, paintMode, fillMode, previewMode);
    // The direction is passed on even without a project. After a reset both ends are
    // NoOrientation, so a preview begun then has no direction.
    FFillHandler->setDirection(FFillOrientationStart, FFillOrientationEnd);
}

void TFilledShapeTool::beginStroke(const TFloatPoint& projectPos)
{
    TDrawTool::beginStroke(projectPos);
    setupFillHandler(getFillPaintMode(), proposedFillMode(), initialDrawAction() == cdaBackground, true);
}

void TFilledShapeTool::prepareFilledShapeDrawing(TFilledShape& shape)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    if (modifiesPixelSelection())
        ensurePixelSelection(initialDrawAction() == cdaBackground);
    shape.setFillHandler(FFillHandler.get());
    shape.setFillMap(project->modificationMap());
    shape.setPlaneEditMode(project->layerStack()->planeEditMode());
    // A tool that edits the selection must not be limited by it, or it could not add pixels
    // outside the current one.
    const bool masked = project->isPixelSelectionEnabled() && !modifiesPixelSelection();
    shape.setMask(masked ? project->pixelSelection()->map() : nullptr);
    // Comes after the setters because prepare() reads the handler, the map and the mask. Symmetric
    // and shifted copies are created without these pointers and need the same treatment.
    shape.prepare();
}

void TFilledShapeTool::refreshPreview()
{
    // Without this a shape that shrinks during the drag would leave pixels of the larger preview
    // behind.
    revertAllModified();
    const TRectangle rendered = renderShape(rmBoth);
    FModifiedArea.include(processCanvasChanges(rendered, PreviewOptions()));
    includeAreaForViewUpdate(FModifiedArea);
    drawingFramework().processPendingViewUpdates();
}

void TFilledShapeTool::completeShape(const TFloatPoint& position)
{
    revertAllModified();
    FInverseOperationToApply = initialDrawAction() == cdaBackground;
    FFillOrientationStart = position.intPoint(false);
    FFillOrientationEnd = FFillOrientationStart;

    const TShapeFillMode proposed = proposedFillMode();
    // Asked first because usesPaintMode() is false in selection mode too: a proposed direction
    // mode would otherwise send a selection to the prepared shape fill tool.
    if (modifiesPixelSelection()) {
        FPaintModeToApply = PMSelection;
        FFillTypeToApply = ftPaintMode;
    } else if (!usesPaintMode() && TFloodFillHandler::isDirectionFillMode(proposed)) {
        // The wanted modes are only remembered here, for onPreparedFillFinished(); the handler
        // itself gets the plain fill.
        FPaintModeToApply = drawingFramework().paintMode();
        FFillTypeToApply = proposed;
        // The shape is drawn plainly first: that marks the area the direction fill takes.
        setupFillHandler(PMPaint, ftPaintMode, FInverseOperationToApply, false);
        FPostFillToolRequired = true;
    } else {
        FPaintModeToApply = drawingFramework().paintMode();
        FFillTypeToApply = proposed;
    }
    // The handler's paint mode can differ from FPaintModeToApply: with PMPaint current and a fill
    // mode that needs no direction but is not ftPaintMode, the handler gets PMNone while the field
    // holds PMPaint.
    if (!FPostFillToolRequired)
        setupFillHandler(getFillPaintMode(), proposed, FInverseOperationToApply, false);

    const TRectangle rendered = renderShape(rmShape);
    FModifiedArea.include(rendered);
    includeAreaForViewUpdate(rendered);

    if (FPostFillToolRequired) {
        auto* fillTool = ToolManager() != nullptr
                             ? dynamic_cast<TPreparedShapeFillTool*>(ToolManager()->findTool(tlPreparedShapeFill))
                             : nullptr;
        const bool started =
            fillTool != nullptr &&
            fillTool->start(FModifiedArea, FFillOrientationStart, FInverseOperationToApply, getActiveDrawingArea(),
                            false, getId(),
                            [this](const TPoint& start, const TPoint& end) { onPreparedFillFinished(start, end); },
                            [this] { onPreparedFillReset(); });
        // The flag is still set during the switch, so a stop() of this tool returns early and
        // keeps the drawn area and the remembered modes for the callbacks.
        if (started)
            ToolManager()->setActiveTool(tlPreparedShapeFill);
        else
            FPostFillToolRequired = false;
    }
    // Also reached when the prepared shape fill tool could not be started; the plainly painted
    // shape is then stored.
    if (!FPostFillToolRequired)
        postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
}

void TFilledShapeTool::onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd)
{
    FFillOrientationStart = orientationStart;
    FFillOrientationEnd = orientationEnd;
    // The handler still has the plain setup from completeShape(). It needs the remembered modes
    // and the chosen direction before the copies are rendered through it.
    setupFillHandler(FPaintModeToApply, FFillTypeToApply, FInverseOperationToApply, false);
    postProcessAndStoreChanges();
}

void TFilledShapeTool::onPreparedFillReset()
{
    reset();
}

void TFilledShapeTool::postProcessAndStoreChanges()
{
    // The shape itself is drawn already: only its copies are left.
    FModifiedArea.include(renderShape(rmCopies));
    storeModification(true);
    if (activeDrawAction() == cdaForeground)
        applyColorCycleStep(true);
    drawingFramework().resetStereoDrawingShiftValues();
    // Comes last, since it clears the shape from which the copies are made.
    reset();
}

void TFilledShapeTool::reset()
{
    TDrawTool::reset();
    if (FFilledShape != nullptr)
        FFilledShape->reset();
    FPostFillToolRequired = false;
    FFillOrientationStart = NoOrientation;
    FFillOrientationEnd = NoOrientation;
}

void TFilledShapeTool::stop(bool /*toolSwitch*/)
{
    // The prepared shape fill tool owns the operation now and calls back.
    if (FPostFillToolRequired)
        return;
    revertAllModified();
    reset();
    drawingFramework().processPendingViewUpdates();
}
