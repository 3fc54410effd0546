/*
 * Carries out the undo and redo of small project settings, each step writing remembered values
 * back into the project. The delay, gradient and bit depth steps hold two copies: store() takes
 * the one for undo before the change, and undo() reads the one for redo out of the project before
 * it overwrites it, so redo() has something to write only after an undo. The mask, spare frame and
 * pattern steps hold no copy, because their change can be reversed by a call on the project.
 * Without a project, store() leaves the step unmarked, and undo() and redo() answer true without
 * doing anything.
 */
#include "model/history/setting_operations.h"

#include <algorithm>

#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"

// --- Spare frame and pixel selection -----------------------------------------------------------------

TSimpleOperation::TSimpleOperation(TOperationHistory* operationHistory, const QString& caption,
                                   const QString& layerId, int32_t firstFrame, int32_t lastFrame,
                                   TSimpleOperationType operationType)
    : TProcessedOperation(operationHistory, caption), FFirstFrame(firstFrame), FLastFrame(lastFrame),
      FLayerId(layerId), FOperationType(operationType)
{
}

// Enabling and disabling the mask mirror each other: what undo does for one is what redo does for
// the other.
bool TSimpleOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    switch (FOperationType) {
    case sotSpareFrameSwap:
        // A swap is its own inverse, so undo and redo make the same call. Only the last frame
        // number of the range takes part in it.
        return project->swapFrameWithSpareFrame(project->layerStack()->getLayerById(FLayerId), FLastFrame);
    case sotEnableMask:
        project->enablePixelSelection(false);
        return true;
    case sotDisableMask:
        // The selection itself is not kept in this step; the project brings back the one it holds.
        project->restorePixelSelection();
        return true;
    }
    return true;
}

// Must stay the mirror of undo(): a new operation type needs a case in both, since a type without
// a case falls through to the plain true at the end.
bool TSimpleOperation::redo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    switch (FOperationType) {
    case sotSpareFrameSwap:
        return project->swapFrameWithSpareFrame(project->layerStack()->getLayerById(FLayerId), FLastFrame);
    case sotEnableMask:
        project->restorePixelSelection();
        return true;
    case sotDisableMask:
        project->enablePixelSelection(false);
        return true;
    }
    return true;
}

// --- Delays --------------------------------------------------------------------------------------------

TDelayChangeOperation::TDelayChangeOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

