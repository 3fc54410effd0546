/*
 * Turns clicks and drags into changes of the project's pixel selection, by bounding shape, by
 * polygon outline or by flood fill from a clicked point. The tools share a
 * TSelectionToolsExtraBehavior that supplies the combine mode (replace, add or subtract), which
 * also picks the cursor. A first press runs in a fixed order: read the mode from the held keys,
 * announce the stroke start, clear the old selection if the mode asks for it and redraw that area,
 * then start the stroke itself. The shape and polygon tools leave the rest to their base classes,
 * while the magic wand detects and combines on press and stores on release. Moves without a
 * pressed button first give the temporary movers a chance to take over.
 */
#include "tools/set/selection_tools.h"

#include "base/boolean_map.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/symmetry.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "model/selection/floating_selection_utils.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/filled_two_dimension_shape.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/framework/tool_utils.h"
#include "tools/set/utility_tool_support.h"

using UtilityTools::Floored;
using UtilityTools::SendNow;

namespace {

void AnnounceCanvasOptionsChanged(TToolIdentifier id)
{
    SendNow(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, id));
}

// The hint texts take the name of the deselect key as their one argument. It is looked up on each
// call, so the hint follows the current key text.
QString UsageHint(const char* key)
{
    return GetTextFormatted(QString::fromLatin1(key), {TSelectionToolsExtraBehavior::getDeselectExtraKeyText()});
}

// True when the selection tool is still in charge after the movers had their say.
bool KeepsControlAfterMovers(TCanvasTool& tool, TSelectionToolsExtraBehavior& behavior)
{
    TProject* project = tool.getActiveProject();
    // Without a project there is no selection to move, so the tool stays in charge.
    if (project == nullptr)
        return true;
    // This call can change the active tool as a side effect, so the comparison below has to come
    // after it.
    behavior.controlTemporarySelectionMoveTool(project->pixelSelection(), tool.currentPosition());
    const TToolManager* manager = ToolManager();
    // Without a tool manager nothing can have taken over, which counts as keeping control.
    return manager == nullptr || manager->getActiveTool(false) == &tool;
}

} // namespace

// --- Rectangle and oval ------------------------------------------------------------------------

TShapeSelectionTool::TShapeSelectionTool(TDrawingFramework& drawingFramework,
                                         std::unique_ptr<TFilledTwoDimensionShape> shape, TLooks looks)
    : TFilledBoundingRectangleShapeTool(drawingFramework, fsmSelection), FShape(std::move(shape)), FLooks(looks)
{
    FRespectLayerVisibility = false;
    FRequiresLayerWithFrames = false;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FSupportsDoubleClick = false;
    FSupportsAlpha = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    FStartWithSinglePixel = false;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    // The shape gets a plain pointer to the base's fill handler and the base gets a plain pointer
    // to the shape. Ownership stays with FFillHandler and FShape.
    FShape->setFillHandler(FFillHandler.get());
    FFilledShape = FShape.get();
    // Created before the reset below, so that this first reset covers the behaviour too.
    FSelectionToolsExtraBehavior = std::make_unique<TSelectionToolsExtraBehavior>(*this);
    reset();
}

TShapeSelectionTool::~TShapeSelectionTool() = default;

// A cursor demanded by the base wins. Only the default one is replaced by the cursor of the
// combine mode: with 37 as first cursor, replacing shows 37, adding 38 and subtracting 39.
int32_t TShapeSelectionTool::getCursor() const
{
    const int32_t cursor = TFilledBoundingRectangleShapeTool::getCursor();
    if (cursor != crDefault)
        return cursor;
    return FLooks.firstCursor + FSelectionToolsExtraBehavior->selectionModificationMode();
}

// Three stages: once the initial area is drawn the base describes the editing, during the first
// drag the drag hint shows, and before it the usage hint with the deselect key.
QString TShapeSelectionTool::getHint() const
{
    if (modificationMode() != mmInitialAreaSelection)
        return TFilledBoundingRectangleShapeTool::getHint();
    if (activeDrawAction() != cdaNone)
        return GetText(QString::fromLatin1(FLooks.dragHint));
    return UsageHint(FLooks.usageHint);
}

void TShapeSelectionTool::applyShapeDimensions()
{
    FShape->setDimensions(shapeWidth(), shapeHeight(), rotationCenter(), rotationTarget());
}

bool TShapeSelectionTool::isExtendedEditModeEnabled() const
{
    return ToolSettings().selectionShape.extendedEditMode;
}

// Both groups of shape option keys depend on the same answer of the behaviour, because held keys
// also choose the combine mode.
bool TShapeSelectionTool::allowsShapeOptionKeys() const
{
    return FSelectionToolsExtraBehavior->allowExtraKeysForShapeOptions();
}

