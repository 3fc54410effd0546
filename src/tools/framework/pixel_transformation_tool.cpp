/*
 * Runs a pixel transformation as a session on the canvas: prepare takes the pixels from a brush or
 * from the floating selection, shows them through an overlay, and finish or stop ends the run. The
 * source data, the transformation provider and the mapper are shared by the preview and by the
 * methods that produce the final pixels; these switch to full quality for their work and back
 * afterwards. The history position saved by prepare marks what belongs to the run: stop returns to
 * it, finish leaves the history alone, and the event handler keeps undo from passing it.
 */
#include "tools/framework/pixel_transformation_tool.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/operation_history_event.h"
#include "model/imaging/scale3x_frame_processor.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/single_layer_data_provider.h"
#include "model/selection/transformation_mappers.h"
#include "model/selection/transformation_utils.h"
#include "model/tilemap/frame_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_settings.h"

// Vetoes an undo that would reach before the tool's start while the tool is
// active, and notes whether the tool's run added steps.
class TAbstractPixelTransformationTool::TLocalAppEventHandler : public TAppEventHandler
{
public:
    explicit TLocalAppEventHandler(TAbstractPixelTransformationTool& tool) : FTool(tool) {}

    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TOperationHistoryEvent*>(&event) != nullptr;
    }
    void process(TAppEvent& event) override
    {
        auto& historyEvent = static_cast<TOperationHistoryEvent&>(event);
        const TOperationHistory* history = historyEvent.operationHistory();
        // Events of another project's history are ignored, as are events that come before prepare
        // has set the bookmark or after the run has ended.
        if (history == nullptr || !FTool.isTrackedHistory(*history))
            return;
        // stop reads FStepsAdded to decide whether it may delete the steps above the bookmark or
        // has to leave them for redo.
        if (historyEvent.operationEventType() == oetAdded)
            FTool.FStepsAdded = true;
        else if (historyEvent.operationEventType() == oetBeforeUndo && FTool.isUndoBlocked(*history))
            historyEvent.setAbortOperation(true);
    }

private:
    TAbstractPixelTransformationTool& FTool;
};

TAbstractPixelTransformationTool::TAbstractPixelTransformationTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework)
{
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = false;
    FAutoScroll = true;
    FWorkSpaceRestrictions.include(wsrReinitOnProjectSwitch);
    // The handler holds a reference to this tool, so the destructor has to take it off the queue
    // again. Without a queue there is no handler: undo is then not vetoed and FStepsAdded stays
    // false.
    if (TAppEventQueue* queue = AppEventQueue())
        FLocalAppEventHandler = queue->addHandler(std::make_unique<TLocalAppEventHandler>(*this));
}

TAbstractPixelTransformationTool::~TAbstractPixelTransformationTool()
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->removeHandler(FLocalAppEventHandler);
}

// --- Helpers -------------------------------------------------------------------------------------

TOperationHistory* TAbstractPixelTransformationTool::activeHistory() const
{
    const TProject* project = getActiveProject();
    return project != nullptr ? TOperationHistory::of(*project) : nullptr;
}

TFloatingPixelsOverlay* TAbstractPixelTransformationTool::pixelTransformationOverlay() const
{
    const TProject* project = getActiveProject();
    return project != nullptr ? TFloatingPixelsOverlay::find(*project, TFloatingPixelsOverlay::PixelTransformationId)
                              : nullptr;
}

bool TAbstractPixelTransformationTool::isTrackedHistory(const TOperationHistory& history) const
{
    // Only the history the tool started on; another project's undo is none of its business.
    return active() && FUndoHistoryBookmark != -1 && &history == activeHistory();
}

bool TAbstractPixelTransformationTool::isUndoBlocked(const TOperationHistory& history) const
{
    if (!isTrackedHistory(history))
        return false;
    // The later of the two marks counts. With the bookmark at 5 and the lift of the selection at
    // 6, an undo at position 6 is refused because it would put the pixels back under the running
    // tool; at 7 it is allowed. Without a lift the second mark is -1 and an undo at 5 is refused.
    return std::max(FUndoHistoryBookmarkInitialCutOperation, FUndoHistoryBookmark) >= history.getPosition();
}

bool TAbstractPixelTransformationTool::isFullProcessingActive() const
{
    return ToolSettings().transformation.previewProcessing || FPlacementOrGenerationInProgress;
}

