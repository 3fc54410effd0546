#pragma once

// The settings panels of the layer effects. Each control change goes straight
// into the effect, and the views are refreshed 50 ms after the last change,
// so the user sees every change live; the effects dialog decides on OK or
// Cancel what stays.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "base/pixel_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class TDropShadowEffectRenderer;
class TExternalProjectEffectRenderer;
class TIndexAddEffectRenderer;
class TLayerMaskEffectRenderer;
class TLayerEffectRenderer;
class TStrokeEffectRenderer;

class TFrameEffectRendererOptions : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameEffectRendererOptions(QWidget* parent = nullptr);

    // Binds the panel and shows the effect's flags without storing them again.
    virtual void initialize(TLayerEffectRenderer* effectRenderer);
    // (Re)starts the 50 ms refresh timer.
    void updateProjectViews();

    QCheckBox* checkBoxRenderOnFlattening() const { return FRenderOnFlattening; }
    QCheckBox* checkBoxTopLevel() const { return FTopLevel; }
    QTimer* updateTimer() const { return FUpdateTimer; }

protected:
    // Where derived panels put their own controls, above the two check boxes.
    QWidget* contentArea() const { return FContent; }

private:
    void updateTimerTimer();

    TLayerEffectRenderer* FEffectRenderer = nullptr;
    QWidget* FContent = nullptr;
    QCheckBox* FRenderOnFlattening = nullptr;
    QCheckBox* FTopLevel = nullptr;
    QTimer* FUpdateTimer = nullptr;
    bool FInitializing = false;
};

class TFrameStrokeEffectOptions : public TFrameEffectRendererOptions
{
    Q_OBJECT

public:
    // Asks for an entry of the palette, the pop-up's top-left corner at the
    // screen point; false when cancelled.
    using TPaletteIndexChooser = std::function<bool(const TRGBTable8& palette, const QPoint& at, uint8_t& index)>;

    explicit TFrameStrokeEffectOptions(QWidget* parent = nullptr);
    void initialize(TLayerEffectRenderer* effectRenderer) override;
    void setPaletteIndexChooser(TPaletteIndexChooser chooser) { FChooser = std::move(chooser); }

    QComboBox* modeCombo() const { return FMode; }
    QSlider* sizeTrackBar() const { return FSizeTrack; }
    QSpinBox* sizeSpinEdit() const { return FSizeSpin; }
    QSlider* alphaTrackBar() const { return FAlphaTrack; }
    QSpinBox* alphaSpinEdit() const { return FAlphaSpin; }
    QLabel* warningLabel() const { return FWarning; }
    QPushButton* colorSwatch() const { return FSwatch; }
    QLabel* colorLabel() const { return FColorLabel; }

private:
    void setAlphaPercent(int percent);
    void chooseColor();
    // Shows the stroke colour's entry of the layer's palette and its index.
    void printColor();
    // The colour table of the layer's first colour frame; null without one.
    const TRGBTable8* layerPalette() const;

    TStrokeEffectRenderer* FRenderer = nullptr;
    QComboBox* FMode = nullptr;
    QSlider* FSizeTrack = nullptr;
    QSpinBox* FSizeSpin = nullptr;
    QSpinBox* FOffsetX = nullptr;
    QSpinBox* FOffsetY = nullptr;
    QSlider* FAlphaTrack = nullptr;
    QSpinBox* FAlphaSpin = nullptr;
    QLabel* FWarning = nullptr;
    QPushButton* FSwatch = nullptr;
    QLabel* FColorLabel = nullptr;
    TPaletteIndexChooser FChooser;
    bool FInitializing = false;
};

class TFrameIndexAddEffectOptions : public TFrameEffectRendererOptions
{
    Q_OBJECT

public:
    // Asks for a palette file, preset to the current one; empty when cancelled.
    using TPaletteChooser = std::function<QString(const QString& currentFile)>;

    explicit TFrameIndexAddEffectOptions(QWidget* parent = nullptr);
    void initialize(TLayerEffectRenderer* effectRenderer) override;
    void setPaletteChooser(TPaletteChooser chooser) { FChooser = std::move(chooser); }

    QComboBox* paletteSourceCombo() const { return FSource; }
    QPushButton* chooseButton() const { return FChoose; }
    QCheckBox* addIndicesBox() const { return FAddIndices; }
    QCheckBox* groupingBox() const { return FGrouping; }
    QLabel* errorLabel() const { return FError; }

private:
    void sourceChanged(int index);
    void chooseFile();
    void refreshPaletteDisplay();
    void updateEnabledStates();

    TIndexAddEffectRenderer* FRenderer = nullptr;
    QCheckBox* FAddIndices = nullptr;
    QCheckBox* FGrouping = nullptr;
    QSpinBox* FGroupSize = nullptr;
    QSpinBox* FGroupStart = nullptr;
    QCheckBox* FReplacePalette = nullptr;
    QComboBox* FSource = nullptr;
    QPushButton* FChoose = nullptr;
    QLabel* FError = nullptr;
    QString FFileEntryText;
    TPaletteChooser FChooser;
    bool FInitializing = false;
};

