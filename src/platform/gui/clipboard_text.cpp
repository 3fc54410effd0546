#include "platform/gui/clipboard_text.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

void PlatformSetClipboardText(const QString& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QGuiApplication::clipboard()->setText(text);
}

QString PlatformClipboardText()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return QString();
    return QGuiApplication::clipboard()->text();
}
