/*
 * Shows the shortcuts matching a filter text and lets the user run or edit one. Each change of the
 * text refills the list through fillList(), which then fits the window to the number of rows.
 * Enter or a click leads to runRow(), which keeps the chosen record and closes the dialog; a right
 * click leads to editRow(), which changes the shared table at once and leaves the dialog open.
 */
#include "ui/dialogs/dlg_find_keyboard_shortcuts.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/common/screen_fitting.h"
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"
#include "ui/dialogs/keyboard_shortcut_list.h"

namespace {

constexpr int FitMargin = 6;

} // namespace

TDlgFindKeyboardShortCuts::TDlgFindKeyboardShortCuts(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgFindKeyboardShortCuts"));
    setWindowTitle(QStringLiteral("Find Shortcut"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(FitMargin, FitMargin, FitMargin, FitMargin);
    // The window follows its layout's size, so fitHeight() only has to fix the height of the list.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    editShortcutFilter = new QLineEdit(this);
    editShortcutFilter->setObjectName(QStringLiteral("editShortcutFilter"));
    editShortcutFilter->setMaxLength(32);
    layout->addWidget(editShortcutFilter);
    ListViewShortCuts = CreateKeyboardShortcutList(this);
    ListViewShortCuts->setToolTip(QStringLiteral("Click to execute. Right clickt to edit."));
    ListViewShortCuts->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewShortCuts->setMinimumWidth(240 + 260 + 110 + 24);
    layout->addWidget(ListViewShortCuts);

    connect(editShortcutFilter, &QLineEdit::textChanged, this, [this] { fillList(); });
    connect(ListViewShortCuts, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { runRow(row); });
    // The position arrives in viewport coordinates, as itemAt() expects. Beside the rows itemAt()
    // gives null, which editRow() ignores.
    connect(ListViewShortCuts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { editRow(ListViewShortCuts->itemAt(at)); });
    editShortcutFilter->installEventFilter(this);
    ListViewShortCuts->installEventFilter(this);
    FormCreate();
}

void TDlgFindKeyboardShortCuts::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
    loadFromRegistry(QString());
    fillList();
    // Forgets the choice of an earlier showing, because runRow() takes any record found here as
    // the result. FShortcutsModified is left alone and stays set once an edit succeeded.
    FShortcutToExecute = TKeyboardShortcut{};
    editShortcutFilter->setFocus();
}

// QDialog's accept() and reject() both end here, so position and settings are stored on cancel
// too.
void TDlgFindKeyboardShortCuts::done(int result)
{
    savePosition();
    storeToRegistry(QString());
    TBaseDialog::done(result);
}

void TDlgFindKeyboardShortCuts::fillList(int rowToSelect)
{
    if (const TKeyboardShortcuts* table = KeyboardShortcuts())
        FillKeyboardShortcutList(ListViewShortCuts, *table, editShortcutFilter->text());
    else
        ListViewShortCuts->clear();
    // A negative row counts as the first. A row past the end, possible when the refilled list is
    // shorter, gives null and leaves the selection alone.
    QTreeWidgetItem* row = ListViewShortCuts->topLevelItem(std::max(rowToSelect, 0));
    if (row != nullptr) {
        ListViewShortCuts->setCurrentItem(row);
        // A row above the view comes to its top; one below stays where it is.
        if (ListViewShortCuts->visualItemRect(row).top() < 0)
            ListViewShortCuts->scrollToItem(row, QAbstractItemView::PositionAtTop);
    }
    fitHeight();
}

// Sizes the list to its rows and hides it when empty, leaving just the filter box. Must run after
// each refill, as it counts the rows.
void TDlgFindKeyboardShortCuts::fitHeight()
{
    const int count = ListViewShortCuts->topLevelItemCount();
    ListViewShortCuts->setVisible(count > 0);
    if (count > 0) {
        // The floor of 1 keeps fittingRows() from dividing by zero.
        const int rowHeight = std::max(1, ListViewShortCuts->sizeHintForRow(0));
        const QHeaderView* header = ListViewShortCuts->header();
        const int headerHeight = header->isHidden() ? 0 : header->sizeHint().height();
        const int chrome = headerHeight + FitMargin + 2 * ListViewShortCuts->frameWidth();
        // The smallest of the three limits wins: 100 matches on a screen with room for 30 rows
        // show 30, and the rest scrolls.
        const int rows = std::min({count, MaxFittedRows, fittingRows(rowHeight, chrome)});
        ListViewShortCuts->setFixedHeight(chrome + rows * rowHeight);
    }
    if (isVisible()) {
        // A grown list must not push the window past the bottom of the screen.
        layout()->activate();
        // Needs the new window size, which activate() has just applied; otherwise the layout would
        // update only later, from the event loop.
        fitIntoAvailableArea();
    }
}

int TDlgFindKeyboardShortCuts::fittingRows(int rowHeight, int listChrome) const
{
    const QRect available = AvailableScreenArea(*this);
    if (available.isEmpty())
        return MaxFittedRows;
    // The frame is known once the window manager framed the window.
    const QMargins known = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    // All-zero margins count as not known yet, so the typical frame stands in for them.
    const QMargins frame = known.isNull() ? TypicalWindowFrame : known;
    const QMargins margins = layout()->contentsMargins();
    const int aboveList = margins.top() + margins.bottom() + std::max(0, layout()->spacing())
                          + editShortcutFilter->sizeHint().height();
    const int room = available.height() - frame.top() - frame.bottom() - aboveList - listChrome;
    // Division drops a partial row: 715 pixels at 20 each give 35 rows. At least 3 are granted,
    // even when the room is negative.
    return std::max(3, room / rowHeight);
}

void TDlgFindKeyboardShortCuts::runRow(QTreeWidgetItem* row)
{
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    if (row != nullptr && table != nullptr) {
        const TKeyboardShortcut record = table->at(ShortcutIndexOfRow(row));
        // The cast gives null for an element that is not a QAction, so such a record is never
        // chosen.
        if (const auto* item = qobject_cast<const QAction*>(record.executionElement);
            item != nullptr && TMenuShortcuts::isEnabledThroughMenus(item))
            FShortcutToExecute = record;
    }
    // Closes in either case; without a row that can run, the record is still the empty one from
    // showEvent() and the result is mrCancel.
    done(FShortcutToExecute.found() ? mrOk : mrCancel);
}

void TDlgFindKeyboardShortCuts::editRow(QTreeWidgetItem* row)
{
    TKeyboardShortcuts* table = KeyboardShortcuts();
    if (row == nullptr || table == nullptr)
        return;
    // Noted before the edit, because fillList() fills the list anew and selects by row number.
    const int position = ListViewShortCuts->indexOfTopLevelItem(row);
    if (!EditKeyboardShortcut(*table, table->at(ShortcutIndexOfRow(row)), this))
        return;
    FShortcutsModified = true;
    fillList(position);
}

bool TDlgFindKeyboardShortCuts::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release; the press has already gone to the widget itself.
    if (event->type() != QEvent::KeyRelease)
        return TBaseDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        runRow(SelectedShortcutRow(ListViewShortCuts));
        return true;
    }
    // An empty list is hidden and must not receive the focus.
    if (watched == editShortcutFilter && key == Qt::Key_Down && ListViewShortCuts->isVisible()) {
        ListViewShortCuts->setFocus();
        if (QTreeWidgetItem* row = SelectedShortcutRow(ListViewShortCuts))
            ListViewShortCuts->setCurrentItem(row);
        return true;
    }
    // On the first row Up leads back to the filter box, the counterpart of Down above.
    if (watched == ListViewShortCuts && key == Qt::Key_Up
        && ListViewShortCuts->currentItem() == ListViewShortCuts->topLevelItem(0)) {
        editShortcutFilter->setFocus();
        return true;
    }
    return TBaseDialog::eventFilter(watched, event);
}
