#pragma once

// TLayerOperation: the data of one or several layers before a change (and,
// for settings and complete backups, after it, taken at the first undo):
// removal, settings, complete backup, and the change between image and
// animation layer. Pixels go to one block file per layer beside the step's
// data file (the data file name followed by the layer id); settings go to a
// detached copy of the layer.
//
// A layer whose pixels cannot be written could never be re-created by undo:
// store then answers false, shows the writer's error and marks the storage
// failed, and the command that made the step changes nothing.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/history/layer_structure_change_operation.h"
#include "model/history/processed_operation.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

enum TLayerOperationType : int32_t {
    lotRemoveLayer,
    lotChangeSettings,
    lotCompleteBackup,
    lotTurnToImageLayer,
    lotTurnToAnimationLayer
};

// The captured state of one layer. Deleting it deletes its pixel files.
class TLayerData
{
public:
    TLayerData() = default;
    ~TLayerData();
    TLayerData(const TLayerData&) = delete;
    TLayerData& operator=(const TLayerData&) = delete;

    QStringList layerContentsFiles;
    // Frames stored in the pixel file (1 for an image layer).
    int32_t storedFrameCount = 0;
    QString layerId;
    QString nextLayerId;
    QString parentLayerId;
    std::unique_ptr<TProjectLayer> layerEntry;
    QString fileSeparationId;
    TProjectLayer::TLayerType layerType = TProjectLayer::ltMultiFrame;
};

using TLayerDataList = std::vector<std::unique_ptr<TLayerData>>;

class TLayerOperation : public TProcessedOperation
{
public:
    TLayerOperation(TOperationHistory* operationHistory, const QString& caption, const TProjectLayerList& layers,
                    TLayerOperationType operationType);
    TLayerOperation(TOperationHistory* operationHistory, const QString& caption, TProjectLayer* layer,
                    TLayerOperationType operationType);
    ~TLayerOperation() override;

    // Records the state before the change (first call only). False, with the
    // error shown and the storage marked failed, when pixels cannot be written.
    bool store();
    void storeRedoData() {}
    // Capture (first call) and change; false, nothing changed, when the
    // capture failed.
    bool executeTurnToImageLayer(int32_t frameIndex);
    bool executeTurnToAnimationLayer();

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    TLayerOperationType operationType() const { return FOperationType; }
    const QStringList& layerIds() const { return FLayerIds; }

private:
    TProjectLayerStack* layerStack() const;
    // Empty on success, else the error text of the first failed pixel write.
    QString captureLayerData(TLayerDataList& target, bool storeSettings, bool storeContents,
                             const QString& fileSuffix = QString());
    // Walks the list from the last entry to the first; false after a pixel
    // read error (shown).
    bool restoreLayerData(const TLayerDataList& list, bool restoreContents);
    bool refuseStorage(const QString& errorText);

    TLayerOperationType FOperationType;
    QStringList FLayerIds;
    int32_t FFrameIndex = 0;
    bool FUndoStored = false;
    bool FRedoStored = false;
    TLayerDataList FUndoLayerData;
    TLayerDataList FRedoLayerData;
    std::unique_ptr<TLayerStructureChangeOperation> FLayerStructureChangeOperation;
};
