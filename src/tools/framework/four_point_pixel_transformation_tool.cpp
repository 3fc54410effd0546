/*
 * Lets the user reshape pixels through a quad with handles, the pixels being either the current
 * brush or a floating piece of the canvas. The handler owns the quad and reports changes through
 * callbacks; a provider turns the quad into a transformation map, which the mapper uses to render
 * frames for the preview overlay, for stamps and for the final result. A brush first follows the
 * cursor (tmPlace) and is fixed by a click (tmTransform), while canvas pixels get their handles at
 * once. Quad changes and stamps are history steps above FUndoHistoryBookmark, which finishing
 * folds or keeps and cancelling rolls back.
 */
#include "tools/framework/four_point_pixel_transformation_tool.h"

#include <cmath>

#include "canvas/canvas_element_stack.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/transformation_handle_canvas_overlay.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/transformation_utils.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/modification_processing.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/selection_utils.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"

namespace {

// Hands the event over to the application queue; without a queue the event is simply dropped and
// freed with its unique_ptr.
void PostFourPointToolEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// Shown for a brush whose frames could not be had.
void NotifyTransformedBrushOutOfMemory()
{
    constexpr int32_t closeTime = 20000;
    PostFourPointToolEvent(std::make_unique<TNotificationDisplayEvent>(
        nkError, GetText(QStringLiteral("STRING_CONST.0016")), closeTime));
}

} // namespace

