/*
 * Carries out and reverses changes to the order, number and playback range of a project's frames,
 * and to its colour stencil. Steps with an execute note the state they will need, make the change
 * through the project, and set the changes flag only if it went through. Undo runs the opposite
 * change and then puts saved values such as the selection, active frame or audio start back over
 * the result; redo runs the forward change again with the same numbers. Frame numbers start at 1
 * and are only valid for the frame count they were taken at, so steps must be undone and redone in
 * strict order.
 */
#include "model/history/frame_structure_operations.h"

#include <algorithm>

#include "model/image/frame_planes.h"
#include "model/project/project.h"

namespace {

// The limit itself is out of reach: 9998 frames plus 1 gives 9999 and passes, 9999 plus 1 gives
// 10000 and is refused.
constexpr int32_t FrameLimit = 10000;

TBoolArray SelectionOf(const TProject& project)
{
    return project.timeLine()->selection().getSelections();
}

// An audio track starting at or after the frame before the destination
// starts count frames later.
void ShiftAudioStart(TProject& project, int32_t destination, int32_t count)
{
    TAudioSettings& audio = project.timeLine()->audio();
    // With destination 5 and count 3, a track starting at frame 4 moves to 7 and one starting at 3
    // stays. Inserting before frame 1 or 2 leaves the start alone.
    if (destination > 2 && audio.hasAudioFile() && audio.startFrame >= destination - 1)
        audio.startFrame += count;
}

// The project's tile-map engine while tile mapping is on; null otherwise.
ITileMapEngine* TileMapEngineOf(TProject& project)
{
    return project.isTileMappingEnabled() ? project.tileMapEngine() : nullptr;
}

} // namespace

// --- Insert copies ------------------------------------------------------------------------------------

TFrameInsertCopyOperation::TFrameInsertCopyOperation(TOperationHistory* operationHistory)
    : TProcessedOperation(operationHistory, QString())
{
}

bool TFrameInsertCopyOperation::execute(const TIntegerArray& framesToCopy, int32_t destinationFrameIndex,
                                        int32_t sourceFrameIndex)
{
    TProject* project = getProject();
    if (project == nullptr)
        return false;
    FFramesToCopy = framesToCopy;
    FDestinationFrameIndex = destinationFrameIndex;
    FSourceFrameIndex = sourceFrameIndex;
    FInitialSelection = SelectionOf(*project);
    FInitialAudioStartFrame = project->timeLine()->audio().startFrame;
    const int32_t frameCount = project->getFrameCount();
    // The sum is taken in 64 bits so that a huge list cannot overflow it. A destination of
    // frameCount + 1 is allowed and appends the copies at the end.
    if (FFramesToCopy.empty() || int64_t{frameCount} + static_cast<int64_t>(FFramesToCopy.size()) >= FrameLimit
        || destinationFrameIndex < 1 || destinationFrameIndex > frameCount + 1
        || std::any_of(FFramesToCopy.begin(), FFramesToCopy.end(),
                       [frameCount](int32_t frame) { return frame < 1 || frame > frameCount; }))
        return false;
    const bool inserted = insertCopies();
    setContainsChanges(inserted);
    return inserted;
}

// Shared by execute and redo. The empty frames go in first as one block and are then filled one at
// a time from the originals, whose numbers may have changed through that insertion.
bool TFrameInsertCopyOperation::insertCopies()
{
    TProject& project = *getProject();
    const auto count = static_cast<int32_t>(FFramesToCopy.size());
    if (!project.insertFrames(FDestinationFrameIndex, count, false))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t source = FFramesToCopy[static_cast<size_t>(i)];
        // FFramesToCopy holds numbers from before the insertion. Copying frames 2 and 5 before
        // frame 4 opens places 4 and 5; frame 2 keeps its number, while the old frame 5 is now
        // found at 7.
        if (source >= FDestinationFrameIndex)
            source += count;
        const int32_t target = FDestinationFrameIndex + i;
        project.layerStack()->copyFrame(source, target);
        // The delays are indexed by the frame number itself, without subtracting one.
        project.delays[static_cast<size_t>(target)] = project.delays[static_cast<size_t>(source)];
        if (ITileMapEngine* engine = TileMapEngineOf(project))
            engine->copyMaps(source, target);
    }
    project.timeLine()->selection().move(FDestinationFrameIndex);
    project.setActiveFrameIndex(FDestinationFrameIndex);
    ShiftAudioStart(project, FDestinationFrameIndex, count);
    return true;
}

