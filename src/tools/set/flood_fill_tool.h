#pragma once

// TFloodFillTool: the bucket. A click fills the area connected to the clicked
// pixel in the active frame and, when the active frame is among the frames
// selected in the time line, in every selected frame, each with its own
// detected area; all of it is one undo step and the active frame stays. The
// fill honours pattern drawing (it stays inside the clicked pattern cell),
// symmetry and the stereo smart copy. Fill modes that need a direction hand
// the detected area to the prepared shape fill tool, which asks the user for
// the direction and then calls back here to fill every frame.

#include <cstdint>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"

class TFloodFillTool : public TDrawTool
{
public:
    // Cursor number where the base gives the default cursor.
    static constexpr int32_t FillCursor = 3;

    explicit TFloodFillTool(TDrawingFramework& drawingFramework);
    ~TFloodFillTool() override;

    bool getRespectLayerLock() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    // One combined step: every frame to fill, the copies, the brush rewound.
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    // Nothing while the switch goes to the prepared shape fill tool (the
    // detected area must survive for it).
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlfloodfill; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    TBitmapBrush* getBrushUsed() const override;
    bool usesPaintMode() const override;
    // PMSelection with the plain paint fill sets selection bits instead of pixels.
    bool modifiesPixelSelection() const override;

    // The area at the position in the active frame, detected into the
    // project's modification map (clipped to the pattern cell while pattern
    // drawing is on, limited by the selection unless the fill is one).
    TRectangle detectFillArea(const TFloatPoint& position);
    void fillDetectedArea(const TPoint& start, const TPoint& end, bool inverseOperation, const TRectangle& area);
    // The stereo and symmetric copies, the stored step, the colour cycle and the brush animation.
    void completeFrameFill();
    void fillSelectedFrames();
    void applySymmetricFills();
    void applyStereoFill(const TFloatPoint& start, const TFloatPoint& end);

    // The prepared shape fill tool's calls back.
    void onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd);
    void onPreparedFillReset();

    const TFloatPoint& fillStart() const { return FFillStart; }
    const TFloatPoint& fillOrientationStart() const { return FFillOrientationStart; }
    const TFloatPoint& fillOrientationEnd() const { return FFillOrientationEnd; }

private:
    bool fillsPixelSelection() const { return modifiesPixelSelection(); }
    bool inverseFromInitialAction() const { return FInitialDrawAction == cdaBackground; }

    TFloatPoint FFillStart = TFloatPoint::asEmpty();
    TFloatPoint FFillOrientationStart = TFloatPoint::asEmpty();
    TFloatPoint FFillOrientationEnd = TFloatPoint::asEmpty();
};
