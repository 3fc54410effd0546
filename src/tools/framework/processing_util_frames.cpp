// The frame and canvas commands of TProcessingUtil: flips, rotations,
// scrolling, frame insertion and deletion, the brush as frames and the
// animation made from an undo history.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/ui_events.h"
#include "model/commands/project_layer_processing.h"
#include "model/history/combined_operation.h"
#include "model/history/frame_delete_operation.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/selection/transform_operations.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_manager.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/processing_util_messages.h"
#include "tools/framework/tool_manager.h"

namespace {

// Changes the frames and canvas of a project and records the changes as steps in its undo history.
// The usual path is to check whether the command may run, cancel the running tool, let an
// operation object make the change and hand that object to the history, which owns it from then
// on. Inserting, deleting and appending frames spare a transformation tool and finish by closing
// the combined operation that the cancel leaves open. History, event queue and tool manager may be
// absent, so calls on them are guarded by null checks. The animation command works the other way
// round: it replays the history and merges its states into a new project.
constexpr int32_t ScrollNotificationCloseTime = 5000;

// Applies the step's events at once, then records it.
void ApplyAndAppend(TProject& project, std::unique_ptr<TProcessedOperation> step)
{
    // An operation that returned no step has nothing to announce or to undo.
    if (step == nullptr)
        return;
    // The events must go out before the move below, because step is empty once the history has
    // taken it. Without a history the step is destroyed on return, and the change cannot be
    // undone.
    if (TAppEventQueue* queue = AppEventQueue())
        step->applyEvents(*queue, false);
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->append(std::move(step));
}

// After frames were inserted, deleted or appended.
void RefreshFrameStructure()
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateElementsSet elements;
        for (TUiUpdateElements element : {ueActiveFramePixelDisplay, ueDimensions, ueAnimationSettings,
                                          uePixelSelectionChanged, ueColorPalettes, ueProjectAttributes,
                                          ueTileLibrary})
            elements.include(element);
        TUiUpdateEvent event(elements);
        queue->process(&event, false);
    }
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

// The backup of the active frame is renewed before the refresh, so that whatever reacts to the
// events already finds it matching the new frames.
void MarkFramesChanged(TProject& project)
{
    project.setUnsavedChanges(true);
    project.backupActiveFrameData();
    RefreshFrameStructure();
}

bool ConnectedMapProjectsInUse(TProject& project)
{
    // With tile mapping switched off the engine is not even looked up, and the answer is false.
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    return engine != nullptr && engine->connectedMapProjects().isUsed();
}

// Tables count as equal when red, green and blue agree at every index. The order matters: the same
// colours at other indexes make the tables different, since pixels store indexes.
bool ColorTablesEqual(const TRGBTable8& first, const TRGBTable8& second)
{
    for (size_t index = 0; index < first.size(); ++index)
        if (first[index].red != second[index].red || first[index].green != second[index].green ||
            first[index].blue != second[index].blue)
            return false;
    return true;
}

// Copies the pixels of the scratch frame that are not the transparent colour
// into the target frame at the top-left corner, both planes alike.
void CopyOpaquePixels(const TFramePlanes& scratch, TFramePlanes& target, int32_t targetFrame,
                      uint8_t transparentColor)
{
    // The scratch planes hold a single frame, hence the fixed number 1. The colour plane is
    // required on both sides, the alpha plane is optional.
    const TFrame* sourceColors = scratch.getFrame(fctIndexedColor, 1);
    TFrame* targetColors = target.getFrame(fctIndexedColor, targetFrame);
    if (sourceColors == nullptr || targetColors == nullptr)
        return;
    const TFrame* sourceAlpha = scratch.getFrame(fctAlpha, 1);
    TFrame* targetAlpha = target.getFrame(fctAlpha, targetFrame);
    // Clips to the smaller of the two frames. A 32 x 16 brush on a 20 x 20 layer copies 20 x 16
    // pixels, and the rest of the target keeps its content.
    const int32_t width = std::min(sourceColors->width(), targetColors->width());
    const int32_t height = std::min(sourceColors->height(), targetColors->height());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t color = sourceColors->getPixel(x, y);
            if (color == transparentColor)
                continue;
            targetColors->setPixel(x, y, color);
            // Alpha follows the pixels that were copied, so a skipped pixel keeps its old alpha
            // too. If either side has no alpha plane, the colour is still written.
            if (sourceAlpha != nullptr && targetAlpha != nullptr)
                targetAlpha->setPixel(x, y, sourceAlpha->getPixel(x, y));
        }
}

