/*
 * Finds the widget or window under the mouse, and keeps the wheel mark as a property on the window
 * itself, so no separate list has to follow windows being destroyed.
 */
#include "platform/gui/form_under_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QVariant>
#include <QWidget>

namespace {

const char* const WheelHandlingMark = "tessaryOwnWheelHandling";

} // namespace

QWidget* GetWindowUnderCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return QApplication::widgetAt(QCursor::pos());
}

QWidget* GetFormUnderCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    // Asked first: an open modal window is the answer wherever the cursor is.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* under = GetWindowUnderCursor();
    return under == nullptr ? nullptr : under->window();
}

void SetOwnWheelHandling(QWidget* form, bool own)
{
    if (form != nullptr)
        form->setProperty(WheelHandlingMark, own);
}

bool HasMouseWheelHandler(const QWidget* form)
{
    // A window never marked has no such property; the invalid variant reads as false.
    return form != nullptr && form->property(WheelHandlingMark).toBool();
}