// The handler exists before the body runs, so the callbacks can be attached here. They capture
// this, which holds because the tool owns the handler through a unique_ptr.
TAbstractFourPointPixelTransformationTool::TAbstractFourPointPixelTransformationTool(
    TDrawingFramework& drawingFramework, TFourPointTransformationHandler::TMode mode)
    : TAbstractPixelTransformationTool(drawingFramework),
      FFourPointTransformationHandler(std::make_unique<TFourPointTransformationHandler>(drawingFramework, mode))
{
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = false;
    FAutoScroll = true;
    FRespectLayerLock = false;
    FSupportsDoubleClick = false;

    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    // getHint and getCursor both ask the handler, so a change of the hovered handle is announced
    // like a change of options.
    handler.setOnCursorEnterHandle([this](THandleType) { onOptionsChanged(); });
    handler.setOnCursorLeaveHandle([](THandleType) {});
    handler.setOnOperationOptionsChanged([this]() { onOptionsChanged(); });
    handler.setOnCanvasCursorMove([this](const TFloatPoint&) { postTransformationInfo(); });
    // The result of onStamp tells the handler whether a stamp was made; the position it passes is
    // ignored, since onStamp reads the corner from the quad itself.
    handler.setOnStamp([this](const TFloatPoint&) { return onStamp(); });
    // Two separate notifications: this one records a completed change as an undo step, the next
    // one follows the quad while it changes and records nothing.
    handler.setOnTransformationChangeFinalized(
        [this](const TFourPointTransformation& previous) { onTransformationChangeFinalized(previous); });
    handler.setOnTransformationChanged(
        [this](const TFourPointTransformation&, TFourPointTransformation&) { onTransformationChanged(); });

    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

// Does not go through reset, so no events are posted from here. After a regular stop or finish,
// reset has already taken the event handler out and nulled its pointer.
TAbstractFourPointPixelTransformationTool::~TAbstractFourPointPixelTransformationTool()
{
    // The preview must not outlive the quad its provider reads.
    if (FMode != tmNone)
        if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
            overlay->tearDown();
    // The registered handler's callbacks capture this, so it has to leave the queue before the
    // tool is gone.
    if (FAppEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FAppEventHandler);
}

// --- Provider, brush and frames ------------------------------------------------------------------

TTransformationProviderRef TAbstractFourPointPixelTransformationTool::createTransformationProvider()
{
    // Modes other than perspective fall back to linear, as this provider is set up for just these
    // two.
    const auto type = ToolSettings().transformation.transformationMode == ttPerspective ? ttPerspective : ttLinear;
    // The provider works on the handler's quad, so later drags reach it through update without a
    // new provider. A changed transformation mode does need a new one, which applyProcessing
    // makes.
    FFourPointProvider =
        std::make_shared<TFreeFourPointTransformationProvider>(FFourPointTransformationHandler->transformation(), type);
    // Both members share one object: the base class pointer serves the general rendering code, the
    // typed one gives access to update.
    FTransformationProvider = FFourPointProvider;
    return FTransformationProvider;
}

// Every false result of createTransformedBrush ends in the same notification, also one caused by a
// missing brush or provider.
void TAbstractFourPointPixelTransformationTool::transformToBrush(TBitmapBrush& brush)
{
    if (!createTransformedBrush(brush))
        NotifyTransformedBrushOutOfMemory();
}

// Renders all frames of the source into the given brush at the size of the transformation map.
// Returns false if a source is missing or the frames can't be allocated; the brush may then
// already carry the settings of FBrush, so callers must not use it.
bool TAbstractFourPointPixelTransformationTool::createTransformedBrush(TBitmapBrush& brush)
{
    if (FBrush == nullptr || !FTransformationProvider || !FLayerDataProvider)
        return false;
    // No map means there is nothing to transform, so the result is a plain copy of the source
    // brush.
    const TTransFormationMap* map = FTransformationProvider->getTransFormationMap();
    if (map == nullptr || map->isEmpty())
        return brush.assign(*FBrush);
    // Only the first layer id is used; frames of further layers would not end up in the brush.
    const QStringList ids = FLayerDataProvider->getLayerIds();
    const TFrameProviderRef frames = ids.isEmpty() ? nullptr : FLayerDataProvider->getFrames(ids.front());
    if (!frames)
        return false;
    // Settings come from the source brush but the size comes from the map: with a map of 32x16, a
    // 16x16 brush yields frames of 32x16.
    brush.assignSettings(*FBrush);
    // Rendered straight into the new brush's frames: nothing to copy afterwards.
    if (!brush.framePlanes().setDimensions(frames->getEnabledFramePlanes(), map->width(), map->height(),
                                           frames->getFrameCount()))
        return false;
    // With preview processing off, the preview runs on a simpler setup, so the mapper and the
    // preprocessing are switched to their final form for this rendering. While a placement or
    // generation is in progress the current setup is left alone.
    const bool previewProcessing = ToolSettings().transformation.previewProcessing;
    if (!previewProcessing && !FPlacementOrGenerationInProgress) {
        createTransformationMapper(false);
        applyPreprocessing(false);
    }
    // Source frame 1 goes to target frame 1, and so on; the planes were created with the same
    // frame count, so none is left over.
    transformFrames(*frames, 1, brush.framePlanes());
    brush.setCurrentFrameIndex(FBrush->currentFrameIndex());
    // Puts the preview's preprocessing, mapper and provider back after the final rendering,
    // without touching the overlay. The provider is replaced here, so map must not be read after
    // this call.
    if (!previewProcessing)
        applyProcessing(true, false);
    return true;
}

// Renders consecutive source frames, starting at the 1-based firstFrameIndex, into the target
// planes from frame 1 on. The source is stepped through by moving the provider's active frame,
// which is put back at the end.
void TAbstractFourPointPixelTransformationTool::transformFrames(IFrameProvider& frameProvider, int32_t firstFrameIndex,
                                                                TFramePlanes& targetPlanes)
{
    if (!FTransformationProvider || !FTransformationMapper)
        return;
    const TTransFormationMap* map = FTransformationProvider->getTransFormationMap();
    if (map != nullptr && !map->isEmpty() && FFourPointProvider) {
        // The source may have been preprocessed to another size meanwhile.
        FFourPointTransformationHandler->transformation().resizeSource(
            {frameProvider.getFrameWidth(), frameProvider.getFrameHeight()});
        // Forced, because the quad's corners may be unchanged while the source size under them is
        // not; without it the map would still address the old source.
        FFourPointProvider->update(TRectangle::emptyRectangle(), true);
    }
    const int32_t activeFrame = frameProvider.getActiveFrameIndex();
    for (int32_t i = 0; i < targetPlanes.frameCount(); ++i) {
        // Example: with 5 source frames, firstFrameIndex 4 and 3 target frames, the sources are 4,
        // 5 and 6. The sixth does not exist, so the loop ends and target frame 3 stays as it was.
        const int32_t sourceFrame = firstFrameIndex + i;
        if (sourceFrame > frameProvider.getFrameCount())
            break;
        // The refresh must follow the change of frame and precede getFrame, so that the provider's
        // frames belong to the new index.
        frameProvider.setActiveFrameIndex(sourceFrame);
        frameProvider.refresh();
        const TFrame* sourceColor = frameProvider.getFrame(fctIndexedColor);
        TFrame* targetColor = targetPlanes.getFrame(fctIndexedColor, i + 1);
        // Indexed pixels mean nothing without their colour table, so each target frame takes over
        // the table of its own source frame.
        if (sourceColor != nullptr && targetColor != nullptr)
            *targetColor->getRgbTablePtr() = *sourceColor->getRgbTablePtr();
        FTransformationMapper->transform(*FTransformationProvider, frameProvider, targetPlanes, i + 1);
    }
    // The frame provider can be the one the preview reads, which would otherwise go on showing the
    // last frame rendered here.
    if (frameProvider.getActiveFrameIndex() != activeFrame) {
        frameProvider.setActiveFrameIndex(activeFrame);
        frameProvider.refresh();
    }
}

// Entry for callers outside the event flow: rebuilds the processing chain and always hands it on
// to the overlay.
void TAbstractFourPointPixelTransformationTool::updateProcessing(bool respectPreview)
{
    applyProcessing(respectPreview, true);
}

// Rebuilds the whole chain from source pixels to map. The order matters: preprocessing can change
// the source size, the quad must know that size, and the new provider then computes its map from
// the quad. With toOverlay false, the chain is rebuilt but the preview is not told.
void TAbstractFourPointPixelTransformationTool::applyProcessing(bool forPreview, bool toOverlay)
{
    if (FMode == tmNone || !FLayerDataProvider)
        return;
    applyPreprocessing(forPreview);
    FFourPointTransformationHandler->transformation().resizeSource(getSourceFrameSize());
    createTransformationMapper(forPreview);
    createTransformationProvider();
    FFourPointProvider->update(TRectangle::emptyRectangle(), true);
    if (!toOverlay)
        return;
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay()) {
        // Setting the overlay up again must not bring back a preview that is hidden because the
        // cursor is off the canvas, so its visibility is kept across setUp.
        const bool visible = overlay->visible();
        overlay->setUp(FLayerDataProvider, FTransformationProvider, FTransformationMapper);
        overlay->setVisible(visible);
        // Repeated after setUp, so the overlay starts with a freshly computed map; marking it
        // changed and forcing the transformation then makes it render anew.
        FFourPointProvider->update(TRectangle::emptyRectangle(), true);
        overlay->markChanged();
        overlay->setForceTransformation(true);
    }
    drawingFramework().processPendingViewUpdates();
}

