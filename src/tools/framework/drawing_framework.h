#pragma once

// TDrawingFramework: the one hub between the canvas views and everything that
// reacts to the cursor or the keyboard on a canvas.
//
// Cursor events arrive already in project coordinates. Presses go to the
// current project's canvas element stack (where the tool interoperators turn
// them into tool calls); moves and releases go to the temporary tool while one
// is set, else to the stack. Every cursor event ends with one pass over the
// pending update areas, which re-renders the work view and then the preview.
// It also maps mouse buttons (extra buttons, the simulated right button),
// handles the canvas keys (tool toggles, floating selection, view moves,
// pressure lock), keeps the current paint mode with its temporary-change
// rollback and the stereo shift values of the current stroke.
//
// Views attach and detach themselves; either may be null at any time, and a
// destroyed view is forgotten. The start-up installs the framework as the
// views' ICanvasInput.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "base/rectangle_list.h"
#include "canvas/canvas_input.h"
#include "model/project/item_selection.h"
#include "tools/framework/named_shortcuts.h"

class ICanvasViewInformation;
class TAppEventHandler;
class TAppEvent;
class TCanvasElementStack;
class TCanvasTool;
class TDrawingAreaFrame;
class TProject;

// Re-selects a paint mode; mayBeTemporary as the selector's own flag.
using TPaintModeReselectMethod = std::function<void(TPaintMode mode, bool mayBeTemporary)>;

// What the framework asks of the main window; empty members do nothing.
struct TMainWindowCommands
{
    std::function<void()> gotoNextFrame;     // "Goto next Frame"
    std::function<void()> playColorCycling;  // the colour-cycling play button
};

class TDrawingFramework : public ICanvasInput
{
public:
    // A held paint-mode key turns into a temporary change after this time.
    static constexpr int64_t PaintModeRollbackDelayMs = 300;

    TDrawingFramework();
    ~TDrawingFramework() override;
    TDrawingFramework(const TDrawingFramework&) = delete;
    TDrawingFramework& operator=(const TDrawingFramework&) = delete;

    // Stops the active tool; once at shut-down, before the views go away.
    void tearDown();

    // --- Cursor input (ICanvasInput) ----------------------------------------------------
    void cursorDown(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                    TPoint canvasPos) override;
    void cursorMove(TShiftState extraKeys, TFloatPoint projectPos, TPoint canvasPos) override;
    void cursorUp(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                  TPoint canvasPos) override;
    void cursorEnter() override;
    void cursorLeave() override;
    void cursorDoubleCick(TFloatPoint projectPos, TPoint canvasPos) override;

    // --- Keys ---------------------------------------------------------------------------
    void keyDown(uint16_t& key, TShiftState extraKeys) override;
    // True once for a key whose press keyDown saw: a release belongs to the
    // canvas only then.
    bool takeKeyPress(uint16_t key) { return FKeysPressed.erase(key) > 0; }
    // A key whose press a menu command took to call a temporary tool in: its
    // release still reaches the canvas, which lets the tool go.
    void noteKeyPress(uint16_t key) { FKeysPressed.insert(key); }
    void KeyUp(uint16_t& key, TShiftState extraKeys) override;
    // Asked by the main window before it runs a menu shortcut.
    bool isShortCutUsed(TShortCut shortCut) const;

    // --- Views --------------------------------------------------------------------------
    void processPendingViewUpdates();
    void includeForViewUpdate(TViewUpdateMode mode, const TRectangle& area);
    // Renders straight into both views, without the pending lists.
    void updateViews(TViewUpdateMode mode);
    void updateViews(TViewUpdateMode mode, const TRectangle& area);
    void repositionViews(const TFloatPoint& projectPositionToMakeVisible, bool forceCenter);
    void repositionViews(const TRectangle& areaToEnsure, bool forceCenter) override;
    void rearrangeDrawingAreas();
    // The union of each view's project view port and visible project area.
    TRectangle getOverallProjectViewsArea() const;
    TFloatPoint getMouseProjectPos() const;
    void cursorRefresh(bool allowMidOperation);
    // The chosen view, or the work view when none was chosen.
    TDrawingAreaFrame* getActiveDrawingArea() const override;
    void setActiveDrawingArea(TDrawingAreaFrame* view);

