/*
 * Creates, fills and queries a three-column list of keyboard shortcuts through free functions that
 * share no state but the list itself. Filling stores each record's table index in its row, and
 * ShortcutIndexOfRow reads it back, so a row leads to its record even when a filter hides others.
 */
#include "ui/dialogs/keyboard_shortcut_list.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"

QTreeWidget* CreateKeyboardShortcutList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ListViewShortCuts"));
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Menu/Category"), QStringLiteral("Operation"), QStringLiteral("Shortcut")});
    list->setColumnWidth(0, 240);
    list->setColumnWidth(1, 260);
    list->setColumnWidth(2, 110);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void FillKeyboardShortcutList(QTreeWidget* list, const TKeyboardShortcuts& table, const QString& filter)
{
    list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TKeyboardShortcut& record : table.findByText(filter)) {
        auto* row = new QTreeWidgetItem(
            {record.parentHierarchyCaption, record.caption, ShortCutToTextLocalized(record.shortCut)});
        // Row 0 of a filtered list may be record 17 of the table, so the position alone wouldn't
        // do.
        row->setData(0, Qt::UserRole, record.index);
        rows << row;
    }
    list->addTopLevelItems(rows);
}

int32_t ShortcutIndexOfRow(const QTreeWidgetItem* row)
{
    return row == nullptr ? -1 : row->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem* SelectedShortcutRow(const QTreeWidget* list)
{
    // The current row can be unselected, for example after a Ctrl click on it, so it counts only
    // while selected.
    if (QTreeWidgetItem* current = list->currentItem(); current != nullptr && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void SelectShortcutRow(QTreeWidget* list, int row)
{
    // The old selection goes even when the row doesn't exist and nothing new is selected.
    list->clearSelection();
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (item == nullptr)
        return;
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}