// Copies the start of the delay table, one entry more than there are frames: 10 frames give the 11
// entries 0 to 10. The clamp keeps the count inside the table for long projects. The project must
// exist, which the callers check.
std::vector<uint16_t> TDelayChangeOperation::captureDelays() const
{
    const TProject& project = *getProject();
    const auto count = static_cast<size_t>(std::clamp(project.getFrameCount() + 1, 0, DelayTableSize));
    return {project.delays.begin(), project.delays.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Overwrites as many entries as were captured and leaves the ones behind them alone. An empty
// vector therefore changes nothing, which is what a redo without an earlier undo comes to.
void TDelayChangeOperation::writeDelays(const std::vector<uint16_t>& delays)
{
    std::copy(delays.begin(), delays.end(), getProject()->delays.begin());
}

// Must run before the delays are changed, because it reads the current ones as the state to return
// to.
void TDelayChangeOperation::store()
{
    if (getProject() == nullptr)
        return;
    FUndoDelays = captureDelays();
    setContainsChanges(true);
}

bool TDelayChangeOperation::undo()
{
    if (getProject() == nullptr)
        return true;
    // The state after the change is read here, before the old delays go back over it. The flag
    // limits this to the first undo; later ones reuse that copy.
    if (!FRedoDataStored) {
        FRedoDelays = captureDelays();
        FRedoDataStored = true;
    }
    writeDelays(FUndoDelays);
    return true;
}

bool TDelayChangeOperation::redo()
{
    if (getProject() != nullptr)
        writeDelays(FRedoDelays);
    return true;
}

// --- Gradients ---------------------------------------------------------------------------------------------

TGradientOperation::TGradientOperation(TOperationHistory* operationHistory, const QString& caption,
                                       const QString& gradientId, TFrameContainerType plane,
                                       TGradientOperationType operationType)
    : TProcessedOperation(operationHistory, caption), FPlane(plane), FGradientId(gradientId), FUndoData(plane),
      FRedoData(plane), FOperationType(operationType)
{
}

// Remembers the position for all three types, but the contents only for a change or a deletion. An
// added gradient needs no undo copy, since its undo just removes it by id.
void TGradientOperation::store()
{
    TProject* project = getProject();
    if (project == nullptr)
        return;
    TGradientCollection& collection = *project->getGradients();
    const TGradient* gradient = collection.getGradientById(FGradientId);
    FGradientIndex = collection.getGradientPosition(gradient);
    if (gradient != nullptr && FOperationType != gopAdd)
        FUndoData.assign(*gradient);
    setContainsChanges(true);
}

// Reads the gradient as it is now, so every undo of a change or an addition refreshes the redo
// data. If the id is not found, the former copy stays.
void TGradientOperation::takeRedoCopy()
{
    if (const TGradient* gradient = getProject()->gradients(FPlane)->getGradientById(FGradientId))
        FRedoData.assign(*gradient);
}

// Puts a gradient back under its old identity. The id is set after assign() so that FGradientId is
// the one that stays, because later undo and redo calls look the gradient up by it. Adding comes
// first, and the move then brings it to the stored position.
void TGradientOperation::addCopy(const TGradient& data)
{
    TGradientCollection& collection = *getProject()->gradients(FPlane);
    TGradient* gradient = collection.addGradient();
    gradient->assign(data);
    gradient->setId(FGradientId);
    collection.moveGradient(gradient, FGradientIndex);
}

// Does nothing when the id is no longer in the collection.
void TGradientOperation::removeGradient()
{
    TGradientCollection& collection = *getProject()->gradients(FPlane);
    if (const TGradient* gradient = collection.getGradientById(FGradientId))
        collection.removeGradient(gradient);
}

bool TGradientOperation::undo()
{
    if (getProject() == nullptr)
        return true;
    // This has to happen before the switch, which overwrites or removes the gradient. For a
    // deletion there is nothing to read: the gradient is absent at this point, and its redo needs
    // only the id.
    if (FOperationType != gopDelete)
        takeRedoCopy();
    switch (FOperationType) {
    case gopModification:
        if (TGradient* gradient = getProject()->gradients(FPlane)->getGradientById(FGradientId))
            gradient->assign(FUndoData);
        break;
    case gopAdd:
        removeGradient();
        break;
    case gopDelete:
        addCopy(FUndoData);
        break;
    }
    return true;
}

bool TGradientOperation::redo()
{
    if (getProject() == nullptr)
        return true;
    switch (FOperationType) {
    case gopModification:
        if (TGradient* gradient = getProject()->gradients(FPlane)->getGradientById(FGradientId))
            gradient->assign(FRedoData);
        break;
    case gopAdd:
        // The copy was taken by the undo that removed the gradient, so edits present at that
        // moment come back with it.
        addCopy(FRedoData);
        break;
    case gopDelete:
        removeGradient();
        break;
    }
    return true;
}

// --- Channel bit depths ---------------------------------------------------------------------------------------

TChannelBitDepthOperation::TChannelBitDepthOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

void TChannelBitDepthOperation::store()
{
    if (getProject() == nullptr)
        return;
    FUndoChannels = getProject()->projectSettings()->channels();
    setContainsChanges(true);
}

// Sets the depths in two places, the project settings and the project's own alpha depth. Both undo
// and redo go through here so that the two keep the same alpha value.
void TChannelBitDepthOperation::apply(const TChannelBitDepthSettings& channels)
{
    getProject()->projectSettings()->setChannels(channels);
    getProject()->setAlphaBitDepth(channels.alphaBits);
}

bool TChannelBitDepthOperation::undo()
{
    if (getProject() == nullptr)
        return true;
    // Read before apply() replaces the channels, and again at each undo.
    FRedoChannels = getProject()->projectSettings()->channels();
    apply(FUndoChannels);
    return true;
}

bool TChannelBitDepthOperation::redo()
{
    if (getProject() != nullptr)
        apply(FRedoChannels);
    return true;
}

// --- Pattern drawing ---------------------------------------------------------------------------------------------

TPatternDrawingEnableOperation::TPatternDrawingEnableOperation(TOperationHistory* operationHistory, bool enable)
    : TProcessedOperation(operationHistory, QString()), FEnable(enable)
{
}

// The first switch takes the same path as a later redo. Its result decides whether the step is
// marked as containing changes.
std::unique_ptr<TPatternDrawingEnableOperation> TPatternDrawingEnableOperation::execute(TProject& project,
                                                                                        bool enable)
{
    auto operation = std::make_unique<TPatternDrawingEnableOperation>(TOperationHistory::of(project), enable);
    operation->setContainsChanges(operation->redo());
    return operation;
}

// Switches to the opposite of FEnable rather than to a remembered state, so it fits a step that
// really changed the mode.
bool TPatternDrawingEnableOperation::undo()
{
    return getProject() == nullptr || getProject()->enablePatternDrawing(!FEnable);
}

bool TPatternDrawingEnableOperation::redo()
{
    return getProject() == nullptr || getProject()->enablePatternDrawing(FEnable);
}

// The direction is ignored, since the same event announces the mode change for undo and for redo.
void TPatternDrawingEnableOperation::applyEvents(TAppEventQueue& queue, bool)
{
    queue.process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePatternDrawingModeChanged}));
}
