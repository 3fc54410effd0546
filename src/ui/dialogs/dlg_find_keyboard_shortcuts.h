#pragma once

// TDlgFindKeyboardShortCuts ("Find Shortcut"): a search box over every
// command. Enter or a left click runs the chosen row: the window closes and
// shortcutToExecute() names the command for the caller to run (only when its
// menu item and every menu above it are enabled). A right click edits the
// row's shortcut in keyboardShortcuts itself; the caller then writes the
// table into the menu (shortcutsModified()). The window grows and shrinks with
// the result, within the part of the screen that windows may use.

#include "core/keyboard_shortcuts.h"
#include "ui/common/base_dialog.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TDlgFindKeyboardShortCuts : public TBaseDialog
{
    Q_OBJECT

public:
    // Rows fitted into the window before the list scrolls, where the screen
    // has room for them.
    static constexpr int MaxFittedRows = 42;

    explicit TDlgFindKeyboardShortCuts(QWidget* parent = nullptr);

    // index -1 for none.
    const TKeyboardShortcut& shortcutToExecute() const { return FShortcutToExecute; }
    bool shortcutsModified() const { return FShortcutsModified; }

    // The handlers behind the controls, also for tests.
    void runRow(QTreeWidgetItem* row);
    void editRow(QTreeWidgetItem* row);
    void fillList(int rowToSelect = 0);

    QLineEdit* editShortcutFilter;
    QTreeWidget* ListViewShortCuts;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void fitHeight();
    // The most rows the available screen area holds under the filter box.
    int fittingRows(int rowHeight, int listChrome) const;

    TKeyboardShortcut FShortcutToExecute;
    bool FShortcutsModified = false;
};
