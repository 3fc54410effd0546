#pragma once

// The small steps that change the frame sequence of a project (and the
// colour stencil). Each keeps the few numbers it needs and redoes its change
// by running it again; none writes a data file. execute performs the change
// and answers whether anything happened: the caller appends the step only then.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "base/item_movement.h"
#include "base/numeric.h"
#include "model/history/processed_operation.h"
#include "model/paint/stencil.h"

// Copies of chosen frames, inserted before a frame.
class TFrameInsertCopyOperation : public TProcessedOperation
{
public:
    explicit TFrameInsertCopyOperation(TOperationHistory* operationHistory);

    // False, nothing changed, when the project would reach 10000 frames.
    bool execute(const TIntegerArray& framesToCopy, int32_t destinationFrameIndex, int32_t sourceFrameIndex);
    bool undo() override;
    bool redo() override;

private:
    bool insertCopies();

    int32_t FSourceFrameIndex = 0;
    TIntegerArray FFramesToCopy;
    int32_t FDestinationFrameIndex = 0;
    TBoolArray FInitialSelection;
    int32_t FInitialAudioStartFrame = 0;
};

// Empty frames, or copies of the frame before, inserted before a frame.
class TFrameInsertOperation : public TProcessedOperation
{
public:
    explicit TFrameInsertOperation(TOperationHistory* operationHistory);

    bool execute(int32_t frameToInsertBefore, int32_t numberOfFrames, bool createCopies);
    bool undo() override;
    bool redo() override;

private:
    bool insertFrames();

    int32_t FFrameToInsertBefore = 0;
    int32_t FNumFramesToInsert = 0;
    bool FCreateCopies = false;
    TBoolArray FInitialSelection;
    int32_t FInitialFramePosition = 0;
    int32_t FInitialAudioStartFrame = 0;
};

// Chosen frames moved to another place (pixels, maps, delays, time line).
class TFrameMoveOperation : public TProcessedOperation
{
public:
    explicit TFrameMoveOperation(TOperationHistory* operationHistory);

    // False when no frame would move.
    bool execute(const TIntegerArray& framesToMove, int32_t destinationFrameIndex, int32_t sourceFrameIndex);
    bool undo() override;
    bool redo() override;

private:
    void process(bool reverse);

    TItemMovement FItemMovement;
    int32_t FSourceFrameIndex = 0;
    int32_t FDestinationFrameIndex = 0;
    TBoolArray FInitialSelection;
};

enum TRotateDirection : int32_t { rdLeft, rdRight };

// The selected frame range of the selected unlocked animation layers turned by one place.
class TFramePositionRotateOperation : public TProcessedOperation
{
public:
    // Takes the time line's selected range.
    explicit TFramePositionRotateOperation(TOperationHistory* operationHistory);

    // False for a range of one frame or without a layer to turn.
    bool execute(TRotateDirection direction);
    bool undo() override;
    bool redo() override;

private:
    void rotate(TRotateDirection direction);

    TRotateDirection FDirection = rdRight;
    int32_t FFirstFrame = 0;
    int32_t FLastFrame = 0;
    QStringList FLayersToProcess;
};

// The playback range of the time line.
class TFrameRangeSelectionChange : public TProcessedOperation
{
public:
    TFrameRangeSelectionChange(TOperationHistory* operationHistory, const QString& caption);

    void execute(int32_t newFirstFrame, int32_t newLastFrame);
    bool undo() override;
    bool redo() override;

private:
    int32_t FPreviousFirstFrame = 0;
    int32_t FPreviousLastFrame = 0;
    int32_t FNewFirstFrame = 0;
    int32_t FNewLastFrame = 0;
};

// The order of a frame range reversed (the project performs the first reversal).
class TFrameRevertOperation : public TProcessedOperation
{
public:
    TFrameRevertOperation(TOperationHistory* operationHistory, const QString& caption, const QStringList& layerIds,
                          int32_t firstFrame, int32_t lastFrame);

    void store() {}
    bool undo() override { return revert(); }
    bool redo() override { return revert(); }

private:
    bool revert();

    int32_t FFirstFrame;
    int32_t FLastFrame;
    QStringList FLayerIds;
};

// The colour stencil and the selection mask it made.
class TStencilChangeOperation : public TProcessedOperation
{
public:
    TStencilChangeOperation(TOperationHistory* operationHistory, const QString& caption);

    void store(bool maskInitiallyEnabled, const TStencil& stencilBeforeChange, const TStencil& stencilAfterChange);
    bool undo() override;
    bool redo() override;

private:
    TStencil FUndoStencil;
    TStencil FRedoStencil;
    bool FMaskInitiallyEnabled = false;
};
