#pragma once

// TDlgPreferences ("Preferences"): the user's global preferences, the
// defaults of new projects, the key strokes of the extra mouse buttons, the
// pen back-end and the file associations, plus resetting all settings or the
// remembered "don't show again" answers.
//
// The transparency pattern and the mouse-button records change in the
// preferences at once; every way of closing other than OK (Cancel, Escape,
// the window's close button) puts the whole record back as it was when the
// dialog was shown. OK stores the other controls, saves the project defaults
// and the file associations, and renews the pen back-end when its type
// changed. The preferences themselves are written at program end.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

#include "core/preference_records.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TFrameProjectSettings;
class THotkey;

// The entries of the "File Types" page: caption and extension.
struct TPreferencesFileType
{
    const char* caption;
    const char* extension;
};
extern const TPreferencesFileType PreferencesFileTypes[12];

// The picture of the transparency pattern: squares of `squareSize` from the
// top-left corner, colour 1 where column + row is even, colour 2 where it is
// odd (only the RGB part of the ARGB colours counts).
QImage TransparencyPatternImage(QSize size, int32_t squareSize, uint32_t color1, uint32_t color2);

class TDlgPreferences : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgPreferences(QWidget* parent = nullptr);
    ~TDlgPreferences() override;

    void done(int result) override;

    // The record of the chosen mouse button in the preferences; null for none.
    TMouseButtonSettings* getMouseButtonSettingsForSelection() const;
    bool changeNeedsRestart() const { return FChangeNeedsRestart; }
    bool fileTypesChanged() const { return FFileTypesChanged; }

    // The handlers behind the controls, also for tests.
    void FormShow();
    void OkBtnClick();
    void btnCancelClick();
    void btnResetEntireSettingsClick();
    void btnResetHintsClick();
    void btnTransparencyColorClick(int colorNumber);
    void comboBoxTransparencyPatternSizeChange();
    void TabSheetFileTypesShow();
    void comboBoxMouseButtonsChange();
    // The page of the chosen tab (each tab holds its page in a scroller), and the other way round.
    QWidget* currentPage() const;
    void showPage(QWidget* page);

    TFrameProjectSettings* frameProjectSettings;
    QTabWidget* PageControl;
    QWidget* Miscellaneous;
    QWidget* JPEGPNGExport;
    QWidget* TabSheetProjectDefaults;
    QWidget* TabSheetFileTypes;
    QWidget* tabSheetCursorControls;
    QWidget* tabSheetTabletSettings;
    QWidget* tabSheetWineCompatibility;

    QSpinBox* DefaultZoomSpin;
    QSpinBox* BrushScaleSpin;
    QCheckBox* SingleDot;
    QCheckBox* UpdateMagnify;
    QCheckBox* CheckBoxCoordinatesStartWithOne;
    QCheckBox* CheckBoxStartupTips;
    QCheckBox* checkBoxShowSplashScreen;
    QCheckBox* autoMove;
    QCheckBox* NewOnStartup;
    QCheckBox* checkBoxCheckForUpdates;
    QCheckBox* checkBoxUseDarkSkin;
    QCheckBox* checkBoxLargeMouseCursor;
    QCheckBox* checkBoxDisableAltMenu;
    QCheckBox* checkBoxEnableMultiThreading;
    QCheckBox* checkBoxPaintModeSelectionToggles;
    QLabel* imageTransparencyPattern;
    QPushButton* btnTransparencyColor1;
    QPushButton* btnTransparencyColor2;
    QComboBox* comboBoxTransparencyPatternSize;

    QSpinBox* JPEGQualitySpin;
    QCheckBox* JPEGProgressive;
    QCheckBox* PNGProgressive;
    QCheckBox* checkBoxTgaCompressed;

    QListWidget* CheckListBoxFileTypes;

    QComboBox* comboBoxMouseButtons;
    QComboBox* comboBoxMouseButtonBehavior;
    THotkey* hotKeyMouseButton;
    THotkey* hotKeyMouseButtonCtrl;
    THotkey* hotKeyMouseButtonShift;
    THotkey* hotKeyMouseButtonAlt;
    THotkey* hotKeyMouseButtonAltGr;
    QCheckBox* checkBoxHotKeyAndLBM;

    QRadioButton* radioButtonWinTabTablet;
    QRadioButton* radioButtonWinApiTablet;

    QCheckBox* checkBoxUseWebSiteHelp;
    QComboBox* comboBoxDpiSetting;

    QPushButton* OkBtn;
    QPushButton* btnCancel;
    QPushButton* btnResetEntireSettings;
    QPushButton* btnResetHints;

    static constexpr QSize PatternPictureSize{96, 64};

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createMiscellaneousPage();
    QWidget* createImageExportPage();
    QWidget* createProjectDefaultsPage();
    QWidget* createFileTypesPage();
    QWidget* createMouseButtonsPage();
    QWidget* createTabletPage();
    QWidget* createCompatibilityPage();

    void drawTransparencyPattern();
    void updateHotKeyEnabledStates();
    // The user chose another behaviour in the box.
    void comboBoxMouseButtonBehaviorActivated();
    void storeControls();
    void storeFileTypes();

    TPreferences FPreferencesBackup;
    bool FBackupTaken = false;
    // Reset ends the dialog without putting the old record back.
    bool FKeepPreferences = false;
    bool FChangeNeedsRestart = false;
    bool FFileTypesChanged = false;
};