void TAbstractPixelTransformationTool::applyPreprocessing(bool respectPreview)
{
    if (!FLayerDataProvider)
        return;
    uint8_t preprocessing = ToolSettings().transformation.preprocessing;
    if (respectPreview && !isFullProcessingActive())
        preprocessing = tprNone;
    if (preprocessing == tprScale3x)
        FLayerDataProvider->setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
    else
        FLayerDataProvider->setFrameProcessor(nullptr);
    FLayerDataProvider->refresh();
}

TTransformationMapperRef TAbstractPixelTransformationTool::createTransformationMapper(bool respectPreview)
{
    // Bilinear needs the setting and, for callers that respect the preview, full processing too.
    // With bilinear set and full processing off, true gives the nearest neighbour mapper and false
    // the bilinear one.
    const bool bilinear = ToolSettings().transformation.postprocessing == tpoBilinear
                          && !(respectPreview && !isFullProcessingActive());
    // Each call makes a new object, so whoever was given the former mapper keeps using it until
    // the new one is handed over, as updateProcessing does for the overlay.
    if (bilinear)
        FTransformationMapper = std::make_shared<TBilinearTransformationMapper>();
    else
        FTransformationMapper = std::make_shared<TNearestNeighbourTransformationMapper>();
    return FTransformationMapper;
}

void TAbstractPixelTransformationTool::updateProcessing(bool respectPreview)
{
    applyPreprocessing(respectPreview);
    // The mapper follows the quality too, and the preview takes the new one.
    createTransformationMapper(respectPreview);
    TFloatingPixelsOverlay* overlay = pixelTransformationOverlay();
    if (overlay != nullptr && overlay->isReady() && FLayerDataProvider && FTransformationProvider)
        overlay->setUp(FLayerDataProvider, FTransformationProvider, FTransformationMapper);
}

bool TAbstractPixelTransformationTool::switchToFullQuality()
{
    // False means that nothing was switched, so the caller has nothing to put back. After true the
    // caller has to run updateProcessing(true), or the provider and the mapper stay at full
    // quality for the preview.
    if (isFullProcessingActive())
        return false;
    createTransformationMapper(false);
    applyPreprocessing(false);
    return true;
}

TPoint TAbstractPixelTransformationTool::getSourceFrameSize() const
{
    if (!FLayerDataProvider)
        return {0, 0};
    const QStringList ids = FLayerDataProvider->getLayerIds();
    const TFrameProviderRef frames = ids.isEmpty() ? nullptr : FLayerDataProvider->getFrames(ids.front());
    if (!frames)
        return {0, 0};
    return {frames->getFrameWidth(), frames->getFrameHeight()};
}

// --- Life cycle ----------------------------------------------------------------------------------

void TAbstractPixelTransformationTool::reset()
{
    TCanvasTool::reset();
    FMode = tmNone;
    FUndoHistoryBookmark = -1;
    FUndoHistoryBookmarkInitialCutOperation = -1;
    FStepsAdded = false;
    FTransformationProvider.reset();
    FTransformationMapper.reset();
    FLayerDataProvider.reset();
    FBrush = nullptr;
    FFloatingPixelDefinition = nullptr;
    FFloatingPixelInitiallyActive = false;
    FFloatingSelectionCreateOperation = nullptr;
    FPlacementOrGenerationInProgress = false;
    // The enabled state of the floating selection is not restored here; stop and finish do that
    // before they call reset.
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        overlay->tearDown();
}

bool TAbstractPixelTransformationTool::prepare()
{
    const bool result = TCanvasTool::prepare();
    TProject* project = getActiveProject();
    if (project == nullptr) {
        reset();
        return false;
    }
    TOperationHistory* history = activeHistory();
    // Taken before the selection is lifted, so that the lift lies above the bookmark and stop can
    // undo it. Without a history the bookmark is -1, which switches the undo veto off.
    FUndoHistoryBookmark = history != nullptr ? history->getPosition() : -1;
    FStepsAdded = false;
    // Set before the checks that can fail, because stop returns at once while the mode is tmNone.
    FMode = FSourceType == stBrush ? tmPlace : tmTransform;
    if (FSourceType == stCanvas && !ensureFloatingSelection()) {
        reset();
        return false;
    }
    // The order is fixed: assignSource needs the provider made here, the preprocessing is then set
    // on it, and the overlay comes last because it takes all the parts.
    createLayerDataProvider();
    assignSource();
    if (!FLayerDataProvider) {
        // Takes back a lift this run made.
        stop(false);
        return false;
    }
    applyPreprocessing(true);
    createTransformationProvider();
    createTransformationMapper(true);
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        if (FTransformationProvider)
            overlay->setUp(FLayerDataProvider, FTransformationProvider, FTransformationMapper);
    return result;
}

