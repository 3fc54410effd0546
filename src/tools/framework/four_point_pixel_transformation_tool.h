#pragma once

// TAbstractFourPointPixelTransformationTool: transforms the brush or the
// floating selection with four-point handles. The leaves differ only in
// source, handle mode and tool id.
//
// Brush source: the brush follows the cursor (tmPlace) until a click fixes
// it; then the handles come up (tmTransform). Finishing writes the
// transformed pixels into the brush (no undo step); Ctrl or Alt while
// dragging stamps the transformed brush onto the canvas.
// Floating-selection source: the selected pixels are lifted and the handles
// come up at once; finishing places the result, mask included, as one undo
// step with the lift.
//
// Every handle change is an undo step of its own while the tool runs;
// every exit (finish, cancel, remove) takes those steps out of the history.
// The live preview is the "pixelTransformation" overlay, fed by a free
// four-point provider over the handler's quad.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/selection/transformation_providers.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/pixel_transformation_tool.h"

class TAppEvent;
class TAppEventHandler;

class TAbstractFourPointPixelTransformationTool : public TAbstractPixelTransformationTool
{
public:
    TAbstractFourPointPixelTransformationTool(TDrawingFramework& drawingFramework,
                                              TFourPointTransformationHandler::TMode mode);
    ~TAbstractFourPointPixelTransformationTool() override;

    // --- TAbstractPixelTransformationTool ---------------------------------------------------
    // A free four-point provider over the handler's quad, linear or in
    // perspective as the settings say.
    TTransformationProviderRef createTransformationProvider() override;
    // The transformed source; the current brush's copy while the quad is
    // untransformed. A brush that cannot be made stays as it was.
    void transformToBrush(TBitmapBrush& brush) override;
    void transformFrames(IFrameProvider& frameProvider, int32_t firstFrameIndex, TFramePlanes& targetPlanes) override;
    // Preprocessing, source size, mapper and provider anew; the preview takes them.
    void updateProcessing(bool respectPreview) override;
    // A floating selection being transformed: its pixels and the selection
    // go as one undo step and the tool ends. Otherwise a cancel.
    void removeAndStop(bool toolSwitch) override;

    // --- TCanvasTool -------------------------------------------------------------------------
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    // Brush: the transformed brush replaces the current one; when it cannot
    // be made the current brush stays and the user is told. Canvas: the
    // result is placed as one undo step.
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorEnter(const TFloatPoint& projectPos) override;
    void cursorLeave() override;
    bool isShortCutUsed(TShortCut shortCut) const override;

    TFourPointTransformationHandler& transformationHandler() const { return *FFourPointTransformationHandler; }

protected:
    std::unique_ptr<TFourPointTransformationHandler> FFourPointTransformationHandler;

private:
    // Fills the brush; false (brush unchanged) when its frames cannot be had.
    bool createTransformedBrush(TBitmapBrush& brush);
    // The preprocessing for preview or final use, the quad's source size, a
    // new mapper and provider; toOverlay hands them to the preview.
    void applyProcessing(bool forPreview, bool toOverlay);
    // Places the result (place) and drops the selection (removeSelection),
    // together with the lift, as one undo step.
    void applyToCanvas(bool place, bool removeSelection);
    // Takes back the tool's own steps above the bookmark.
    void rollBackHistory();
    // Back to the last brush tool (brush) or the previous tool.
    void goBack(TSourceType sourceType);

    void onTransformationChanged();
    bool onStamp();
    void onTransformationChangeFinalized(const TFourPointTransformation& previous);
    void onOptionsChanged();
    void postTransformationInfo();
    void postToolCanvasOptionsChanged();

    // Brush in tmPlace: the quad's top-left on the brush's top-left at the position.
    void placeQuadAt(const TFloatPoint& projectPos);
    void dockReferencePointAtBrushHandle();
    // Overlay, handles and their visibility setting.
    void showObject();
    void applyHandlesVisibility(bool visible);
    void refreshPreview();
    // The brush's frames as the single source layer again.
    void reassignBrush();

    bool canProcessAppEvent(const TAppEvent& event) const;
    void processAppEvent(TAppEvent& event);
    void processTransformationOperation(int32_t operation);

    std::shared_ptr<TFreeFourPointTransformationProvider> FFourPointProvider;
    TAppEventHandler* FAppEventHandler = nullptr;
};
