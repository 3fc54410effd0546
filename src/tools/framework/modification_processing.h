#pragma once

// The post-processing of a change that a tool wrote straight into the active
// frame (or into the selection mask): pixels outside the selection go back,
// new pixels are anti-aliased, and the change is repeated over the pattern
// cells, copied into the other stereo half or turned into tiles. With undo
// data the object records the change as one combined step, which the caller
// takes with consumeRecordedOperation and appends to the history. Without
// undo data the same passes make the live preview while drawing.
//
// An object lives for one change: created, processModification once, the step
// consumed, freed.

#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "model/image/plane_types.h"
#include "model/project/i_frame_modification_processing.h"

class TBitmapBrush;
class TCombinedOperation;
class TFrame;
class TPixelSelectionOperation;
class TProcessedOperation;
class TProject;
class TProjectLayer;

class TFrameModificationProcessing : public IFrameModificationProcessing
{
public:
    // With recordUndoData an empty combined step is made on the project's history.
    TFrameModificationProcessing(TProject& project, bool recordUndoData, TPlaneTypeSet planesToEdit);
    ~TFrameModificationProcessing() override;
    TFrameModificationProcessing(const TFrameModificationProcessing&) = delete;
    TFrameModificationProcessing& operator=(const TFrameModificationProcessing&) = delete;

    // The whole area changed; empty when the area lies off the canvas.
    TRectangle processModification(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                   TCanvasModificationProcessingOptions options) override;
    // The combined step exists and holds a step.
    bool hasRecordedOperation() const override;
    std::unique_ptr<TProcessedOperation> consumeRecordedOperation() override;

    // The brush the tile-map change may place as a tile (not owned).
    void setBrushUsed(TBitmapBrush* brush) { FBrushUsed = brush; }
    // The undo data could not be written, or the tile-map engine refused the
    // change: the change must not stay.
    bool recordingFailed() const { return FRecordingFailed; }
    // What the last processModification wrote, for the views: a pattern's
    // copies one by one where processModification reports the whole project
    // around them; otherwise its one rectangle.
    const std::vector<TRectangle>& changedAreas() const { return FChangedAreas; }

private:
    void restoreOutsidePixelSelection(TFrame* colorFrame, TFrame* alphaFrame, const TRectangle& area);
    TRectangle repeatChange(const QString& layerId, int32_t frameNumber, TFrame* colorFrame, TFrame* alphaFrame,
                            const TRectangle& area, TCanvasModificationProcessingOptions options);
    void recordUndoData(const QString& layerId, int32_t frameNumber, const TRectangle& area);

    TProject& FProject;
    std::unique_ptr<TCombinedOperation> FOperation;
    TBitmapBrush* FBrushUsed = nullptr;
    TPlaneTypeSet FPlanesToEdit;
    bool FRecordUndoData;
    bool FRecordingFailed = false;
    std::vector<TRectangle> FChangedAreas;
};

class TPixelSelectionModificationProcessing
{
public:
    TPixelSelectionModificationProcessing(TProject& project, bool recordUndoData);
    ~TPixelSelectionModificationProcessing();
    TPixelSelectionModificationProcessing(const TPixelSelectionModificationProcessing&) = delete;
    TPixelSelectionModificationProcessing& operator=(const TPixelSelectionModificationProcessing&) = delete;

    // The area clipped to the project (empty when nothing remains); with undo
    // data a selection step records it from the selection's backup mask.
    // The options are taken for symmetry with the frame processing.
    TRectangle processModification(const TRectangle& area, TCanvasModificationProcessingOptions options);
    bool hasRecordedOperation() const { return FPixelSelectionOperation != nullptr; }
    std::unique_ptr<TProcessedOperation> consumeRecordedOperation();

private:
    TProject& FProject;
    std::unique_ptr<TPixelSelectionOperation> FPixelSelectionOperation;
    bool FRecordUndoData;
};

// The frame of the layer that a plane is edited through: for the colour plane
// the colour frame when the colour plane is edited, else the alpha frame when
// only alpha is edited; for the alpha plane the alpha frame whenever the layer
// has one. Null when there is none.
TFrame* EditedFrameOf(const TProjectLayer& layer, int32_t frameNumber, TFrameContainerType plane,
                      TPlaneTypeSet planesToEdit);

// Start-up: installs the processing factory and the anti-aliasing of the
// tool framework (SetFrameModificationServices), so that history restores and
// TProject::antiAlias use them. Call after the project history factory.
void InstallFrameModificationServices();
