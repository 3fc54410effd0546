#pragma once

// TDlgEditKeyboardShortcut ("Edit Keyboard Shortcut"): captures one shortcut
// for one command. Every key pressed while the window is active becomes the
// shortcut with the Shift, Ctrl and Alt state, Enter, Escape and Tab
// included; the check boxes change the modifiers by hand. "Used for:" names
// the command of the table that carries the shortcut now. The caller runs
// redefine with shortcutToEdit() after OK.

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDlgEditKeyboardShortcut : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgEditKeyboardShortcut(QWidget* parent = nullptr);

    // The command's record; its shortCut is the one being edited.
    void setShortcutToEdit(const TKeyboardShortcut& record);
    const TKeyboardShortcut& shortcutToEdit() const { return FShortcutToEdit; }
    // The table that "Used for:" looks in; not owned.
    void setCurrentShortCuts(const TKeyboardShortcuts* table) { FCurrentShortCuts = table; }

    // The handlers behind the controls, also for tests.
    void captureKey(const QKeyEvent& event);
    void extraKeyClick();
    void btnResetClick();

    QLineEdit* editMainKey;
    QPushButton* btnReset;
    QCheckBox* checkBoxShift;
    QCheckBox* checkBoxCtrl;
    QCheckBox* checkBoxAlt;
    QLabel* labelUsedFor;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showShortcut();
    void updateUsedFor();
    void updateOkButton();

    TKeyboardShortcut FShortcutToEdit;
    const TKeyboardShortcuts* FCurrentShortCuts = nullptr;
};

// Edits the record's shortcut modally; on OK redefines it in the table and
// answers true.
bool EditKeyboardShortcut(TKeyboardShortcuts& table, const TKeyboardShortcut& record, QWidget* parent);
