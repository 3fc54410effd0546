#pragma once

// The two workspace dialogs: "Add Workspace" stores the current window
// places under a new or existing name and may assign that workspace to the
// current project, to tile-map and to bitmap-font projects; "Manage
// Workspaces" renames, deletes and reorders workspaces on a working copy and
// picks the workspaces of the project types, taken over on OK.

#include <QPoint>
#include <QString>

#include <cstdint>

#include "ui/common/base_dialog.h"
#include "ui/common/window_layout_manager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TProject;

class TDlgAddWindowLayout : public TBaseDialog
{
    Q_OBJECT

public:
    // Works on `manager` (the program's one outside tests).
    TDlgAddWindowLayout(TWindowLayoutManager& manager, const TAppWindowPositions& newPositions,
                        const QString& currentLayout, TProject* currentProject, QWidget* parent = nullptr);

    // Shows the dialog over the program's manager; true when it closed with OK.
    static bool process(const TAppWindowPositions& newPositions, const QString& currentLayout,
                        TProject* currentProject, QWidget* parent = nullptr);

    // Stores the workspace and closes, unless a question or error keeps it open.
    void btnOKClick();

    QLabel* labelInfo;
    QComboBox* comboBoxLayouts;
    QCheckBox* checkBoxAssignToCurrentProject;
    QCheckBox* checkBoxAssignToTileMapProjects;
    QCheckBox* checkBoxAssignToFontProjects;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void nameChanged(const QString& text);

    TWindowLayoutManager& FManager;
    TAppWindowPositions FNewPositions;
    QString FCurrentLayout;
    TProject* FCurrentProject;
};

class TDlgWindowLayoutSettings : public TBaseDialog
{
    Q_OBJECT

public:
    // `global` takes over the dialog's working copy on OK.
    TDlgWindowLayoutSettings(TWindowLayoutManager& global, TProject* project, QWidget* parent = nullptr);

    // Shows the dialog over the program's manager; true when it closed with OK.
    static bool start(TProject* project, QWidget* parent = nullptr);

    void btnRenameClick();
    void btnDeleteClick();
    void btnOKClick();
    // The reordering a drop in the list makes: the entry at `from` goes to
    // `to` (-1: below the last entry).
    void moveEntry(int32_t from, int32_t to);

    const TWindowLayoutManager& workingCopy() const { return FWindowLayoutManager; }
    const QString& projectWindowLayout() const { return FProjectWindowLayout; }

    QListWidget* listBoxLayouts;
    QLineEdit* editName;
    QPushButton* btnRename;
    QPushButton* btnDelete;
    QLabel* labelCurrentProject;
    QComboBox* comboBoxLayoutOfCurrentProject;
    QLabel* labelLayoutForTileMapProjects;
    QComboBox* comboBoxLayoutForTileMapProjects;
    QLabel* labelLayoutForFontProjects;
    QComboBox* comboBoxLayoutForFontProjects;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLayoutList();
    void fillComboBoxes();
    void fillComboBox(QComboBox* box, const QString& wanted);
    void comboBoxChanged(QComboBox* box);
    void selectionChanged();
    QString selectedName() const;

    TWindowLayoutManager& FGlobal;
    TWindowLayoutManager FWindowLayoutManager;
    TProject* FProject;
    QString FProjectWindowLayout;
    QPoint FDragStartPoint;
    // Set while the dialog refills its own controls, whose change handlers then wait.
    bool FFilling = false;
};