bool TShapeSelectionTool::allowsExtraShapeOptionKeys() const
{
    return FSelectionToolsExtraBehavior->allowExtraKeysForShapeOptions();
}

void TShapeSelectionTool::reset()
{
    TFilledBoundingRectangleShapeTool::reset();
    // The base's constructor resets before the behaviour exists.
    if (FSelectionToolsExtraBehavior)
        FSelectionToolsExtraBehavior->reset();
}

void TShapeSelectionTool::stop(bool toolSwitch)
{
    TFilledBoundingRectangleShapeTool::stop(toolSwitch);
    // Called after the base has dropped its own stroke, so the behaviour winds up last.
    FSelectionToolsExtraBehavior->stop();
}

void TShapeSelectionTool::finish()
{
    TFilledBoundingRectangleShapeTool::finish();
    FSelectionToolsExtraBehavior->finish();
    // In extended mode the shape stays open for further editing, so its state must survive the
    // finish. The mode is read after the base has finished, so a change made there counts.
    if (modificationMode() != mmExtended)
        reset();
}

bool TShapeSelectionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // The behaviour sees the key first but does not consume it: the base gets the same key
    // afterwards, and its result alone is returned.
    if (FSelectionToolsExtraBehavior->processKeyToggle(key, extraKeys, down))
        AnnounceCanvasOptionsChanged(getId());
    return TFilledBoundingRectangleShapeTool::processKeyToggle(key, extraKeys, down);
}

void TShapeSelectionTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    // Strokes in the later modes edit the shape that is already there. Reading the keys or
    // clearing the selection again at that point would destroy the selection being edited.
    if (project != nullptr && modificationMode() == mmInitialAreaSelection) {
        // The mode must be known before the two calls below, as it decides whether the old
        // selection is cleared.
        FSelectionToolsExtraBehavior->takeModeFromHeldKeys();
        FSelectionToolsExtraBehavior->processStartDraw(true);
        const TRectangle cleared =
            FSelectionToolsExtraBehavior->resetSelectionOnInitialStartDraw(*project->pixelSelection());
        if (!cleared.isEmpty()) {
            includeAreaForViewUpdate(cleared);
            refreshCursorAndViews();
            // Shows the cleared area before the new shape starts to draw.
            drawingFramework().processPendingViewUpdates();
        }
        if (isAddingStroke()) {
            // The start position recorded so far may have gone through the movement lock. An
            // adding stroke replaces it with the unlocked press position, so that both corners of
            // the shape come from the same kind of position.
            setStrokeStartPosition(currentPosition());
            TFilledBoundingRectangleShapeTool::beginStroke(currentPosition());
            return;
        }
    }
    TFilledBoundingRectangleShapeTool::beginStroke(projectPos);
}

void TShapeSelectionTool::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    // Set before the base handles the press, because beginStroke reads the current position when
    // it checks for an adding stroke.
    FCurrentPosition = projectPos;
    TFilledBoundingRectangleShapeTool::cursorStartDraw(drawAction, projectPos);
}

// True only while a button is down and a position is known, so hovering with Shift held still uses
// the ordinary positions.
bool TShapeSelectionTool::isAddingStroke() const
{
    return FSelectionToolsExtraBehavior->selectionModificationMode() == SelectionTools::smAdd &&
           activeDrawAction() != cdaNone && !currentPosition().isEmpty();
}

void TShapeSelectionTool::continueStroke(const TFloatPoint& projectPos)
{
    // Applies to hovering before the first area exists. If a mover became the active tool, the
    // base must not react to this move as well.
    if (activeDrawAction() == cdaNone && modificationMode() == mmInitialAreaSelection &&
        !KeepsControlAfterMovers(*this, *FSelectionToolsExtraBehavior))
        return;
    // With Shift held to add, a drag from (10, 10) to (30, 14) could arrive locked as (30, 10), a
    // flat shape. The current position keeps (30, 14) and so spans an area.
    TFilledBoundingRectangleShapeTool::continueStroke(isAddingStroke() ? currentPosition() : projectPos);
}

// The first cursors of the tools lie three apart, one for each combine mode: 37 to 39 here, 40 to
// 42 for the oval.
TRectangleSelectionTool::TRectangleSelectionTool(TDrawingFramework& drawingFramework)
    : TShapeSelectionTool(drawingFramework, std::make_unique<TFilledRotatedRectangle>(),
                          {37, "STRING_CONST.tool.rectangleSelection.usage.hint",
                           "STRING_CONST.tool.rectangleSelection.usage.step2.hint"})
{
}

