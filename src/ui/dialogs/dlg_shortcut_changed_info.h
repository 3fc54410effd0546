#pragma once

// TDlgShortcutChangedInfo ("Default Keyboard Shortcuts changed"): told once
// at start-up, the commands whose default keyboard shortcut changed while the
// user still has the old default. It only lists them; the list can be
// copied to the clipboard.

#include <QString>

#include <vector>

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDlgShortcutChangedInfo : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgShortcutChangedInfo(QWidget* parent = nullptr);

    // The commands to tell about: the user's stored shortcuts over a copy of
    // the defaults, those still on a default that has changed since.
    static std::vector<TModifiedDefaultShortcut> changedDefaults(const TKeyboardShortcuts& currentDefaults);
    // Shows the dialog modally when there is something to tell; true then.
    static bool process(const TKeyboardShortcuts& currentDefaults, QWidget* parent = nullptr);

    // One entry of the list, three lines.
    QString entryText(const TModifiedDefaultShortcut& shortcut) const;
    void addEntries(const std::vector<TModifiedDefaultShortcut>& shortcuts);

    QLabel* labelInfo;
    QPlainTextEdit* memoModifiedDefaultShortcuts;
    QLabel* labelSingleModifiedShortCutText;
    QPushButton* btnCopyToClipboard;
    QPushButton* OKBtn;

    void btnCopyToClipboardClick();

protected:
    void showEvent(QShowEvent* event) override;
};