// --- Handler callbacks -------------------------------------------------------------------------

void TAbstractFourPointPixelTransformationTool::onTransformationChanged()
{
    // The handler can report changes during setup, before applyProcessing has created the
    // provider; there is nothing to update then.
    if (FMode == tmNone || !FFourPointProvider)
        return;
    TFloatingPixelsOverlay* overlay = pixelTransformationOverlay();
    // Unfrozen before the update, so that the overlay follows the quad again even if this change
    // leaves the map as it is.
    if (overlay != nullptr)
        overlay->setFreeze(false);
    // Not forced: if update reports no change, the costly new rendering is skipped, while the
    // views and the size display are still served.
    if (FFourPointProvider->update(TRectangle::emptyRectangle(), false) && overlay != nullptr) {
        overlay->markChanged();
        overlay->setForceTransformation(true);
    }
    drawingFramework().processPendingViewUpdates();
    postTransformationInfo();
}

// Places a copy of the transformed pixels while a place key is held and leaves the tool running.
// Returns false without such a key, so that the handler can treat the input as something else.
bool TAbstractFourPointPixelTransformationTool::onStamp()
{
    // The all-frames key wins if both keys count as active, since the single-frame key is only
    // asked when the first one is not.
    const bool allFrames = TFourPointTransformationHandler::isPlaceAllFramesKeyActive();
    if (!allFrames && !TFourPointTransformationHandler::isPlaceSingleFrameKeyActive())
        return false;
    const TPoint position = FFourPointTransformationHandler->transformation().getTargetAreaTopLeft().intPoint(false);
    placeTransformedPixels(position, allFrames);
    return true;
}

// Adds an undo step from the previous quad to the current one. The step gets the address of the
// handler's own quad, so it makes sense only while this tool is at work; rollBackHistory,
// postProcessAndStoreChanges and applyToCanvas take these steps out again.
void TAbstractFourPointPixelTransformationTool::onTransformationChangeFinalized(
    const TFourPointTransformation& previous)
{
    if (TOperationHistory* history = activeHistory())
        history->append(std::make_unique<TFourPointTransformationOperation>(
            history, QString(), &FFourPointTransformationHandler->transformation(), previous));
}

void TAbstractFourPointPixelTransformationTool::onOptionsChanged()
{
    postToolCanvasOptionsChanged();
    postTransformationInfo();
}

void TAbstractFourPointPixelTransformationTool::postToolCanvasOptionsChanged()
{
    PostFourPointToolEvent(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, getId()));
}

// Posts the size and angle of the quad together with the cursor position, so both displays change
// in step.
void TAbstractFourPointPixelTransformationTool::postTransformationInfo()
{
    const TFourPointTransformation& quad = FFourPointTransformationHandler->transformation();
    // The corners lie on pixel centres, so the pixel count is one more than the edge length: an
    // edge from 0.5 to 9.5 has length 9 and covers 10 pixels. Using the longest edge keeps the
    // figure meaningful for a distorted quad.
    const int32_t width = static_cast<int32_t>(std::trunc(quad.getMaxHorizontalEdgeLength())) + 1;
    const int32_t height = static_cast<int32_t>(std::trunc(quad.getMaxVerticalEdgeLength())) + 1;
    PostFourPointToolEvent(
        std::make_unique<TObjectSizeInfoEvent>(width, height, quad.getRotationAngleToRightEdgeCenter()));
    PostFourPointToolEvent(
        std::make_unique<TCursorPositionInfoEvent>(FFourPointTransformationHandler->currentCursorPos(), false));
}

// --- Placing the brush ---------------------------------------------------------------------------

void TAbstractFourPointPixelTransformationTool::dockReferencePointAtBrushHandle()
{
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    // Only a brush has a handle to dock at, and only the free and the rotate-only mode take the
    // reference point from it; other modes keep theirs.
    if (FBrush == nullptr || FSourceType != stBrush
        || (handler.mode() != TFourPointTransformationHandler::fptmFree
            && handler.mode() != TFourPointTransformationHandler::fptmRotateOnly))
        return;
    switch (FBrush->handle.handleType) {
    case bhtTopLeft: handler.setReferencePoint(rpdTopLeft); break;
    case bhtCenter: handler.setReferencePoint(rpdCenter); break;
    case bhtBottomRight: handler.setReferencePoint(rpdBottomRight); break;
    case bhtTopRight: handler.setReferencePoint(rpdTopRight); break;
    case bhtBottomLeft: handler.setReferencePoint(rpdBottomLeft); break;
    // A custom handle matches none of the docking positions, so the point is set freely, as an
    // offset from the top left of the target area. The quad must therefore be at its place before
    // this runs.
    case bhtCustom: {
        const TPoint offset = FBrush->handle.customCenterOffset;
        handler.setReferencePointUndocked(
            handler.transformation().getTargetAreaTopLeft().add(offset.x, offset.y));
        break;
    }
    }
}

