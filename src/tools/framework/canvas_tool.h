#pragma once

// TCanvasTool: the base of every canvas tool. The drawing framework and the
// tool interoperator elements reach a tool only through these operations: a
// button press becomes cursorStartDraw, a move cursorMove, a release
// cursorEndDraw. A tool does not react in one routine: every cursor call runs
// the tool's ordered list of cursor action processors (usually movement lock,
// cursor position report, start processor, then the default processor that
// calls the stroke hooks).
//
// A tool is idle while its initial draw action is cdaNone. A start-draw with a
// drawing button begins an operation; the release ends the stroke; reset,
// stop, finish or the tool's own post-processing end the operation.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "core/ui_events.h"
#include "model/project/item_selection.h"
#include "model/project/stereo_draw_processor.h"
#include "tools/framework/named_shortcuts.h"

class TCanvasTool;
class TDrawingAreaFrame;
class TDrawingFramework;
class TProject;

// The cursor action a processor is registered for; caAny takes every action.
enum TCursorAction : int32_t { caAny, caMove, caStartDraw, caEndDraw };

// Cursor numbers of getCursor: the default cursor and the no-entry cursor.
inline constexpr int32_t crDefault = 0;
inline constexpr int32_t crNo = -18;

class TCursorActionProcessor
{
public:
    TCursorActionProcessor() = default;
    explicit TCursorActionProcessor(TCursorAction supportedCursorAction)
        : FSupportedCursorAction(supportedCursorAction) {}
    virtual ~TCursorActionProcessor() = default;
    TCursorActionProcessor(const TCursorActionProcessor&) = delete;
    TCursorActionProcessor& operator=(const TCursorActionProcessor&) = delete;

    TCursorAction supportedCursorAction() const { return FSupportedCursorAction; }
    // A processor may change the position for every processor after it.
    virtual void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) = 0;

private:
    TCursorAction FSupportedCursorAction = caAny;
};

// Lists a processor that the tool keeps as a field of its own (not owned).
class TCursorActionProcessorProxy : public TCursorActionProcessor
{
public:
    explicit TCursorActionProcessorProxy(TCursorActionProcessor& targetProcessor)
        : TCursorActionProcessor(targetProcessor.supportedCursorAction()), FTarget(targetProcessor) {}

    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override
    {
        FTarget.process(cursorAction, drawAction, projectPos);
    }

private:
    TCursorActionProcessor& FTarget;
};

// Turns the cursor actions into the tool's stroke hooks.
class TDefaultToolCursorActionProcessor : public TCursorActionProcessor
{
public:
    explicit TDefaultToolCursorActionProcessor(TCanvasTool& tool) : FTool(tool) {}

    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;

private:
    TCanvasTool& FTool;
};

class TCanvasTool
{
public:
    enum TWorkspaceRestriction : uint8_t { wsrReinitOnProjectSwitch };
    using TWorkspaceRestrictions = TEnumSet<TWorkspaceRestriction, 1>;

    // No processors yet; only stopOnOtherMouseButton is set.
    explicit TCanvasTool(TDrawingFramework& drawingFramework);
    virtual ~TCanvasTool();
    TCanvasTool(const TCanvasTool&) = delete;
    TCanvasTool& operator=(const TCanvasTool&) = delete;

