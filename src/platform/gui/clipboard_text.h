#pragma once

#include <QString>

// Replaces the system clipboard's content by the plain text. Does nothing
// when no GUI application object exists.
void PlatformSetClipboardText(const QString& text);
// The clipboard's plain text; empty without a GUI application object.
QString PlatformClipboardText();
