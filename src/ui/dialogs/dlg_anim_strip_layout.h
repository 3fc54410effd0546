#pragma once

// "Sprite Sheet Layout": asks for the number of frame rows of a sprite sheet
// being saved. The layout text shows columns x rows, green when the rows
// divide the frame count, red otherwise; OK refuses rows that do not divide it.
// The window opens where it was left, centred on the main window the first time.

#include "ui/common/base_dialog.h"

class QLabel;
class QPushButton;
class QSpinBox;

class TDlgAnimStripLayout : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 16384;

    explicit TDlgAnimStripLayout(QWidget* parent = nullptr);

    // Set before showing.
    int32_t frameCount = 1;
    // Where the choice starts when at least 1; the confirmed rows after OK.
    int32_t frameRows = 0;

    QSpinBox* SpinEditRows;
    QLabel* LabelAnimStripLayout;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void FormShow();
    void SpinEditRowsChange();
    void OkBtnClick();
    // Keeps the placement for the next time.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
