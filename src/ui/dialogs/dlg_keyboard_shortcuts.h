#pragma once

// TDlgKeyboardShortCuts ("Keyboard Shortcuts"): every command with its
// shortcut, a filter, and the ways to change them: a key pressed in the list
// goes to the selected command (asking first when another command of its
// group has it), "Modify...", "Remove", "Reset to default", and saving and
// loading a ".scc" file. All of it works on a copy of keyboardShortcuts; OK
// hands the copy over and saves it, Cancel forgets it. After OK the caller
// writes the table into the menu and announces the change.

#include <memory>

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TDlgKeyboardShortCuts : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgKeyboardShortCuts(QWidget* parent = nullptr);
    ~TDlgKeyboardShortCuts() override;

    const TKeyboardShortcuts& workingCopy() const { return *FKeyboardShortcuts; }

    // The handlers behind the controls, also for tests. assignKey answers
    // whether the key was taken.
    bool assignKey(const QKeyEvent& event);
    void btnModifyClick();
    void btnRemoveClick();
    void btnResetToDefaultClick();
    void btnSaveToFileClick();
    void btnLoadFromFileClick();
    void OkBtnClick();

    QLineEdit* editShortcutFilter;
    QTreeWidget* ListViewShortCuts;
    QAction* miModify;
    QAction* miRemove;
    QPushButton* btnModify;
    QPushButton* btnRemove;
    QLabel* LabelShortcutDescription;
    QPushButton* btnResetToDefault;
    QPushButton* btnLoadFromFile;
    QPushButton* btnSaveToFile;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // Refills the list, keeping the selected row position.
    void fillList();
    void selectionChanged();
    TKeyboardShortcut selectedCommand() const;
    // Asks before a shortcut is taken from another command of the group.
    bool confirmTakeOver(const TKeyboardShortcut& command, TShortCut shortCut) const;

    std::unique_ptr<TKeyboardShortcuts> FKeyboardShortcuts;
};

// Opens the window modally; true when the user left it with OK (the table in
// effect then holds and has saved the new shortcuts).
bool ExecuteKeyboardShortcutsDialog(QWidget* parent);