// Moves the quad so that the brush's handle lies under the cursor. An empty position, as reported
// with no cursor on the canvas, leaves it where it is.
void TAbstractFourPointPixelTransformationTool::placeQuadAt(const TFloatPoint& projectPos)
{
    if (FBrush == nullptr || projectPos.isEmpty())
        return;
    const TPoint topLeft = FBrush->getOrigin(projectPos, true);
    // Half a pixel moves the corner from the pixel's edge to its centre: origin (12, 7) becomes
    // (12.5, 7.5). Docking comes after the move, because a custom reference point is computed from
    // the new corner.
    FFourPointTransformationHandler->setTopLeft(TFloatPoint::from(topLeft).add(0.5, 0.5));
    dockReferencePointAtBrushHandle();
    FFourPointTransformationHandler->refresh();
}

// Covers the handles from hetTopLeft to hetReferencePoint, so it relies on these enumerators being
// consecutive; handles without an overlay are skipped.
void TAbstractFourPointPixelTransformationTool::applyHandlesVisibility(bool visible)
{
    for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h)
        if (TTransformationHandleCanvasOverlay* overlay =
                FFourPointTransformationHandler->handleOverlay(static_cast<THandleType>(h)))
            overlay->setVisible(visible);
}

// Brings up the preview and the handles in the active view. Called again after each move, since
// the active view may have changed and the elements must be bound to the current one.
void TAbstractFourPointPixelTransformationTool::showObject()
{
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        overlay->setVisible(true);
    TCanvasElementStack* stack = CanvasElementStackOf(getActiveProject());
    if (TDrawingAreaFrame* view = getActiveDrawingArea(); stack != nullptr && view != nullptr)
        stack->bindElements(*view);
    FFourPointTransformationHandler->showCanvasElements();
    FFourPointTransformationHandler->refresh();
    // Comes last so that the user's choice to hide the handles wins over showCanvasElements.
    applyHandlesVisibility(ToolSettings().transformation.showHandles);
}

// Pressing the button does nothing yet; the brush is fixed when it is released, in endStroke.
void TAbstractFourPointPixelTransformationTool::beginStroke(const TFloatPoint& /*projectPos*/) {}

// Matters only while the brush still follows the cursor. In tmTransform, movement goes through the
// handler and its callbacks instead.
void TAbstractFourPointPixelTransformationTool::continueStroke(const TFloatPoint& projectPos)
{
    if (FMode != tmPlace)
        return;
    placeQuadAt(projectPos);
    showObject();
    postTransformationInfo();
    drawingFramework().processPendingViewUpdates();
}

void TAbstractFourPointPixelTransformationTool::cursorEnter(const TFloatPoint& projectPos)
{
    TAbstractPixelTransformationTool::cursorEnter(projectPos);
    // canApplyOperation can refuse, and then neither the preview nor the handles appear for this
    // canvas.
    if (FMode == tmNone || !canApplyOperation())
        return;
    if (FMode == tmPlace)
        placeQuadAt(projectPos);
    showObject();
}

// A brush being placed disappears with the cursor. Once fixed, or with canvas pixels, the quad
// stays visible, because the user may be leaving the canvas just to change an option.
void TAbstractFourPointPixelTransformationTool::cursorLeave()
{
    TAbstractPixelTransformationTool::cursorLeave();
    if (FMode != tmPlace)
        return;
    FFourPointTransformationHandler->hideCanvasElements();
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        overlay->setVisible(false);
    drawingFramework().processPendingViewUpdates();
}

// The release that ends placing: the quad stays where the last move put it, and the handles become
// usable.
void TAbstractFourPointPixelTransformationTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    if (FMode != tmPlace)
        return;
    FMode = tmTransform;
    // The click only fixed the brush: no operation is under way.
    setInitialDrawAction(cdaNone);
    // Docked once more before the handles are enabled, so the first rotation turns around the
    // brush's own handle.
    dockReferencePointAtBrushHandle();
    FFourPointTransformationHandler->enableElements();
    showObject();
    postToolCanvasOptionsChanged();
    drawingFramework().processPendingViewUpdates();
}

// --- Life cycle ----------------------------------------------------------------------------------

