#pragma once

// TDlgChooseDuplicatedKeyboardShortcut ("Choose Shortcut Operation"): a
// pressed shortcut belongs to two commands of one group; the user keeps it
// for one of them. OK takes it from the other (unless both share a tool
// cycle) and saves the table; the caller then writes the table into the menu
// and sends the key again.

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QLabel;
class QPushButton;
class QRadioButton;

class TDlgChooseDuplicatedKeyboardShortcut : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgChooseDuplicatedKeyboardShortcut(QWidget* parent = nullptr);

    void setMainShortcut(TShortCut shortCut) { FMainShortcut = shortCut; }
    // The table to settle; not owned.
    void setCurrentShortCuts(TKeyboardShortcuts* table) { FCurrentShortCuts = table; }

    // The two commands, found on show.
    const TKeyboardShortcut& shortcut1() const { return FShortcut1; }
    const TKeyboardShortcut& shortcut2() const { return FShortcut2; }
    // The checked one.
    const TKeyboardShortcut& chosenShortcut() const;

    void OkBtnClick();

    QLabel* labelShortCut;
    QRadioButton* radioShortcut1;
    QLabel* labelHint1;
    QRadioButton* radioShortcut2;
    QLabel* labelHint2;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    TShortCut FMainShortcut = 0;
    TKeyboardShortcut FShortcut1;
    TKeyboardShortcut FShortcut2;
    TKeyboardShortcuts* FCurrentShortCuts = nullptr;
};

// Asks which command keeps the duplicated shortcut of `table`; true after OK.
bool ChooseDuplicatedKeyboardShortcut(TKeyboardShortcuts& table, TShortCut shortCut, QWidget* parent);
