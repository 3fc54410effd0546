#pragma once

// The dialog of the four selection-border commands (grow, shrink, select
// inside or outside the border): asks for a pen size (1 .. 256) and a round
// or square pen, titled after the command. Its values are remembered between
// uses. The command itself lives with the tools; the caller hands it in, and
// OK runs it on the project.

#include <functional>

#include "model/image/boolean_map_operations.h"
#include "ui/common/base_dialog.h"

class QPushButton;
class QRadioButton;
class QSpinBox;
class TProject;

class TDlgSelectionBorderModification : public TBaseDialog
{
    Q_OBJECT

public:
    using TMode = TBooleanMapOperations::TSelectionBorderModifcationMode;
    using TShapeType = TBooleanMapOperations::TShapeType;
    using TApplyCommand = std::function<void(TProject& project, TMode mode, int32_t size, TShapeType shapeType)>;

    explicit TDlgSelectionBorderModification(QWidget* parent = nullptr);

    // Set before showing.
    TMode modificationMode = TBooleanMapOperations::sbmmGrow;
    TProject* project = nullptr;
    // What OK runs (TSelectionUtilsUI::modifySelectionBorder); without one,
    // or without a project, OK only closes.
    TApplyCommand applyCommand;

    QSpinBox* SpinEditSize;
    QRadioButton* RadioButtonRound;
    QRadioButton* RadioButtonSquare;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The title of a mode.
    static QString titleOf(TMode mode);
    void FormShow();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};
