#pragma once

// The per-project options of display and file export on one page,
// TFrameProjectSettings: delays as frames per second, minimal colour depth,
// a palette file beside true-colour files, automatic backups, the thumbnail,
// the pixel size, the cursor hot spot and the GIF options. The page works on
// its own settings object; its host copies values in before `initialize`
// and out after `finalize`. In default-settings mode (the preferences'
// "Project Defaults") the pixel size and "Save as Default" are hidden: the
// defaults carry no pixel size and that host stores the defaults itself.
//
// TDlgProjectSettings ("Project Settings") hosts the page for one project.

#include <memory>

#include <QWidget>

#include "base/pixel_types.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TProjectSettings;

class TFrameProjectSettings : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameProjectSettings(QWidget* parent = nullptr);
    ~TFrameProjectSettings() override;

    // Controls from projectSettings, and the other way round.
    void initialize();
    void finalize();
    // Finalizes and stores the page's values as the defaults of new projects.
    void saveAsDefault();

    TProjectSettings& projectSettings() { return *FProjectSettings; }
    bool defaultSettingsMode = false;
    // Handed in by the host for pages that show colours; the page itself reads neither.
    TRGBTable8 projectRGBTable{};
    bool projectUsesAlphaTransparency = false;

    QTabWidget* pageControl;
    QCheckBox* CheckBoxUseFps;
    QCheckBox* CheckboxSaveImageWithLeastColors;
    QCheckBox* CheckBoxExpandDelayForAVI;
    QCheckBox* CheckBoxSaveTrueColorWithPalette;
    QCheckBox* CheckBoxAutoBackupFiles;
    QSpinBox* SpinEditAutoBackupFiles;
    QSpinBox* SpinEditAutoBackupTime;
    QCheckBox* checkBoxStoreThumbnailPreview;
    QWidget* panelPixelSize;
    QSpinBox* spinEditPixelWidth;
    QSpinBox* spinEditPixelHeight;
    QSpinBox* CursorHotSpotXSpin;
    QSpinBox* CursorHotSpotYSpin;
    QCheckBox* CheckboxLoopGif;
    QSpinBox* GifLoopSpin;
    QCheckBox* CheckboxOptimizeGifColors;
    QWidget* panelButtons;
    QPushButton* Button1;

private:
    std::unique_ptr<TProjectSettings> FProjectSettings;
};

class TDlgProjectSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgProjectSettings(QWidget* parent = nullptr);
    ~TDlgProjectSettings() override;

    // In: the values to show; out after OK: the edited values.
    TProjectSettings& projectSettings() { return *FProjectSettings; }
    TRGBTable8 projectRGBTable{};
    bool projectUsesAlphaTransparency = false;
    bool defaultSettingsMode = false;

    TFrameProjectSettings* frameProjectSettings;
    QWidget* PanelLowerButtons;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void FormShow();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TProjectSettings> FProjectSettings;
};
