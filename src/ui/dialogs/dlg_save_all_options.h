#pragma once

// TDlgSaveAllOptions ("Project save Options"): how "Save all modified" saves
// the documents that have no project file yet. The radio buttons are
// remembered between uses.

#include <cstdint>

#include "ui/common/base_dialog.h"

class QPushButton;
class QRadioButton;

class TDlgSaveAllOptions : public TBaseDialog
{
    Q_OBJECT

public:
    // The choices in the order of the buttons.
    enum TChoice : int32_t { CreateProject, CreateProjectIfNeeded, NoProjects };

    explicit TDlgSaveAllOptions(QWidget* parent = nullptr);

    TChoice saveProjectOption = CreateProject;

    QRadioButton* rbCreateProject;
    QRadioButton* rbCreateProjectIfNeeded;
    QRadioButton* rbNoProjects;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();
};