bool TAbstractPixelTransformationTool::ensureFloatingSelection()
{
    TProject& project = *getActiveProject();
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    if (definition == nullptr)
        return false;
    if (definition->isActive()) {
        FFloatingPixelInitiallyActive = true;
    } else {
        std::unique_ptr<TFloatingSelectionCreateOperation> step =
            TFloatingSelectionUtils::createFromSelection(project, true, true);
        if (!step || !definition->isActive())
            return false;
        FFloatingSelectionCreateOperation = step.get();
        if (TOperationHistory* history = activeHistory()) {
            if (!history->append(std::move(step))) {
                FFloatingSelectionCreateOperation = nullptr;
                return false;
            }
            // Read after the append, so the mark includes the lift and isUndoBlocked protects it.
            FUndoHistoryBookmarkInitialCutOperation = history->getPosition();
        }
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePixelSelectionChanged}));
    }
    // The tool shows the pixels itself while it runs.
    if (TFloatingPixelsOverlay* overlay =
            TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId))
        overlay->setVisible(false);
    // Stays off for the whole run; stop and finish switch it on again.
    definition->setEnabled(false);
    return true;
}

void TAbstractPixelTransformationTool::createLayerDataProvider()
{
    TProject& project = *getActiveProject();
    if (FSourceType == stBrush) {
        // The brush has no layer of its own, so its frames sit in a provider that follows the
        // active layer of the project. They get their content in assignSource.
        auto provider = std::make_shared<TSingleLayerDataProvider>(std::make_shared<TStandardFrameProvider>());
        provider->followActiveLayer(project.layerStack());
        FLayerDataProvider = provider;
    } else if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project)) {
        FLayerDataProvider = definition->pixelDataRef();
    }
}

void TAbstractPixelTransformationTool::assignSource()
{
    if (FSourceType == stBrush) {
        FBrush = CurrentBitmapBrush;
        if (FBrush == nullptr || !FLayerDataProvider) {
            // Dropping the provider is how failure is reported: prepare finds it empty and stops
            // the run.
            FLayerDataProvider.reset();
            return;
        }
        const QStringList ids = FLayerDataProvider->getLayerIds();
        const TFrameProviderRef frames = FLayerDataProvider->getFrames(ids.front());
        frames->setSourceFramePlanes(&FBrush->framePlanes(), false);
        frames->setTransparentColorIndex(FBrush->transparentColor());
        // The active frame has to match the brush, since placing a single frame takes its source
        // frame from here.
        frames->setActiveFrameIndex(FBrush->currentFrameIndex());
    } else {
        FFloatingPixelDefinition = TFloatingPixelDefinition::of(*getActiveProject());
    }
}

void TAbstractPixelTransformationTool::stop(bool /*toolSwitch*/)
{
    if (FMode == tmNone)
        return;
    if (TOperationHistory* history = activeHistory(); history != nullptr && FUndoHistoryBookmark != -1) {
        // The mark of the lift has to go before the jump. With the bookmark at 5 and the lift at
        // 6, isUndoBlocked would otherwise still answer true at 6, which is the step to be undone.
        FUndoHistoryBookmarkInitialCutOperation = -1;
        if (FStepsAdded) {
            // Every step above the bookmark is the tool's (its first one cut
            // off any older redo steps). The quad steps would only move a
            // quad that is going away.
            history->removeFrom(FUndoHistoryBookmark + 1, OperationClass<TFourPointTransformationOperation>);
            // The jump comes before the second removal: the remaining steps are first undone and
            // only then deleted, so none of them is left to redo.
            history->jumpTo(FUndoHistoryBookmark);
            history->removeFrom(FUndoHistoryBookmark + 1);
        } else {
            // Nothing of the tool's: the steps above are the user's to redo.
            history->jumpTo(FUndoHistoryBookmark);
        }
    }
    FUndoHistoryBookmark = -1;
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        overlay->tearDown();
    // The selection overlay is shown again only if the pixels floated before the run; a selection
    // lifted by the run itself has been taken back by the jump above.
    if (FSourceType == stCanvas && FMode == tmTransform) {
        TProject* project = getActiveProject();
        if (FFloatingPixelInitiallyActive)
            if (TFloatingPixelsOverlay* overlay =
                    TFloatingPixelsOverlay::find(*project, TFloatingPixelsOverlay::ProjectFloatingSelectionId))
                overlay->setVisible(true);
        if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(*project))
            definition->setEnabled(true);
    }
    // The tool manager does not reset a stopped tool; nothing of this run may linger.
    reset();
}