bool FramesEqual(const TFramePlanes& planes, int32_t first, int32_t second)
{
    for (TFrameContainerType planeType : AllFrameContainerTypes) {
        const TFrame* a = planes.getFrame(planeType, first);
        const TFrame* b = planes.getFrame(planeType, second);
        // A plane missing from both frames counts as equal, a plane present in one of them as a
        // difference. The first test also makes sure that b is not null when a is dereferenced.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->equals(*b)))
            return false;
    }
    return true;
}

// Merges the source as it stands at this moment, so the result depends on the position its history
// was moved to before the call. Hidden layers and layers of other kinds are left out.
void MergeVisibleLayers(TProject& source, TProjectLayer& target, int32_t targetFrame)
{
    const TProjectLayerList layers =
        source.layerStack()->getLayers(flsVisible, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    TProjectLayerProcessing(source).mergeLayers(layers, target, 1, 1, targetFrame, {});
}

} // namespace

bool TProcessingUtil::isTransformationToolActive()
{
    // Without a tool manager or an active tool the answer is false, and callers then cancel
    // tooling as usual.
    const TToolManager* manager = ToolManager();
    const TCanvasTool* active = manager != nullptr ? manager->getActiveTool(true) : nullptr;
    return active != nullptr && isTransformationTool(active->getId());
}

void TProcessingUtil::flipFrames(TProject& project, TFlipMode flipMode)
{
    // The second check runs only if the first one passed, so at most one of them complains. Both
    // come before the cancel, which leaves a running tool alone when the command is refused.
    if (!ensureSelectedLayersCanBeModifiedOrComplain(&project) || !ensureSelectionForPatternDrawingOrComplain(&project))
        return;
    cancelAnyTooling(&project, false, true, true);
    ApplyAndAppend(project, TFrameFlipOperation::execute(project, flipMode));
}

void TProcessingUtil::rotateFrames(TProject& project, TRotationMode rotationMode)
{
    // The same order as in flipFrames: checks, cancel, execute, record.
    if (!ensureSelectedLayersCanBeModifiedOrComplain(&project) || !ensureSelectionForPatternDrawingOrComplain(&project))
        return;
    cancelAnyTooling(&project, false, true, true);
    ApplyAndAppend(project, TFrameRotateOperation::execute(project, rotationMode));
}

void TProcessingUtil::flipCanvas(TProject& project, TFlipMode flipMode)
{
    // The refusal comes before the cancel, so the tool in use survives it. Unlike flipFrames, no
    // check of the selected layers is made here.
    if (ConnectedMapProjectsInUse(project)) {
        ShowProcessingErrorBox(
            QStringLiteral("STRING_CONST.tileMapping.error.canvasFlipNotAvailableWhenUsingConnectedProjects"));
        return;
    }
    cancelAnyTooling(&project, false, false, false);
    ApplyAndAppend(project, TCanvasFlipOperation::execute(project, flipMode));
}

void TProcessingUtil::rotateCanvas(TProject& project, TRotationMode rotationMode)
{
    // The same refusal as in flipCanvas, with its own message.
    if (ConnectedMapProjectsInUse(project)) {
        ShowProcessingErrorBox(
            QStringLiteral("STRING_CONST.tileMapping.error.canvasRotationNotAvailableWhenUsingConnectedProjects"));
        return;
    }
    cancelAnyTooling(&project, false, false, false);
    ApplyAndAppend(project, TCanvasRotateOperation::execute(project, rotationMode));
}

