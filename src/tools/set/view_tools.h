#pragma once

// The two tools that change only the view, never the project.
//
// TMagnifyTool zooms one step in (left click) or out (right click), zooms to
// a dragged rectangle, or in relative zoom changes the zoom continuously
// while the mouse is dragged sideways. TMoveCanvasTool pans the view by
// dragging. Both can be held in temporarily over another tool, which is left
// untouched and continues when the key goes up.

#include <functional>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/canvas_tool.h"

// Where the mouse is on the desktop and how wide the screen is; the tests
// put their own in place of the window system's.
struct TDesktopQueries
{
    std::function<TPoint()> mousePosition;
    std::function<int32_t()> screenWidth;
};

class TMagnifyTool : public TCanvasTool
{
public:
    static constexpr int32_t MagnifyCursor = 5;

    explicit TMagnifyTool(TDrawingFramework& drawingFramework);

    // The zoom steps of a sideways drag of dx desktop pixels:
    // trunc(q^1.2) with q = |dx| div (screen width div 50, at least 1).
    static int32_t relativeZoomSteps(int32_t dx, int32_t screenWidth);

    // Called in by the "Temporary Relative Zoom" command at the latest cursor position.
    void activateTemporaryRelativeZoom(const TFloatPoint& position);
    TShortCut temporaryRelativeActivationShortCut() const { return FTemporaryRelativeActivationShortCut; }
    void setTemporaryRelativeActivationShortCut(TShortCut shortCut) { FTemporaryRelativeActivationShortCut = shortCut; }
    bool temporaryRelativeZoomEnabled() const { return FTemporaryRelativeZoomEnabled; }
    void setDesktopQueries(TDesktopQueries queries) { FDesktop = std::move(queries); }

    // Empty in relative zoom and without a stroke start; else the inclusive
    // rectangle from the start pixel to the end (or current) pixel.
    TRectangle dragRectangle() const;

    bool getAutoScroll() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override { reset(); }
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlMagnify; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;
    bool isShortCutUsed(TShortCut shortCut) const override;

private:
    bool relativeZoomOn() const;
    void update(const TFloatPoint& projectPos);
    void relativeZoomStep();
    void hideCrossDots();

    TPoint FDesktopMousePosStrokeStart = UndefinedPoint;
    int32_t FZoomLevelStrokeStart = 0;
    TShortCut FTemporaryRelativeActivationShortCut = 0;
    bool FTemporaryRelativeZoomEnabled = false;
    TDesktopQueries FDesktop;
};

class TMoveCanvasTool : public TCanvasTool
{
public:
    static constexpr int32_t MoveCanvasCursor = 20;

    explicit TMoveCanvasTool(TDrawingFramework& drawingFramework);

    bool activateTemporaryOnKeyStroke(const TFloatPoint& position, uint16_t key) override;
    TShortCut temporaryActivationShortCut() const override { return FTemporaryActivationShortCut; }
    void setTemporaryActivationShortCut(TShortCut shortCut) { FTemporaryActivationShortCut = shortCut; }

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override { reset(); }
    bool prepare() override;
    void stop(bool /*toolSwitch*/) override { reset(); }
    void finish() override { reset(); }
    TToolIdentifier getId() const override { return tlMoveCanvas; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    bool isShortCutUsed(TShortCut shortCut) const override;

private:
    TShortCut FTemporaryActivationShortCut = 0;
    TPoint FMoveStartCursorCanvasPosition;
    TFloatPoint FMoveStartProjectOnCanvasCenterPosition = TFloatPoint::asEmpty();
};
