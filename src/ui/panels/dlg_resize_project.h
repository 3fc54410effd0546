#pragma once

// TDlgResizeProject ("Resize Image/Animation"): changes the canvas size of
// the whole project, scaling every layer or keeping it at one of nine
// anchors. Tile-map projects are sized in tiles and can only be anchored.
// The dialog resizes the project itself when OK closes it; a resize that
// fails is rolled back and told.

#include <array>
#include <cstdint>
#include <functional>

#include "model/imaging/scaling.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/range_hint.h"
#include "ui/panels/resize_project_fields.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TProject;

class TDlgResizeProject : public TBaseDialog
{
    Q_OBJECT

public:
    // Resizes the project as asked; false when it could not.
    using TResizer = std::function<bool(TProject& project, int32_t width, int32_t height,
                                        scaling::TResizeMode resizeMode, scaling::TSampleMode sampleMode, bool dither)>;

    explicit TDlgResizeProject(TProject& project, QWidget* parent = nullptr);

    // Replaces the project-wide resize (which fills with the background colour).
    void setResizer(TResizer resizer) { FResizer = std::move(resizer); }
    const TResizeProjectFields& fields() const { return FFields; }

    scaling::TResizeMode resizeMode = scaling::rsmCenter;
    scaling::TSampleMode sampleMode = scaling::smNone;

    QSpinBox* spinEditWidth;
    QSpinBox* spinEditHeight;
    QSpinBox* spinEditWidthPercent;
    QSpinBox* spinEditHeightPercent;
    QLabel* labelXabsolute;
    QLabel* labelYabsolute;
    QCheckBox* checkBoxAspectRatio;
    QRadioButton* radioScaleImage;
    QComboBox* ComboboxScaleMode;
    QComboBox* comboBoxResampleAlgorithm;
    QCheckBox* CheckBoxDither;
    QRadioButton* RadioReposition;
    // btnTopLeft .. btnBottomRight, in the order of the anchors.
    std::array<QToolButton*, 9> anchorButtons{};
    QPushButton* btnAdjust;
    QMenu* popupMenuAdjustments;
    QPushButton* btnOk;
    QPushButton* BitBtn2;

    // The adjust menu's multiplications ("Double selected" ...).
    void multiplySelected(double factor);
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addAdjustItem(const QString& caption, const std::function<void()>& action);
    void scaleModeChanged(bool checkScaleRadio);
    // Shows the fields in the spin boxes without running their handlers.
    void showFields();
    void updateOkButton();
    TResizeFocus focusedField() const;
    scaling::TResizeMode checkedAnchor() const;
    bool resizeProject();

    TProject& FProject;
    TResizeProjectFields FFields;
    TRangeHint FRangeHint;
    TResizer FResizer;
    QButtonGroup* FAnchors;
    bool FShowingFields = false;
    bool FShown = false;
};