TOvalSelectionTool::TOvalSelectionTool(TDrawingFramework& drawingFramework)
    : TShapeSelectionTool(drawingFramework, std::make_unique<TFilledRotatedOval>(),
                          {40, "STRING_CONST.tool.ovalSelection.usage.hint",
                           "STRING_CONST.tool.ovalSelection.usage.step2.hint"})
{
}

// --- Polygon -----------------------------------------------------------------------------------

TPolygonSelectionTool::TPolygonSelectionTool(TDrawingFramework& drawingFramework)
    : TAbstractFilledPolygonTool(drawingFramework)
{
    FRespectLayerVisibility = false;
    FRequiresLayerWithFrames = false;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FSupportsDoubleClick = false;
    FStopOnOtherMouseButton = false;
    FSupportsAlpha = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    // Has to precede the reset below, which passes on to the behaviour when it exists.
    FSelectionToolsExtraBehavior = std::make_unique<TSelectionToolsExtraBehavior>(*this);
    reset();
}

TPolygonSelectionTool::~TPolygonSelectionTool() = default;

int32_t TPolygonSelectionTool::getCursor() const
{
    const int32_t cursor = TAbstractFilledPolygonTool::getCursor();
    return cursor != crDefault ? cursor : FirstCursor + FSelectionToolsExtraBehavior->selectionModificationMode();
}

QString TPolygonSelectionTool::getHint() const
{
    return UsageHint("STRING_CONST.tool.polygonSelection.usage.hint");
}

bool TPolygonSelectionTool::getAutoClose() const
{
    return ToolSettings().polygonSelection.autoClose;
}

// Either source is enough: a first click with the background button subtracts even if the mode is
// not smSubtract. The initial action is used, so the button of later clicks does not flip the
// polygon.
bool TPolygonSelectionTool::isInverseFill() const
{
    return FSelectionToolsExtraBehavior->selectionModificationMode() == SelectionTools::smSubtract ||
           initialDrawAction() == cdaBackground;
}

bool TPolygonSelectionTool::hasStarted() const
{
    return !polygonProcessor().isInitial();
}

bool TPolygonSelectionTool::getAllowsTemporaryLayerMover() const
{
    return polygonProcessor().isInitial();
}

void TPolygonSelectionTool::reset()
{
    TAbstractFilledPolygonTool::reset();
    // Key toggles may have switched the lock off for an adding stroke. Turning it on again keeps
    // that from leaking into the next polygon.
    movementLockProcessor().setApplyMoveLock(true);
    if (FSelectionToolsExtraBehavior)
        FSelectionToolsExtraBehavior->reset();
}

void TPolygonSelectionTool::finish()
{
    TAbstractFilledPolygonTool::finish();
    FSelectionToolsExtraBehavior->finish();
}

void TPolygonSelectionTool::stop(bool toolSwitch)
{
    TAbstractFilledPolygonTool::stop(toolSwitch);
    // The shape and wand tools call the behaviour's stop() here. This tool closes the step
    // instead, which leaves the clearing in place.
    FSelectionToolsExtraBehavior->closeStrokeStartStep();
}

bool TPolygonSelectionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Shift means "add" here; it never locks the movement axis.
    movementLockProcessor().setApplyMoveLock(!(IsKeyHeld(VirtualKeyShift) && modifiesPixelSelection()));
    const bool result = TAbstractFilledPolygonTool::processKeyToggle(key, extraKeys, down);
    // The combine mode can change only before the first point. Once the polygon has begun, the
    // keys still reach the base but leave the mode alone.
    if (polygonProcessor().isInitial() && FSelectionToolsExtraBehavior->processKeyToggle(key, extraKeys, down))
        AnnounceCanvasOptionsChanged(tlPolygonSelection);
    return result;
}

void TPolygonSelectionTool::beginStroke(const TFloatPoint& projectPos)
{
    // This method runs for each click of the polygon, but the mode is fixed by the first one and
    // holds for the whole outline.
    if (polygonProcessor().isInitial())
        FSelectionToolsExtraBehavior->takeModeFromHeldKeys();
    FSelectionToolsExtraBehavior->processStartDraw(false);
    TProject* project = getActiveProject();
    // The base has not handled this click yet, so the polygon still counts as initial on the first
    // click. Later clicks skip the clearing, which would otherwise wipe the selection in the
    // middle of an outline.
    if (project != nullptr && polygonProcessor().isInitial()) {
        const TRectangle cleared =
            FSelectionToolsExtraBehavior->resetSelectionOnInitialStartDraw(*project->pixelSelection());
        if (!cleared.isEmpty()) {
            includeAreaForViewUpdate(cleared);
            refreshCursorAndViews();
        }
    }
    // Must stay last: the checks above rely on the polygon state from before this click.
    TAbstractFilledPolygonTool::beginStroke(projectPos);
}