// Ends the run and keeps its history steps, the lift included: unlike stop it neither jumps nor
// deletes. It does not place any pixels either.
void TAbstractPixelTransformationTool::finish()
{
    if (FMode == tmNone)
        return;
    if (TFloatingPixelsOverlay* overlay = pixelTransformationOverlay())
        overlay->tearDown();
    if (TProject* project = getActiveProject())
        if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(*project))
            definition->setEnabled(true);
    reset();
}

// --- Keys ----------------------------------------------------------------------------------------

bool TAbstractPixelTransformationTool::isShortCutUsed(TShortCut shortCut) const
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return false;
    // The tool claims cancel and finish whatever its mode; the other two keys count only while it
    // transforms, and removal only for pixels from the canvas.
    if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), shortCut)
        || shortcuts->matches(QStringLiteral("shortCutFinishOperation"), shortCut))
        return true;
    if (shortcuts->matches(QStringLiteral("shortCutSendBrushToContainer"), shortCut))
        return FMode == tmTransform;
    if (shortcuts->matches(QStringLiteral("shortCutRemoveFloatingObject"), shortCut))
        return FMode == tmTransform && FSourceType == stCanvas;
    return TCanvasTool::isShortCutUsed(shortCut);
}

bool TAbstractPixelTransformationTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return false;
    // Cancel and finish act when the key is released, sending the brush when it is pressed.
    if (!down) {
        if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
            stop(false);
            return true;
        }
        if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
            finish();
            return true;
        }
        return false;
    }
    if (FMode == tmTransform && shortcuts->matches(QStringLiteral("shortCutSendBrushToContainer"), key, extraKeys)) {
        TBitmapBrush brush;
        transformToBrush(brush);
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(new TBrushAddToCurrentContainerEvent(&brush, false), true);
    }
    return false;
}

// --- Placing and generating ----------------------------------------------------------------------

