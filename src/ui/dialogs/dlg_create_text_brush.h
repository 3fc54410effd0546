#pragma once

// TDlgCreateTextBrush: the text of a text brush with either a system font
// (family, size, style, alignment) or one of the bitmap fonts (space width
// and line gap remembered per font, with a live preview redrawn 200 ms after
// the last change of the text). Made on first use and kept.

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextEdit;
class QToolButton;
class QWidget;
class TBitmapFont;

class TDlgCreateTextBrush : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgCreateTextBrush(QWidget* parent = nullptr);

    // Results after OK.
    const TBitmapFont* selectedBitmapFont = nullptr;
    bool remapBrushColors = false;
    // The system font chosen (family, style, size without the preview limit).
    QFont chosenFont() const;
    QStringList lines() const;
    Qt::Alignment alignment() const;

    void accept() override;
    // Rebuilds the bitmap font list and the control states (also on show).
    void refresh();
    // How many times the bitmap preview was drawn, for tests.
    int previewRenderCount() const { return FPreviewRenders; }

    QTextEdit* memoInputText = nullptr;
    QRadioButton* radioButtonSystemFont = nullptr;
    QRadioButton* radioButtonBitmapFont = nullptr;
    QComboBox* comboBoxTrueTypeFonts = nullptr;
    QSpinBox* spinEditFontSize = nullptr;
    QToolButton* btnBold = nullptr;
    QToolButton* btnItalic = nullptr;
    QToolButton* btnUnderlined = nullptr;
    QToolButton* btnLeftAligned = nullptr;
    QToolButton* btnCenter = nullptr;
    QToolButton* btnRightAligned = nullptr;
    QPushButton* btnSelectFontByDialog = nullptr;
    QPushButton* btnClearText = nullptr;
    // Makes the active project a bitmap-font project.
    QPushButton* btnUseCurrentProjectAsBitmapFont = nullptr;
    QComboBox* comboBoxBitmapFonts = nullptr;
    QSpinBox* spinEditBitmapFontSpaceSize = nullptr;
    QSpinBox* spinEditBitmapFontLineDistance = nullptr;
    QCheckBox* checkBoxTransparentBackground = nullptr;
    QCheckBox* checkBoxRemapColors = nullptr;
    QCheckBox* checkBoxLimitPreviewFontSize = nullptr;
    QWidget* PaintBoxPreview = nullptr;
    QPushButton* OKBtn = nullptr;
    QTimer previewTimer;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMemoFont();
    void updateControlStates();
    const TBitmapFont* currentBitmapFont() const;
    void bitmapFontChosen();
    void storePresets();
    void renderPreview();

    QImage FPreview;
    int FPreviewRenders = 0;
    bool FLoadingPresets = false;
};