bool TFrameInsertCopyOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    // The copies form one unbroken block, so a start and a count are enough to remove them. The
    // selection was saved at the old frame count and therefore goes back after the removal.
    project->removeFrames(FDestinationFrameIndex, static_cast<int32_t>(FFramesToCopy.size()));
    project->setActiveFrameIndex(FSourceFrameIndex);
    project->timeLine()->selection().setSelections(FInitialSelection);
    project->timeLine()->audio().startFrame = FInitialAudioStartFrame;
    return true;
}

bool TFrameInsertCopyOperation::redo()
{
    // FFramesToCopy is never altered by the remapping in insertCopies, so its numbers fit again
    // once undo has restored the old frame count.
    return getProject() == nullptr || insertCopies();
}

// --- Insert -------------------------------------------------------------------------------------------------

TFrameInsertOperation::TFrameInsertOperation(TOperationHistory* operationHistory)
    : TProcessedOperation(operationHistory, QString())
{
}

bool TFrameInsertOperation::execute(int32_t frameToInsertBefore, int32_t numberOfFrames, bool createCopies)
{
    TProject* project = getProject();
    if (project == nullptr)
        return false;
    FFrameToInsertBefore = frameToInsertBefore;
    FNumFramesToInsert = numberOfFrames;
    FCreateCopies = createCopies;
    FInitialFramePosition = project->getActiveFrameIndex();
    FInitialAudioStartFrame = project->timeLine()->audio().startFrame;
    FInitialSelection = SelectionOf(*project);
    // At least one frame must be asked for; the sum is widened to 64 bits before it is compared
    // with the limit.
    if (numberOfFrames < 1 || int64_t{project->getFrameCount()} + numberOfFrames >= FrameLimit)
        return false;
    const bool inserted = insertFrames();
    setContainsChanges(inserted);
    return inserted;
}

bool TFrameInsertOperation::insertFrames()
{
    TProject& project = *getProject();
    if (!project.insertFrames(FFrameToInsertBefore, FNumFramesToInsert, FCreateCopies))
        return false;
    // The last new frame becomes active: 3 frames inserted before frame 5 take places 5 to 7, and
    // 7 is chosen.
    project.setActiveFrameIndex(FFrameToInsertBefore + FNumFramesToInsert - 1);
    ShiftAudioStart(project, FFrameToInsertBefore, FNumFramesToInsert);
    return true;
}

bool TFrameInsertOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    project->removeFrames(FFrameToInsertBefore, FNumFramesToInsert);
    project->setActiveFrameIndex(FInitialFramePosition);
    project->timeLine()->selection().setSelections(FInitialSelection);
    // The saved start is written back instead of subtracting the count, because ShiftAudioStart
    // may have left it unchanged.
    project->timeLine()->audio().startFrame = FInitialAudioStartFrame;
    return true;
}

bool TFrameInsertOperation::redo()
{
    return getProject() == nullptr || insertFrames();
}

// --- Move -------------------------------------------------------------------------------------------------------

TFrameMoveOperation::TFrameMoveOperation(TOperationHistory* operationHistory)
    : TProcessedOperation(operationHistory, QString())
{
}

bool TFrameMoveOperation::execute(const TIntegerArray& framesToMove, int32_t destinationFrameIndex,
                                  int32_t sourceFrameIndex)
{
    TProject* project = getProject();
    if (project == nullptr)
        return false;
    FSourceFrameIndex = sourceFrameIndex;
    FDestinationFrameIndex = destinationFrameIndex;
    // The movement is worked out once and kept; undo and redo apply this same object, backwards or
    // forwards, instead of preparing it again.
    FItemMovement.prepare(framesToMove, destinationFrameIndex, true);
    FInitialSelection = SelectionOf(*project);
    if (FItemMovement.isEmpty())
        return false;
    process(false);
    setContainsChanges(true);
    return true;
}