bool TAbstractFourPointPixelTransformationTool::prepare()
{
    // The base class settles the source type and with it the brush or floating definition that the
    // code below uses without further checks. If it fails, reset drops whatever was already set
    // up.
    if (!TAbstractPixelTransformationTool::prepare()) {
        reset();
        return false;
    }
    TProject* project = getActiveProject();
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    if (project == nullptr || stack == nullptr) {
        // Passing true keeps stop from choosing another tool while this one is still being
        // started.
        stop(true);
        return false;
    }
    TTransformationSettings& settings = ToolSettings().transformation;
    // Each run starts with visible handles, even if they were hidden in the run before; this
    // writes to the shared tool settings.
    settings.showHandles = true;
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    handler.setRelativeReferencePoint(settings.relativeReferencePoint);
    // Registered once per run: reset removes the handler and nulls the pointer, so a second
    // prepare without a reset in between doesn't register twice.
    if (FAppEventHandler == nullptr)
        if (TAppEventQueue* queue = AppEventQueue()) {
            auto eventHandler = std::make_unique<TEmbeddedAppEventHandler>();
            eventHandler->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) {
                return canProcessAppEvent(event);
            };
            eventHandler->onEmbeddedAppEventProcess = [this](TAppEvent& event) { processAppEvent(event); };
            FAppEventHandler = queue->addHandler(std::move(eventHandler));
        }

    if (FSourceType == stBrush) {
        // With no cursor on the canvas, the quad starts outside of it: a 16x8 brush begins at
        // (-16, -8) and ends just before the canvas origin.
        const TFloatPoint position = currentPosition().isEmpty()
                                         ? TFloatPoint::from(-FBrush->width(), -FBrush->height())
                                         : currentPosition();
        handler.setup(*stack, position, getSourceFrameSize(), FBrush->getSizeAsPoint());
        dockReferencePointAtBrushHandle();
    } else {
        // Canvas pixels start exactly where they were lifted, so there is no placing phase and the
        // handles are enabled right away.
        const TRectangle area = FFloatingPixelDefinition->projectArea();
        handler.setup(*stack, TFloatPoint::from(area.getTopLeft()), getSourceFrameSize(), area.getSizeAsPoint());
        handler.enableElements();
        showObject();
        postToolCanvasOptionsChanged();
        drawingFramework().processPendingViewUpdates();
    }
    // Must follow the handler's setup in both branches, because the provider created here computes
    // its map from that quad.
    applyProcessing(true, true);
    if (FSourceType == stBrush)
        if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
            // Shown once the cursor is over the canvas.
            overlay->setVisible(!currentPosition().isEmpty());
    refreshCursorAndViews();
    return true;
}

// Returns to the idle state. It is also reached from a failed prepare, before the handler was set
// up, so each step here must cope with there being nothing to undo.
void TAbstractFourPointPixelTransformationTool::reset()
{
    TAbstractPixelTransformationTool::reset();
    // Released before the handler tears down the quad this provider reads.
    FFourPointProvider.reset();
    FFourPointTransformationHandler->hideCanvasElements();
    FFourPointTransformationHandler->tearDown();
    if (FAppEventHandler != nullptr) {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FAppEventHandler);
        FAppEventHandler = nullptr;
    }
    // Posted last, when the state is already cleared, so listeners asking the tool back see it
    // idle. The size event without values empties the size display.
    postToolCanvasOptionsChanged();
    PostFourPointToolEvent(std::make_unique<TObjectSizeInfoEvent>());
}

// Takes back what the tool added to the history. The bookmark is the position before the tool's
// first step, and -1 means there is none; it is set to -1 at the end, which turns a second call
// into a no-op.
void TAbstractFourPointPixelTransformationTool::rollBackHistory()
{
    TOperationHistory* history = activeHistory();
    if (history == nullptr || FUndoHistoryBookmark == -1)
        return;
    // Quad steps only affect the handler, so they are dropped without being undone. What remains
    // above the bookmark changed the project and has to be undone by the jump before it is
    // removed: with bookmark 4, the jump returns to 4 and removal starts at 5.
    history->removeFrom(FUndoHistoryBookmark + 1, OperationClass<TFourPointTransformationOperation>);
    if (FStepsAdded && history->getPosition() > FUndoHistoryBookmark) {
        history->jumpTo(FUndoHistoryBookmark);
        history->removeFrom(FUndoHistoryBookmark + 1);
    }
    FUndoHistoryBookmark = -1;
}

// A brush leads back to the last brush drawing tool, so the user can paint with it; canvas pixels
// lead back to whichever tool was used before.
void TAbstractFourPointPixelTransformationTool::goBack(TSourceType sourceType)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return;
    if (sourceType == stBrush)
        manager->gotoLastBrushDrawTool(false);
    else
        manager->gotoPreviousTool();
}

// Cancels the transformation. With toolSwitch true another tool is already on its way in, so none
// is selected here.
void TAbstractFourPointPixelTransformationTool::stop(bool toolSwitch)
{
    if (FMode == tmNone)
        return;
    // Both values are read first, because the base class call below resets the tool's state.
    const TSourceType sourceType = FSourceType;
    const bool wasActive = active();
    // Rolls the history back and resets.
    TAbstractPixelTransformationTool::stop(toolSwitch);
    if (!wasActive)
        return;
    refreshCursorAndViews();
    if (!toolSwitch)
        goBack(sourceType);
}

// Accepts the transformation. While a brush is still being placed there is no result to store, so
// finishing then only rolls back and leaves.
void TAbstractFourPointPixelTransformationTool::finish()
{
    if (FMode == tmNone)
        return;
    const TSourceType sourceType = FSourceType;
    const bool wasActive = active();
    if (FMode == tmTransform)
        postProcessAndStoreChanges();
    // After postProcessAndStoreChanges the bookmark is normally -1 and nothing happens here; what
    // was stored stays. It takes effect when finishing in tmPlace.
    rollBackHistory();
    // Ends the preview and resets.
    TAbstractPixelTransformationTool::finish();
    if (!wasActive)
        return;
    refreshCursorAndViews();
    goBack(sourceType);
}

// Deletes the floating canvas pixels instead of placing them. For a brush, or before the transform
// phase, there is nothing to delete and it is the same as stop.
void TAbstractFourPointPixelTransformationTool::removeAndStop(bool toolSwitch)
{
    if (!active())
        return;
    if (FMode != tmTransform || FSourceType != stCanvas) {
        stop(toolSwitch);
        return;
    }
    // Nothing is placed, and the selection goes with the pixels. The base class finish then
    // follows directly, as stop would be the way to cancel and bring the pixels back.
    applyToCanvas(false, true);
    TAbstractPixelTransformationTool::finish();
    refreshCursorAndViews();
    if (TToolManager* manager = ToolManager())
        manager->gotoPreviousTool();
}

