#pragma once

// TPickLayerTool: a click makes the topmost visible layer that is opaque at
// the clicked pixel the active layer and returns to the previous tool; with
// Shift the layer joins or leaves the layer selection and the tool stays.

#include "tools/framework/canvas_tool.h"

class TPickLayerTool : public TCanvasTool
{
public:
    static constexpr int32_t PickLayerCursor = 32;

    explicit TPickLayerTool(TDrawingFramework& drawingFramework);

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& /*projectPos*/) override { finish(); }
    void postProcessAndStoreChanges() override { reset(); }
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlPickLayer; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

private:
    void markPixel(const TFloatPoint& projectPos);
    void hideMarker();
};
