#pragma once

#include <QString>

#include "platform/gui/x11_selection_reader.h"

// Replaces the system clipboard's content by the plain text. Does nothing
// when no GUI application object exists.
void PlatformSetClipboardText(const QString& text);
// The clipboard's plain text; empty without a GUI application object.
// Another program's text comes through the selection reader, which keeps
// `progress` told while that program is slow to answer; empty when it
// refuses or does not answer.
QString PlatformClipboardText(const TTransferProgress& progress = {});
