#pragma once

// TTileSelectionTool: selects (left button) or deselects (right button) whole
// cells of the snap grid (the tile grid of a tile map, else the enabled lock
// grid) by clicking or dragging over them. In a tile map every release stores
// the change as one undo step of the pixel selection; elsewhere the strokes
// of one button make one operation that the finish key stores and the cancel
// key (or a tool switch) takes back, every stroke of it.

#include <memory>

#include "base/boolean_map.h"
#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"

class TTileSelectionTool : public TDrawTool
{
public:
    static constexpr int32_t TileSelectionCursor = 36;

    explicit TTileSelectionTool(TDrawingFramework& drawingFramework);

    // A press with the other button during an open operation is ignored.
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlTileSelection; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    bool usesPaintMode() const override { return false; }
    bool modifiesPixelSelection() const override { return true; }

private:
    void apply(const TFloatPoint& projectPos);
    void keepCommittedMaskIfEmptied();

    // The cell changed last in this stroke; empty between strokes.
    TRectangle FLatestTileAreaUsed;
    // Whether the pixel selection was on when the operation began: a cancel
    // switches it back.
    bool FSelectionEnabledAtStart = false;
    // The committed selection, kept when deselecting switched the selection
    // off (which drops its backup), so that storing and cancelling still know it.
    std::unique_ptr<TBooleanMap> FCommittedMask;
};
