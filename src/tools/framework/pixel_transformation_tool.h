#pragma once

// TAbstractPixelTransformationTool: the common base of the canvas tools that
// transform pixels (the four-point, rotate, skew and scale tools of the brush
// and of the floating selection, brush resize and bend). It owns the plumbing
// they share:
// - the source: the current brush (stBrush) or the project's floating
//   selection (stCanvas), lifted from the pixel selection as one undo step
//   when there is none yet;
// - the transformation provider and pixel mapper in use, and their quality:
//   the live preview is nearest-neighbour without Scale3x unless the settings
//   ask for full quality in the preview, while placing and generating always
//   use the configured quality and switch back afterwards;
// - the live preview through the project overlay "pixelTransformation";
// - placing the transformed pixels into the layers as one undoable step, and
//   turning the transformation into a new floating selection;
// - cancelling, which rolls the history back to where the tool started, and
//   an undo guard that stops undo there while the tool is active.
// What the transformation is (a quad, a scale, a bend) comes from the
// concrete tool through the abstract operations.
//
// Phases: tmNone (constructed, reset) -> prepare -> tmPlace (brush source:
// the object follows the cursor and the concrete tool places it) or
// tmTransform (canvas source, or a brush the concrete tool switched to
// transforming) -> finish (the concrete tool commits first) or stop (cancel)
// -> reset by the tool manager.

#include <cstdint>
#include <memory>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/layer_data_provider.h"
#include "tools/framework/canvas_tool.h"

class TAppEventHandler;
class TBitmapBrush;
class TFloatingPixelDefinition;
class TFloatingSelectionCreateOperation;
class TOperationHistory;

// Values of TTransformationSettings::preprocessing and ::postprocessing.
enum TTransformationPreprocessing : uint8_t { tprNone, tprScale3x };
enum TTransformationPostprocessing : uint8_t { tpoNone, tpoBilinear };

class TAbstractPixelTransformationTool : public TCanvasTool
{
public:
    enum TMode : uint8_t { tmNone, tmPlace, tmTransform };
    enum TSourceType : uint8_t { stNone, stBrush, stCanvas };

    // No temporary pipette or layer mover, auto-scroll on, starts over after
    // a project switch; source stBrush; the undo guard joins the event bus.
    explicit TAbstractPixelTransformationTool(TDrawingFramework& drawingFramework);
    ~TAbstractPixelTransformationTool() override;

    // --- TCanvasTool ---------------------------------------------------------------------
    void reset() override;
    // False (after a reset) when a canvas source finds no floating selection
    // and none can be lifted from the pixel selection.
    bool prepare() override;
    // Cancels: rolls the history back to the tool's start, only while active.
    void stop(bool toolSwitch) override;
    // Ends the preview; the concrete tool commits before it calls this.
    void finish() override;
    // Release: cancel and finish shortcuts (true). Press in tmTransform:
    // "shortCutSendBrushToContainer" sends the transformed brush to the
    // brush container (false).
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    bool isShortCutUsed(TShortCut shortCut) const override;

    // --- What the concrete tool supplies ----------------------------------------------------
    // Creates the provider for the current transformation and the settings'
    // transformation mode, stores it in FTransformationProvider and returns it.
    virtual TTransformationProviderRef createTransformationProvider() = 0;
    // Fills the brush with the transformed pixels of the source.
    virtual void transformToBrush(TBitmapBrush& brush) = 0;
    // Renders the transformed frames of one source layer into the target
    // planes through FTransformationMapper: source frame firstFrameIndex + i
    // into target frame 1 + i, one per target frame.
    virtual void transformFrames(IFrameProvider& frameProvider, int32_t firstFrameIndex,
                                 TFramePlanes& targetPlanes) = 0;
    // applyPreprocessing; the four-point tools also resize the quad's source
    // and rebuild provider and mapper.
    virtual void updateProcessing(bool respectPreview);
    // Removes the transformed object and stops the tool.
    virtual void removeAndStop(bool toolSwitch) = 0;

    // --- Shared operations -----------------------------------------------------------------
    // A new floating selection holding the transformed pixels and mask of the
    // canvas source; null on failure or for another source.
    std::unique_ptr<TFloatingPixelDefinition> createFloatingPixelsFromTransformation();
    // Places the transformed source into the layers at the position, as one
    // undo step; the changed area (empty when nothing was placed).
    TRectangle placeTransformedPixels(const TPoint& position, bool allFrames);
    // Width and height of the first source layer's frames (after preprocessing).
    TPoint getSourceFrameSize() const;
    void applyPreprocessing(bool respectPreview);
    TTransformationMapperRef createTransformationMapper(bool respectPreview);
    // The settings ask for full quality in the preview, or a placement runs.
    bool isFullProcessingActive() const;

    // --- Properties ------------------------------------------------------------------------
    TMode mode() const { return FMode; }
    TSourceType sourceType() const { return FSourceType; }
    const TLayerDataProviderRef& layerDataProvider() const { return FLayerDataProvider; }
    const TTransformationProviderRef& transformationProvider() const { return FTransformationProvider; }
    const TTransformationMapperRef& transformationMapper() const { return FTransformationMapper; }
    TBitmapBrush* brush() const { return FBrush; }
    TFloatingPixelDefinition* floatingPixelDefinition() const { return FFloatingPixelDefinition; }
    // History positions; -1 when none.
    int32_t undoHistoryBookmark() const { return FUndoHistoryBookmark; }
    int32_t undoHistoryBookmarkInitialCutOperation() const { return FUndoHistoryBookmarkInitialCutOperation; }
    bool floatingPixelInitiallyActive() const { return FFloatingPixelInitiallyActive; }

protected:
    class TLocalAppEventHandler;

    // The history of the active project; null without one.
    TOperationHistory* activeHistory() const;
    // The project's "pixelTransformation" overlay; null without one.
    TFloatingPixelsOverlay* pixelTransformationOverlay() const;
    // The history of the tool's run while it is active.
    bool isTrackedHistory(const TOperationHistory& history) const;
    // Vetoes an undo that would reach before the tool's start.
    bool isUndoBlocked(const TOperationHistory& history) const;

    TLayerDataProviderRef FLayerDataProvider;
    TTransformationProviderRef FTransformationProvider;
    TTransformationMapperRef FTransformationMapper;
    bool FPlacementOrGenerationInProgress = false;
    TBitmapBrush* FBrush = nullptr;
    TFloatingPixelDefinition* FFloatingPixelDefinition = nullptr;
    TMode FMode = tmNone;
    TSourceType FSourceType = stBrush;
    int32_t FUndoHistoryBookmark = -1;
    int32_t FUndoHistoryBookmarkInitialCutOperation = -1;
    // Not owned: the step lives in the history once appended.
    TFloatingSelectionCreateOperation* FFloatingSelectionCreateOperation = nullptr;
    bool FFloatingPixelInitiallyActive = false;
    // The run appended to the history (so the steps above the bookmark are its own).
    bool FStepsAdded = false;

private:
    // Lifts the pixel selection for a canvas source; false when nothing could be lifted.
    bool ensureFloatingSelection();
    void createLayerDataProvider();
    void assignSource();
    // Switches mapper and preprocessing to full quality unless full
    // processing is already on; answers whether it switched.
    bool switchToFullQuality();

    TAppEventHandler* FLocalAppEventHandler = nullptr;
};
