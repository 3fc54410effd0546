#pragma once

// TToolManager: the one registry of canvas tools. It creates every tool of
// the creation table once, owns them until shut-down and performs every tool
// switch with the tools' stop and prepare calls, announcing each switch with
// a TToolEvent {teToolChanged}. Besides the active tool it keeps the
// previously active tool, the last brush drawing tool and, at most one at a
// time, a temporary tool called in over the active one.
//
// Without a continuous paint tool in the table there is no active tool until
// one is set: getActiveTool answers null and callers check.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "tools/framework/named_shortcuts.h"

class ICanvasViewInformation;
class TBrushOverlay;
class TCanvasTool;
class TDrawingAreaFrame;
class TDrawingFramework;
class TToolCreationTable;

class TToolManager
{
public:
    // Creates the table's tools in creation order; the continuous paint tool
    // becomes the active, previous and last brush drawing tool.
    TToolManager(TDrawingFramework& drawingFramework, const TToolCreationTable& table);
    ~TToolManager();
    TToolManager(const TToolManager&) = delete;
    TToolManager& operator=(const TToolManager&) = delete;

    // The first tool in creation order with this identifier; null when none.
    TCanvasTool* findTool(TToolIdentifier id) const;
    // The temporary tool while one is set and not omitted, else the active tool.
    TCanvasTool* getActiveTool(bool omitTemporary) const;
    // A missing identifier is ignored; the active tool's own identifier
    // restarts it. A tool that fails to prepare is not kept: the old tool
    // comes back, and when that fails too, the continuous paint tool.
    void setActiveTool(TToolIdentifier newToolId);
    // Prepares the current tool again; falls back to the continuous paint tool.
    void reprepareActiveTool();
    // Releases a temporary tool, then stops the active tool.
    void stopActiveTool();
    // Releases a temporary tool, or else finishes the active tool.
    void finishActiveTool();
    // Calls in a temporary tool: stops (or only deactivates) the active tool,
    // takes a view's mouse capture away and enables the temporary interoperator.
    void setTemporaryTool(TToolIdentifier newToolId, ICanvasViewInformation* canvasView, bool stopCurrentTool);
    // The same for a canvas view, which the tools know only by its class name.
    void setTemporaryTool(TToolIdentifier newToolId, TDrawingAreaFrame* canvasView, bool stopCurrentTool);
    void setTemporaryTool(TToolIdentifier newToolId, std::nullptr_t, bool stopCurrentTool)
    {
        setTemporaryTool(newToolId, static_cast<ICanvasViewInformation*>(nullptr), stopCurrentTool);
    }
    // Undoes all of setTemporaryTool; nothing without a temporary tool.
    void releaseTemporaryTool();
    bool isTemporaryToolActive() const { return FTemporaryTool != nullptr; }
    void gotoPreviousTool();
    // Back to drawing after a tool that leaves it: nothing while a brush
    // drawing tool is current.
    void gotoLastBrushDrawTool(bool preferContinuousPaint);
    // The active tool (not the temporary one) is a draw tool.
    bool isDrawingToolActive() const;
    // The current tool (the temporary one counts) is a brush draw tool.
    bool isBrushDrawToolActive() const;
    void setToolShortCut(TToolIdentifier id, TShortCut shortCut);
    // A stereo-copying draw tool is current and the shortcut shares a
    // modifier with "shortCutStereoDrawDeltaPlus".
    bool isShortCutUsedByCurrentToolForStereoDrawing(TShortCut shortCut) const;
    // The current project's "brushPreview" overlay; null without one.
    TBrushOverlay* getBrushPreviewOverlay() const;

    TCanvasTool* lastBrushDrawTool() const { return FLastBrushDrawTool; }
    TCanvasTool* previousTool() const { return FPreviousTool; }
    TCanvasTool* temporaryTool() const { return FTemporaryTool; }
    TToolIdentifier toolToActivate() const { return FToolToActivate; }
    const std::vector<std::unique_ptr<TCanvasTool>>& tools() const { return FTools; }

private:
    // How far a switch has fallen back after tools failed to prepare.
    enum TSwitchAttempt : int32_t { saRequested, saSwitchBack, saDefaultTool };

    void switchActiveTool(TToolIdentifier newToolId, TSwitchAttempt attempt);
    void announceToolChange(TToolIdentifier id) const;
    void forgetDestroyedView(ICanvasViewInformation* view);

    TDrawingFramework& FDrawingFramework;
    std::vector<std::unique_ptr<TCanvasTool>> FTools;
    TCanvasTool* FActiveTool = nullptr;
    TCanvasTool* FPreviousTool = nullptr;
    TCanvasTool* FLastBrushDrawTool = nullptr;
    TToolIdentifier FToolToActivate = tlUndefined;
    TCanvasTool* FTemporaryTool = nullptr;
    // Forgotten when the view is destroyed.
    ICanvasViewInformation* FTemporaryToolPreviouslyLockedCanvas = nullptr;
    bool FTemporaryToolStoppedPrevious = false;
    bool FTemporaryStoppedBrushPreview = false;
    int32_t FViewLifetimeTicket = 0;
};

// The program's one tool manager: made by InitializeToolManager right after
// the drawing framework, freed by FinalizeToolManager. Null outside.
TToolManager* ToolManager();
void InitializeToolManager(TDrawingFramework& drawingFramework, const TToolCreationTable& table);
void FinalizeToolManager();
