/*
 * Records and reverses changes to whole layers: removal, settings, a full backup, and switching
 * between a single image and an animation. captureLayerData turns the listed layers into entries
 * holding their place, settings and, if asked, a file of their pixels; restoreLayerData writes
 * such entries back and re-creates layers that are gone. The operation type decides which parts
 * are saved and which way undo and redo go. Undo data is captured once, before the change, while
 * redo data for settings and full backups is captured by the first undo, so redo must follow an
 * undo.
 */
#include "model/history/layer_operation.h"

#include <QFile>

#include <algorithm>

#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/layer_plane_file.h"
#include "model/history/layer_steps_common.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"

// An entry owns its pixel files, so they vanish from disk as soon as it is dropped.
TLayerData::~TLayerData()
{
    for (const QString& fileName : layerContentsFiles)
        QFile::remove(fileName);
}

TLayerOperation::TLayerOperation(TOperationHistory* operationHistory, const QString& caption,
                                 const TProjectLayerList& layers, TLayerOperationType operationType)
    : TProcessedOperation(operationHistory, caption), FOperationType(operationType)
{
    // Ids are kept because a removed layer comes back as a new object, which would leave a stored
    // pointer dangling.
    for (const TProjectLayer* layer : layers)
        if (layer != nullptr)
            FLayerIds.append(layer->id());
}

TLayerOperation::TLayerOperation(TOperationHistory* operationHistory, const QString& caption, TProjectLayer* layer,
                                 TLayerOperationType operationType)
    : TLayerOperation(operationHistory, caption, TProjectLayerList{layer}, operationType)
{
}

TLayerOperation::~TLayerOperation() = default;

TProjectLayerStack* TLayerOperation::layerStack() const
{
    return getProject() != nullptr ? getProject()->layerStack() : nullptr;
}

// Returns an empty text on success. Layers that no longer exist are skipped, and a missing stack
// counts as success with nothing captured.
QString TLayerOperation::captureLayerData(TLayerDataList& target, bool storeSettings, bool storeContents,
                                          const QString& fileSuffix)
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return {};
    for (const QString& id : FLayerIds) {
        TProjectLayer* layer = stack->getLayerById(id);
        if (layer == nullptr)
            continue;
        auto data = std::make_unique<TLayerData>();
        data->layerId = layer->id();
        data->parentLayerId = layer->parentId();
        data->layerType = layer->layerType();
        data->nextLayerId = stack->getNextLayerId(layer->id(), {});
        // The suffix keeps undo and redo files of the same layer apart, so saving the redo state
        // does not overwrite the pixels the undo is about to read.
        data->fileSeparationId = layer->id() + fileSuffix;
        if (storeContents && layer->hasFrames()) {
            const TFramePlanes& planes = *layer->framePlanes();
            // A layer that shares one image across the project needs only its first frame written.
            const int32_t frameCount = planes.singleFrameInstance() ? 1 : planes.frameCount();
            const QString fileName = dataFileName() + data->fileSeparationId;
            // Listed first, so that even a half-written file is deleted with the entry.
            data->layerContentsFiles.append(fileName);
            const QString error = LayerPlaneFile::write(fileName, planes, 1, frameCount);
            // Leaving here destroys data, which removes the file just begun. Entries already in
            // target keep theirs until the list itself is cleared.
            if (!error.isEmpty())
                return error;
            data->storedFrameCount = frameCount;
        }
        if (storeSettings) {
            // The settings are held in a layer object that is never inserted in the stack;
            // restoring copies them back out of it.
            data->layerEntry = std::make_unique<TProjectLayer>(stack, layer->layerType());
            data->layerEntry->assignSettings(*layer, true);
        }
        target.push_back(std::move(data));
    }
    return {};
}

bool TLayerOperation::restoreLayerData(const TLayerDataList& list, bool restoreContents)
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return true;
    bool result = true;
    // The list is walked backwards because a layer is inserted by the id of its next one. If A and
    // B are removed from in front of C, B must return before C first, so that A can find B.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const TLayerData& data = **it;
        TProjectLayer* layer = stack->getLayerById(data.layerId);
        // A missing layer is re-created only when contents are wanted and its settings were saved;
        // otherwise it is skipped below.
        if (layer == nullptr && restoreContents && data.layerEntry != nullptr) {
            auto created = std::make_unique<TProjectLayer>(stack, data.layerEntry->layerType());
            created->setId(data.layerId);
            // The planes get the project's size before the layer joins the stack, so a failed
            // allocation never leaves a layer without usable planes in it.
            if (created->hasFrames()
                && !created->framePlanes()->setDimensions(stack->enabledPlanes(), stack->width(), stack->height(),
                                                          stack->frameCount())) {
                UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
                return false;
            }
            // The plain pointer is taken before ownership passes to the stack, and is used only if
            // the insertion succeeded.
            TProjectLayer* placed = created.get();
            if (stack->insertLayer(std::move(created), data.nextLayerId))
                layer = placed;
        }
        if (layer == nullptr)
            continue;
        layer->setId(data.layerId);
        layer->setParentId(data.parentLayerId);
        if (data.layerEntry != nullptr)
            layer->assignSettings(*data.layerEntry, true);
        if (restoreContents && layer->hasFrames() && !data.layerContentsFiles.isEmpty()) {
            const QString error = LayerPlaneFile::read(data.layerContentsFiles.front(), *layer->framePlanes(), 1,
                                                       data.storedFrameCount);
            // A read error is reported but does not stop the loop: the remaining layers are still
            // restored, and the result turns false.
            if (!error.isEmpty()) {
                UndoDataFiles::reportError(error);
                result = false;
            }
        }
    }
    return result;
}