void TPolygonSelectionTool::continueStroke(const TFloatPoint& projectPos)
{
    // Between clicks a mover may become the active tool, and the move then belongs to it.
    if (activeDrawAction() == cdaNone && !KeepsControlAfterMovers(*this, *FSelectionToolsExtraBehavior))
        return;
    TAbstractFilledPolygonTool::continueStroke(projectPos);
}

// --- Magic wand --------------------------------------------------------------------------------

TMagicWandSelectionTool::TMagicWandSelectionTool(TDrawingFramework& drawingFramework) : TDrawTool(drawingFramework)
{
    // Unlike the other selection tools, this one reads image content: the fill detection works on
    // the layer stack at the active frame.
    FRequiresLayerWithFrames = true;
    FAllowsTemporaryLayerMover = true;
    FRespectLayerVisibility = false;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FAutoScroll = false;
    FSupportsDoubleClick = false;
    FSupportsAlpha = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    // This tool's reset() uses the behaviour without a null check, so it must exist before the
    // reset at the end of the constructor.
    FSelectionToolsExtraBehavior = std::make_unique<TSelectionToolsExtraBehavior>(*this);
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    reset();
}

TMagicWandSelectionTool::~TMagicWandSelectionTool() = default;

int32_t TMagicWandSelectionTool::getCursor() const
{
    const int32_t cursor = TDrawTool::getCursor();
    return cursor != crDefault ? cursor : FirstCursor + FSelectionToolsExtraBehavior->selectionModificationMode();
}

QString TMagicWandSelectionTool::getHint() const
{
    return UsageHint("STRING_CONST.tool.magicWandSelection.usage.hint");
}

void TMagicWandSelectionTool::reset()
{
    TDrawTool::reset();
    FSelectionToolsExtraBehavior->reset();
}

bool TMagicWandSelectionTool::prepare()
{
    const bool prepared = TDrawTool::prepare();
    // Runs even if the base reports failure, so the tool starts from a clean state either way.
    reset();
    return prepared;
}

void TMagicWandSelectionTool::stop(bool /*toolSwitch*/)
{
    // A set initial action means a click is under way. The changed bits are put back first and the
    // behaviour then takes back the clearing, the reverse of the order in which they were made.
    if (initialDrawAction() != cdaNone) {
        revertAllModified();
        FSelectionToolsExtraBehavior->stop();
        drawingFramework().processPendingViewUpdates();
    }
    reset();
}

void TMagicWandSelectionTool::finish()
{
    // No click is pending, for example because beginStroke found nothing and has already reset, so
    // there is nothing to store.
    if (initialDrawAction() == cdaNone) {
        reset();
        return;
    }
    // Comes before the reset, since the symmetric copies still need the stroke start and the
    // modified area.
    postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
    reset();
    FSelectionToolsExtraBehavior->finish();
}

bool TMagicWandSelectionTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    if (UtilityTools::ProcessCancelOrFinishKey(*this, key, extraKeys, down))
        return true;
    // The mode is open to change only between clicks. The key is reported as unhandled even if it
    // changed the mode.
    if (initialDrawAction() == cdaNone && FSelectionToolsExtraBehavior->processKeyToggle(key, extraKeys, down))
        AnnounceCanvasOptionsChanged(tlMagicWandSelection);
    return false;
}

// The modification map ends up with the area of this one point, while the selection accumulates
// the results of successive calls. Callers that need several areas in the map have to unite them
// themselves.
TRectangle TMagicWandSelectionTool::selectAreaAt(const TFloatPoint& position)
{
    TProject* project = getActiveProject();
    // Leaves the map untouched, so after such a call it still holds the previous area.
    if (project == nullptr || project->modificationMap() == nullptr || position.isEmpty())
        return TRectangle::emptyRectangle();
    // Stays empty unless pattern drawing is on. Then it becomes the pattern area around the point,
    // which bounds the fill.
    TRectangle limit = TRectangle::emptyRectangle();
    if (project->isPatternDrawingEnabled())
        if (const TPatternDrawProcessor* pattern = project->getPatternDrawProcessor())
            limit = pattern->getPatternArea(static_cast<int32_t>(position.Fx), static_cast<int32_t>(position.Fy));
    TBooleanMap& map = *project->modificationMap();
    map.clear();
    const TMagicWandSelectionSettings& settings = ToolSettings().magicWandSelection;
    const TPoint start = Floored(position);
    const TRectangle area = TFloodFillHandler::detectAreaToFill(map, nullptr, limit, start, *project->layerStack(),
                                                                project->getActiveFrameIndex(), settings.tolerance,
                                                                settings.isolated, false);
    // Combines the detected area into the selection rather than painting it. The area is returned
    // even when the pixel selection is disabled and this step is skipped.
    if (!area.isEmpty() && project->isPixelSelectionEnabled())
        TToolUtils::applyShapeFill(*project, map, area, start, start, PMSelection, ftPaintMode,
                                   activeDrawAction() == cdaBackground, false);
    return area;
}

void TMagicWandSelectionTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // An active floating selection is settled first, so that detection and the selection change do
    // not work beside content that is still floating.
    if (project->floatingSelection() != nullptr && project->floatingSelection()->isActive())
        TFloatingSelectionUtils::fixate(*project, true, true);
    // Same order as in the other tools: the mode first, then the stroke start, then the clearing
    // that depends on both.
    FSelectionToolsExtraBehavior->takeModeFromHeldKeys();
    FSelectionToolsExtraBehavior->processStartDraw(true);
    const TRectangle cleared =
        FSelectionToolsExtraBehavior->resetSelectionOnInitialStartDraw(*project->pixelSelection());
    if (!cleared.isEmpty()) {
        includeAreaForViewUpdate(cleared);
        refreshCursorAndViews();
    }
    // A deselecting click on a project without selection starts from
    // everything selected. The stroke start has made an empty selection
    // already when only the deselect key made the click a deselecting one.
    if (initialDrawAction() == cdaBackground && project->pixelSelection()->isEmpty()) {
        TPixelSelectionUtil::ensurePixelSelection(*project, true);
        // Everything has just become selected, so the overlays of the whole project need a redraw,
        // not just those of the detected area.
        drawingFramework().includeForViewUpdate(vumOverlaysOnly, project->getSizeAsRectangle());
    } else {
        ensurePixelSelection(false);
    }
    // Uses the stroke start, the same point that applySymmetricCopies later mirrors, so the copies
    // match the original.
    const TRectangle area = selectAreaAt(strokeStartPosition());
    FModifiedArea.include(area);
    // Nothing was changed, so the stroke is dropped here. The release then finds no initial action
    // and stores nothing.
    if (FModifiedArea.isEmpty()) {
        reset();
        return;
    }
    // The widening by one is meant for the redraw alone and works on a copy. FModifiedArea has
    // already taken the exact area.
    TRectangle update = area;
    if (!area.isEmpty())
        includeAreaForViewUpdate(update.increase(1));
    drawingFramework().processPendingViewUpdates();
}

// Dragging does not alter the detected area; it just reports the position. The result of the mover
// check is ignored because no further step depends on it.
void TMagicWandSelectionTool::continueStroke(const TFloatPoint& projectPos)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    if (activeDrawAction() == cdaNone)
        KeepsControlAfterMovers(*this, *FSelectionToolsExtraBehavior);
}

void TMagicWandSelectionTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    // The release position plays no part, as the press has already selected the area.
    finish();
}

// Repeats the detection at the mirrored points when the click is stored, so while the button is
// held only the clicked area has been added or removed.
void TMagicWandSelectionTool::applySymmetricCopies()
{
    TProject* project = getActiveProject();
    if (project == nullptr || project->modificationMap() == nullptr || project->symmetry() == nullptr ||
        !project->symmetry()->enabled())
        return;
    TBooleanMap& map = *project->modificationMap();
    // Needed because each selectAreaAt call clears the shared map. If the copy fails, the method
    // leaves before changing anything, and the click is stored without its copies.
    TBooleanMap united;
    if (!united.assign(map))
        return;
    const std::unique_ptr<TSymmetry> symmetry = createSymmetryFor(strokeStartPosition());
    // Starts at 1 because the click itself was handled in beginStroke. With four result points,
    // the loop detects three more areas.
    for (int32_t i = 1; i < symmetry->getResultPointCount(); ++i) {
        const TRectangle area = selectAreaAt(symmetry->getPoint(i));
        FModifiedArea.include(area);
        // The map now holds just the latest area. If united has A and the map has B, united
        // becomes A and B together.
        united.logicOr(0, 0, map);
    }
    // Puts the union back, so that the map again covers the click and its copies, in line with
    // FModifiedArea.
    map.assign(united);
}

void TMagicWandSelectionTool::postProcessAndStoreChanges()
{
    // Must precede the store, or the copies would change the selection outside the stored step.
    applySymmetricCopies();
    storeModification(true);
}
