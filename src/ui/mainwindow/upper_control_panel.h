#pragma once

// The strip at the top of the main window ("panelUpperControls", 57 pixels
// high) that holds the drawing state every tool uses: the first and second
// colour with the flip, reset and transparency images, the colour under the
// mouse, the selected gradient with its buttons, the opacity switch and
// value, the brush size and the brush-tip button with its pop-up of standard
// and recent tips, the paint-mode label with its value box and "Mix", and
// the tile-mapping options of tile-map projects. It follows the bus on its
// own: colour, opacity, paint-mode, brush, shortcut and tile-engine events.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/enumerations.h"
#include "base/pixel_types.h"
#include "core/ui_events.h"
#include "ui/mainwindow/brush_tip.h"
#include "ui/mainwindow/upper_panel_controls.h"

class QAction;
class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TAppEventHandler;
class TBrushTipMenu;
class TDelayedSubMenuHandler;
class TGradient;
class TPanelImage;
class TTileMappingOptions;

class TUpperControlPanel : public QWidget, public TUpperPanelControls
{
    Q_OBJECT

public:
    static constexpr int PanelHeight = 57;
    static constexpr int TipGlyphSize = 23;

    explicit TUpperControlPanel(QWidget* parent = nullptr);
    ~TUpperControlPanel() override;

    TUpperControlPanel(const TUpperControlPanel&) = delete;
    TUpperControlPanel& operator=(const TUpperControlPanel&) = delete;

    // --- What the main window fills in ---------------------------------------------------------

    // Picks a palette entry below the point (the palette picker); false when cancelled.
    std::function<bool(const QPoint& topLeft, const TRGBTable8& palette, uint8_t& index)> pickColor;
    // The Brush menu's "Set Second Color as transparent".
    std::function<void()> onSetSecondColorAsBrushTransparent;
    // Opens the gradient editor; the double click on the gradient and the
    // colour-cycling question lead there.
    std::function<void()> onEditGradients;
    // The "..." button beside the gradient: the gradient list.
    std::function<void()> onSelectGradient;
    // The brush's handle changed: the Brush menu's handle items follow.
    std::function<void()> onBrushHandleChanged;
    // The caption of the current paint mode's menu item.
    std::function<QString()> paintModeCaption;

    // --- Colours --------------------------------------------------------------------------------

    void selectFirstColor(int32_t index, bool transparent);
    void selectSecondColor(int32_t index, bool transparent);
    // The handlers of the colour controls.
    void chooseFirstColor();
    void chooseSecondColor();
    void flipColors();
    void resetColors();
    void selectTransparency(bool asFirst);
    void swapFirstAndSecondColor() override { flipColors(); }
    void selectTransparencyAsSecondColor() override { selectTransparency(false); }
    // Repaints the first and/or second colour box from the shared drawing values.
    void updateColorDisplays(bool first, bool second);
    // The colour under the mouse: its box and "index/r,g,b #RRGGBB" (with the
    // alpha value when alphaIndex is not -1 and the project has alpha).
    void printCurrentColor(int32_t colorIndex, int32_t alphaIndex);
    // The colour shown last, in the palette of the project current now.
    void reprintCurrentColor();

    // --- Gradient -------------------------------------------------------------------------------

    void updateGradientDisplay();
    // The slot under x of the gradient image; nothing without a selected gradient.
    std::optional<int32_t> gradientSlotAt(int x) const;
    // Left: the slot's colour becomes the first colour and the cycle position;
    // right: the second colour.
    void pickGradientColor(int x, bool first);
    void flipGradient() override;
    void gradientColorCyclingClicked(bool down);
    void gradientMultiShadeClicked(bool down);
    void playColorCyclingClicked();

    // --- Opacity --------------------------------------------------------------------------------

    void useOpacityClicked(bool checked);
    void opacityChanged(int value);
    void showOpacityControls(bool visible) override;
    int32_t drawingOpacity() const override;
    void setDrawingOpacity(int32_t value) override;
    void toggleUseOpacity() override;
    // Shown for projects with alpha, editing the colour plane, with a tool that draws alpha.
    void updateOpacityControlsVisibility();

    // --- Brush ----------------------------------------------------------------------------------

    // The size box's change: a round or square brush of that size (by the
    // button's shape); the tip history stays as it was.
    void brushSizeChanged(int value);
    // The size box shows the size (without its change) and the button the tip of that size.
    void setBrushSizeDisplay(int32_t size);
    void updateBrushTipButton(const TBrushTip& tip);
    // Checks the tip's item, or enters it first in the history; the button shows it.
    void addBrushTipToHistory(const TBrushTip& tip);
    // A tip item chosen: the brush becomes its tip.
    void selectBrushTipItem(QAction* item);
    // The tip item's command: selectBrushTipItem, then the last brush tool.
    void brushTipItemChosen(QAction* item);
    // The tip button's command: its tip becomes the brush, then the last brush tool.
    void applyBrushTipButton() override;
    // Runs the tip item's command.
    void clickBrushTipItem(const QString& itemName) override;
    const std::optional<TBrushTip>& buttonTip() const { return FButtonTip; }
    QAction* brushTipItem(const QString& objectName) const;

