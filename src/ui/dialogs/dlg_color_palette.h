#pragma once

// "Colors": the modal palette picker. The caller configures picker() (plane,
// modes, preselection), shows the dialog and reads getSelectedColors and
// the "Add"/"Replace" flags back after OK. On a project a double click
// edits an entry and the ramp buttons fill a range; OK, "Add" and
// "Replace" write a changed colour palette back as one undo step.
// The selection mode is remembered between dialogs.

#include <memory>
#include <vector>

#include "base/pixel_types.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/color_palette_picker.h"

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class TProject;

// Installed by the program: stops the tools before the picker records a
// palette change. Unset, nothing is stopped.
void SetPalettePickerToolingCanceller(TColorPalettePicker::TToolingCanceller canceller);

class TDlgColorPalette : public TBaseDialog
{
    Q_OBJECT

public:
    TDlgColorPalette(TProject& project, QWidget* parent = nullptr);
    TDlgColorPalette(const TRGBTable8& rgbTable, QWidget* parent = nullptr);
    ~TDlgColorPalette() override;

    TColorPalettePicker& picker() { return *FPicker; }
    std::vector<int32_t> getSelectedColors() const { return FPicker->getSelectedColors(); }
    bool addSelected() const { return FPicker->addSelected; }
    bool replaceSelected() const { return FPicker->replaceSelected; }

    QWidget* PaintboxPalette;
    QLabel* lblColorDetails;
    QToolButton* btnSingleSelectCE;
    QToolButton* btnRangeSelectionCE;
    QToolButton* btnRectangleSelectionCE;
    QToolButton* btnRampColorsRgb;
    QToolButton* btnRampColorsHSL;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;
    QPushButton* btnAdd;
    QPushButton* btnReplace;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void FormShow();
    void selectionModeClick(TColorSelectionMode mode);
    void paletteChanged();
    void updateRampButtons();
    void closeWithChanges(bool add, bool replace);

    std::unique_ptr<TColorPalettePicker> FPicker;
    bool FShown = false;
};
