#pragma once

// TSelectionToolsExtraBehavior: what the rectangle, oval, polygon and
// magic-wand selection tools share. The keys held before a stroke choose how
// it combines with the selection: nothing replaces it, Shift adds, the
// deselect key subtracts (the right button subtracts too). A replacing
// stroke clears the old selection at its start inside an open combined
// step, which the tool's stored result closes, so one undo brings the old
// selection back, and cancelling the stroke steps back over it. Shift and
// the deselect key turn into shape options only once pressed or released
// during a stroke. Between strokes the cursor calls in the selection mover
// over selected pixels and the layer mover over floating pixels.

#include <QString>

#include <cstdint>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/project/item_selection.h"
#include "tools/framework/named_shortcuts.h"

class TDrawTool;
class TPixelSelection;

// The layer mover's enumeration of the same name belongs to the selection utilities.
namespace SelectionTools {
enum TSelectionModificationMode : int32_t { smReset, smAdd, smSubtract };
} // namespace SelectionTools

// The default shortcut of "shortCutTemporaryLayerMover": Alt alone.
inline constexpr TShortCut DefaultTemporaryLayerMoverShortCut = 32786;

// The shortcut of "shortCutTemporaryLayerMover"; its default while the
// shortcut table gives none.
TShortCut TemporaryLayerMoverShortCut();

// The selection mover, as the selection tools call it in (tlMoveSelection).
class ITemporarySelectionMover
{
public:
    virtual ~ITemporarySelectionMover() = default;
    // True when it made itself the temporary tool.
    virtual bool controlTemporaryMoveTool(TPixelSelection* selection, const TFloatPoint& position) = 0;
};

// A selection tool whose shape takes several clicks: once the first one is
// made, the selection mover stays out.
class IMultiClickSelectionTool
{
public:
    virtual ~IMultiClickSelectionTool() = default;
    virtual bool hasStarted() const = 0;
};

class TSelectionToolsExtraBehavior
{
public:
    explicit TSelectionToolsExtraBehavior(TDrawTool& selectionTool);

    // Replace mode; Shift and the deselect key are no shape options.
    void reset();
    // Ctrl (17) while the layer mover is called in by Alt alone, else Alt (18).
    static uint16_t getDeselectExtraKey();
    // The deselect key as the hints name it ("Ctrl" or "Alt").
    static QString getDeselectExtraKeyText();
    // True when the combine mode changed (only between strokes).
    bool processKeyToggle(uint16_t key, TShiftState modifiers, bool down);
    // At a stroke start: the mode of the keys held now, whatever key events
    // the tool saw (a finished stroke resets the mode while Shift stays held).
    void takeModeFromHeldKeys();
    // A subtracting left-button stroke runs as a right-button one when asked.
    void processStartDraw(bool applySubtractToInitialDrawAction);
    // Clears the old selection for a replacing stroke, as an undo step in an
    // open combined step; the cleared area (empty when nothing was cleared).
    TRectangle resetSelectionOnInitialStartDraw(TPixelSelection& selection);
    // Cancel: takes the clearing back; an empty selection is switched off.
    void stop();
    // Closes the combined step a replacing stroke opened, keeping its
    // clearing in the history (one undo brings the old selection back).
    void closeStrokeStartStep();
    void finish();
    // Between strokes: the selection mover over selected pixels, else the
    // layer mover over floating pixels.
    void controlTemporarySelectionMoveTool(TPixelSelection* selection, const TFloatPoint& position);

    SelectionTools::TSelectionModificationMode selectionModificationMode() const
    {
        return FSelectionModificationMode;
    }
    bool allowExtraKeysForShapeOptions() const { return FAllowExtraKeysForShapeOptions; }
    bool executeUndoOnStop() const { return FExecuteUndoOnStop; }

private:
    void announceCanvasOptionsChanged() const;

    TDrawTool& FSelectionTool;
    SelectionTools::TSelectionModificationMode FSelectionModificationMode = SelectionTools::smReset;
    bool FAllowExtraKeysForShapeOptions = false;
    bool FExecuteUndoOnStop = false;
};
