#pragma once

// Small steps whose before and after values stay in memory: the spare-frame
// swap and the pixel selection switch, the frame delays, a palette gradient,
// the channel bit depths and the pattern drawing switch. The command creates
// the step, lets it store the state before the change, changes the project and
// appends it; the state after is read at the first undo.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/pixel_types.h"
#include "model/history/processed_operation.h"
#include "model/image/plane_types.h"
#include "model/paint/gradient.h"

class TProject;

enum TSimpleOperationType : int32_t { sotSpareFrameSwap, sotEnableMask, sotDisableMask };

class TSimpleOperation : public TProcessedOperation
{
public:
    TSimpleOperation(TOperationHistory* operationHistory, const QString& caption, const QString& layerId,
                     int32_t firstFrame, int32_t lastFrame, TSimpleOperationType operationType);

    void store() { setContainsChanges(true); }
    bool undo() override;
    bool redo() override;

    const QString& layerId() const { return FLayerId; }
    int32_t firstFrame() const { return FFirstFrame; }
    int32_t lastFrame() const { return FLastFrame; }
    TSimpleOperationType operationType() const { return FOperationType; }

private:
    int32_t FFirstFrame;
    int32_t FLastFrame;
    QString FLayerId;
    TSimpleOperationType FOperationType;
};

class TDelayChangeOperation : public TProcessedOperation
{
public:
    TDelayChangeOperation(TOperationHistory* operationHistory, const QString& caption);

    // Entries 0 .. frame count, at most the whole delay table.
    void store();
    bool undo() override;
    bool redo() override;

private:
    std::vector<uint16_t> captureDelays() const;
    void writeDelays(const std::vector<uint16_t>& delays);

    std::vector<uint16_t> FUndoDelays;
    std::vector<uint16_t> FRedoDelays;
    bool FRedoDataStored = false;
};

enum TGradientOperationType : int32_t { gopModification, gopAdd, gopDelete };

class TGradientOperation : public TProcessedOperation
{
public:
    TGradientOperation(TOperationHistory* operationHistory, const QString& caption, const QString& gradientId,
                       TFrameContainerType plane, TGradientOperationType operationType);

    // After adding a gradient; before changing or deleting one.
    void store();
    bool undo() override;
    bool redo() override;

    const QString& gradientId() const { return FGradientId; }

private:
    void addCopy(const TGradient& data);
    void removeGradient();
    void takeRedoCopy();
    void afterChange();

    TFrameContainerType FPlane;
    QString FGradientId;
    int32_t FGradientIndex = 0;
    TGradient FUndoData;
    TGradient FRedoData;
    TGradientOperationType FOperationType;
};

class TChannelBitDepthOperation : public TProcessedOperation
{
public:
    TChannelBitDepthOperation(TOperationHistory* operationHistory, const QString& caption);

    void store();
    bool undo() override;
    bool redo() override;

private:
    void apply(const TChannelBitDepthSettings& channels);

    TChannelBitDepthSettings FUndoChannels;
    TChannelBitDepthSettings FRedoChannels;
};

class TPatternDrawingEnableOperation : public TProcessedOperation
{
public:
    TPatternDrawingEnableOperation(TOperationHistory* operationHistory, bool enable);

    // Creates the step and switches (through redo); the caller appends it.
    static std::unique_ptr<TPatternDrawingEnableOperation> execute(TProject& project, bool enable);
    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    bool FEnable;
};
