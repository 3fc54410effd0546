#pragma once

// TLineTool: a straight line with the current brush and paint mode. Press at
// the start, drag (the line follows as a preview), release to draw it as one
// undo step. Shift locks the direction (isometric or even steps, by the line
// settings), Ctrl centres the line on the start, Alt at the release paints it
// across frames. The curve and polygon tools own a private line tool for
// their straight parts, with anim painting, centring and the stereo shift
// values switched off.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/brush_draw_tool.h"

class TMovementLockProcessor;

class TLineTool : public TBrushDrawTool
{
public:
    static constexpr int32_t LineCursor = 7;

    explicit TLineTool(TDrawingFramework& drawingFramework);
    ~TLineTool() override;

    TToolIdentifier getId() const override { return tlline; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override { return true; }
    bool prepare() override;
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    void cursorLeave() override;
    void postProcessAndStoreChanges() override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

    // The line's end points are the rubber band's effective positions.
    const TBoundingRectangleDefinition& boundingRectangle() const { return FBoundingRectangle; }
    void setAllowAnimPainting(bool value) { FAllowAnimPainting = value; }
    void setAllowCenteredMode(bool value) { FAllowCenteredMode = value; }
    void setHandleStereoDrawingShiftValues(bool value) { FHandleStereoDrawingShiftValues = value; }
    bool centeredMode() const { return FCenteredMode; }
    bool isometricLock() const { return FApplyIsomentricLock; }

private:
    void updateLine(const TFloatPoint& position);
    void drawLine(const TFloatPoint& position, bool preview);
    TRectangle drawLines(const TLinePointsArray& segments, bool preview);
    void drawStraightLine(const TPoint& start, const TPoint& end, const TRectangle& segmentArea);
    TRectangle drawStereoLines(const TLinePointsArray& segments, bool preview);
    void resetStereoShiftValues();

    TBoundingRectangleDefinition FBoundingRectangle;
    std::unique_ptr<TMovementLockProcessor> FBrushMovementLockProcessor;
    bool FCenteredMode = false;
    bool FApplyIsomentricLock = false;
    bool FAllowAnimPainting = true;
    bool FAllowCenteredMode = true;
    bool FHandleStereoDrawingShiftValues = true;
};
