#pragma once

// TDlgChooseDuplicatedKeyboardShortcut ("Choose Shortcut Operation"): a
// pressed shortcut belongs to several commands of one group; the user keeps
// it for one of them. OK takes it from the others (except the chosen
// command's tool-cycle partners) and saves the table; the caller then writes
// the table into the menu and sends the key again.

#include <cstddef>
#include <vector>

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TDlgChooseDuplicatedKeyboardShortcut : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgChooseDuplicatedKeyboardShortcut(QWidget* parent = nullptr);

    void setMainShortcut(TShortCut shortCut) { FMainShortcut = shortCut; }
    // The table to settle; not owned.
    void setCurrentShortCuts(TKeyboardShortcuts* table) { FCurrentShortCuts = table; }

    // The commands that share the shortcut, in table order, found on show:
    // the first of the duplicate set and every other of its group with the key.
    const std::vector<TKeyboardShortcut>& choices() const { return FChoices; }
    // The radio button and the hint label of a choice.
    QRadioButton* choiceButton(size_t index) const { return FChoiceButtons.at(index); }
    QLabel* choiceHint(size_t index) const { return FChoiceHints.at(index); }
    // The checked one.
    const TKeyboardShortcut& chosenShortcut() const;

    void OkBtnClick();

    QLabel* labelShortCut;
    QLabel* labelExplanation;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void findChoices();
    void showChoices();

    TShortCut FMainShortcut = 0;
    TKeyboardShortcuts* FCurrentShortCuts = nullptr;
    std::vector<TKeyboardShortcut> FChoices;
    QVBoxLayout* FChoiceLayout;
    std::vector<QRadioButton*> FChoiceButtons;
    std::vector<QLabel*> FChoiceHints;
};

// Asks which command keeps the duplicated shortcut of `table`; true after OK.
bool ChooseDuplicatedKeyboardShortcut(TKeyboardShortcuts& table, TShortCut shortCut, QWidget* parent);