// Turns the quad into a lasting result: canvas pixels are placed in the project, a brush is
// replaced by its transformed version.
void TAbstractFourPointPixelTransformationTool::postProcessAndStoreChanges()
{
    if (FSourceType == stCanvas) {
        applyToCanvas(true, false);
        return;
    }
    // Only the quad steps go. Stamps made on the way are real changes to the project, and dropping
    // the bookmark keeps rollBackHistory from undoing them.
    if (TOperationHistory* history = activeHistory(); history != nullptr && FUndoHistoryBookmark != -1)
        history->removeFrom(FUndoHistoryBookmark + 1, OperationClass<TFourPointTransformationOperation>);
    FUndoHistoryBookmark = -1;
    if (FBrush == nullptr)
        return;
    // Rendered into a separate brush, because the frame provider can be reading the planes of
    // FBrush itself, as reassignBrush sets it up.
    TBitmapBrush transformed;
    // An empty brush must never replace the user's one.
    if (!createTransformedBrush(transformed) || !FBrush->assign(transformed)) {
        NotifyTransformedBrushOutOfMemory();
        return;
    }
    PostFourPointToolEvent(std::make_unique<TBrushModificationEvent>(FBrush, true));
}

// Ends work on floating canvas pixels, either placing them (place, from finish) or deleting them
// (removeSelection, from removeAndStop), and rearranges the history so that one undo takes back
// the whole use of the tool.
void TAbstractFourPointPixelTransformationTool::applyToCanvas(bool place, bool removeSelection)
{
    TProject* project = getActiveProject();
    TOperationHistory* history = activeHistory();
    TFloatingPixelDefinition* floating = FFloatingPixelDefinition;
    if (project == nullptr || floating == nullptr)
        return;
    TPixelSelection* pixelSelection = project->pixelSelection();
    const bool initiallyActive = FFloatingPixelInitiallyActive;

    // The lift, the tool's stamps and the result become one undo step; the
    // quad steps and the lift's own step go.
    std::unique_ptr<TCombinedOperation> frameCut;
    // Must happen before the create operation is removed below, as the cut is taken out of it. The
    // cut is needed only if this tool lifted the pixels; if they were already floating, that step
    // belongs to the earlier history.
    if (!initiallyActive && FUndoHistoryBookmark != -1 && FFloatingSelectionCreateOperation != nullptr)
        frameCut = FFloatingSelectionCreateOperation->extractFrameCutOperation();
    std::vector<std::unique_ptr<TProcessedOperation>> extracted;
    if (history != nullptr && FUndoHistoryBookmark != -1) {
        // Once these two kinds are gone, what is left above the bookmark is the tool's other
        // steps, such as stamps. The create operation is deleted with its removal, hence the
        // pointer is cleared at once.
        history->removeFrom(FUndoHistoryBookmark + 1, OperationClass<TFourPointTransformationOperation>);
        history->removeFrom(FUndoHistoryBookmark + 1, OperationClass<TFloatingSelectionCreateOperation>);
        FFloatingSelectionCreateOperation = nullptr;
        extracted = history->extractFrom(FUndoHistoryBookmark + 1);
    }
    // The steps behind both bookmarks have been moved, so a later rollBackHistory must not act on
    // them.
    FUndoHistoryBookmark = -1;
    FUndoHistoryBookmarkInitialCutOperation = -1;
    const bool openedCombined = history != nullptr && history->openCombinedOperation();
    if (history != nullptr) {
        // The cut goes in first and the extracted steps after it, in the order in which they
        // happened, so that undoing runs through them backwards.
        if (frameCut)
            history->append(std::move(frameCut));
        history->appendAll(std::move(extracted));
    }

    // Collects what has to be redrawn: the place the pixels came from, then the place they went to
    // and both the old and the new selection.
    TRectangle area = floating->projectArea();
    bool selectionTransformed = false;
    if (place) {
        area.include(placeTransformedPixels(
            FFourPointTransformationHandler->transformation().getTargetAreaTopLeft().intPoint(false), true));
        // The selection is transformed along with the pixels, through the same provider, so its
        // outline matches the placed result.
        if (pixelSelection != nullptr && pixelSelection->active() && floating->selectionMap() != nullptr
            && FTransformationProvider) {
            // The backup holds the selection as it was before; without its area, old selection
            // bits outside the target would be missed by the recorded step.
            if (pixelSelection->mapBackup() != nullptr)
                area.include(pixelSelection->mapBackup()->getMinArea());
            area.include(FTransformationProvider->getEffectiveTargetArea());
            TTransformationUtils::apply(*FTransformationProvider, *floating->selectionMap(), *pixelSelection->map(),
                                        FTransformationProvider->getTargetPosition());
            TPixelSelectionModificationProcessing processing(*project, true);
            processing.processModification(area, {});
            if (history != nullptr && processing.hasRecordedOperation())
                history->append(processing.consumeRecordedOperation());
            // Taken only after the step is recorded, so that the new selection becomes the base
            // for the next change.
            pixelSelection->backup();
            selectionTransformed = true;
        }
    }
    if (removeSelection && pixelSelection != nullptr && pixelSelection->active()) {
        // Pixels lifted by this tool give up their floating state before the selection is removed.
        if (!initiallyActive)
            floating->release();
        TSelectionUtils::removeSelection(*project);
    }
    // Floating state that the tool created itself ends here with a notification. One that existed
    // before goes through the shared removal, whose flag is set only for a given selection map
    // that was not already transformed above.
    if (!initiallyActive || removeSelection) {
        floating->release();
        PostFourPointToolEvent(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged}, project));
    } else {
        TFloatingSelectionUtils::remove(*project, floating->selectionMapGiven() && !selectionTransformed);
    }
    // Closed only if it was opened here; the result and any selection step recorded above must lie
    // before this point to belong to the same undo step.
    if (openedCombined)
        history->closeCombinedOperation();
    drawingFramework().includeForViewUpdate(vumAll, area);
    drawingFramework().processPendingViewUpdates();
}

