#pragma once

// What a canvas view asks of the input hub and of the tool currently in use.
// The tool framework implements it and installs it at start-up; without one
// the views show the project but pass no input on.

#include <QString>

#include <cstdint>
#include <vector>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/project/item_selection.h"

class TDrawingAreaFrame;

class ICanvasInput
{
public:
    virtual ~ICanvasInput() = default;

    // Mouse input of a view, already converted to project and canvas positions.
    virtual void cursorDown(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                            TPoint canvasPos) = 0;
    virtual void cursorMove(TShiftState extraKeys, TFloatPoint projectPos, TPoint canvasPos) = 0;
    virtual void cursorUp(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                          TPoint canvasPos) = 0;
    virtual void cursorEnter() = 0;
    virtual void cursorLeave() = 0;
    virtual void cursorDoubleCick(TFloatPoint projectPos, TPoint canvasPos) = 0;
    // Keys; a consumed key is set to 0.
    virtual void keyDown(uint16_t& key, TShiftState extraKeys) = 0;
    virtual void KeyUp(uint16_t& key, TShiftState extraKeys) = 0;

    // Keeps the other view in step after this one scrolled or zoomed.
    virtual void repositionViews(const TRectangle& areaToEnsure, bool forceCenter) = 0;
    // While set, no view renders (set while projects are switched).
    virtual bool ignoreViewUpdates() const = 0;
    // The view the user works in (the work view when none was chosen), or none.
    virtual TDrawingAreaFrame* getActiveDrawingArea() const = 0;
    // The stereo shift of each symmetric copy of the current stroke.
    virtual std::vector<int32_t> stereoDrawingShiftValues() const = 0;

    // The tool in use (the temporary one while it is called in).
    virtual bool toolAutoScrollsNow() const = 0; // auto-scroll on and a draw action running
    virtual void toolRefreshOperation() = 0;
    virtual QString toolHint() const = 0;
    // 0 default, -18 not allowed, 1..59 the program's own tool cursors.
    virtual int32_t toolCursor() const = 0;
};

// Installed by the start-up; none in tests that do not set one.
void SetCanvasInput(ICanvasInput* input);
ICanvasInput* CanvasInput();
