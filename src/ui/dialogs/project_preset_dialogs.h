#pragma once

// The project presets: TDlgProjectPresetManagement ("Project Presets")
// lists, adds, edits, duplicates, deletes, imports and exports them and
// lets the user pick one; the list file is saved after every change.
// TDlgProjectPresetEdit ("Project Preset") edits one preset on its own
// copy: a check box beside each group says whether the preset defines that
// value at all.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class QToolButton;
class QUrl;
class TProjectConfigurations;
class TProjectPreset;

// Links of notes go to the desktop's browser: web links only.
bool IsOpenableNoteLink(const QUrl& link);
void OpenNoteLink(const QUrl& link);

// The palette library as the preset dialogs open it: the chosen file, nothing on cancel.
using TPaletteFileChooser = std::function<std::optional<QString>(QWidget* owner, const QString& preselected)>;
std::optional<QString> ChoosePaletteFromLibrary(QWidget* owner, const QString& preselected);

// A preset's background colour picked from its swatch: an entry of its palette
// when the background is a palette entry, else any colour.
void PickPresetBackgroundColor(QWidget* swatch, TProjectPreset& preset, bool paletteEntry);
// A preset's transparent colour index picked from its palette.
void PickPresetTransparentIndex(QWidget* swatch, TProjectPreset& preset);

class TDlgProjectPresetEdit : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgProjectPresetEdit(QWidget* parent = nullptr);
    ~TDlgProjectPresetEdit() override;

    TProjectPreset& selectedPreset() { return *FSelectedPreset; }
    void setPaletteFileChooser(TPaletteFileChooser chooser) { FPaletteFileChooser = std::move(chooser); }

    QLabel* labelBuiltInPresetWarning;
    QLineEdit* editPresetName;
    QComboBox* ComboBoxMediaType;
    QCheckBox* checkBoxCanvasSize;
    QSpinBox* spinCanvasWidth;
    QSpinBox* spinCanvasHeight;
    QLabel* lblTileSize;
    QCheckBox* checkBoxFrameCount;
    QSpinBox* spinEditFrameCount;
    QCheckBox* checkBoxTileSize;
    QSpinBox* spinTileWidth;
    QSpinBox* spinTileHeight;
    QCheckBox* checkBoxTileMirrorX;
    QCheckBox* checkBoxTileMirrorY;
    QCheckBox* checkBoxColorPalette;
    QComboBox* comboboxColorPalette;
    QPushButton* buttonOpenColorPaletteManager;
    QLabel* imagePalettePreview;
    QCheckBox* checkBoxRGBAChannels;
    QLabel* labelRGBAChannels;
    QPushButton* btnDefineRGBAChannels;
    QCheckBox* checkBoxBackground;
    QComboBox* ComboBoxBackground;
    QToolButton* shapeBackgroundColor;
    QLabel* labelBackgroundColor;
    QCheckBox* checkBoxTransparency;
    QComboBox* comboboxTransparency;
    QToolButton* shapeTransparentColorIndex;
    QLabel* labelTransparentColorIndex;
    QCheckBox* checkBoxDrawingGrid;
    QSpinBox* spinEditDrawingGridWidth;
    QSpinBox* spinEditDrawingGridHeight;
    QCheckBox* checkBoxShowDrawingGrid;
    QCheckBox* checkBoxLockGrid;
    QSpinBox* spinEditLockGridWidth;
    QSpinBox* spinEditLockGridHeight;
    QCheckBox* checkBoxEnableLockGrid;
    QCheckBox* checkBoxImageFileType;
    QComboBox* filterComboBoxImageFileType;
    QCheckBox* checkBoxAnimationFileType;
    QComboBox* filterComboBoxAnimationFileType;
    QCheckBox* checkBoxPixelRatio;
    QSpinBox* spinEditPixelWidth;
    QSpinBox* spinEditPixelHeight;
    QCheckBox* checkBoxGradients;
    QPushButton* btnEditGradients;
    QCheckBox* checkBoxColorConstraints;
    QPushButton* btnEditColorConstraints;
    QTextBrowser* editNotes;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void OKBtnClick();
    void updateEnabledStates();
    void resolvePalette();
    void comboboxColorPaletteChange();
    void buttonOpenColorPaletteManagerClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void typeChange();
    void backgroundChange();
    void transparencyChange();
    void refreshSwatches();
    void backgroundSwatchClick();
    void transparencySwatchClick();
    void defineChannelsClick();
    void editColorConstraintsClick();
    void editGradientsClick();

    std::unique_ptr<TProjectPreset> FSelectedPreset;
    QString FInitialPaletteComboboxFileLabel;
    TPaletteFileChooser FPaletteFileChooser;
    bool FShowing = false;
};

class TDlgProjectPresetManagement : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgProjectPresetManagement(QWidget* parent = nullptr);
    ~TDlgProjectPresetManagement() override;

    // Set before showing; not owned.
    TProjectConfigurations* projectConfigurations = nullptr;
    TProjectPreset* preselectedPreset = nullptr;

    // After OK: the preset chosen, or none.
    TProjectPreset* getSelectedPreset() const;
    // Runs an editor on the preset (tests answer it); true on OK.
    using TPresetEditor = std::function<bool(QWidget* owner, TProjectPreset& preset)>;
    void setPresetEditor(TPresetEditor editor) { FPresetEditor = std::move(editor); }

    QListWidget* listBoxPresets;
    QTextBrowser* editNotes;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnDuplicate;
    QPushButton* btnImport;
    QPushButton* btnExport;
    QPushButton* btnSelect;
    QPushButton* CancelBtn;

    void FormShow();
    void refill();
    void listClick();
    void btnAddClick();
    void btnEditClick();
    void btnDuplicateClick();
    void btnDeleteClick();
    void btnImportClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectPreset(const TProjectPreset* preset);
    void save();

    TPresetEditor FPresetEditor;
};

// Opens the preset editor on a copy of the preset and takes its values on OK.
bool EditProjectPreset(QWidget* owner, TProjectPreset& preset);