// --- Keys, hints, cursor -------------------------------------------------------------------------

bool TAbstractFourPointPixelTransformationTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Order of precedence: the base class first, then the handler during tmTransform, then the
    // named shortcuts. The first one that takes the key ends the search.
    if (TAbstractPixelTransformationTool::processKeyToggle(key, extraKeys, down))
        return true;
    if (FMode == tmNone)
        return false;
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    // The handler sees releases as well as presses, since it has keys that act while held; the
    // shortcuts below react to presses only.
    if (FMode == tmTransform && handler.processKeyToggle(key, extraKeys, down)) {
        drawingFramework().processPendingViewUpdates();
        postTransformationInfo();
        return true;
    }
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (!down || shortcuts == nullptr)
        return false;
    if (shortcuts->matches(QStringLiteral("shortCutToggleObjectTransformationHandles"), key, extraKeys)) {
        TTransformationSettings& settings = ToolSettings().transformation;
        settings.showHandles = !settings.showHandles;
        applyHandlesVisibility(settings.showHandles);
        // Tells other listeners about the new setting. The tool gets this event too and applies
        // the same visibility again, which changes nothing.
        PostFourPointToolEvent(std::make_unique<TTransformationSettingsChangedEvent>(
            settings, TTransformationSettingsElements{tsHandlesVisibility}));
        drawingFramework().processPendingViewUpdates();
        return true;
    }
    if (FMode == tmTransform && FSourceType == stCanvas
        && shortcuts->matches(QStringLiteral("shortCutRemoveFloatingObject"), key, extraKeys)) {
        removeAndStop(false);
        return true;
    }
    return false;
}

// The handler's shortcuts count as taken only in tmTransform, matching processKeyToggle, which
// doesn't pass keys to it in other modes.
bool TAbstractFourPointPixelTransformationTool::isShortCutUsed(TShortCut shortCut) const
{
    if (TAbstractPixelTransformationTool::isShortCutUsed(shortCut))
        return true;
    if (const INamedShortcuts* shortcuts = NamedShortcuts();
        shortcuts != nullptr && shortcuts->matches(QStringLiteral("shortCutToggleObjectTransformationHandles"), shortCut))
        return true;
    return FMode == tmTransform && FFourPointTransformationHandler->isShortCutUsed(shortCut);
}

QString TAbstractFourPointPixelTransformationTool::getHint() const
{
    if (FMode == tmPlace)
        return GetText(QStringLiteral("STRING_CONST.tool.fourPointBrushTransformations.place.usage.hint"));
    // A hint for the handle or action at hand goes before the general one, which names the
    // shortcut for finishing (0 if no shortcuts are available).
    const QString handlerHint = FFourPointTransformationHandler->getHint();
    if (!handlerHint.isEmpty())
        return handlerHint;
    const INamedShortcuts* shortcuts = NamedShortcuts();
    const TShortCut finish = shortcuts != nullptr ? shortcuts->shortCutOf(QStringLiteral("shortCutFinishOperation")) : 0;
    return GetTextWithShortCut(
        FSourceType == stCanvas
            ? QStringLiteral("STRING_CONST.tool.fourPointFloatingSelectionTransformations.transform.usage.hint")
            : QStringLiteral("STRING_CONST.tool.fourPointBrushTransformations.transform.usage.hint"),
        finish);
}

// A special cursor from the base class wins; the handler is asked only where its handles can be
// used.
int32_t TAbstractFourPointPixelTransformationTool::getCursor() const
{
    const int32_t inherited = TAbstractPixelTransformationTool::getCursor();
    if (inherited != crDefault)
        return inherited;
    return FMode == tmTransform ? FFourPointTransformationHandler->getCursor() : crDefault;
}

// --- Events --------------------------------------------------------------------------------------

bool TAbstractFourPointPixelTransformationTool::canProcessAppEvent(const TAppEvent& event) const
{
    return dynamic_cast<const TTransformationSettingsChangedEvent*>(&event) != nullptr
           || dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr
           || dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr
           || dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr
           || dynamic_cast<const TProjectEvent*>(&event) != nullptr
           || dynamic_cast<const TTransformationOperationTriggered*>(&event) != nullptr;
}

// Shows changed source pixels under an unchanged quad. The source is refreshed first, then the map
// is recomputed by force, and only then is the overlay marked, so that it renders from current
// data.
void TAbstractFourPointPixelTransformationTool::refreshPreview()
{
    if (FLayerDataProvider)
        FLayerDataProvider->refresh();
    if (FFourPointProvider)
        FFourPointProvider->update(TRectangle::emptyRectangle(), true);
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay()) {
        overlay->markChanged();
        overlay->setForceTransformation(true);
    }
    drawingFramework().processPendingViewUpdates();
}

