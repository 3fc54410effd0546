#pragma once

// The command list that the shortcut windows share: three columns ("Menu/
// Category", "Operation", "Shortcut"), whole rows, several at once, read-only.
// Each row carries its record's table index.

#include <QString>

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TKeyboardShortcuts;

QTreeWidget* CreateKeyboardShortcutList(QWidget* parent);
// The rows become the table's records that hold every word of the filter,
// in table order.
void FillKeyboardShortcutList(QTreeWidget* list, const TKeyboardShortcuts& table, const QString& filter);
// -1 for null.
int32_t ShortcutIndexOfRow(const QTreeWidgetItem* row);
// The row the user acts on: the current row when it is selected, else the
// first selected one; null without selection.
QTreeWidgetItem* SelectedShortcutRow(const QTreeWidget* list);
// Selects (and makes current) the row at the position and scrolls it into
// view; a position outside the list clears the selection.
void SelectShortcutRow(QTreeWidget* list, int row);
