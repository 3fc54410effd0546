#pragma once

// TDlgCreateProject ("Create new Project"): every new document is made here.
// The dialog gathers kind, size, frames, tiles, palette, channel depths,
// background and transparency on top of a chosen project preset, remembers
// the last used values, and has the project manager create and configure
// the project, left in `project` after OK.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/common/base_dialog.h"
#include "ui/dialogs/project_preset_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TProject;
class TProjectConfigurations;
class TProjectPreset;
class TProjectSettings;

class TDlgCreateProject : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int PreviewSize = 160;

    // Applies the preset to a project made by the project manager; false when memory runs short.
    using TProjectConfigurer =
        std::function<bool(TProject& project, TProjectPreset& preset, const TProjectSettings& settings)>;

    explicit TDlgCreateProject(QWidget* parent = nullptr);
    ~TDlgCreateProject() override;

    // After OK: the project made, owned by the project manager; null otherwise.
    TProject* project = nullptr;

    void setPaletteFileChooser(TPaletteFileChooser chooser) { FPaletteFileChooser = std::move(chooser); }
    void setProjectConfigurer(TProjectConfigurer configurer) { FConfigurer = std::move(configurer); }
    TProjectPreset& presetData() { return *FPresetData; }
    TProjectConfigurations& projectConfigurations() { return *FProjectConfigurations; }
    const QImage& previewImage() const { return FPreview; }

    // The preview: 16 x 16 cells, bounds rounded half up, a black frame.
    static void drawPalettePreview(const TRGBTable8& rgbTable, QImage& image);

    QLineEdit* EditProjectName;
    QComboBox* ComboBoxMediaType;
    QComboBox* comboBoxPreset;
    QPushButton* btnSelectPreset;
    QWidget* panelTileSettings;
    QSpinBox* spinTileWidth;
    QSpinBox* spinTileHeight;
    QCheckBox* checkBoxTileMirrorX;
    QCheckBox* checkBoxTileMirrorY;
    QLabel* lblProjectWidth;
    QLabel* lblProjectHeight;
    QLabel* lblFrames;
    QSpinBox* spinCanvasWidth;
    QSpinBox* spinCanvasHeight;
    QSpinBox* spinFrameCount;
    QPushButton* btnUseBrushDimensions;
    QComboBox* comboboxColorPalette;
    QPushButton* buttonOpenColorPaletteManager;
    QLabel* imagePalettePreview;
    QLabel* labelRGBAChannels;
    QPushButton* btnDefineRGBAChannels;
    QComboBox* ComboBoxBackground;
    QWidget* panelBackgroundColor;
    QToolButton* shapeBackgroundColor;
    QLabel* labelBackgroundColor;
    QComboBox* comboboxTransparency;
    QWidget* panelTransparentColorIndex;
    QToolButton* shapeTransparentColorIndex;
    QLabel* labelTransparentColorIndex;
    QPushButton* btnEditColorConstraints;
    QPushButton* btnOptions;
    QPushButton* btnSaveAsPreset;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void ComboBoxMediaTypeChange();
    void comboBoxPresetChange();
    void comboboxColorPaletteChange();
    void ComboBoxBackgroundChange();
    void comboboxTransparencyChange();
    void btnUseBrushDimensionsClick();
    void btnDefineRGBAChannelsClick();
    void btnOptionsClick();
    void buttonOpenColorPaletteManagerClick();
    void btnSelectPresetClick();
    void btnEditColorConstraintsClick();
    void btnSaveAsPresetClick();
    void shapeBackgroundColorMouseUp();
    void shapeTransparentColorIndexMouseUp();
    void OKBtnClick();
    // Copies the controls into a preset (a copy of the working values first when it is another).
    void readControls(TProjectPreset& target);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillPresetList();
    void selectPreset(const TProjectPreset* preset);
    TProjectPreset* selectedPreset() const;
    void loadLastValues();
    void applyPresetToControls();
    void resolvePalette();
    void refreshSwatches();

    std::unique_ptr<TProjectPreset> FPresetData;
    std::unique_ptr<TProjectSettings> FProjectSettings;
    std::unique_ptr<TProjectConfigurations> FProjectConfigurations;
    QString FInitialPaletteComboboxFileLabel;
    TPaletteFileChooser FPaletteFileChooser;
    TProjectConfigurer FConfigurer;
    QImage FPreview;
    bool FApplying = false;
};