// Points the tool and its frame provider at the current brush. Planes, transparent colour and
// active frame are set together, since a redefined brush may differ in all three.
void TAbstractFourPointPixelTransformationTool::reassignBrush()
{
    FBrush = CurrentBitmapBrush;
    if (FBrush == nullptr || !FLayerDataProvider)
        return;
    const QStringList ids = FLayerDataProvider->getLayerIds();
    const TFrameProviderRef frames = ids.isEmpty() ? nullptr : FLayerDataProvider->getFrames(ids.front());
    if (!frames)
        return;
    frames->setSourceFramePlanes(&FBrush->framePlanes(), false);
    frames->setTransparentColorIndex(FBrush->transparentColor());
    frames->setActiveFrameIndex(FBrush->currentFrameIndex());
}

void TAbstractFourPointPixelTransformationTool::processAppEvent(TAppEvent& event)
{
    // Events arriving during a placement or generation are ignored, because reacting would replace
    // the provider and mapper that are in use.
    if (!active() || FMode == tmNone || FPlacementOrGenerationInProgress)
        return;
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    if (const auto* changed = dynamic_cast<const TTransformationSettingsChangedEvent*>(&event)) {
        const TTransformationSettings& settings = ToolSettings().transformation;
        // The comparison is for exactly one element. An event carrying the reference point
        // together with something else takes the last branch, the full rebuild.
        if (changed->changedElements() == TTransformationSettingsElements{tsReferencePoint}) {
            handler.setRelativeReferencePoint(settings.relativeReferencePoint);
        } else if (changed->changedElements() == TTransformationSettingsElements{tsHandlesVisibility}) {
            applyHandlesVisibility(settings.showHandles);
            drawingFramework().processPendingViewUpdates();
        } else {
            applyProcessing(true, true);
        }
        return;
    }
    if (const auto* brushEvent = dynamic_cast<const TBrushEvent*>(&event)) {
        // Changes to other brushes don't concern the preview, nor does a brush event while canvas
        // pixels are being transformed.
        if (FSourceType != stBrush || brushEvent->brush() != CurrentBitmapBrush)
            return;
        reassignBrush();
        if (FLayerDataProvider)
            FLayerDataProvider->refresh();
        // While placing, the quad is made anew at the size of the changed brush, under the cursor
        // or outside the canvas. Once fixed, only the source size is adapted, so the user's
        // shaping of the quad is kept.
        if (FMode == tmPlace) {
            const TFloatPoint position = currentPosition().isEmpty()
                                             ? TFloatPoint::from(-FBrush->width(), -FBrush->height())
                                             : TFloatPoint::from(FBrush->getOrigin(currentPosition(), true));
            handler.resetTransformation(position, getSourceFrameSize(), FBrush->getSizeAsPoint());
            dockReferencePointAtBrushHandle();
        } else {
            handler.transformation().resizeSource(getSourceFrameSize());
        }
        refreshPreview();
        return;
    }
    if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
        // Canvas pixels depend on the project's active frame, so a change of frame needs new
        // source pixels; a brush has its own frames.
        if (FSourceType == stCanvas && projectEvent->elements().contains(peActiveFrameChanged))
            refreshPreview();
        return;
    }
    if (const auto* triggered = dynamic_cast<const TTransformationOperationTriggered*>(&event))
        if (FMode == tmTransform)
            processTransformationOperation(triggered->operation());
}

// Carries out an operation triggered outside the canvas, for example a flip or a rotation by 90
// degrees, on the handler's quad. The caller makes sure of tmTransform.
void TAbstractFourPointPixelTransformationTool::processTransformationOperation(int32_t operation)
{
    using TOp = TTransformationOperationTriggered;
    TFourPointTransformationHandler& handler = *FFourPointTransformationHandler;
    switch (operation) {
    case TOp::opFlipX: handler.flipHorizontal(); break;
    case TOp::opFlipY: handler.flipVertical(); break;
    case TOp::opRotate90Ccw: handler.rotate90Ccw(); break;
    case TOp::opRotate90Cw: handler.rotate90Cw(); break;
    case TOp::opRotate180: handler.rotate180(); break;
    case TOp::opTransformationModifiedSeparately:
        // Here the quad's values have already been changed elsewhere, so the handler first takes
        // them over, then reports the change to update the preview, and finally redraws its
        // handles.
        handler.updateTransformation();
        handler.fireChangeEvent();
        handler.refresh();
        break;
    default:
        // Maps by distance from the top left entry: an operation 4 above
        // opSetReferencePointTopLeft gives the dock 4 above rpdTopLeft. Both enumerations must
        // therefore list the positions in the same order. Unknown operations fall through without
        // effect.
        if (operation >= TOp::opSetReferencePointTopLeft && operation <= TOp::opSetReferencePointBottomRight)
            handler.setReferencePoint(
                static_cast<TReferencePointDock>(rpdTopLeft + (operation - TOp::opSetReferencePointTopLeft)));
        break;
    }
    // Relies on the numeric order of the operations: values up to opRotate180 also refresh the
    // cursor and the views.
    if (operation <= TOp::opRotate180)
        refreshCursorAndViews();
    drawingFramework().processPendingViewUpdates();
}
