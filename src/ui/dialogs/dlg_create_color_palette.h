#pragma once

// TDlgCreateColorPalette ("Generate Color Palette"): the palette generator's
// parameters with a live 16 x 16 preview. OK installs the palette in the
// active frame of the project's active layer with frames and, when asked,
// adds one range gradient per generated run, all as one undo step. The
// control values are remembered between uses.

#include <QImage>

#include <cstdint>

#include "base/pixel_types.h"
#include "model/color/palette_generator.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TProject;

class TDlgCreateColorPalette : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int PreviewSize = 192;

    explicit TDlgCreateColorPalette(TProject& project, QWidget* parent = nullptr);
    ~TDlgCreateColorPalette() override;

    // The generator the controls stand for.
    TPaletteGenerator generatorFromControls() const;
    // Draws `rgbTable` as 16 x 16 cells over the whole image with a black frame.
    static void drawPalettePreview(const TRGBTable8& rgbTable, QImage& image);

    const TRGBTable8& rgbTable() const { return FRgbTable; }
    int32_t gradientCount() const { return FNumGradients; }
    const TGradientRangesArray& gradientRanges() const { return FGradientRanges; }
    const QImage& previewImage() const { return FPreview; }

    QSpinBox* spinEditNumGraysWanted;
    QSpinBox* SpinEditRedBits;
    QSpinBox* SpinEditGreenBits;
    QSpinBox* SpinEditBlueBits;
    QSpinBox* spinEditSaturation;
    QSpinBox* spinEditMinHue;
    QSpinBox* spinEditMaxHue;
    QSpinBox* SpinEditHueSteps;
    QSpinBox* spinEditMinLuminosity;
    QSpinBox* spinEditMaxLuminosity;
    QSpinBox* spinEditLuminositySteps;
    QLabel* labelHueDelta;
    QSpinBox* spinEditHueDelta;
    QLabel* labelSaturationDelta;
    QSpinBox* spinEditSaturationDelta;
    QCheckBox* checkBoxPreventDuplicates;
    QCheckBox* checkBoxAddGradientsToManager;
    QLabel* imagePalettePreview;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void overallValueChange();
    void checkBoxPreventDuplicatesClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void applyDeltaRule();
    void generate();
    void drawPreview();

    TProject& FProject;
    TRGBTable8 FRgbTable{};
    TGradientRangesArray FGradientRanges{};
    int32_t FNumGradients = 0;
    QImage FPreview;
    bool FShowing = false;
};
