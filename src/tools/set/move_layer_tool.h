#pragma once

// TMoveLayerTool: moves pixels. A drag lifts the selected pixels of the
// selected layers (whole layers when nothing is selected) into the floating
// selection, moves it by whole pixels (tile cells while tiles are placed)
// and, when whole layers were lifted, places them back at the release. With
// the copy key held at the first move a copy stays behind. A click also
// activates the layer under the cursor. It comes in as a temporary tool
// while its key (the shortcut of "shortCutTemporaryLayerMover") is held
// over the canvas and while the cursor rests on floating pixels.
//
// The lifting opens a combined step that collects the drag's position
// steps; finish closes it. A whole-layer drag closes it at the release,
// once the pixels are back in their layers: what the next tool records is
// then an undo step of its own.

#include <QString>

#include <cstdint>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "tools/framework/canvas_tool.h"

class TMoveLayerTool : public TCanvasTool
{
public:
    static constexpr int32_t MoveCursor = 53;
    static constexpr int32_t CopyCursor = 56;

    explicit TMoveLayerTool(TDrawingFramework& drawingFramework);
    ~TMoveLayerTool() override;

    TToolIdentifier getId() const override { return tlMoveLayer; }
    int32_t getCursor() const override;
    QString getHint() const override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    bool canApplyOperation() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    bool activateTemporaryOnKeyStroke(const TFloatPoint& position, uint16_t key) override;
    bool controlTemporaryOnFloatingPixels(const TFloatPoint& position) override;
    TShortCut temporaryActivationShortCut() const override { return FTemporaryActivationShortCut; }
    // The main window copies "shortCutTemporaryLayerMover" in (Alt alone by
    // default); none until then.
    void setTemporaryActivationShortCut(TShortCut shortCut) { FTemporaryActivationShortCut = shortCut; }
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override {}

    // Alt while the activation shortcut holds Ctrl, else Ctrl.
    uint16_t copyKey() const;
    bool isLayerMoveMode() const { return FIsLayerMoveMode; }

private:
    bool isOverFloatingPixels(const TFloatPoint& position) const;
    void selectLayerUnderCursor(const TFloatPoint& position);
    // Lifts the pixels to move into the floating selection; false when nothing was lifted.
    bool liftPixels();
    void moveStep(const TFloatPoint& position);
    void endDrag();

    TPoint FFDragStartFloatingSelectionOffset;
    bool FSelectionAvailableAtStart = false;
    bool FFirstMoveDone = false;
    TShortCut FTemporaryActivationShortCut = 0;
    bool FFloatingSelectionActiveOnDragStart = false;
    bool FIsLayerMoveMode = false;
};
