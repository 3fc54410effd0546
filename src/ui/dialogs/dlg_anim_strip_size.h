#pragma once

// "Sprite Sheet Settings": asks for the grid of a sprite-sheet image that has
// no side file, as columns and rows or as frame width and height; each pair
// follows the other. Values that do not divide the image exactly show
// "No match." and the error label, and OK refuses them. The window opens
// where it was left, centred on the main window the first time.

#include "ui/common/base_dialog.h"

class QLabel;
class QPushButton;
class QSpinBox;

class TDlgAnimStripSize : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MaxValue = 16384;

    explicit TDlgAnimStripSize(QWidget* parent = nullptr);

    // The image size, set before showing.
    int32_t animStripWidth = 1;
    int32_t animStripHeight = 1;
    // The result after OK.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

    QLabel* LabelAnimStripSize;
    QSpinBox* SpinEditColumns;
    QSpinBox* SpinEditRows;
    QSpinBox* SpinEditFrameWidth;
    QSpinBox* SpinEditFrameHeight;
    QLabel* lblNumFrames;
    QLabel* labelError;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void FormShow();
    void SpinEditColumnsChange();
    void SpinEditRowsChange();
    void SpinEditFrameWidthChange();
    void SpinEditFrameHeightChange();
    void OkBtnClick();
    // Keeps the placement for the next time.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void gridToFrameSize();
    void frameSizeToGrid();
    void check();
};