bool TLayerOperation::refuseStorage(const QString& errorText)
{
    UndoDataFiles::reportError(errorText);
    setStorageFailed(true);
    return false;
}

bool TLayerOperation::store()
{
    // A repeated call saves nothing and answers with the outcome of the first. The flag is set
    // before the capture, so a failed one is not tried again.
    if (FUndoStored)
        return !storageFailed();
    FUndoStored = true;
    QString error;
    switch (FOperationType) {
    case lotRemoveLayer:
        // Recorded while the layers are still in the stack; undo needs it to bring back the
        // structure from before the removal.
        FLayerStructureChangeOperation = std::make_unique<TLayerStructureChangeOperation>(getOperationHistory(),
                                                                                          QString());
        FLayerStructureChangeOperation->store();
        error = captureLayerData(FUndoLayerData, true, true);
        break;
    case lotChangeSettings:
        error = captureLayerData(FUndoLayerData, true, false);
        break;
    case lotCompleteBackup:
        error = captureLayerData(FUndoLayerData, true, true);
        break;
    case lotTurnToImageLayer:
    case lotTurnToAnimationLayer:
        break;
    }
    if (!error.isEmpty())
        return refuseStorage(error);
    setContainsChanges(true);
    return true;
}

bool TLayerOperation::executeTurnToImageLayer(int32_t frameIndex)
{
    FFrameIndex = frameIndex;
    // Redo comes through here too; the files from the first run still hold the original frames, so
    // they are not written again.
    if (!FUndoStored) {
        FUndoStored = true;
        const QString error = captureLayerData(FUndoLayerData, false, true);
        if (!error.isEmpty())
            return refuseStorage(error);
        setContainsChanges(true);
    }
    if (TProjectLayerStack* stack = layerStack())
        for (TProjectLayer* layer : stack->getLayers(FLayerIds))
            if (layer != nullptr)
                layer->turnIntoSingleImage(std::max(1, frameIndex));
    return true;
}

bool TLayerOperation::executeTurnToAnimationLayer()
{
    if (!FUndoStored) {
        FUndoStored = true;
        const QString error = captureLayerData(FUndoLayerData, false, true);
        if (!error.isEmpty())
            return refuseStorage(error);
        setContainsChanges(true);
    }
    bool result = true;
    // A layer that fails does not stop the others; the error is shown once after the loop.
    if (TProjectLayerStack* stack = layerStack())
        for (TProjectLayer* layer : stack->getLayers(FLayerIds))
            if (layer != nullptr && !layer->turnIntoAnimation())
                result = false;
    if (!result)
        UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
    return result;
}

bool TLayerOperation::undo()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return true;
    switch (FOperationType) {
    case lotRemoveLayer: {
        // The layers have to exist again before the structure step is undone, which happens even
        // if some pixels could not be read.
        const bool restored = restoreLayerData(FUndoLayerData, true);
        if (FLayerStructureChangeOperation != nullptr)
            FLayerStructureChangeOperation->undo();
        return restored;
    }
    case lotChangeSettings:
        // The first undo saves the settings now in force for redo; later undos reuse them.
        if (!FRedoStored) {
            FRedoStored = true;
            captureLayerData(FRedoLayerData, true, false);
        }
        return restoreLayerData(FUndoLayerData, false);
    case lotCompleteBackup:
        if (!FRedoStored) {
            const QString error = captureLayerData(FRedoLayerData, true, true, QStringLiteral("_redo"));
            if (!error.isEmpty()) {
                // Without the redo data the change could not come back: refuse the undo.
                FRedoLayerData.clear();
                UndoDataFiles::reportError(error);
                return false;
            }
            FRedoStored = true;
        }
        return restoreLayerData(FUndoLayerData, true);
    case lotTurnToImageLayer:
        // The layers need room for all frames again before the stored ones can be read into them.
        for (TProjectLayer* layer : stack->getLayers(FLayerIds))
            if (layer != nullptr && !layer->turnIntoAnimation()) {
                UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
                return false;
            }
        return restoreLayerData(FUndoLayerData, true);
    case lotTurnToAnimationLayer:
        for (TProjectLayer* layer : stack->getLayers(FLayerIds))
            if (layer != nullptr)
                layer->turnIntoSingleImage(std::max(1, FFrameIndex));
        return true;
    }
    return true;
}

bool TLayerOperation::redo()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return true;
    switch (FOperationType) {
    case lotRemoveLayer:
        // The ids are looked up afresh, since undo has put new layer objects in the stack.
        for (TProjectLayer* layer : stack->getLayers(FLayerIds))
            if (layer != nullptr)
                stack->removeLayer(layer);
        return true;
    case lotChangeSettings:
        return restoreLayerData(FRedoLayerData, false);
    case lotCompleteBackup:
        return restoreLayerData(FRedoLayerData, true);
    case lotTurnToImageLayer:
        return executeTurnToImageLayer(FFrameIndex);
    case lotTurnToAnimationLayer:
        return executeTurnToAnimationLayer();
    }
    return true;
}

// The second argument is ignored: the same update is queued whatever it says.
void TLayerOperation::applyEvents(TAppEventQueue& queue, bool)
{
    queue.process(std::make_unique<TUiUpdateEvent>(LayerChangeUiElements));
}
