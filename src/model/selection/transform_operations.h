#pragma once

// The geometric commands of the processing menu as undo steps: scrolling
// frames by one pixel, flipping or rotating the selected pixels of the active
// frames (through a temporary floating selection), and flipping or rotating
// the whole project. execute applies the step and answers it; the caller
// posts its events and appends it. None writes a data file of its own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "model/history/combined_operation.h"
#include "model/history/processed_operation.h"
#include "model/image/frame_planes.h"

class TProject;
class TTileEngineOperation;

class TFrameScrollOperation : public TProcessedOperation
{
public:
    TFrameScrollOperation(TOperationHistory* operationHistory, TProject& project);
    ~TFrameScrollOperation() override;

    static std::unique_ptr<TFrameScrollOperation> execute(TProject& project, const QStringList& layerIds,
                                                          const std::vector<int32_t>& frameIndexes,
                                                          TFramePlanes::TScrollMode mode, const TRectangle& area);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    void scroll(TFramePlanes::TScrollMode mode);

    TProject& FProject;
    QStringList FLayerIds;
    TFramePlanes::TScrollMode FMode = TFramePlanes::smLeft;
    TRectangle FArea;
    std::vector<int32_t> FFrameIndexes;
    std::unique_ptr<TTileEngineOperation> FTileLibraryOperation;
};

// Flips or rotates the selected pixels (all pixels without a selection) of
// the selected layers and frames, or an existing floating selection in place.
// The moved pixels are placed exactly once, so partly transparent ones keep
// their alpha; whether the selection was on is taken at execute.
class TFrameTransformOperation : public TProcessedOperation
{
public:
    TFrameTransformOperation(TOperationHistory* operationHistory, TProject& project);
    ~TFrameTransformOperation() override;

    bool undo() override;
    bool redo() override;

protected:
    virtual void transformFloating(bool inverse) = 0;

    TProject& FProject;
    bool FFloatingSelectionInitiallyActive = false;
    bool FPixelSelectionInitiallyActive = false;
    std::unique_ptr<TCombinedOperation> FFinalOperation;
};

class TFrameFlipOperation : public TFrameTransformOperation
{
public:
    using TFrameTransformOperation::TFrameTransformOperation;

    static std::unique_ptr<TFrameFlipOperation> execute(TProject& project, TFlipMode flipMode);
    void applyEvents(TAppEventQueue& queue, bool undo) override;

protected:
    void transformFloating(bool inverse) override;

private:
    TFlipMode FFlipMode = fmHorizontal;
};

class TFrameRotateOperation : public TFrameTransformOperation
{
public:
    using TFrameTransformOperation::TFrameTransformOperation;

    static std::unique_ptr<TFrameRotateOperation> execute(TProject& project, TRotationMode rotationMode);
    void applyEvents(TAppEventQueue& queue, bool undo) override;

protected:
    void transformFloating(bool inverse) override;

private:
    TRotationMode FRotationMode = rm90;
};

class TCanvasFlipOperation : public TProcessedOperation
{
public:
    TCanvasFlipOperation(TOperationHistory* operationHistory, TProject& project, TFlipMode flipMode);

    static std::unique_ptr<TCanvasFlipOperation> execute(TProject& project, TFlipMode flipMode);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    TProject& FProject;
    TFlipMode FFlipMode;
};

class TCanvasRotateOperation : public TProcessedOperation
{
public:
    TCanvasRotateOperation(TOperationHistory* operationHistory, TProject& project, TRotationMode rotationMode);

    static std::unique_ptr<TCanvasRotateOperation> execute(TProject& project, TRotationMode rotationMode);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    TProject& FProject;
    TRotationMode FRotationMode;
};

// rm90 <-> rm270, rm180 stays.
TRotationMode InverseRotation(TRotationMode rotation);
