#pragma once

// TBrushBendTool: bends the current brush by dragging. Horizontally, the row
// under the cursor is pulled sideways and the other rows follow along a
// quarter sine wave towards the top and bottom rows, which stay; vertically
// the same with columns pulled up or down. Releasing writes the bent frames
// into the brush, which becomes a picture brush with its handle centred, and
// returns to the last brush drawing tool. A drag without pull changes nothing.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "model/selection/transformation_providers.h"
#include "tools/framework/brush_transformation_preview.h"
#include "tools/framework/canvas_tool.h"

class TBrushBendTool : public TCanvasTool
{
public:
    enum TBendMode : uint8_t { bmHorizontal, bmVertical };

    static constexpr int32_t HorizontalCursor = 13;
    static constexpr int32_t VerticalCursor = 14;

    TBrushBendTool(TDrawingFramework& drawingFramework, TBendMode bendMode);

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    // During a drag: the drag is abandoned and the tool stays.
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override;
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

    TBendMode bendMode() const { return FBendMode; }
    // Cursor minus stroke start, floored: the pull and the pivot.
    const TPoint& bendDelta() const { return FBendDelta; }
    const TPoint& bentBrushSize() const { return FBentBrushSize; }

private:
    // The pull along the bend direction.
    int32_t pull() const { return FBendMode == bmHorizontal ? FBendDelta.x : FBendDelta.y; }

    TBendMode FBendMode;
    std::shared_ptr<TBendTransformationProvider> FTransformationProvider;
    TBrushTransformationPreview FPreview;
    TPoint FOverlayLockPosition;
    TPoint FBendDelta;
    TPoint FBentBrushSize;
    TFloatPoint FLastPosition = TFloatPoint::asEmpty();
};
