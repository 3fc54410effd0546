#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;

// While it lives, the menu bar takes the changes of its items without laying
// itself out again for each one; it lays out once as the batch ends. A shown
// bar measures all its items at every change, so enabling the window (which
// enables each menu and with it the menu's item in the bar) would measure
// them once per menu. A bar the platform draws is left alone: it follows
// each item on its own.
class TMenuBarLayoutBatch : public QObject
{
public:
    explicit TMenuBarLayoutBatch(QMenuBar* bar);
    ~TMenuBarLayoutBatch() override;

    TMenuBarLayoutBatch(const TMenuBarLayoutBatch&) = delete;
    TMenuBarLayoutBatch& operator=(const TMenuBarLayoutBatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenuBar> FBar;
    QPointer<QAction> FChanged;
};
