#pragma once

// Which of the program's windows the mouse is over, for routing the wheel:
// a window that scrolls with the wheel itself keeps it. The mark lives on
// the top-level window as the dynamic property "tessaryOwnWheelHandling".

class QWidget;

// The widget of this program under the mouse cursor, or null.
QWidget* GetWindowUnderCursor();
// The modal window when one is open; otherwise the top-level window of the
// widget under the cursor; null when the cursor is over none of ours.
QWidget* GetFormUnderCursor();

// Marks a top-level window as scrolling with the wheel itself.
void SetOwnWheelHandling(QWidget* form, bool own);
// False for null.
bool HasMouseWheelHandler(const QWidget* form);
