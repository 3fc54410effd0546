/*
 * Grabs and releases the mouse through one shared holder, so that at most one remembered widget
 * has the grab.
 */
#include "platform/gui/mouse_capture.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& CaptureHolder()
{
    // A QPointer turns null when its widget is destroyed, so no dangling holder remains.
    static QPointer<QWidget> holder;
    return holder;
}

} // namespace

void CaptureMouse(QWidget* widget)
{
    QPointer<QWidget>& holder = CaptureHolder();
    if (holder && holder != widget)
        holder->releaseMouse();
    holder = widget;
    if (widget)
        widget->grabMouse();
}

void ReleaseMouseCapture()
{
    QPointer<QWidget>& holder = CaptureHolder();
    if (holder)
        holder->releaseMouse();
    holder = nullptr;
}

QWidget* GetMouseCaptureWindow()
{
    return CaptureHolder().data();
}