    TDrawingAreaFrame* magnifyFrame() const { return FMagnifyFrame; }
    void setMagnifyFrame(TDrawingAreaFrame* view) { FMagnifyFrame = view; }
    TDrawingAreaFrame* animationFrame() const { return FAnimationFrame; }
    void setAnimationFrame(TDrawingAreaFrame* view) { FAnimationFrame = view; }
    bool ignoreViewUpdates() const override { return FIgnoreViewUpdates; }
    void setIgnoreViewUpdates(bool value) { FIgnoreViewUpdates = value; }

    // --- Mouse buttons ------------------------------------------------------------------
    // The logical button of a physical one (simulated right button, extra buttons).
    TExtendedMouseButton prepareMouseButtonBehavior(TExtendedMouseButton button, TShiftState extraKeys);
    void finalizeMouseButtonBehavior(TExtendedMouseButton button);

    // --- Pen pressure -------------------------------------------------------------------
    void processPenPressure(double pressure, bool reset);

    // --- Paint mode ---------------------------------------------------------------------
    // A change that turns temporary when its key is held longer than 300 ms.
    void setPaintModeAutoRollback(TPaintMode newMode, TPaintModeReselectMethod rollbackMethod);
    // At every key release: undoes a temporary change.
    void applyPaintModeRollback();
    TPaintMode paintMode() const { return FPaintMode; }
    void setPaintMode(TPaintMode mode) { FPaintMode = mode; }

    // --- Stereo shift values ------------------------------------------------------------
    void applyLatestOffsetToStereoDrawingShiftValue(int32_t index);
    // 0 past the end.
    int32_t getStereoDrawingShiftValue(int32_t index) const;
    void removeFirstStereoDrawingShiftValue();
    void resetStereoDrawingShiftValues();
    void backupStereoDrawingShiftValues();
    void restoreStereoDrawingShiftValues();
    std::vector<int32_t> stereoDrawingShiftValues() const override { return FStereoDrawingShiftValues; }

    // --- Queries and small commands -----------------------------------------------------
    TProject* getProject() const;
    TCanvasElementStack* elementStack() const;
    bool isTileModificationToolInUse() const;
    bool isTilePlacementToolInUse() const;
    void processAnimPaintingFrameSwitch();

    // --- The tool in use (ICanvasInput) -------------------------------------------------
    bool toolAutoScrollsNow() const override;
    void toolRefreshOperation() override;
    QString toolHint() const override;
    int32_t toolCursor() const override;

    // --- Properties ---------------------------------------------------------------------
    TShortCut lockPressureShortCut() const { return FLockPressureShortCut; }
    void setLockPressureShortCut(TShortCut shortCut) { FLockPressureShortCut = shortCut; }
    TShortCut leftToRightMouseButtonShortCut() const { return FLeftToRightMouseButtonShortCut; }
    void setLeftToRightMouseButtonShortCut(TShortCut shortCut) { FLeftToRightMouseButtonShortCut = shortCut; }
    // Takes both from the named shortcuts, as the main window does when it
    // applies its shortcut table.
    void applyNamedShortcuts(const INamedShortcuts& shortcuts);
    TShortCut mouseButtonBehaviorShortCut() const { return FMouseButtonBehaviorShortCut; }
    TShortCut activeShortCut() const { return FActiveShortCut; }
    void setActiveShortCut(TShortCut shortCut) { FActiveShortCut = shortCut; }
    TCursorDrawAction currentDrawAction() const;
    const TFloatPoint& latestProjectPos() const { return FLatestProjectPos; }
    bool skipPendingMouseClick() const { return FSkipPendingMouseClick; }
    TPoint latestBrushPickPlacePosition = UndefinedPoint;
    TFloatPoint latestProjectCursorUpPosition = TFloatPoint::asEmpty();