// Scrolls the pixels inside one rectangle: the whole canvas or, when a pixel selection is enabled,
// the selected area. The result is false only when the selection is refused; an operation that
// yields no step still gives true.
bool TProcessingUtil::scrollFrames(TProject& project, const std::vector<int32_t>& frameIndexes,
                                   TFramePlanes::TScrollMode scrollMode)
{
    TRectangle area = project.getSizeAsRectangle();
    if (project.isPixelSelectionEnabled()) {
        const TBooleanMap* mask = project.pixelSelection()->map();
        // Scrolling needs a rectangle to wrap or shift in. Once this test has passed, the bounding
        // area of the mask is the selection itself.
        if (mask == nullptr || !mask->isRectangle()) {
            ShowProcessingErrorNotification(QStringLiteral("STRING_CONST.frameScrolling.error.invalidSelection"),
                                            ScrollNotificationCloseTime);
            return false;
        }
        area = mask->getMinArea();
    }
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    // Remembered before it is overwritten below. Without an engine the value is a filler that
    // restoreUpdateMode ignores.
    const TTileMapUpdateMode previousUpdateMode = engine != nullptr ? engine->updateMode() : tmumModifyTiles;
    const auto restoreUpdateMode = [&]() {
        if (engine != nullptr)
            engine->setUpdateMode(previousUpdateMode);
    };
    // The engine works in this mode while the operation runs, and the user's mode comes back on
    // both ways out, normal or by exception.
    if (engine != nullptr)
        engine->setUpdateMode(tmumModifyTiles);
    try {
        // Locked layers are skipped, and a selected group stands for the layers inside it.
        const QStringList layerIds = project.layerStack()->getLayerIds(
            flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
            {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups});
        auto step = TFrameScrollOperation::execute(project, layerIds, frameIndexes, scrollMode, area);
        if (step != nullptr) {
            TFrameScrollOperation& scrolled = *step;
            if (TOperationHistory* history = TOperationHistory::of(project))
                history->append(std::move(step));
            if (TAppEventQueue* queue = AppEventQueue())
                scrolled.applyEvents(*queue, false);
        }
    } catch (...) {
        restoreUpdateMode();
        throw;
    }
    restoreUpdateMode();
    project.backupActiveFrameData();
    project.setUnsavedChanges(true);
    return true;
}

void TProcessingUtil::InsertFramesAfterActive(TProject& project, int32_t numberOfFrames, bool createCopies)
{
    // A transformation holds pixels that exist only while its tool runs.
    const bool keepTooling = isTransformationToolActive();
    // The first flag set to true leaves a combined operation open in the history. The closing call
    // at the end of the method therefore depends on the same keepTooling value.
    if (!keepTooling)
        cancelAnyTooling(&project, true, false, false);
    TOperationHistory* history = TOperationHistory::of(project);
    auto step = std::make_unique<TFrameInsertOperation>(history);
    // The new frames start right behind the active one: with frame 3 active and two frames asked
    // for, they become frames 4 and 5. If execute fails, the step is dropped and nothing is marked
    // as changed.
    if (step->execute(project.getActiveFrameIndex() + 1, numberOfFrames, createCopies)) {
        if (history != nullptr)
            history->append(std::move(step));
        MarkFramesChanged(project);
    }
    // Runs after a failed insertion as well, otherwise later steps would end up in the combined
    // operation still open.
    if (!keepTooling && history != nullptr)
        history->closeCombinedOperation();
}