TRectangle TAbstractPixelTransformationTool::placeTransformedPixels(const TPoint& position, bool allFrames)
{
    TProject* project = getActiveProject();
    if (project == nullptr || !FLayerDataProvider || !FTransformationProvider || !FTransformationMapper)
        return TRectangle::emptyRectangle();
    const QStringList layerIds = FLayerDataProvider->getLayerIds();
    const TFrameProviderRef firstFrames =
        layerIds.isEmpty() ? nullptr : FLayerDataProvider->getFrames(layerIds.front());
    if (!firstFrames)
        return TRectangle::emptyRectangle();
    const TFloatingPixelData* floatingData =
        FFloatingPixelDefinition != nullptr ? FFloatingPixelDefinition->pixelData() : nullptr;

    int32_t firstSourceFrame;
    int32_t firstTargetFrame;
    int32_t frameCount;
    if (allFrames) {
        firstSourceFrame = 1;
        // The brush's current frame goes to the project's active frame, and its other frames line
        // up around it.
        if (FSourceType == stBrush)
            firstTargetFrame =
                project->getActiveFrameIndex() - (FBrush != nullptr ? FBrush->currentFrameIndex() : 1) + 1;
        else
            firstTargetFrame = floatingData != nullptr ? floatingData->firstProjectFrameIndex() : 1;
        // Frames that would land before project frame 1 are skipped. With brush frame 3 current
        // and project frame 2 active, the first target is 2 - 3 + 1 = 0; so the source starts at
        // frame 2 and the target at 1, and brush frame 3 still meets project frame 2.
        if (firstTargetFrame < 1) {
            firstSourceFrame += 1 - firstTargetFrame;
            firstTargetFrame = 1;
        }
        const int32_t sourceFrames = firstFrames->getFrameCount();
        if (sourceFrames < firstSourceFrame)
            return TRectangle::emptyRectangle();
        // Both ends limit the count: 5 source frames from frame 2 on leave 4, and a project of 3
        // frames from frame 1 on cuts them to 3.
        frameCount = std::min(sourceFrames - firstSourceFrame + 1, project->getFrameCount() - firstTargetFrame + 1);
        if (frameCount < 1)
            return TRectangle::emptyRectangle();
    } else {
        firstSourceFrame = firstFrames->getActiveFrameIndex();
        firstTargetFrame = project->getActiveFrameIndex();
        frameCount = 1;
    }

    const TTransFormationMap* map = FTransformationProvider->getTransFormationMap();
    const TPoint size = map != nullptr && !map->isEmpty() ? TPoint{map->width(), map->height()} : getSourceFrameSize();
    TFramePlanes planes(false);
    // Checked before the quality switch and the history group, so this exit has nothing to put
    // back.
    if (!planes.setDimensions(FLayerDataProvider->getEnabledFramePlanes(), size.x, size.y, frameCount))
        return TRectangle::emptyRectangle();

    const bool switched = switchToFullQuality();
    TOperationHistory* history = activeHistory();
    // The result decides whether the group is closed below: one that was not opened here must not
    // be ended here.
    const bool openedCombined = history != nullptr && history->openCombinedOperation();
    TIntegerArray frameIndices;
    if (FSourceType == stCanvas && floatingData != nullptr && allFrames) {
        // When all frames of a floating selection are placed, its own index list is used; in the
        // other cases each frame stands for itself, as 1, 2, 3.
        frameIndices = floatingData->frameIndices();
    } else {
        for (int32_t i = 1; i <= frameCount; ++i)
            frameIndices.push_back(i);
    }
    FModifiedArea = TRectangle::emptyRectangle();
    for (const QString& layerId : layerIds) {
        const TFrameProviderRef frames = FLayerDataProvider->getFrames(layerId);
        if (!frames)
            continue;
        // One buffer serves the layers in turn, so each result has to be placed before the next
        // layer is transformed.
        transformFrames(*frames, firstSourceFrame, planes);
        TProjectLayer* layer = project->layerStack()->getLayerById(layerId);
        if (layer == nullptr)
            continue;
        // The area grows with each placed layer, so one view update at the end covers them
        // together.
        FModifiedArea.include(TFrameUtils::placePixels(*layer, firstTargetFrame, position, planes, frameIndices, 1,
                                                       frameCount, TRectangle::fromValues(0, 0, size.x, size.y),
                                                       frames->getTransparentColorIndex(), *project));
    }
    if (openedCombined)
        history->closeCombinedOperation();
    if (switched)
        updateProcessing(true);
    drawingFramework().includeForViewUpdate(vumAll, FModifiedArea);
    return FModifiedArea;
}

std::unique_ptr<TFloatingPixelDefinition> TAbstractPixelTransformationTool::createFloatingPixelsFromTransformation()
{
    TProject* project = getActiveProject();
    if (project == nullptr || FSourceType != stCanvas || FFloatingPixelDefinition == nullptr
        || FFloatingPixelDefinition->pixelData() == nullptr || !FTransformationProvider || !FTransformationMapper
        || !FLayerDataProvider)
        return nullptr;
    const TFloatingPixelData& data = *FFloatingPixelDefinition->pixelData();
    // Bound to no project: the copy goes to the clipboard, which outlives projects.
    auto result = std::make_unique<TFloatingPixelDefinition>(nullptr);
    // The area is that of the transformed pixels, while frame indices, planes and project frames
    // come from the source, so the copy matches it frame by frame.
    if (!result->setup(FTransformationProvider->getEffectiveTargetArea(), data.frameIndices(),
                       data.enabledFramePlanes(), data.firstProjectFrameIndex(), data.projectFrameCount()))
        return nullptr;

    const bool switched = switchToFullQuality();
    bool complete = true;
    for (const QString& layerId : FLayerDataProvider->getLayerIds()) {
        const TFrameProviderRef frames = FLayerDataProvider->getFrames(layerId);
        if (!frames)
            continue;
        if (!result->pixelData()->addLayer(layerId, frames->getTransparentColorIndex())) {
            // There is no early return here: the preview quality has to be put back first, and
            // only then is the incomplete result dropped.
            complete = false;
            break;
        }
        TFloatingPixelLayer* layer = result->pixelData()->getLayer(layerId);
        transformFrames(*frames, 1, *layer->planes());
    }
    // The selection map goes through the same transformation, so that it still fits the pixels.
    if (complete && FFloatingPixelDefinition->selectionMap() != nullptr && result->selectionMap() != nullptr)
        TTransformationUtils::apply(*FTransformationProvider, *FFloatingPixelDefinition->selectionMap(),
                                    *result->selectionMap(), TPoint{0, 0});
    if (switched)
        updateProcessing(true);
    if (!complete)
        return nullptr;
    return result;
}
