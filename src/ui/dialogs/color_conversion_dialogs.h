#pragma once

// Four small dialogs that set how colours are converted:
// - "Quantize Colors": how a true-colour picture becomes an indexed one when
//   it is loaded (the global quantisation presets);
// - "Transparent Color": the transparent index of the brush;
// - "Modify Color Channels": the bits per channel of a project, its palettes
//   reduced to them, previewed live;
// - "Color Channels": a bits-per-channel value for the project presets.

#include <memory>

#include "base/pixel_types.h"
#include "core/preference_records.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class TChannelBitDepthChange;
class TFrame;
class TProject;

class TDlgColorQuantization : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgColorQuantization(QWidget* parent = nullptr);
    ~TDlgColorQuantization() override;

    // Shown on show, written on OK.
    TColorQuantizationPresets presets;
    bool showAlphaImportSetting = true;

    QSpinBox* ReduceColSpin;
    QRadioButton* OptimizedPalette;
    QRadioButton* CustomPalette;
    QRadioButton* NearestColor;
    QRadioButton* ErrorDiffusion;
    QCheckBox* checkBoxImportAlphaData;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
};

class TDlgTransparentColor : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTransparentColor(QWidget* parent = nullptr);

    int32_t colorIndex = 0;
    // Whose colour table is shown: the brush's current frame.
    const TFrame* frame = nullptr;

    QScrollBar* ColScroll;
    QLabel* LabelDescr;
    QLabel* LabelColorInfo;
    QFrame* ShapeTransparentColor;
    QPushButton* BtnGuess;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void FormShow();
    void ColScrollChange();
    void BtnGuessClick();
    void ShapeTransparentColorMouseUp();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TDlgModifyColorChannel : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgModifyColorChannel(TProject& project, QWidget* parent = nullptr);
    ~TDlgModifyColorChannel() override;

    QSpinBox* RedBitSpin;
    QSpinBox* GreenBitSpin;
    QSpinBox* BlueBitSpin;
    QSpinBox* AlphaBitSpin;
    QLabel* lblAlphaChannel;
    QCheckBox* CheckBoxAutoUpdate;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    void RedBitSpinChange();
    void BtnOkClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TChannelBitDepthSettings spinValues() const;
    void preview();

    TProject& FProject;
    std::unique_ptr<TChannelBitDepthChange> FChange;
    bool FInitPhase = false;
    bool FClosed = false;
};

class TDlgColorChannels : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgColorChannels(QWidget* parent = nullptr);

    TChannelBitDepthSettings channelBitDepthSettings;

    QSpinBox* RedBitSpin;
    QSpinBox* GreenBitSpin;
    QSpinBox* BlueBitSpin;
    QSpinBox* AlphaBitSpin;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    void BtnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
};
