#pragma once

// TPolygonCanvasSelectionProcessor: the interactive polygon editor that the
// filled polygon tool, the polygon selection and the polygonal brush pick-up
// embed. Dragging adds freehand points; releasing starts a rubber line from
// the last point to the cursor that the next press with the same button
// fixes. The polygon closes when released near its first point (more than
// two points), with the close key (Ctrl) pressed anew for the click, with the
// other mouse button or, when asked, at the first release.
//
// It only shows the outline (the lime shape overlay, with symmetric copies
// while the project's symmetry is on) and the pixel under the cursor; the
// owner takes the finished polygon from getPolygonsToRender and fills it.

#include <cstdint>
#include <memory>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/types.h"
#include "model/image/polygon2d.h"
#include "model/project/item_selection.h"

class TDrawTool;
class TDrawingFramework;
class TLine;
class TMultiLineShapeCanvasOverlay;
class TProject;
class TSinglePixelCanvasOverlay;

class TPolygonCanvasSelectionProcessor
{
public:
    enum TState : int32_t { stNone, stDraw, stLinePreview, stFinalized };

    // Ctrl: held for a click, it closes the polygon at the release.
    static constexpr uint16_t DefaultCloseKey = 17;
    // A release this near the first point closes a polygon of three or more points.
    static constexpr double CloseDistance = 3;

    TPolygonCanvasSelectionProcessor(TDrawTool& drawTool, bool supportsSymmetry);
    ~TPolygonCanvasSelectionProcessor();
    TPolygonCanvasSelectionProcessor(const TPolygonCanvasSelectionProcessor&) = delete;
    TPolygonCanvasSelectionProcessor& operator=(const TPolygonCanvasSelectionProcessor&) = delete;

    // Back to stNone: no polygon, no rubber line, no outline or marker.
    void reset();
    // Removes the outline (the symmetric copies stay drawn), releases the mouse and resets.
    void stop();
    // True when the key was handled (cancel or finish released).
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down);
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos);
    void cursorMove(const TFloatPoint& projectPos);
    void cursorEndDraw(const TFloatPoint& projectPos);
    void cursorLeave();
    // Clears the outline; with keepSymmetryEntries (and symmetry on) the
    // outlines of the symmetric copies are drawn again.
    void removeVisualSelection(bool keepSymmetryEntries);
    // The polygon first, then (with symmetry support and the project's
    // symmetry on) one copy per further symmetry point.
    TPolygon2dList getPolygonsToRender() const;
    // Adds the first point again, closes the polygon and ends the editing.
    void closePolygon();

    bool isInitial() const { return FState == stNone; }
    TState state() const { return FState; }
    const TPolygon2d& polygon() const { return *FPolygon; }
    // The rubber line from the last point to the cursor; null when none.
    const TLine* selectionPreviewLine() const { return FSelectionPreviewLine.get(); }
    TCursorDrawAction firstDrawAction() const { return FFirstDrawAction; }
    TCursorDrawAction activeDrawAction() const { return FActiveDrawAction; }
    void setActiveDrawAction(TCursorDrawAction drawAction) { FActiveDrawAction = drawAction; }
    bool autoClose() const { return FAutoClose; }
    void setAutoClose(bool autoClose) { FAutoClose = autoClose; }
    bool closeOnOtherMouseButton() const { return FCloseOnOtherMouseButton; }
    void setCloseOnOtherMouseButton(bool close) { FCloseOnOtherMouseButton = close; }
    bool isometricLineLock() const { return FIsometricLineLock; }
    void setIsometricLineLock(bool lock) { FIsometricLineLock = lock; }
    bool closeOnNextClickValid() const { return FCloseOnNextClickValid; }
    uint16_t extraKeyToCloseOnNextClick() const { return FExtraKeyToCloseOnNextClick; }

private:
    TProject* project() const;
    bool isSymmetryEnabled() const;
    TMultiLineShapeCanvasOverlay* outlineOverlay() const;
    TSinglePixelCanvasOverlay* pixelMarker() const;
    void addPoint(const TPoint& point);
    void setRubberLine(const TPoint& first, const TPoint& last);
    void removeRubberLine();
    void releaseMouseCapture();
    bool isCloseKeyDown() const;

    TDrawTool& FDrawTool;
    TDrawingFramework& FDrawingFramework;
    TFloatPoint FCurrentPosition = TFloatPoint::asEmpty();
    TFloatPoint FFirstStrokeStartPosition = TFloatPoint::asEmpty();
    TCursorDrawAction FFirstDrawAction = cdaNone;
    TCursorDrawAction FActiveDrawAction = cdaNone;
    TState FState = stNone;
    std::unique_ptr<TPolygon2d> FPolygon;
    std::unique_ptr<TLine> FSelectionPreviewLine;
    bool FSupportsSymmetry = false;
    bool FAutoClose = false;
    bool FCloseOnOtherMouseButton = false;
    bool FCloseOnNextClickValid = true;
    bool FIsometricLineLock = false;
    uint16_t FExtraKeyToCloseOnNextClick = DefaultCloseKey;
};