void TProcessingUtil::DeleteSelectedFrames(TProject& project)
{
    const int32_t frameCount = project.getFrameCount();
    TIntegerArray selected;
    // Numbers outside the project are dropped before counting, so they cannot distort the test
    // below. With 4 frames and a selection of 2, 3 and 9, frames 2 and 3 remain.
    for (int32_t frame : project.timeLine()->selection().getSelectionIndexes(false))
        if (frame >= 1 && frame <= frameCount)
            selected.push_back(frame);
    // At least one frame always stays.
    if (frameCount <= 1 || static_cast<int32_t>(selected.size()) >= frameCount)
        return;
    // An empty selection means the active frame. The test above has already ensured at least two
    // frames, so one is left even then.
    if (selected.empty())
        selected.push_back(project.getActiveFrameIndex());
    const bool keepTooling = isTransformationToolActive();
    if (!keepTooling)
        cancelAnyTooling(&project, true, false, false);
    TOperationHistory* history = TOperationHistory::of(project);
    auto step = std::make_unique<TFrameDeleteOperation>(history);
    // The returned text is the error, and an empty text means success. On failure the step is
    // discarded and no frame change is marked.
    const QString error = step->execute(selected);
    if (!error.isEmpty()) {
        step.reset();
        if (TAppEventQueue* queue = AppEventQueue()) {
            TMessagePopupEvent event(error, mtError, TMsgDlgButtons{mbOK});
            queue->process(&event, false);
        }
    } else {
        if (history != nullptr)
            history->append(std::move(step));
        MarkFramesChanged(project);
    }
    if (!keepTooling && history != nullptr)
        history->closeCombinedOperation();
}

void TProcessingUtil::appendBrushAsFrameToActiveProject(TBitmapBrush& brush)
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    const bool keepTooling = isTransformationToolActive();
    if (!keepTooling)
        cancelAnyTooling(project, true, false, false);
    TOperationHistory* history = TOperationHistory::of(*project);
    const int32_t oldFrameCount = project->getFrameCount();
    // Read before the insertion so that the user can be put back on the same frame afterwards.
    const int32_t activeFrame = project->getActiveFrameIndex();
    TProjectLayer* layer = project->layerStack()->activeLayerWithFrames();
    const int32_t brushFrames = brush.getFrameCount();

    auto insert = std::make_unique<TFrameInsertOperation>(history);
    // The brush frames go behind the last frame. With 5 project frames and 3 brush frames they are
    // inserted from 6 on, and k = 1 to 3 fills frames 6, 7 and 8.
    if (layer != nullptr && insert->execute(oldFrameCount + 1, brushFrames, false)) {
        // Insertion and pixels are joined into one step, so a single undo removes both.
        auto combined = std::make_unique<TCombinedOperation>(history, QString());
        combined->addOperation(std::move(insert));
        auto bitmaps = std::make_unique<TMultiBitmapOperation>(history, QString());
        // One frame of working space, refilled for each brush frame. The palette change below
        // happens here, which leaves the brush itself unchanged.
        TFramePlanes scratch(false);
        TFramePlanes& brushPlanes = brush.framePlanes();
        const TRectangle brushArea = TRectangle::fromValues(0, 0, brushPlanes.width(), brushPlanes.height());
        if (scratch.setDimensions(brushPlanes.enabledPlaneTypes(), brushPlanes.width(), brushPlanes.height(), 1)) {
            for (int32_t k = 1; k <= brushFrames; ++k) {
                const int32_t target = oldFrameCount + k;
                brushPlanes.copyFrame(k, scratch, 1);
                TFrame* scratchColors = scratch.getFrame(fctIndexedColor, 1);
                const TFrame* targetColors = layer->framePlanes()->getFrame(fctIndexedColor, target);
                // Pixels are indexes, so copying them under a different colour table would show
                // wrong colours. Equal tables need no remapping.
                if (scratchColors != nullptr && targetColors != nullptr &&
                    !ColorTablesEqual(*scratchColors->getRgbTablePtr(), *targetColors->getRgbTablePtr())) {
                    // The new table is installed first and the old one kept as backup, from which
                    // the remapping learns what the indexes used to mean. The transparent index is
                    // passed along because CopyOpaquePixels tests for that same index afterwards.
                    scratchColors->setPalette(*targetColors->getRgbTablePtr(), fpsBackupCurrent);
                    scratchColors->remapColors(brush.transparentColor());
                }
                CopyOpaquePixels(scratch, *layer->framePlanes(), target, brush.transparentColor());
                // Stored after the copy, so that the step holds the finished pixels of the new
                // frame.
                bitmaps->store(layer->id(), target, brushArea, project->layerStack()->enabledPlanes(), false);
            }
        }
        // Must follow the insertion within the combined step, since the bitmaps belong to frames
        // that exist only once it has been carried out.
        combined->addOperation(std::move(bitmaps));
        if (history != nullptr)
            history->append(std::move(combined));
        project->setActiveFrameIndex(activeFrame);
        MarkFramesChanged(*project);
    }
    if (!keepTooling && history != nullptr)
        history->closeCombinedOperation();
}

