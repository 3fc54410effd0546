#pragma once

// What the Mode menu and the keyboard-only commands need of the upper control
// panel. The panel implements it and hands itself to the main window
// (TMainForm::setUpperPanelControls); without a panel the commands change
// the settings only.

#include <QString>

#include <cstdint>

class TUpperPanelControls
{
public:
    virtual ~TUpperPanelControls() = default;

    // The paint-mode value box (panelPaintModeScale, spinEditPaintModeScale);
    // its value is set without running its change event.
    virtual void showPaintModeScale(bool visible) = 0;
    virtual void setPaintModeScaleWithoutEvent(int32_t value) = 0;
    // The "Mix" check box (checkBoxMixPaintWhenAlpha), set without its click.
    virtual void showMixPaintWhenAlpha(bool visible) = 0;
    virtual void setMixPaintWhenAlphaWithoutEvent(bool checked) = 0;
    // checkBoxUseOpacity and spinEditOpacityForDrawing.
    virtual void showOpacityControls(bool visible) = 0;
    // The opacity box's value; setting it runs its change event.
    virtual int32_t drawingOpacity() const = 0;
    virtual void setDrawingOpacity(int32_t value) = 0;
    // Inverts the "Opacity:" check box and runs its click.
    virtual void toggleUseOpacity() = 0;

    // The panel's buttons.
    virtual void flipGradient() = 0;
    virtual void swapFirstAndSecondColor() = 0;
    virtual void selectTransparencyAsSecondColor() = 0;
    // The brush-tip menu's item of that object name ("miSinglePixelRound",
    // "miSinglePixelSquare", "miRoundBrush2x2", "miRoundBrush3x3").
    virtual void clickBrushTipItem(const QString& itemName) = 0;
    virtual void applyBrushTipButton() = 0;
};