    // The window that receives the key strokes of mouse buttons and whose
    // focused control gives the focus up when the cursor moves over a canvas.
    void setMainWindow(QWidget* mainWindow) { FMainWindow = mainWindow; }
    void setMainWindowCommands(TMainWindowCommands commands) { FMainWindowCommands = std::move(commands); }
    // Milliseconds of a monotonic clock; tests inject their own.
    void setClock(std::function<int64_t()> clock) { FClock = std::move(clock); }

protected:
    // Every view update ends here; tests look at the lists.
    virtual void renderView(TDrawingAreaFrame& view, const TRectangleList* pixelAreas,
                            const TRectangleList& overlayAreas);

private:
    class TAppEventHandlerImpl;

    // The temporary tool while one is set, else the active tool; null when none.
    TCanvasTool* currentTool() const;
    ICanvasViewInformation* activeViewInformation() const;
    bool ignoresInput() const;
    void moveViewByShortcuts(uint16_t& key, TShiftState extraKeys);
    // The pressure-lock shortcut switches the translator's lock while held.
    void processPressureLock(TShortCut shortCut, bool down);
    void moveActiveView(double fx, double fy);
    void sendKeyStroke(TShortCut shortCut, bool keyDown);
    void renderViews(const TRectangleList* pixelAreas, const TRectangleList& overlayAreas);
    void forgetDestroyedView(ICanvasViewInformation* view);
    bool canProcessEvent(const TAppEvent& event) const;
    void processEvent(TAppEvent& event);

    TDrawingAreaFrame* FActiveDrawingArea = nullptr;
    TShortCut FActiveShortCut = 0;
    bool FSkipPendingMouseClick = false;
    TShortCut FLockPressureShortCut = 0;
    double FLatestProcessedPressure = -1;
    TShortCut FMouseButtonBehaviorShortCut = 0;
    TExtendedMouseButton FMouseButtonBehaviorShortCutButton = embNone;
    TShortCut FLeftToRightMouseButtonShortCut = 0;
    TRectangleList FPendingPixelRenderArea;
    TRectangleList FPendingOverlayRenderArea;
    TPaintMode FPaintMode = PMPaint;
    TPaintMode FRollbackPaintMode = PMPaint;
    bool FPaintModeOnlyTemporary = false;
    TPaintModeReselectMethod FPaintModeRollbackMethod;
    // Start of the running 300 ms rollback timer; negative while it is stopped.
    int64_t FPaintModeRollbackTimerStart = -1;
    std::vector<int32_t> FStereoDrawingShiftValues;
    std::vector<int32_t> FStereoDrawingShiftValuesBackup;
    TFloatPoint FLatestProjectPos = TFloatPoint::asEmpty();
    TDrawingAreaFrame* FMagnifyFrame = nullptr;
    std::set<uint16_t> FKeysPressed;
    TDrawingAreaFrame* FAnimationFrame = nullptr;
    bool FIgnoreViewUpdates = false;
    bool FControllingFloatingPixels = false;

    QPointer<QWidget> FMainWindow;
    TMainWindowCommands FMainWindowCommands;
    std::function<int64_t()> FClock;
    TAppEventHandler* FAppEventHandler = nullptr;
    int32_t FViewLifetimeTicket = 0;
};

// The program's one framework: made by InitializeDrawingFramework (after the
// preferences, before the tool manager), freed by FinalizeDrawingFramework
// after the tool manager, whose tools keep a reference to it. Null outside.
TDrawingFramework* DrawingFramework();
void InitializeDrawingFramework();
// Installs the given framework (a test's own) as the one framework.
void InitializeDrawingFramework(std::unique_ptr<TDrawingFramework> framework);
void FinalizeDrawingFramework();
