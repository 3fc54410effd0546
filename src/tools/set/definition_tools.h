#pragma once

// Three tools that define a setting by pointing at the canvas:
// TSymmetryCenterDefinitionTool places the project's symmetry centre on the
// nearest half pixel and returns to the previous tool; TSetBrushHandleTool
// sets where the current brush is held and returns to the last brush drawing
// tool; TStencilDefinitionTool protects (left button) or frees (right button)
// the colours of the clicked pixels and stores each stroke as one undo step
// of the selection mask and the stencil.

#include <memory>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/paint/stencil.h"
#include "tools/framework/canvas_tool.h"

class TMovementLockProcessor;

class TSymmetryCenterDefinitionTool : public TCanvasTool
{
public:
    static constexpr int32_t SymmetryCenterCursor = 22;

    explicit TSymmetryCenterDefinitionTool(TDrawingFramework& drawingFramework);

    // The nearest of trunc(v), trunc(v) + 0.5 and trunc(v) + 1 by the fraction
    // (a quarter and up gives the half); negative fractions keep trunc(v).
    static double roundToHalfPixel(double value);
    static TFloatPoint roundToHalfPixels(const TFloatPoint& position);

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& /*projectPos*/) override { finish(); }
    void postProcessAndStoreChanges() override { reset(); }
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlSetSymmetryCenter; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

private:
    void showCenterAt(const TFloatPoint& projectPos);
    void hideCrossLines();
};

class TSetBrushHandleTool : public TCanvasTool
{
public:
    static constexpr int32_t SetBrushHandleCursor = 21;

    explicit TSetBrushHandleTool(TDrawingFramework& drawingFramework);
    ~TSetBrushHandleTool() override;

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& /*projectPos*/) override { finish(); }
    void postProcessAndStoreChanges() override { reset(); }
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlSetBrushHandle; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

    // Where the brush lies with its handle at the cursor; empty before the first move.
    const TRectangle& brushPosition() const { return FBrushPosition; }

private:
    void update(const TFloatPoint& projectPos);
    void hideMarkerAndPreview();

    TRectangle FBrushPosition;
    TPoint FBrushTopLeftStrokeStart = UndefinedPoint;
    std::unique_ptr<TMovementLockProcessor> FBrushMovementLockProcessor;
};

class TStencilDefinitionTool : public TCanvasTool
{
public:
    static constexpr int32_t StencilDefinitionCursor = 30;

    explicit TStencilDefinitionTool(TDrawingFramework& drawingFramework);

    // The byte of the edited plane of the layer the pipette's layer selection
    // reads at the pixel (the active layer when that selection is "Current").
    uint8_t stencilColorAt(const TPoint& pixel) const;

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& /*projectPos*/) override { finish(); }
    void postProcessAndStoreChanges() override {}
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlStencilDefinition; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

private:
    void apply(const TFloatPoint& projectPos);

    // The project's stencil as it was when the stroke began.
    TStencil FInitialStencil;
};