// Does the move and its undo with one routine. Pixels, maps, delays and time line must all go
// through the same movement in the same direction, or a frame would end up with the delay or map
// of another.
void TFrameMoveOperation::process(bool reverse)
{
    TProject& project = *getProject();
    for (TProjectLayer* layer : project.layerStack()->layers())
        if (layer->hasFrames())
            layer->framePlanes()->moveFrames(FItemMovement, reverse);
    if (ITileMapEngine* engine = TileMapEngineOf(project))
        engine->moveMaps(FItemMovement, reverse);
    // The delays are moved in a separate word array and written back over the originals, which
    // relies on the movement leaving their number unchanged.
    TWordArray delays(project.delays.begin(), project.delays.end());
    if (reverse)
        FItemMovement.applyReverse(delays);
    else
        FItemMovement.apply(delays);
    std::copy(delays.begin(), delays.end(), project.delays.begin());
    project.timeLine()->applyMovement(FItemMovement, reverse);
    // Set after applyMovement, so that the saved selection has the last word on the way back.
    // Going forward, the selection is left as applyMovement made it.
    if (reverse)
        project.timeLine()->selection().setSelections(FInitialSelection);
    project.setActiveFrameIndex(reverse ? FSourceFrameIndex : FDestinationFrameIndex);
}

bool TFrameMoveOperation::undo()
{
    if (getProject() != nullptr)
        process(true);
    return true;
}

bool TFrameMoveOperation::redo()
{
    if (getProject() != nullptr)
        process(false);
    return true;
}

// --- Rotate ------------------------------------------------------------------------------------------------------

TFramePositionRotateOperation::TFramePositionRotateOperation(TOperationHistory* operationHistory)
    : TProcessedOperation(operationHistory, QString())
{
    // The range is fixed at construction, so the step must be created while the selection to turn
    // is still in place. Without a project both ends stay 0 and execute refuses.
    if (const TProject* project = getProject()) {
        FFirstFrame = project->timeLine()->getSelectedRangeStart();
        FLastFrame = project->timeLine()->getSelectedRangeEnd();
    }
}