TProject* TProcessingUtil::CreateAnimationFromUndoHistory(TProject& project)
{
    TOperationHistory* history = TOperationHistory::of(project);
    TProjectManager* manager = ProjectManager();
    if (history == nullptr || manager == nullptr)
        return nullptr;
    // A running tool may veto undo and redo behind its bookmark.
    cancelAnyTooling(&project, false, false, false);
    // Taken after the cancel, so anything the cancel does to the history is included. It is both
    // the end of the replay and the place to which the project returns.
    const int32_t finalPosition = history->getPosition();
    history->jumpTo(0);

    // Created after the jump to 0, so the animation starts with the size the canvas had at the
    // beginning of the history.
    TProject* animation = manager->createNewProject(project.getWidth(), project.getHeight(), 1,
                                                    project.isAlphaEnabled(), false);
    if (animation == nullptr) {
        history->jumpTo(finalPosition);
        return nullptr;
    }
    try {
        animation->setFileName(animation->untitledName());
        animation->setUnsavedChanges(true);
        TProjectLayer* target = animation->layerStack()->activeLayerWithFrames();
        MergeVisibleLayers(project, *target, 1);
        // Each redo adds one frame showing the state it reached. A final position of 3 gives the
        // states 0, 1, 2 and 3 as frames 1 to 4, before repeats are removed.
        while (history->getPosition() < finalPosition) {
            const int32_t before = history->getPosition();
            history->redo();
            // A vetoed or failed redo would be asked again for ever.
            if (history->getPosition() == before)
                break;
            if (!animation->setFrameCount(animation->getFrameCount() + 1))
                break;
            // A redone step may have changed the canvas size. The animation follows without
            // scaling, anchored at the top left, and without undo because it is only being built.
            if ((project.getWidth() != animation->getWidth() || project.getHeight() != animation->getHeight()) &&
                !resize(*animation, project.getWidth(), project.getHeight(), scaling::rsmTopLeft, scaling::smNone,
                        false, target->transparentColor(), false))
                break;
            MergeVisibleLayers(project, *target, animation->getFrameCount());
        }
        // Drop every frame that repeats the one before it.
        int32_t frame = 2;
        // After a removal the next frame moves into the same number, so the counter advances only
        // when a frame is kept. The sequence A A B B A becomes A B A: only neighbours are
        // compared, and a state that returns later stays.
        while (frame <= animation->getFrameCount()) {
            if (FramesEqual(*target->framePlanes(), frame - 1, frame))
                animation->removeFrames(frame, 1);
            else
                ++frame;
        }
        // The merged frames may carry different colour tables, so the flag is worked out from the
        // finished frames.
        target->setIndexedColorTablesEqual(target->scanIfIndexedColorTablesEqual());
    } catch (...) {
        // The exception ends here: the half-built animation is deleted and the caller gets null.
        manager->deleteProject(animation);
        animation = nullptr;
    }
    // Reached after success, an early break or an exception alike, so that the source project gets
    // its own state back.
    history->jumpTo(finalPosition);
    return animation;
}
