/*
 * Swallows a menu bar's ActionChanged events from construction to destruction, then sends the bar
 * one such event for the last action that changed.
 */
#include "ui/mainwindow/menu_bar_layout_batch.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QMenuBar>

TMenuBarLayoutBatch::TMenuBarLayoutBatch(QMenuBar* bar)
{
    if (bar == nullptr || bar->isNativeMenuBar())
        return;
    FBar = bar;
    FBar->installEventFilter(this);
}

TMenuBarLayoutBatch::~TMenuBarLayoutBatch()
{
    if (FBar == nullptr)
        return;
    // The filter has to go first, or it would swallow the event sent below as well.
    FBar->removeEventFilter(this);
    // The bar lays out all its items at any change, so one change stands for all.
    if (FChanged != nullptr) {
        QActionEvent changed(QEvent::ActionChanged, FChanged);
        QCoreApplication::sendEvent(FBar, &changed);
    }
}

bool TMenuBarLayoutBatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBar && event->type() == QEvent::ActionChanged) {
        // Only the latest action is kept.
        FChanged = static_cast<QActionEvent*>(event)->action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