bool TFramePositionRotateOperation::execute(TRotateDirection direction)
{
    TProject* project = getProject();
    if (project == nullptr)
        return false;
    // Layer ids are kept, not pointers, and the list is made only here: undo and redo turn these
    // same layers even if the layer selection or a lock has changed since.
    FLayersToProcess = project->layerStack()->getLayerIds(
        flsSelected, {TProjectLayer::ltMultiFrame},
        {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    if (FLastFrame <= FFirstFrame || FLayersToProcess.isEmpty())
        return false;
    FDirection = direction;
    rotate(direction);
    setContainsChanges(true);
    return true;
}

// A single movement between the two ends turns the range by one place: for frames 3 to 6, right
// passes (6, 3) and left passes (3, 6). Only the chosen layers' pixels and maps take part; delays
// and the time line belong to all layers and stay put.
void TFramePositionRotateOperation::rotate(TRotateDirection direction)
{
    TProject& project = *getProject();
    TItemMovement movement;
    if (direction == rdRight)
        movement.addMovement(FLastFrame, FFirstFrame);
    else
        movement.addMovement(FFirstFrame, FLastFrame);
    ITileMapEngine* engine = TileMapEngineOf(project);
    for (TProjectLayer* layer : project.layerStack()->getLayers(FLayersToProcess))
        if (layer != nullptr && layer->hasFrames()) {
            layer->framePlanes()->moveFrames(movement, false);
            if (engine != nullptr)
                engine->moveMapsOfLayer(layer->id(), movement, false);
        }
}

bool TFramePositionRotateOperation::undo()
{
    // One turn the other way cancels the first, so no frame data has to be kept.
    if (getProject() != nullptr)
        rotate(FDirection == rdRight ? rdLeft : rdRight);
    return true;
}

bool TFramePositionRotateOperation::redo()
{
    if (getProject() != nullptr)
        rotate(FDirection);
    return true;
}

// --- Playback range -------------------------------------------------------------------------------------------------

TFrameRangeSelectionChange::TFrameRangeSelectionChange(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

void TFrameRangeSelectionChange::execute(int32_t newFirstFrame, int32_t newLastFrame)
{
    TProject* project = getProject();
    if (project == nullptr)
        return;
    FPreviousFirstFrame = project->timeLine()->playbackStartFrame();
    FPreviousLastFrame = project->timeLine()->playbackEndFrame();
    FNewFirstFrame = newFirstFrame;
    FNewLastFrame = newLastFrame;
    project->timeLine()->setPlaybackStartFrame(newFirstFrame);
    project->timeLine()->setPlaybackEndFrame(newLastFrame);
    setContainsChanges(true);
}

bool TFrameRangeSelectionChange::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    // The range is read again here, so redo returns to what stood just before the undo, even if
    // that differs from the values given to execute.
    FNewFirstFrame = project->timeLine()->playbackStartFrame();
    FNewLastFrame = project->timeLine()->playbackEndFrame();
    project->timeLine()->setPlaybackStartFrame(FPreviousFirstFrame);
    project->timeLine()->setPlaybackEndFrame(FPreviousLastFrame);
    return true;
}

bool TFrameRangeSelectionChange::redo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    project->timeLine()->setPlaybackStartFrame(FNewFirstFrame);
    project->timeLine()->setPlaybackEndFrame(FNewLastFrame);
    return true;
}

// --- Reverse --------------------------------------------------------------------------------------------------------------

TFrameRevertOperation::TFrameRevertOperation(TOperationHistory* operationHistory, const QString& caption,
                                             const QStringList& layerIds, int32_t firstFrame, int32_t lastFrame)
    : TProcessedOperation(operationHistory, caption), FFirstFrame(firstFrame), FLastFrame(lastFrame),
      FLayerIds(layerIds)
{
    // There is no execute to set this flag, as the frames have already been reversed when the step
    // is recorded.
    setContainsChanges(true);
}

// Reversing is its own inverse, so undo and redo share this code. In the range 2 to 5, frames 2
// and 5 change places, as do 3 and 4; a second run puts them back.
bool TFrameRevertOperation::revert()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    for (TProjectLayer* layer : project->layerStack()->getLayers(FLayerIds))
        if (layer != nullptr && layer->hasFrames())
            layer->framePlanes()->revertFrames(FFirstFrame, FLastFrame);
    // Bookmarks and delays are shared by all layers, so they are reversed only when the list is as
    // long as the stack. With 2 of 3 layers listed, they stay as they are.
    if (FLayerIds.size() == project->layerStack()->count())
        project->revertFrameBookmarksAndDelays(FFirstFrame, FLastFrame);
    return true;
}

// --- Stencil ---------------------------------------------------------------------------------------------------------------

TStencilChangeOperation::TStencilChangeOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

// Only records the two stencils and whether the mask was on; the project is not touched, so the
// caller makes the change itself.
void TStencilChangeOperation::store(bool maskInitiallyEnabled, const TStencil& stencilBeforeChange,
                                    const TStencil& stencilAfterChange)
{
    FMaskInitiallyEnabled = maskInitiallyEnabled;
    FUndoStencil.assign(stencilBeforeChange);
    FRedoStencil.assign(stencilAfterChange);
    setContainsChanges(true);
}

bool TStencilChangeOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    project->stencil()->assign(FUndoStencil);
    // The mask is switched off only if it was off before the change; one that was already on stays
    // on.
    if (!FMaskInitiallyEnabled)
        project->enablePixelSelection(false);
    return true;
}

bool TStencilChangeOperation::redo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    // The selection is switched first, because the mask map used below may not exist until then.
    // An empty redo stencil switches it off.
    project->enablePixelSelection(!FRedoStencil.isEmpty());
    project->stencil()->assign(FRedoStencil);
    const TFrame* frame = project->getSelectedFramePlane(fctIndexedColor);
    // The mask is not stored but made again from the stencil and the indexed-colour plane selected
    // now; without a map or such a plane this part is skipped.
    if (project->pixelSelection()->map() != nullptr && frame != nullptr)
        project->stencil()->applyToMask(*project->pixelSelection()->map(), *frame);
    return true;
}