class TFrameDropShadowEffectOptions : public TFrameEffectRendererOptions
{
    Q_OBJECT

public:
    // Asks for a colour starting at the given 0x00RRGGBB one; nothing when unchanged.
    using TColorChooser = std::function<bool(uint32_t& color)>;

    explicit TFrameDropShadowEffectOptions(QWidget* parent = nullptr);
    void initialize(TLayerEffectRenderer* effectRenderer) override;
    void setColorChooser(TColorChooser chooser) { FChooser = std::move(chooser); }

    QSpinBox* offsetXSpinEdit() const { return FOffsetX; }
    QSpinBox* offsetYSpinEdit() const { return FOffsetY; }
    QSpinBox* opacitySpinEdit() const { return FOpacity; }
    QPushButton* colorSwatch() const { return FSwatch; }
    QLabel* colorLabel() const { return FColorLabel; }

private:
    void printColor();

    TDropShadowEffectRenderer* FRenderer = nullptr;
    QSpinBox* FOffsetX = nullptr;
    QSpinBox* FOffsetY = nullptr;
    QSpinBox* FOpacity = nullptr;
    QPushButton* FSwatch = nullptr;
    QLabel* FColorLabel = nullptr;
    TColorChooser FChooser;
    bool FInitializing = false;
};

class TFrameLayerMaskEffectOptions : public TFrameEffectRendererOptions
{
    Q_OBJECT

public:
    explicit TFrameLayerMaskEffectOptions(QWidget* parent = nullptr);
    void initialize(TLayerEffectRenderer* effectRenderer) override;

    QComboBox* maskLayerCombo() const { return FMaskLayer; }
    QCheckBox* brightnessBox() const { return FBrightness; }
    QLabel* emptyMaskLabel() const { return FEmptyMask; }

private:
    void updateEmptyMaskLabel();

    TLayerMaskEffectRenderer* FRenderer = nullptr;
    QComboBox* FMaskLayer = nullptr;
    QCheckBox* FBrightness = nullptr;
    QLabel* FEmptyMask = nullptr;
    bool FInitializing = false;
};

// Another open project shown in the layer: which project, where, which of its
// frames and layers, repeated or not.
class TFrameExternalProjectEffectOptions : public TFrameEffectRendererOptions
{
    Q_OBJECT

public:
    explicit TFrameExternalProjectEffectOptions(QWidget* parent = nullptr);
    void initialize(TLayerEffectRenderer* effectRenderer) override;

    QComboBox* projectCombo() const { return FProjects; }
    QLabel* notLoadedLabel() const { return FNotLoaded; }
    QLabel* notSavedLabel() const { return FNotSaved; }
    QSpinBox* offsetXSpinEdit() const { return FOffsetX; }
    QSpinBox* offsetYSpinEdit() const { return FOffsetY; }
    QLineEdit* frameOffsetXEdit() const { return FFrameOffsetX; }
    QLineEdit* frameOffsetYEdit() const { return FFrameOffsetY; }
    QComboBox* frameModeCombo() const { return FFrameMode; }
    QSpinBox* frameValueSpinEdit() const { return FFrameValue; }
    QComboBox* layerSelectionCombo() const { return FLayerSelection; }
    QComboBox* layerCombo() const { return FLayers; }
    QCheckBox* repeatXBox() const { return FRepeatX; }
    QCheckBox* repeatYBox() const { return FRepeatY; }

private:
    void fillProjects();
    void projectChosen(int index);
    // The other project's layers but the effect's own; the stored one selected, else the first.
    void fillLayers();
    // Stores the layer combo's choice (none when it is empty).
    void applyLayerChoice();
    void updateLayerComboState();
    void updateNotSavedLabel();
    void frameOffsetEdited();

    TExternalProjectEffectRenderer* FRenderer = nullptr;
    QComboBox* FProjects = nullptr;
    QLabel* FNotLoaded = nullptr;
    QLabel* FNotSaved = nullptr;
    QSpinBox* FOffsetX = nullptr;
    QSpinBox* FOffsetY = nullptr;
    QLineEdit* FFrameOffsetX = nullptr;
    QLineEdit* FFrameOffsetY = nullptr;
    QComboBox* FFrameMode = nullptr;
    QSpinBox* FFrameValue = nullptr;
    QComboBox* FLayerSelection = nullptr;
    QComboBox* FLayers = nullptr;
    QCheckBox* FRepeatX = nullptr;
    QCheckBox* FRepeatY = nullptr;
    bool FInitializing = false;
};

// The panel of the effect's type (the base panel for types without one of their own).
std::unique_ptr<TFrameEffectRendererOptions> CreateEffectSettingsPanel(TLayerEffectRenderer* effectRenderer,
                                                                       QWidget* parent);
