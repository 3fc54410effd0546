#pragma once

// TMoveSelectionTool: drags the selection mask (never pixels). A drag copies
// the mask's bounding part, then at every whole-pixel step clears the mask
// and puts the part at the moved place, so bits pushed past the project
// border are gone until the step is undone; the release records the change
// against the backup. Mostly it works as a temporary tool: while a
// selection tool is active and the cursor rests on a selected pixel it
// takes over, and it leaves again when the cursor leaves the selection.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/boolean_map.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/selection_tools_extra_behavior.h"

class TMoveSelectionTool : public TCanvasTool, public ITemporarySelectionMover
{
public:
    static constexpr int32_t MoveSelectionCursor = 58;

    explicit TMoveSelectionTool(TDrawingFramework& drawingFramework);
    ~TMoveSelectionTool() override;

    TToolIdentifier getId() const override { return tlMoveSelection; }
    int32_t getCursor() const override;
    QString getHint() const override;
    void reset() override;
    bool prepare() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    // Records the moved mask as one undo step.
    void finish() override;
    // Puts back every area the drag touched from the backup.
    void stop(bool toolSwitch) override;
    TShortCut temporaryActivationShortCut() const override { return FTemporaryActivationShortCut; }

    // Calls itself in over a selected pixel while a selection tool is active
    // and nothing runs; leaves when that no longer holds.
    bool controlTemporaryMoveTool(TPixelSelection* selection, const TFloatPoint& position) override;

    const TBooleanMap* floatingSelectionPortion() const { return FFloatingSelectionPortion.get(); }

private:
    void moveStep(const TFloatPoint& position);
    TRectangle targetRectangle(const TFloatPoint& position, bool snapToTiles) const;

    TFloatPoint FDragStartPosition = TFloatPoint::asEmpty();
    std::unique_ptr<TBooleanMap> FFloatingSelectionPortion;
    TPoint FFloatingSelectionPortionInitialOffset;
    // Nothing assigns it: no key may be held while the tool calls itself in.
    TShortCut FTemporaryActivationShortCut = 0;
};
