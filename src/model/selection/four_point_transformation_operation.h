#pragma once

// TFourPointTransformationOperation: the undo step of one finished change of
// a live quad (a handle drag or a transformation shortcut) while the
// transformation tool is still active. It touches no pixels: undo puts the
// live quad back into the state before the change, redo into the state it
// had when the step was first undone. It does not mark the project modified.
//
// The step refers to a quad it does not own; the transformation tool removes
// its steps from the history before the quad's owner goes away.
//
// TTransformationOperationTriggered is the bus event with which menu
// commands ask the active transformation tool for a flip, a rotation or a
// reference-point dock, and with which these steps, undone or redone, ask
// it to refresh its handles and preview from the quad.

#include <QString>

#include <cstdint>
#include <memory>

#include "core/app_event_queue.h"
#include "model/history/processed_operation.h"
#include "model/image/four_point_transformation.h"

class TOperationHistory;
class TProject;

class TTransformationOperationTriggered : public TAppEvent
{
public:
    enum TOperation : uint8_t {
        opFlipX,
        opFlipY,
        opRotate90Ccw,
        opRotate90Cw,
        opRotate180,
        opTransformationModifiedSeparately,
        opSetReferencePointTopLeft,
        opSetReferencePointTopCenter,
        opSetReferencePointTopRight,
        opSetReferencePointLeftCenter,
        opSetReferencePointCenter,
        opSetReferencePointRightCenter,
        opSetReferencePointBottomLeft,
        opSetReferencePointBottomCenter,
        opSetReferencePointBottomRight
    };

    explicit TTransformationOperationTriggered(TOperation operation) : FOperation(operation) {}

    TOperation operation() const { return FOperation; }

private:
    TOperation FOperation;
};

class TFourPointTransformationOperation : public TProcessedOperation
{
public:
    // Copies previousState as the undo state; targetTransformation is the live
    // quad (not owned). The caller appends the step to the history.
    TFourPointTransformationOperation(TOperationHistory* operationHistory, const QString& caption,
                                      TFourPointTransformation* targetTransformation,
                                      const TFourPointTransformation& previousState);
    ~TFourPointTransformationOperation() override;

    // The first undo keeps the live state for redo.
    bool undo() override;
    bool redo() override;
    // opTransformationModifiedSeparately, synchronously, for undo and redo.
    void applyEvents(TAppEventQueue& queue, bool undo) override;
    bool isProjectModification() const override { return false; }

    TProject* project() const { return FProject; }
    const TFourPointTransformation& undoTransformation() const { return *FUndoTransformation; }
    const TFourPointTransformation& redoTransformation() const { return *FRedoTransformation; }
    bool redoDataStored() const { return FRedoDataStored; }

private:
    TProject* FProject;
    std::unique_ptr<TFourPointTransformation> FUndoTransformation;
    std::unique_ptr<TFourPointTransformation> FRedoTransformation;
    TFourPointTransformation* FTargetTransformation;
    bool FRedoDataStored = false;
};
