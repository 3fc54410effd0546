#pragma once

// IFrameModificationProcessing: the tool framework's post-processing of
// changed frame pixels, as the document, its undo steps and the frame
// commands use it: repeating a pattern cell over the canvas, stereo copies,
// turning the change into tiles, anti-aliasing. The tool framework is built
// above the project and installs its services at start-up. Without them a
// change is taken as it is: CreateFrameModificationProcessing answers null
// (callers skip the post-processing) and anti-aliasing does nothing.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/rectangle.h"
#include "core/ui_events.h"
#include "model/image/plane_types.h"

class TBooleanMap;
class TFrame;
class TProcessedOperation;
class TProject;

enum TCanvasModificationProcessingOption : int32_t {
    cmpoRestorByPixelSelection,
    cmpoPatternDrawing,
    // Repeats the pattern cell over the canvas while pattern drawing is on.
    cmpoPatternCopy,
    cmpoSimpleStereoDrawing,
    // Turns the change into tiles while tile mapping with synchronisation is on.
    cmpoTileMapping,
    cmpoTileMappingPreview,
    fmpoAntiAliasing
};
inline constexpr int32_t CanvasModificationProcessingOptionCount = 7;
using TCanvasModificationProcessingOptions =
    TEnumSet<TCanvasModificationProcessingOption, CanvasModificationProcessingOptionCount>;

class IFrameModificationProcessing
{
public:
    virtual ~IFrameModificationProcessing() = default;

    // Post-processes the changed area of the layer's frame (the changed pixels
    // are marked in the project's modification map); answers the area finally
    // changed, which holds at least the given one.
    virtual TRectangle processModification(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                           TCanvasModificationProcessingOptions options) = 0;
    // Whether processing recorded an undo step (only when made to record).
    virtual bool hasRecordedOperation() const = 0;
    // Hands the recorded undo step over to the caller; null when there is none.
    virtual std::unique_ptr<TProcessedOperation> consumeRecordedOperation() = 0;
};

// Softens the stair-step ends of newly drawn pixel runs inside the area: the
// frames (alpha may be null), their state before the drawing, the marks of
// the drawn pixels (the pixels it changes are added to them) and the
// selection mask (null: no selection).
using AntiAliasModifiedPixelsFunction =
    std::function<void(TFrame* colorFrame, TFrame* alphaFrame, const TFrame* backupColorFrame,
                       const TFrame* backupAlphaFrame, TBooleanMap* modificationMap,
                       const TBooleanMap* selectionMap, const TRectangle& area)>;

using FrameModificationProcessingFactory = std::function<std::unique_ptr<IFrameModificationProcessing>(
    TProject& project, bool recordUndoData, TPlaneTypeSet planesToEdit)>;

struct TFrameModificationServices
{
    FrameModificationProcessingFactory createProcessing;
    AntiAliasModifiedPixelsFunction antiAliasModifiedPixels;
};

// Installed at start-up; empty members leave that service out.
void SetFrameModificationServices(TFrameModificationServices services);
const TFrameModificationServices& FrameModificationServices();

// The installed processing for the project; null while none is installed.
// With recordUndoData false it records no undo step.
std::unique_ptr<IFrameModificationProcessing> CreateFrameModificationProcessing(TProject& project,
                                                                                bool recordUndoData,
                                                                                TPlaneTypeSet planesToEdit);
