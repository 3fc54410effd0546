#pragma once

// TBrushResizeTool: resizes the current brush by dragging. The brush shows at
// the cursor; a press anchors its top-left and moves the pointer to its
// bottom-right pixel; the drag spans the new size as a rubber band (Alt:
// square, Shift: the brush's proportions). Picture and text brushes are
// rescaled (nearest neighbour), rectangle and oval brushes redrawn at the
// new size while dragging. Releasing applies the size and returns to the last
// brush drawing tool; cancelling a drag keeps the tool and gives a rectangle
// or oval brush back its size from before the drag.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "model/selection/transformation_providers.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/brush_transformation_preview.h"
#include "tools/framework/canvas_tool.h"

class TAppEvent;
class TAppEventHandler;
class TBitmapBrush;

class TBrushResizeTool : public TCanvasTool
{
public:
    static constexpr int32_t ResizeCursor = 12;

    explicit TBrushResizeTool(TDrawingFramework& drawingFramework);
    ~TBrushResizeTool() override;

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    // During a drag: the drag is abandoned and the tool stays.
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlResizeBrush; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

    const TBoundingRectangleDefinition& boundingRectangle() const { return FBoundingRectangleDefinition; }
    const TTransformationProviderPtr& transformationProvider() const { return FTransformationProvider; }

private:
    static bool isPrimitive(const TBitmapBrush& brush);
    void setUpPreview();
    // Redraws a rectangle or oval brush at the size.
    static void redrawPrimitive(TBitmapBrush& brush, const TPoint& size);
    void processAppEvent(TAppEvent& event);

    TBoundingRectangleDefinition FBoundingRectangleDefinition;
    bool FSquareMode = false;
    bool FKeepAspectRatio = false;
    TTransformationProviderPtr FTransformationProvider;
    TBrushTransformationPreview FPreview;
    TPoint FInitialBrushSize;
    TFloatPoint FLastPosition = TFloatPoint::asEmpty();
    TAppEventHandler* FAppEventHandler = nullptr;
};