    // --- Virtual operations -------------------------------------------------------------
    // Each allowed only while no operation is under way.
    virtual bool getAllowsTemporaryPipette() const;
    virtual bool getAllowsTemporaryLayerMover() const;
    virtual bool getRespectLayerLock() const;
    // The tool's flag, the preference and not the semi-transparent canvas.
    virtual bool getAutoScroll() const;
    // Stroke hooks of the default processor.
    virtual void beginStroke(const TFloatPoint& projectPos);
    virtual void continueStroke(const TFloatPoint& projectPos);
    virtual void endStroke(const TFloatPoint& projectPos);
    virtual void postProcessAndStoreChanges() = 0;
    // Forgets the operation: empty modified area and positions, no draw actions.
    virtual void reset();
    // Takes the mouse position as current and previous position. Tools that
    // cannot be used answer false.
    virtual bool prepare();
    // Aborts what the tool does; toolSwitch while it is being switched away.
    virtual void stop(bool toolSwitch) = 0;
    // Completes what the tool does.
    virtual void finish() = 0;
    virtual TToolIdentifier getId() const = 0;
    virtual QString getHint() const = 0;
    // crDefault, or crNo while canApplyOperation is false.
    virtual int32_t getCursor() const;
    // True when the key was consumed.
    virtual bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down);
    virtual void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos);
    virtual void cursorEndDraw(const TFloatPoint& projectPos);
    virtual void cursorMove(const TFloatPoint& projectPos);
    virtual void cursorEnter(const TFloatPoint& projectPos);
    // Forgets the previous position and clears the cursor position display.
    virtual void cursorLeave();
    // False without a project, on a locked, hidden (and not effect source) or
    // frameless active layer, as the tool's flags ask.
    virtual bool canApplyOperation() const;
    // Replays the last move so that a changed setting shows at once.
    virtual void refreshOperation();
    // True for shortcuts the tool handles itself while active.
    virtual bool isShortCutUsed(TShortCut shortCut) const;

    // In place of class tests on the draw tools of the stroke pipeline: a draw
    // tool and a brush draw tool answer true.
    virtual bool isDrawTool() const { return false; }
    virtual bool isBrushDrawTool() const { return false; }
    // A draw tool answers whether the project's stereo drawing runs in one of the modes.
    virtual bool isStereoDrawingEnabled(std::initializer_list<TStereoDrawMode> /*modes*/) const { return false; }

    // The tools that a key or the cursor calls in as temporary tools (move
    // canvas, move layer, pipette) answer these; the others ignore them.
    // Whether the key made the tool the temporary tool.
    virtual bool activateTemporaryOnKeyStroke(const TFloatPoint& /*position*/, uint16_t /*key*/) { return false; }
    // The layer mover comes in (or goes) as the cursor enters (or leaves) floating pixels.
    virtual bool controlTemporaryOnFloatingPixels(const TFloatPoint& /*position*/) { return false; }
    // The key that calls the tool in; 0 for none.
    virtual TShortCut temporaryActivationShortCut() const { return 0; }

    // --- Helpers for the tools ----------------------------------------------------------
    TProject* getActiveProject() const;
    // embLeft: cdaForeground, embRight: cdaBackground, others cdaNone.
    static TCursorDrawAction cursorButtonToDrawingAction(TExtendedMouseButton button);
    bool isDrawing() const;
    void showBrushPreview(const TFloatPoint& handlePosition);
    void hideBrushPreview();
    void refreshCursorAndViews();
    void captureCursor();
    void releaseCursorCapture();
    void makeAreaVisible(const TRectangle& area);
    void makePointVisible(const TFloatPoint& projectPos);
    TDrawingAreaFrame* getActiveDrawingArea() const;
    // The area a change of `area` really touches (pattern drawing, tile
    // propagation, stereo copy).
    TRectangle getPropagatedArea(const TRectangle& area) const;

    // --- Properties ---------------------------------------------------------------------
    bool respectLayerVisibility() const { return FRespectLayerVisibility; }
    bool requiresLayerWithFrames() const { return FRequiresLayerWithFrames; }
    bool autoScroll() const { return getAutoScroll(); }
    bool supportsDoubleClick() const { return FSupportsDoubleClick; }
    bool stopOnOtherMouseButton() const { return FStopOnOtherMouseButton; }
    TWorkspaceRestrictions workSpaceRestrictions() const { return FWorkSpaceRestrictions; }
    TShortCut shortCut() const { return FShortCut; }
    void setShortCut(TShortCut shortCut) { FShortCut = shortCut; }
    bool active() const { return FActive; }
    void setActive(bool active) { FActive = active; }
    TCursorDrawAction activeDrawAction() const { return FActiveDrawAction; }
    void setActiveDrawAction(TCursorDrawAction drawAction) { FActiveDrawAction = drawAction; }
    TCursorDrawAction initialDrawAction() const { return FInitialDrawAction; }
    void setInitialDrawAction(TCursorDrawAction drawAction) { FInitialDrawAction = drawAction; }
    TDrawingFramework& drawingFramework() const { return FDrawingFramework; }
    const TRectangle& modifiedArea() const { return FModifiedArea; }
    const TFloatPoint& currentPosition() const { return FCurrentPosition; }
    const TFloatPoint& previousPosition() const { return FPreviousPosition; }
    const TFloatPoint& strokeStartPosition() const { return FStrokeStartPosition; }
    void setStrokeStartPosition(const TFloatPoint& position) { FStrokeStartPosition = position; }
    const TFloatPoint& strokeEndPosition() const { return FStrokeEndPosition; }
    bool allowsTemporaryPipette() const { return getAllowsTemporaryPipette(); }
    bool allowsTemporaryLayerMover() const { return getAllowsTemporaryLayerMover(); }
    bool respectLayerLock() const { return getRespectLayerLock(); }

protected:
    // Appends a processor to the run order; the tool owns it.
    void addCursorActionProcessor(std::unique_ptr<TCursorActionProcessor> processor);

    bool FRespectLayerVisibility = false;
    bool FRequiresLayerWithFrames = false;
    bool FAutoScroll = false;
    bool FSupportsDoubleClick = false;
    bool FStopOnOtherMouseButton = true;
    TWorkspaceRestrictions FWorkSpaceRestrictions;
    TShortCut FShortCut = 0;
    bool FActive = false;
    TCursorDrawAction FActiveDrawAction = cdaNone;
    TCursorDrawAction FInitialDrawAction = cdaNone;
    TRectangle FModifiedArea;
    TFloatPoint FCurrentPosition = TFloatPoint::asEmpty();
    TFloatPoint FPreviousPosition = TFloatPoint::asEmpty();
    TFloatPoint FStrokeStartPosition = TFloatPoint::asEmpty();
    TFloatPoint FStrokeEndPosition = TFloatPoint::asEmpty();
    bool FAllowsTemporaryPipette = false;
    bool FAllowsTemporaryLayerMover = false;
    bool FRespectLayerLock = false;

private:
    void runCursorActionProcessors(TCursorAction cursorAction, TCursorDrawAction drawAction,
                                   TFloatPoint projectPos);

    TDrawingFramework& FDrawingFramework;
    std::vector<std::unique_ptr<TCursorActionProcessor>> FCursorActionProcessors;
};