    // --- Paint mode -----------------------------------------------------------------------------

    void updatePaintModeLabel();
    void showPaintModeScale(bool visible) override;
    void setPaintModeScaleWithoutEvent(int32_t value) override;
    void showMixPaintWhenAlpha(bool visible) override;
    void setMixPaintWhenAlphaWithoutEvent(bool checked) override;

    // --- Refresh --------------------------------------------------------------------------------

    // The panel's part of the refresh for a set of user-interface elements.
    void processUiUpdate(TUiUpdateElementsSet elements);
    // Shows the tile options for tile-map projects only.
    void applyCurrentProjectSettings();
    TTileMappingOptions* tileMappingOptions() const { return FTileMappingOptions; }
    void showTileChangeRevertedWarning(const QString& textKey);
    // The plane being edited: the buttons that need the colour plane follow.
    void enablePlaneSpecificFunctions();
    // The tile options' hints and three tip items show the keys of their keyboard commands.
    void applyShortcutsToHints();

    // --- Controls -------------------------------------------------------------------------------

    TPanelImage* firstColorBox() const { return FFirstColor; }
    TPanelImage* secondColorBox() const { return FSecondColor; }
    TPanelImage* colorUnderCursorBox() const { return FColorUnderCursor; }
    QLabel* colorInfoLabel() const { return FColorInfo; }
    TPanelImage* gradientImage() const { return FGradientImage; }
    QLabel* gradientTitleLabel() const { return FGradientTitle; }
    QToolButton* gradientCyclingButton() const { return FGradientCycling; }
    QToolButton* gradientMultiShadeButton() const { return FGradientMultiShade; }
    QToolButton* playColorCyclingButton() const { return FPlayColorCycling; }
    QToolButton* selectGradientButton() const { return FSelectGradient; }
    QCheckBox* useOpacityBox() const { return FUseOpacity; }
    QSpinBox* opacityBox() const { return FOpacity; }
    QSpinBox* brushSizeBox() const { return FBrushSize; }
    QToolButton* brushTipButton() const { return FBrushTipButton; }
    TBrushTipMenu* brushTipMenu() const { return FTipMenu; }
    TDelayedSubMenuHandler* brushTipDelayedMenu() const { return FTipDelayedMenu; }
    QLabel* paintModeLabel() const { return FPaintModeLabel; }
    QWidget* paintModeScalePanel() const { return FPaintModeScalePanel; }
    QSpinBox* paintModeScaleBox() const { return FPaintModeScale; }
    QCheckBox* mixPaintWhenAlphaBox() const { return FMixPaintWhenAlpha; }

private:
    QWidget* createColorControls();
    QWidget* createGradientControls();
    QWidget* createDrawingControls();
    QWidget* createPaintModeControls();
    QColor glyphColor() const;
    void tellBus(TUiUpdateElementsSet elements);
    void showGradient(const TGradient& gradient, int32_t foregroundIndex, int32_t backgroundIndex);

    TPanelImage* FFirstColor = nullptr;
    TPanelImage* FSecondColor = nullptr;
    QToolButton* FFlipColors = nullptr;
    TPanelImage* FDefaultColors = nullptr;
    TPanelImage* FTransparency = nullptr;
    TPanelImage* FColorUnderCursor = nullptr;
    QLabel* FColorInfo = nullptr;
    // The entries printCurrentColor showed last; -1: none.
    int32_t FShownColorIndex = -1;
    int32_t FShownAlphaIndex = -1;
    TPanelImage* FGradientImage = nullptr;
    // The gradient bar, and what the widget shows: the bar with the drawing colours' triangles.
    QImage FGradientBitmap;
    QImage FGradientCanvas;
    QLabel* FGradientTitle = nullptr;
    QToolButton* FGradientFlip = nullptr;
    QToolButton* FGradientCycling = nullptr;
    QToolButton* FGradientMultiShade = nullptr;
    QToolButton* FPlayColorCycling = nullptr;
    QToolButton* FSelectGradient = nullptr;
    QCheckBox* FUseOpacity = nullptr;
    QSpinBox* FOpacity = nullptr;
    QSpinBox* FBrushSize = nullptr;
    QToolButton* FBrushTipButton = nullptr;
    TBrushTipMenu* FTipMenu = nullptr;
    TDelayedSubMenuHandler* FTipDelayedMenu = nullptr;
    QLabel* FPaintModeLabel = nullptr;
    QWidget* FPaintModeScalePanel = nullptr;
    QSpinBox* FPaintModeScale = nullptr;
    QCheckBox* FMixPaintWhenAlpha = nullptr;
    TTileMappingOptions* FTileMappingOptions = nullptr;

    std::optional<TBrushTip> FButtonTip;
    TAppEventHandler* FBusHandler = nullptr;
};

// The paint-mode label: the mode's caption, for halftone with its level, else
// " / Halftone" while dithering, then the transparency lock; without "&".
QString PaintModeLabelText(const QString& caption, TPaintMode mode, int32_t halftoneLevel256, bool ditherWhileDrawing,
                           bool transparencyLockEnabled, bool imageLocked);
